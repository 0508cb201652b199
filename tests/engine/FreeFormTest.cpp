#include "tests/engine/LineMaker.h"
#include "engine/MeasuringPass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Within 0.1 of the border, give or take the rounding of 0.1 added up hundreds of times.
constexpr double NEAR_STEP = 0.1 + 1e-9;

TEST(TouchesLine, MeasuresFromThePixelBorderFacingInwards) {
  const struct {
    ESide nSide;
    double dIntercept;
    bool bTouches;
  } cases[] = {
      // Point (40, 30): left and top measure from 40.5 / 30.5, right and bottom from 39.5 / 29.5.
      {ESide::Left, 40.5, true},     {ESide::Left, 40.59, true}, {ESide::Left, 40.65, false},
      {ESide::Left, 40.0, false},    {ESide::Right, 39.5, true}, {ESide::Right, 40.5, false},
      {ESide::Top, 30.45, true},     {ESide::Top, 29.5, false},  {ESide::Bottom, 29.41, true},
      {ESide::Bottom, 29.35, false},
  };
  CEdgePoint point;
  point.m_nX = 40;
  point.m_nY = 30;
  for (const auto& c : cases) {
    const CFeatureLine line = MakeLine(c.nSide, {});
    EXPECT_EQ(line.TouchesLine(point, 0.1, 0.0, c.dIntercept), c.bTouches)
        << c.nSide << " " << c.dIntercept;
  }
  // The slope applies to the along-coordinate: the row for a left line.
  EXPECT_TRUE(MakeLine(ESide::Left, {}).TouchesLine(point, 0.1, 0.5, 40.5 - 15));
  EXPECT_FALSE(MakeLine(static_cast<ESide>(7), {}).TouchesLine(point, 100.0, 0.0, 40.0));
}

std::unique_ptr<CFeatureLine> Fixed(ESide nSide, double dSlope, double dIntercept) {
  auto pLine = std::make_unique<CFeatureLine>(MakeLine(nSide, {}));
  pLine->m_dSlope = dSlope;
  pLine->m_dIntercept = dIntercept;
  pLine->m_dPosition = dIntercept;
  pLine->m_bFitDefined = true;
  return pLine;
}

// 300 x 300 gray levels: black background, paper 200 from 20 to 279, a design of 50
// from 100 to 199 (rows and columns).
CPixelGrid StampGrid(bool bDesign = true) {
  CPixelGrid grid(300, 300);
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 300; ++c) {
      const bool bPaper = r >= 20 && r < 280 && c >= 20 && c < 280;
      const bool bInDesign = bDesign && r >= 100 && r < 200 && c >= 100 && c < 200;
      grid.m_ppCells[r][c] = bInDesign ? 50 : bPaper ? 200 : 0;
    }
  return grid;
}

// Margins at 60 and 240 on every side, frames at the design's edges.
void SetLines(CMeasurement& m, double dNearMargin = 60) {
  m.m_pMargin[ESide::Left] = Fixed(ESide::Left, 1e-6, dNearMargin);
  m.m_pMargin[ESide::Top] = Fixed(ESide::Top, 1e-6, dNearMargin);
  m.m_pMargin[ESide::Right] = Fixed(ESide::Right, 1e-6, 240);
  m.m_pMargin[ESide::Bottom] = Fixed(ESide::Bottom, 1e-6, 240);
  m.m_pMargin[ESide::Right]->m_nMaxX = 240;  // limits at 120
  m.m_pMargin[ESide::Bottom]->m_nMaxY = 240;
  m.m_pFrame[ESide::Left] = Fixed(ESide::Left, 1e-6, 100);
  m.m_pFrame[ESide::Top] = Fixed(ESide::Top, 1e-6, 100);
  m.m_pFrame[ESide::Right] = Fixed(ESide::Right, 1e-6, 199);
  m.m_pFrame[ESide::Bottom] = Fixed(ESide::Bottom, 1e-6, 199);
}

