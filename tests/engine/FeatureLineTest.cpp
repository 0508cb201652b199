#include "engine/FeatureLine.h"
#include "tests/engine/LineMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// A grid of nRows x nCols zeros whose row nRow holds the values from column 1 on.
CPixelGrid GridWithRow(int nRows, int nCols, int nRow, const std::vector<int>& values) {
  CPixelGrid grid(nRows, nCols);
  for (std::size_t i = 0; i < values.size(); ++i)
    grid.m_ppCells[nRow][1 + i] = values[i];
  return grid;
}

TEST(FeatureLineScan, LeftScanTakesTheLastCellOfThePeak) {
  const struct {
    std::vector<int> row;
    int nExpectedX;  // -1: no point
  } cases[] = {
      {{0, 120, 180, 180, 90}, 4},
      {{0, 120, 180, 200, 210}, -1},  // still rising at the half of the grid
      {{100, 100, 90, 50, 0}, -1},    // 100 or less never starts a point
      {{101, 0, 0, 0, 0}, 1},
      {{0, 150, 150, 150, 150}, -1},  // a plateau that never falls
  };
  for (const auto& c : cases) {
    const CPixelGrid grid = GridWithRow(4, 12, 2, c.row);
    const CFeatureLine line(grid, ESide::Left);
    if (c.nExpectedX < 0) {
      EXPECT_EQ(line.m_nCount, 0);
    } else {
      ASSERT_EQ(line.m_nCount, 1);
      EXPECT_EQ(line.m_pPoints[0].m_nX, c.nExpectedX);
      EXPECT_EQ(line.m_pPoints[0].m_nY, 2);
      EXPECT_EQ(line.m_pPoints[0].m_nMark, 255);
    }
  }
}

TEST(FeatureLineScan, EachSideScansFromItsEdgeToTheHalf) {
  // 8 x 8 grid, halves at 4. Every side finds a strong cell that falls off behind it.
  CPixelGrid grid(8, 8);
  grid.m_ppCells[3][2] = 200;  // left: row 3, column 2
  grid.m_ppCells[5][7] = 200;  // right: the last column is scanned too
  grid.m_ppCells[1][4] = 150;  // top: column 4, row 1
  grid.m_ppCells[7][4] = 150;  // bottom: the last row is scanned too
  const struct {
    ESide nSide;
    int nX, nY;
  } cases[] = {
      {ESide::Left, 2, 3}, {ESide::Right, 7, 5}, {ESide::Top, 4, 1}, {ESide::Bottom, 4, 7}};
  for (const auto& c : cases) {
    const CFeatureLine line(grid, c.nSide);
    ASSERT_EQ(line.m_nCount, 1) << "side " << c.nSide;
    EXPECT_EQ(line.m_pPoints[0].m_nX, c.nX);
    EXPECT_EQ(line.m_pPoints[0].m_nY, c.nY);
  }
  // Row 0 and column 0 are never scan lines, and the half itself is never visited.
  CPixelGrid outside(8, 8);
  outside.m_ppCells[0][2] = 200;
  outside.m_ppCells[3][4] = 200;
  outside.m_ppCells[3][5] = 0;
  EXPECT_EQ(CFeatureLine(outside, ESide::Left).m_nCount, 0);
  EXPECT_EQ(CFeatureLine(outside, ESide::Right).m_nCount, 0);
}

