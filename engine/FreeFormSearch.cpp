// Placing a frame line parallel to the margin line, moved inwards until it meets the design:
// the plain pass's search over a grid (the search itself is CFreeFormSearch, engine/PassCore).
#include "engine/MeasuringPass.h"
#include "engine/PassCore.h"

void FindFreeFormFrameInGrid(CMeasurement& m, const CKernelBank& bank, CPixelGrid& grid, ESide side,
                             double dScale, double dStep) {
  if (SideIndex(side) >= kSides.size())
    return;
  CFreeFormSearch search(m, bank, side);
  if (!search.IsReady())
    return;

  grid.Convolve(search.FrameKernel(), dScale);
  CFeatureLine& frame = search.PlaceScannedFrame(std::make_unique<CFeatureLine>(grid, side));
  grid.Convolve(*bank.m_pNeighbours, 1.0);

  // Every candidate is tested at every step: which of them touches first does not matter.
  const std::vector<int> candidates = search.Candidates(
      grid.m_nRows, grid.m_nCols, [&](int r, int c) { return grid.m_ppCells[r][c] != 0; });
  search.Search(grid.m_nRows, grid.m_nCols, dStep, [&](double a, double p) {
    for (const int i : candidates)
      if (frame.TouchesLine(frame.m_pPoints[static_cast<std::size_t>(i)], FREE_FORM_TOUCH, a, p))
        return true;
    return false;
  });
}
