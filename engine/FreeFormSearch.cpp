// Placing a frame line parallel to the margin line, moved inwards until it meets the design.
#include "engine/MeasuringPass.h"

#include <cmath>
#include <vector>

namespace {

struct CSideLines {
  std::unique_ptr<CFeatureLine>* ppFrame;
  CFeatureLine* pMargin;
  const CKernel* pKernel;
  const char* pszName;
  char chLetter;
  bool bInwardGrows;  // left and top: the intercept grows inwards
};

CSideLines LinesOfSide(CMeasurement& m, const CKernelBank& bank, int nSide) {
  switch (nSide) {
    case SIDE_LEFT:
      return {&m.m_pFrame[ESide::Left],
              m.m_pMargin[ESide::Left].get(),
              bank.m_pFrameLeft.get(),
              "Left Frame",
              'L',
              true};
    case SIDE_RIGHT:
      return {&m.m_pFrame[ESide::Right],
              m.m_pMargin[ESide::Right].get(),
              bank.m_pFrameRight.get(),
              "Right Frame",
              'R',
              false};
    case SIDE_TOP:
      return {&m.m_pFrame[ESide::Top],
              m.m_pMargin[ESide::Top].get(),
              bank.m_pFrameTop.get(),
              "Top Frame",
              'T',
              true};
    default:
      return {&m.m_pFrame[ESide::Bottom],
              m.m_pMargin[ESide::Bottom].get(),
              bank.m_pFrameBottom.get(),
              "Bottom Frame",
              'B',
              false};
  }
}

}  // namespace

void FindFreeFormFrameInGrid(CMeasurement& m, const CKernelBank& bank, CPixelGrid& grid, int nSide,
                             double dScale, double dStep) {
  if (nSide < SIDE_LEFT || nSide > SIDE_BOTTOM)
    return;
  const CSideLines lines = LinesOfSide(m, bank, nSide);
  const bool bVertical = nSide == SIDE_LEFT || nSide == SIDE_RIGHT;
  const CFeatureLine* pLimitLine =
      bVertical ? m.m_pMargin[ESide::Right].get() : m.m_pMargin[ESide::Bottom].get();
  if (lines.pMargin == nullptr || pLimitLine == nullptr)
    return;

  grid.Convolve(*lines.pKernel, dScale);
  *lines.ppFrame = std::make_unique<CFeatureLine>(grid, nSide);
  CFeatureLine& frame = **lines.ppFrame;
  frame.m_strName = lines.pszName;
  grid.Convolve(*bank.m_pNeighbours, 1.0);
  switch (nSide) {
    case SIDE_LEFT:
      m.ClipSide('L', 2, &frame, m.m_pMargin[ESide::Top].get(), m.m_pFrame[ESide::Right].get(),
                 m.m_pMargin[ESide::Bottom].get());
      break;
    case SIDE_RIGHT:
      m.ClipSide('R', 2, m.m_pFrame[ESide::Left].get(), m.m_pMargin[ESide::Top].get(), &frame,
                 m.m_pMargin[ESide::Bottom].get());
      break;
    case SIDE_TOP:
      m.ClipSide('T', 2, m.m_pMargin[ESide::Left].get(), &frame, m.m_pMargin[ESide::Right].get(),
                 m.m_pFrame[ESide::Bottom].get());
      break;
    default:
      m.ClipSide('B', 2, m.m_pMargin[ESide::Left].get(), m.m_pFrame[ESide::Top].get(),
                 m.m_pMargin[ESide::Right].get(), &frame);
      break;
  }

  const CFeatureLine& M = *lines.pMargin;
  const int nLimit = bVertical ? pLimitLine->m_nMaxX / 2 : pLimitLine->m_nMaxY / 2;
  const double dLimit = nLimit;
  const double a = M.m_dSlope;
  double p = lines.bInwardGrows ? M.m_dIntercept + dStep : M.m_dIntercept - dStep;
  auto beforeLimit = [&](double dP) { return lines.bInwardGrows ? dP < dLimit : dP > dLimit; };

  // Only points whose cell has responding neighbours can stop the search; which of them
  // touches first does not matter, so the others need not be tested at every step.
  std::vector<int> candidates;
  for (int i = 0; i < frame.m_nCount; ++i) {
    const CEdgePoint& q = frame.m_pPoints[i];
    if (q.m_nY >= 0 && q.m_nY < grid.m_nRows && q.m_nX >= 0 && q.m_nX < grid.m_nCols &&
        grid.m_ppCells[q.m_nY][q.m_nX] != 0)
      candidates.push_back(i);
  }

  // A start far outside the image (a wild margin fit) would take millions of steps to reach
  // the limit: such a search is given up and the line placed at the limit. The same holds
  // for a step too small to cross the image in as many steps as 0.1 pixel takes.
  const double dSteps = dStep > 0 ? std::fabs(dLimit - p) / dStep : HUGE_VAL;
  const double dMaxSteps = 10.0 * (static_cast<double>(grid.m_nRows) + grid.m_nCols) + 10.0;
  const bool bWild = beforeLimit(p) && !(dSteps <= dMaxSteps && std::fabs(a) < HUGE_VAL);
  bool bTouched = false;
  if (bWild) {
    p = dLimit;
  } else {
    // Rounding of the repeated additions costs at most a step or two beyond the estimate.
    long nStepsLeft = dSteps <= dMaxSteps ? static_cast<long>(dSteps) + 16 : 0;
    while (beforeLimit(p) && nStepsLeft-- > 0) {
      for (int i : candidates)
        if (frame.TouchesLine(frame.m_pPoints[i], 0.1, a, p)) {
          bTouched = true;
          break;
        }
      if (bTouched)
        break;
      p = lines.bInwardGrows ? p + dStep : p - dStep;
    }
  }

  frame.m_dSlope = a;
  frame.m_dPosition = M.m_dPosition - (M.m_dIntercept - p);
  frame.m_dIntercept = p;
  frame.m_dSpread = 0.0;
  frame.m_dCorrelation = -2.0;
  frame.m_bSearchLimited = !bTouched;
  frame.m_bFitDefined = !bWild && M.m_bFitDefined && std::isfinite(frame.m_dPosition) &&
                        std::isfinite(p) && std::isfinite(a);
}