TEST(FeatureLineScan, PointsComeInScanOrderWithTheirBounds) {
  CPixelGrid grid(6, 10);
  grid.m_ppCells[1][3] = 200;
  grid.m_ppCells[4][1] = 200;
  grid.m_ppCells[5][2] = 200;
  const CFeatureLine line(grid, ESide::Left);
  EXPECT_EQ(Alongs(line), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(Acrosses(line), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(line.m_nMinX, 1);
  EXPECT_EQ(line.m_nMaxX, 3);
  EXPECT_EQ(line.m_nMinY, 1);
  EXPECT_EQ(line.m_nMaxY, 5);
}

TEST(LineFit, VerticalPointsFitWithUndefinedCorrelation) {
  const CFeatureLine line = MakeLine(ESide::Left, {{50, 10}, {50, 20}, {50, 30}, {50, 40}});
  EXPECT_EQ(line.m_dPosition, 50);
  EXPECT_EQ(line.m_dSpread, 0);
  EXPECT_EQ(line.m_dSlope, 1e-6);
  EXPECT_EQ(line.m_dIntercept, 50);
  EXPECT_TRUE(std::isnan(line.m_dCorrelation));
  EXPECT_TRUE(line.m_bFitDefined);
}

TEST(LineFit, HorizontalPointsKeepAZeroCorrelation) {
  // The horizontal fit keeps its denominator away from zero: r is 0, not undefined.
  const CFeatureLine line = MakeLine(ESide::Top, {{10, 7}, {20, 7}, {30, 7}});
  EXPECT_EQ(line.m_dCorrelation, 0);
  EXPECT_EQ(line.m_dPosition, 7);
  EXPECT_EQ(line.m_dSlope, 1e-6);
}

TEST(LineFit, DiagonalTopLine) {
  const CFeatureLine line = MakeLine(ESide::Top, {{10, 10}, {20, 20}, {30, 30}});
  EXPECT_EQ(line.m_dSlope, 1);
  EXPECT_EQ(line.m_dIntercept, 1e-6);
  EXPECT_EQ(line.m_dCorrelation, 1);
  EXPECT_EQ(line.m_dPosition, 20);
  EXPECT_DOUBLE_EQ(line.m_dSpread, std::sqrt(200.0 / 3));
}

TEST(LineFit, FiguresFollowTheFormulas) {
  // x = 2, 3, 7 over y = 0, 1, 2: Sxy = 5, Syy = 2, Sxx = 14 (sums 12, 3, 62, 5, 17).
  const CFeatureLine line = MakeLine(ESide::Right, {{2, 0}, {3, 1}, {7, 2}});
  EXPECT_EQ(line.m_dSlope, 2.5);
  EXPECT_EQ(line.m_dIntercept, 4.0 - 2.5 * 1.0);
  EXPECT_EQ(line.m_dCorrelation, 5.0 / std::sqrt(14.0 * 2.0));
  EXPECT_EQ(line.m_dSpread, std::sqrt(62.0 / 3 - 4.0 * 4.0));
}

TEST(LineFit, LinesWithoutAFitAreFlagged) {
  const CFeatureLine empty = MakeLine(ESide::Left, {});
  EXPECT_TRUE(std::isnan(empty.m_dPosition));
  EXPECT_TRUE(std::isnan(empty.m_dSpread));
  EXPECT_EQ(empty.m_dSlope, 1e-6);
  EXPECT_EQ(empty.m_dIntercept, 1e-6);
  EXPECT_EQ(empty.m_nTolerance, 2);
  EXPECT_FALSE(empty.m_bFitDefined);

  // One point: the position is its column, slope and intercept are 0 / 0.
  const CFeatureLine single = MakeLine(ESide::Bottom, {{12, 40}});
  EXPECT_EQ(single.m_dPosition, 40);
  EXPECT_EQ(single.m_dSlope, 1e-6);
  EXPECT_EQ(single.m_dIntercept, 1e-6);
  EXPECT_FALSE(single.m_bFitDefined);

  EXPECT_TRUE(MakeLine(ESide::Bottom, {{12, 40}, {13, 40}}).m_bFitDefined);
}

TEST(LineFit, AwayFromZero) {
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  const struct {
    double dIn, dOut;
  } cases[] = {{0.0, 1e-6},  {-0.0, 1e-6},   {dNaN, 1e-6},      {2.5, 2.5},
               {1e-6, 1e-6}, {-1e-6, -1e-6}, {5e-7, 5e-7 * 10}, {-3e-8, -3e-8 * 10 * 10},
               {dInf, dInf}};
  for (const auto& c : cases)
    EXPECT_EQ(AwayFromZero(c.dIn), c.dOut) << c.dIn;
  EXPECT_GE(AwayFromZero(std::numeric_limits<double>::denorm_min()), 1e-6);
}

TEST(FeatureLine, ToleranceFollowsTheExtent) {
  EXPECT_EQ(MakeLine(ESide::Left, {{5, 1}, {5, 500}}).m_nTolerance, 2);
  EXPECT_EQ(MakeLine(ESide::Left, {{5, 1}, {5, 501}}).m_nTolerance, 3);
  EXPECT_EQ(MakeLine(ESide::Top, {{0, 5}, {499, 5}}).m_nTolerance, 2);
  EXPECT_EQ(MakeLine(ESide::Top, {{0, 5}, {500, 5}}).m_nTolerance, 3);
}

// The selection is a type: a misspelt mode can no longer drop every point.
static_assert(!std::is_invocable_v<decltype(&CFeatureLine::SelectPoints), CFeatureLine&, int, int,
                                   const char*>);

TEST(FeatureLine, SelectPointsKeepsOrDropsTheMarked) {
  CFeatureLine line = MakeLine(ESide::Left, {{5, 1}, {9, 2}, {3, 3}, {4, 4}});
  line.SelectPoints(4, -1, EPointSelection::Drop);  // nothing marked
  EXPECT_EQ(Acrosses(line), (std::vector<int>{5, 9, 3, 4}));
  for (int i = 0; i < line.m_nCount; ++i)
    EXPECT_EQ(line.m_pPoints[i].m_nMark, 255);

  CFeatureLine keep = MakeLine(ESide::Left, {{5, 1}, {9, 2}, {3, 3}, {4, 4}});
  keep.m_pPoints[1].m_nMark = -1;
  keep.m_pPoints[3].m_nMark = -1;
  keep.SelectPoints(2, -1, EPointSelection::Keep);
  EXPECT_EQ(Acrosses(keep), (std::vector<int>{9, 4}));
  EXPECT_EQ(keep.m_pPoints[0].m_nMark, 255);
  EXPECT_EQ(keep.m_nMinX, 4);
  EXPECT_EQ(keep.m_nMaxX, 9);
  EXPECT_EQ(keep.m_nMinY, 2);
  EXPECT_EQ(keep.m_nMaxY, 4);

  // A count that overstates what is retained never leaves unset points behind.
  CFeatureLine over = MakeLine(ESide::Left, {{5, 1}, {9, 2}});
  over.m_pPoints[0].m_nMark = -1;
  over.SelectPoints(2, -1, EPointSelection::Drop);
  EXPECT_EQ(over.m_nCount, 1);
  EXPECT_EQ(over.m_pPoints[0].m_nX, 9);
}

TEST(FeatureLine, CopyKeepsPointsAndFitButNotTheName) {
  CFeatureLine line = MakeLine(ESide::Top, {{10, 10}, {20, 20}, {30, 30}});
  line.m_strName = "Top Margin";
  line.m_nTolerance = 9;
  line.m_pPoints[1].m_nMark = -1;
  const CFeatureLine copy(line);
  EXPECT_EQ(copy.m_strName, "");
  EXPECT_EQ(copy.m_nTolerance, 2);
  EXPECT_EQ(copy.m_side, ESide::Top);
  EXPECT_EQ(Acrosses(copy), Acrosses(line));
  EXPECT_EQ(copy.m_pPoints[1].m_nMark, -1);
  EXPECT_EQ(copy.m_dSlope, line.m_dSlope);
  EXPECT_EQ(copy.m_dPosition, line.m_dPosition);
  EXPECT_EQ(copy.m_nMaxX, 30);
  EXPECT_TRUE(copy.m_bFitDefined);
}

}  // namespace