CFeatureLine& Frame(CMeasurement& m, ESide nSide) {
  switch (nSide) {
    case ESide::Left:
      return *m.m_pFrame[ESide::Left];
    case ESide::Right:
      return *m.m_pFrame[ESide::Right];
    case ESide::Top:
      return *m.m_pFrame[ESide::Top];
    default:
      return *m.m_pFrame[ESide::Bottom];
  }
}

// The search's own steps, written out: p moves from the margin in steps of 0.1 until the
// edge pixel's inner border lies within 0.1.
double SteppedIntercept(double dStart, double dStep, double dBorder) {
  double p = dStart + dStep;
  while (!(std::fabs(1e-6 * 150 + p - dBorder) <= 0.1))
    p += dStep;
  return p;
}

TEST(FreeFormSearch, StopsWhereTheDesignIsTouched) {
  const CKernelBank bank;
  const struct {
    ESide nSide;
    double dMargin, dStep, dBorder;
    const char* pszName;
  } cases[] = {
      {ESide::Left, 60, 0.1, 100.5, "Left Frame"},
      {ESide::Top, 60, 0.1, 100.5, "Top Frame"},
      {ESide::Right, 240, -0.1, 198.5, "Right Frame"},
      {ESide::Bottom, 240, -0.1, 198.5, "Bottom Frame"},
  };
  for (const auto& c : cases) {
    CMeasurement m;
    SetLines(m);
    CPixelGrid grid = StampGrid();
    FindFreeFormFrameInGrid(m, bank, grid, c.nSide, 4.0, 0.1);
    const CFeatureLine& frame = Frame(m, c.nSide);
    EXPECT_EQ(frame.m_strName, c.pszName);
    EXPECT_NEAR(frame.m_dIntercept, c.dBorder, NEAR_STEP);
    // Exact to the last bit: p is built by repeated addition from the margin.
    EXPECT_EQ(frame.m_dIntercept, SteppedIntercept(c.dMargin, c.dStep, c.dBorder)) << c.pszName;
    EXPECT_EQ(frame.m_dPosition, c.dMargin - (c.dMargin - frame.m_dIntercept));
    EXPECT_EQ(frame.m_dSlope, 1e-6);
    EXPECT_EQ(frame.m_dSpread, 0.0);
    EXPECT_EQ(frame.m_dCorrelation, -2.0);
    EXPECT_TRUE(frame.m_bFitDefined);
    EXPECT_FALSE(frame.m_bSearchLimited);
    // The scan's points stay, clipped with an inset of 2 between the margins' corners.
    ASSERT_GT(frame.m_nCount, 0);
    EXPECT_EQ(frame.Across(frame.m_pPoints[0]),
              c.nSide == ESide::Left || c.nSide == ESide::Top ? 100 : 199);
    EXPECT_GT(frame.Along(frame.m_pPoints[0]), 62);
  }
}

TEST(FreeFormSearch, LeftMarginPositionPlusFortyPointFive) {
  // Margin x = 1e-6 y + 100 and a design edge at column 140.
  const CKernelBank bank;
  CMeasurement m;
  SetLines(m, 100);
  m.m_pMargin[ESide::Right]->m_nMaxX = 400;
  CPixelGrid grid = StampGrid();
  for (int r = 0; r < 300; ++r)
    for (int c = 100; c < 140; ++c)
      if (grid.m_ppCells[r][c] == 50)
        grid.m_ppCells[r][c] = 200;
  FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, 0.1);
  EXPECT_NEAR(m.m_pFrame[ESide::Left]->m_dIntercept, 140.5, NEAR_STEP);
  EXPECT_NEAR(m.m_pFrame[ESide::Left]->m_dPosition - m.m_pMargin[ESide::Left]->m_dPosition, 40.5,
              NEAR_STEP);
}

