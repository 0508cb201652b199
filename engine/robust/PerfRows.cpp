/*
 * Gives every side a perforation line built from its edge outline's hits; on each side whose edge
 * code is not 'I', it narrows that line against the margin line, trims it and measures the hole
 * row against the background level.
 */
#include "engine/robust/PerfRows.h"

#include "engine/PerfRow.h"
#include "engine/robust/HoleRow.h"

namespace robust {

namespace {

const char* PerfLineName(ESide side) {
  constexpr const char* kNames[] = {"Left Perf", "Top Perf", "Right Perf", "Bottom Perf"};
  return kNames[SideIndex(side)];
}

}  // namespace

void MeasurePerfRows(const fastpass::CGrayLevels& gray, const CLevel& background,
                     const CSideArray<CEdge>& edges, CMeasurement& m) {
  for (const ESide side : kSides)
    m.m_pPerf[side] = MakeLine(side, edges[side].outline, PerfLineName(side));

  // Perforation lines as the standard pass keeps them, for the overlays; rows from the holes.
  for (const ESide side : kSides) {
    if (m.m_chEdge[SideIndex(side)] == 'I')
      continue;
    CFeatureLine& perf = *m.m_pPerf[side];
    // Dereferences the margin line, so the margins must be set before this runs.
    perf.KeepNearEdge(*m.m_pMargin[side]);
    perf.KeepSide(side == ESide::Left || side == ESide::Top ? 1 : -1);
    m.TrimPerfRow(side);
    m.m_pPerfRow[side] = MeasureHoleRow(gray, m, side, background.dLevel);
  }
}

}  // namespace robust
