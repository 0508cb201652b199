/*
 * Measures the stamp's edges against the background level, finds the rotation from all four edges,
 * and brings the sides whose holes were too few into line with it. It then fits the margin lines
 * and measures the frames and perforation rows, which both use the edges and the rotation. It
 * reads the image with its padding bars covered when any are found.
 */
#include "engine/RobustMeasuringPass.h"

#include "engine/PassCore.h"
#include "engine/robust/Background.h"
#include "engine/robust/Edges.h"
#include "engine/robust/Frames.h"
#include "engine/robust/PerfRows.h"
#include "image/StampImage.h"

using namespace robust;

int CRobustMeasuringPass::Measure() {
  CMeasurement& m = StartMeasurement();

  CStampImage unpadded;
  const fastpass::CGrayLevels gray(CoverPaddingBars(MeasuredImage(), unpadded) ? unpadded
                                                                               : MeasuredImage());
  // An image smaller than 3 x 3 skips every edge measurement, and each side keeps a default CEdge.
  const bool bImage = gray.m_nRows >= 3 && gray.m_nCols >= 3;
  const CLevel background = bImage ? BackgroundLevel(gray) : CLevel();

  CSideArray<CEdge> edges;
  for (const ESide side : kSides)
    if (bImage)
      edges[side] =
          MeasureEdge(CSideView(gray, side), background, m.m_chEdge[SideIndex(side)] != 'I',
                      m.m_chFrame[SideIndex(side)] == 'N' ? DESIGN_EDGE_LEVEL : EDGE_LEVEL);
  const double dRotation = Rotation(edges);
  // A side whose holes were too few to level it on its own follows the others.
  if (bImage) {
    FollowRotation(gray, m.m_chEdge, dRotation, edges);
    for (const ESide side : kSides)
      AddInkBeyond(CSideView(gray, side), background, edges[side]);
  }

  for (const ESide side : kSides) {
    const CEdge& edge = edges[side];
    // The fit is taken halfway along the side: 300 for a vertical side of 600 rows.
    const double dMiddle = (IsVerticalSide(side) ? gray.m_nRows : gray.m_nCols) / 2.0;
    m.m_pMargin[side] = MakeLine(side, edge.points, MarginLineName(side));
    SetFit(*m.m_pMargin[side], edge.line, edge.points, dMiddle);
  }
  MeasureFrames(gray, edges, dRotation, m);
  MeasurePerfRows(gray, background, edges, m);
  return 1;
}