TEST(FreeFormSearch, OnlyEdgePointsWithRespondingNeighboursStopIt) {
  const CKernelBank bank;
  const struct {
    int nDotRows;
    double dBorder;
  } cases[] = {{1, 100.5}, {2, 80.5}};
  for (const auto& c : cases) {
    CMeasurement m;
    SetLines(m);
    CPixelGrid grid = StampGrid();
    for (int r = 150; r < 150 + c.nDotRows; ++r)
      grid.m_ppCells[r][80] = 50;
    FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, 0.1);
    EXPECT_NEAR(m.m_pFrame[ESide::Left]->m_dIntercept, c.dBorder, NEAR_STEP) << c.nDotRows;
  }
}

TEST(FreeFormSearch, WithoutADesignTheLineStopsAtTheLimit) {
  const CKernelBank bank;
  CMeasurement m;
  SetLines(m);
  CPixelGrid grid = StampGrid(false);
  FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, 0.1);
  const CFeatureLine& frame = *m.m_pFrame[ESide::Left];
  EXPECT_GE(frame.m_dIntercept, 120);
  EXPECT_LT(frame.m_dIntercept, 120.1);
  EXPECT_TRUE(frame.m_bSearchLimited);
  EXPECT_TRUE(frame.m_bFitDefined);
}

TEST(FreeFormSearch, AStartBeyondTheLimitPlacesTheLineOneStepInside) {
  const CKernelBank bank;
  CMeasurement m;
  SetLines(m, 119.95);
  CPixelGrid grid = StampGrid();
  FindFreeFormFrameInGrid(m, bank, grid, ESide::Top, 4.0, 0.1);
  EXPECT_EQ(m.m_pFrame[ESide::Top]->m_dIntercept, 119.95 + 0.1);
  EXPECT_TRUE(m.m_pFrame[ESide::Top]->m_bSearchLimited);
}

TEST(FreeFormSearch, AMarginFarBeyondTheLimitIsLeftWhereItStarts) {
  const CKernelBank bank;
  for (double dStep : {0.1, 0.0}) {
    CMeasurement m;
    SetLines(m, 1e30);
    CPixelGrid grid = StampGrid();
    FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, dStep);
    EXPECT_EQ(m.m_pFrame[ESide::Left]->m_dIntercept, 1e30 + dStep);
    EXPECT_TRUE(m.m_pFrame[ESide::Left]->m_bSearchLimited);
  }
}

TEST(FreeFormSearch, AMarginFarOutsideTheImageIsNotSteppedAcross) {
  // Stepping 0.1 from -1e9 to the limit would take ten billion steps.
  const CKernelBank bank;
  const double starts[] = {-1e9, -HUGE_VAL};
  for (double dStart : starts) {
    CMeasurement m;
    SetLines(m, dStart);
    CPixelGrid grid = StampGrid();
    FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, 0.1);
    EXPECT_EQ(m.m_pFrame[ESide::Left]->m_dIntercept, 120);
    EXPECT_TRUE(m.m_pFrame[ESide::Left]->m_bSearchLimited);
    EXPECT_FALSE(m.m_pFrame[ESide::Left]->m_bFitDefined);
  }
  // So is a step too small to make progress.
  for (double dStep : {1e-20, 0.0, -0.1}) {
    CMeasurement m;
    SetLines(m);
    CPixelGrid grid = StampGrid();
    FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, dStep);
    EXPECT_TRUE(m.m_pFrame[ESide::Left]->m_bSearchLimited) << dStep;
  }
  // A start just outside the image is still searched step by step.
  CMeasurement m;
  SetLines(m, -250);
  CPixelGrid grid = StampGrid();
  FindFreeFormFrameInGrid(m, bank, grid, ESide::Left, 4.0, 0.1);
  EXPECT_NEAR(m.m_pFrame[ESide::Left]->m_dIntercept, 100.5, NEAR_STEP);
  EXPECT_FALSE(m.m_pFrame[ESide::Left]->m_bSearchLimited);
}

}  // namespace
