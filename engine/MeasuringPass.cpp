/*
 * Measure runs three stages in order: PrepareLines scans each side's margin and frame lines from
 * filtered copies of the measured image, RefineLines narrows them by the sides' edge and frame
 * codes, and FindPerforations builds the perforation rows. RefineLines takes the free-form frame
 * search as a callback, run between dropping frame points outside the margins and applying the
 * frame codes.
 */
#include "engine/MeasuringPass.h"

#include "engine/PassCore.h"
#include "image/StampImage.h"

int CMeasuringPass::Measure() {
  PrepareLines();
  RefineLines(*m_pMeasurement, [this] { FindFreeFormFrames(); });
  FindPerforations();
  // Always returns 1.
  return 1;
}

void RefineLines(CMeasurement& m, const std::function<void()>& findFreeFormFrames) {
  m.ClipMargins();

  // Where a side's line moves towards the stamp's inside: +1 for left and top.
  auto inwards = [](ESide side) { return side == ESide::Left || side == ESide::Top ? +1 : -1; };

  // The inner side of a perforated edge: the bottoms of the holes.
  for (const ESide side : kPassOrder)
    if (m.EdgeCode(side) != 'I' && m.m_pMargin[side]->m_dSpread > 1.0) {
      // Skipped for edge code 'I' and for spreads up to 1.
      m.m_pMargin[side]->KeepSide(inwards(side));
      m.m_pMargin[side]->KeepRuns();
    }

  m.ClipMargins();

  for (const ESide side : kPassOrder) {
    CFeatureLine& margin = *m.m_pMargin[side];
    int nBefore = 0;
    // KeepBand is repeated while it still removes points and the spread stays over 2.
    do {
      nBefore = margin.m_nCount;
      margin.KeepBand(1.0f);
    } while (margin.m_dSpread > 2.0 && margin.m_nCount < nBefore);
  }

  for (const ESide side : kPassOrder)
    m.m_pFrame[side]->KeepInside(*m.m_pMargin[side]);

  // The free-form search replaces some frame lines.
  findFreeFormFrames();

  for (const ESide side : kPassOrder) {
    const char chCode = m.FrameCode(side);
    if (chCode != 'S' && chCode != 'P')
      continue;
    CFeatureLine& frame = *m.m_pFrame[side];
    // A 'P' frame keeps the outward side of its fit.
    if (chCode == 'P' && frame.m_dSpread > 1.0)
      frame.KeepSide(-inwards(side));
    frame.DropOutliers(0.92);
    // Later sides in kPassOrder are clipped against frame lines this loop has already narrowed.
    m.ClipSide(side, 0, m.m_pFrame[ESide::Left].get(), m.m_pFrame[ESide::Top].get(),
               m.m_pFrame[ESide::Right].get(), m.m_pFrame[ESide::Bottom].get());
  }

  for (const ESide side : kPassOrder) {
    if (m.FrameCode(side) != 'O')
      continue;
    // Clipped between the frame lines across it and the margin lines along it.
    CSideArray<CFeatureLine*> lines;
    for (const ESide s : kSides)
      lines[s] =
          IsVerticalSide(s) == IsVerticalSide(side) ? m.m_pFrame[s].get() : m.m_pMargin[s].get();
    m.ClipSide(side, 0, lines[ESide::Left], lines[ESide::Top], lines[ESide::Right],
               lines[ESide::Bottom]);
    CFeatureLine& frame = *m.m_pFrame[side];
    // Only the slope comes from the margin; the frame's intercept and position stay as ClipSide
    // left them.
    frame.m_dSlope = m.m_pMargin[side]->m_dSlope;
    frame.m_bFitDefined = frame.m_bFitDefined && m.m_pMargin[side]->m_bFitDefined;
  }

  for (const ESide side : kPassOrder) {
    if (m.FrameCode(side) != 'N')
      continue;
    // The copy constructor leaves the name empty, hence the rename.
    m.m_pFrame[side] = std::make_unique<CFeatureLine>(*m.m_pMargin[side]);
    m.m_pFrame[side]->m_strName = FrameLineName(side);
  }
}

void CMeasuringPass::PrepareLines() {
  CMeasurement& m = StartMeasurement();
  // ScanLine filters a copy, so every kernel works on this same unfiltered grid.
  const CPixelGrid grid(MeasuredImage());

  for (const ESide side : kSides) {
    m.m_pMargin[side] = ScanLine(grid, EdgeKernelOf(m_kernelBank, side), side, EDGE_SCALE);
    m.m_pMargin[side]->m_strName = MarginLineName(side);
  }

  // Copied before any refinement, so the perforation lines start from the raw scanned margin
  // points.
  m.CopyPerfLines();

  for (const ESide side : kSides) {
    m.m_pFrame[side] = ScanLine(grid, FrameKernelOf(m_kernelBank, side), side, FRAME_SCALE);
    m.m_pFrame[side]->m_strName = FrameLineName(side);
  }
}

std::unique_ptr<CFeatureLine> CMeasuringPass::ScanLine(const CPixelGrid& grid,
                                                       const CKernel& kernel, ESide side,
                                                       float fScale) const {
  CPixelGrid filtered(grid);
  filtered.Convolve(kernel, fScale);
  filtered.Despeckle();
  return std::make_unique<CFeatureLine>(filtered, side);
}

void CMeasuringPass::FindFreeFormFrames() {
  for (const ESide side : kSides)
    if (m_pMeasurement->FrameCode(side) == 'F')
      FindFreeFormFrame(side, FRAME_SCALE, FREE_FORM_STEP);
}

void CMeasuringPass::FindFreeFormFrame(ESide side, double dScale, double dStep) {
  // A fresh grid per side: the search convolves it in place twice.
  CPixelGrid grid(MeasuredImage());
  FindFreeFormFrameInGrid(*m_pMeasurement, m_kernelBank, grid, side, dScale, dStep);
}

void CMeasuringPass::FindPerforations() {
  CMeasurement& m = *m_pMeasurement;
  // Every row is cleared first, so a side with edge code 'I' ends with none and a gauge of 0.
  for (const ESide side : kSides)
    m.m_pPerfRow[side].reset();
  for (const ESide side : kSides) {
    if (m.EdgeCode(side) == 'I')
      continue;
    CFeatureLine& perf = *m.m_pPerf[side];
    // Perforation points more than 4 inside the margin go, then those on or outside the fitted
    // line.
    perf.KeepNearEdge(*m.m_pMargin[side]);
    perf.KeepSide(side == ESide::Left || side == ESide::Top ? +1 : -1);
    m.TrimPerfRow(side);
    m.m_pPerfRow[side] = std::make_unique<CPerfRow>(perf);
  }
}
