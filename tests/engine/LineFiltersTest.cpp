/*
 * Tests the point filters of CFeatureLine one at a time. Each test builds a line with MakeLine or
 * MakeRun, which fit it as a scan would, applies one filter and compares the across or along
 * coordinates that remain. A slope set to NOT_REFITTED beforehand shows whether the filter
 * refitted. Where the side matters, Points mirrors the across values so that the same inward
 * pattern holds on the far sides.
 */
#include "engine/FeatureLine.h"
#include "tests/engine/LineMaker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A line of the side with an exact fit that the filters read; no points.
CFeatureLine FixedLine(ESide nSide, double dSlope, double dIntercept) {
  // MakeLine fits the empty line; slope and intercept are then overwritten so the filter reads
  // exactly this line.
  CFeatureLine line = MakeLine(nSide, {});
  line.m_dSlope = dSlope;
  line.m_dIntercept = dIntercept;
  return line;
}

// Slope sentinel: a filter that refits replaces it.
constexpr double NOT_REFITTED = 123.0;

TEST(KeepSide, FiltersOnlyFromASpreadOfOneAndThreePoints) {
  const struct {
    std::vector<int> across;
    int nDirection;
    std::vector<int> expected;
  } cases[] = {
      {{10, 11, 11, 10}, +1, {10, 11, 11, 10}},  // spread 0.5
      {{9, 11, 11, 9}, +1, {11, 11}},            // spread exactly 1.0
      {{9, 11, 11, 9}, -1, {9, 9}},
      {{0, 20}, +1, {0, 20}},               // two points
      {{9, 11, 11, 9}, 0, {9, 11, 11, 9}},  // no direction retains nothing: unchanged
  };
  for (const auto& c : cases) {
    // The fit of {9, 11, 11, 9} over along 0 to 3 is flat at 10, so +1 keeps the two 11s and -1
    // the two 9s.
    CFeatureLine line = MakeRun(ESide::Left, 0, c.across);
    line.KeepSide(c.nDirection);
    EXPECT_EQ(Acrosses(line), c.expected);
  }
}

TEST(KeepSide, PointsOnTheLineAreNeverRetained) {
  for (int nDirection : {+1, -1}) {
    CFeatureLine line = MakeRun(ESide::Left, 0, {9, 10, 11, 10, 10});
    // The fit is set by hand to across = 10 with spread 1.0, the smallest spread that filters, so
    // the three points at 10 lie exactly on the line.
    line.m_dSlope = 0.0;
    line.m_dIntercept = 10.0;
    line.m_dSpread = 1.0;
    line.KeepSide(nDirection);
    EXPECT_EQ(Acrosses(line), (std::vector<int>{nDirection > 0 ? 11 : 9}));
  }
}

TEST(KeepSide, KeepsTheBoundingBoxAndRefits) {
  CFeatureLine line = MakeRun(ESide::Top, 5, {9, 11, 11, 9});
  line.KeepSide(+1);
  EXPECT_EQ(Alongs(line), (std::vector<int>{6, 7}));
  // The bounding box stays that of all four points, along 5 to 8 and across from 9, while position
  // 11 and spread 0 come from refitting the two kept points.
  EXPECT_EQ(line.m_nMinX, 5);
  EXPECT_EQ(line.m_nMaxX, 8);
  EXPECT_EQ(line.m_nMinY, 9);
  EXPECT_EQ(line.m_dPosition, 11);
  EXPECT_EQ(line.m_dSpread, 0);
}

TEST(KeepBand, BandIsTruncatedTowardZero) {
  const struct {
    double dPrediction;
    std::vector<int> across;
    std::vector<int> expected;
  } cases[] = {
      {10.0, {8, 9, 10, 11}, {9, 10}},  // low 8, high 11: not symmetric
      {10.6, {8, 9, 10, 11, 12}, {10, 11}},
      {-0.2, {-2, -1, 0, 1}, {0}},  // low -1, high 1
  };
  for (const auto& c : cases) {
    // Each case's comment gives the band's bounds; a point on a bound is dropped, so only values
    // strictly between the bounds stay.
    CFeatureLine line = MakeRun(ESide::Left, 0, c.across);
    line.m_dSlope = 0.0;
    line.m_dIntercept = c.dPrediction;
    line.m_dSpread = 1.0;
    line.KeepBand(1.0f);
    EXPECT_EQ(Acrosses(line), c.expected) << c.dPrediction;
  }
}

TEST(KeepBand, RefitsOnlyPastItsLimits) {
  CFeatureLine narrow = MakeRun(ESide::Left, 0, {10, 11, 11, 10});  // spread 0.5
  // A spread below 1.0, or only two points, leaves the sentinel in place, so KeepBand then neither
  // filters nor refits.
  narrow.m_dSlope = NOT_REFITTED;
  narrow.KeepBand(1.0f);
  EXPECT_EQ(narrow.m_dSlope, NOT_REFITTED);

  CFeatureLine two = MakeRun(ESide::Left, 0, {0, 20});
  two.m_dSlope = NOT_REFITTED;
  two.KeepBand(1.0f);
  EXPECT_EQ(two.m_dSlope, NOT_REFITTED);

  // Past the limits nothing is retained, yet the line is refitted.
  CFeatureLine far = MakeRun(ESide::Left, 0, {8, 9, 10, 11});
  far.m_dSlope = 0.0;
  far.m_dIntercept = 100.0;
  far.m_dSpread = 1.0;
  far.KeepBand(1.0f);
  EXPECT_EQ(far.m_nCount, 4);
  EXPECT_NE(far.m_dSlope, 0.0);
  EXPECT_NE(far.m_dIntercept, 100.0);
}

TEST(DropOutliers, DropsTheWorstPointUntilTheFitIsStraight) {
  CFeatureLine line = MakeRun(ESide::Left, 0, {0, 1, 2, 3, 4, 5, 6, 7, 30, 9});
  // The outlier 30 at along 8 must first pull the correlation down to the limit, or the filter
  // would have nothing to drop.
  ASSERT_LE(std::fabs(line.m_dCorrelation), 0.92);
  line.DropOutliers(0.92);
  EXPECT_EQ(Acrosses(line), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
  EXPECT_GT(std::fabs(line.m_dCorrelation), 0.92);
}

TEST(DropOutliers, StopsAtThreePointsAndAtUndefinedOrZeroCorrelation) {
  CFeatureLine four = MakeRun(ESide::Left, 0, {0, 10, 0, 10});
  // Alternating points never straighten, so dropping goes on until the three-point floor stops it.
  four.DropOutliers(0.92);
  EXPECT_EQ(four.m_nCount, 3);

  CFeatureLine column = MakeRun(ESide::Left, 0, {5, 5, 5, 5, 5});  // r undefined
  column.DropOutliers(0.92);
  EXPECT_EQ(column.m_nCount, 5);

  CFeatureLine row = MakeRun(ESide::Top, 0, {5, 5, 5, 5, 5});  // r = 0
  row.DropOutliers(0.92);
  EXPECT_EQ(row.m_nCount, 5);
}

// Across-coordinates mirrored for the far sides, where inward means smaller.
std::vector<std::pair<int, int>> Points(ESide nSide,
                                        const std::vector<std::pair<int, int>>& alongAcross) {
  std::vector<std::pair<int, int>> points;
  for (auto [nAlong, nAcross] : alongAcross) {
    // For example, across 12 on a right side becomes x = 88: moving inward lowers x there, just as
    // it raises x on a left side.
    const int nValue = nSide == ESide::Right || nSide == ESide::Bottom ? 100 - nAcross : nAcross;
    if (nSide == ESide::Left || nSide == ESide::Right)
      points.emplace_back(nValue, nAlong);
    else
      points.emplace_back(nAlong, nValue);
  }
  return points;
}

std::vector<std::pair<int, int>> Block(int nFirstAlong, int nLastAlong, int nAcross) {
  std::vector<std::pair<int, int>> block;
  for (int a = nFirstAlong; a <= nLastAlong; ++a)
    block.emplace_back(a, nAcross);
  return block;
}

std::vector<std::pair<int, int>> Join(
    std::initializer_list<std::vector<std::pair<int, int>>> parts) {
  std::vector<std::pair<int, int>> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(KeepRuns, KeepsLongRunsAndInwardBumpsButNeverTheLastRun) {
  // 30 points of the first run make every run of 2 or more long (n / 20 = 2).
  const struct {
    std::vector<std::pair<int, int>> alongAcross;
    std::vector<std::pair<int, int>> expectedAlong;  // along, unused
  } cases[] = {
      // Single-point bumps inward of both neighbours are kept.
      {Join({Block(0, 29, 10),
             {{30, 12}, {31, 11}, {32, 13}, {33, 11}, {34, 12}, {35, 11}, {36, 14}},
             Block(37, 39, 11)}),
       Join({Block(0, 29, 0), {{30, 0}, {32, 0}, {34, 0}, {36, 0}}})},
      // A gap beyond the tolerance stands in for a lower neighbour.
      {Join({Block(0, 29, 10), {{35, 9}, {36, 12}, {37, 8}}, Block(41, 49, 8)}),
       Join({Block(0, 29, 0), {{36, 0}}})},
  };
  for (const ESide nSide : kSides)
    for (const auto& c : cases) {
      // The same along/across pattern runs on all four sides, so the along values kept must not
      // depend on which way the side faces.
      CFeatureLine line = MakeLine(nSide, Points(nSide, c.alongAcross));
      // MakeLine's UpdateTolerance sets the tolerance from the points; the cases' gaps are chosen
      // against 2, so this guards what they test.
      ASSERT_EQ(line.m_nTolerance, 2);
      line.KeepRuns();
      std::vector<int> expected;
      for (auto [nAlong, nUnused] : c.expectedAlong)
        expected.push_back(nAlong);
      EXPECT_EQ(Alongs(line), expected) << "side " << nSide;
    }
}

TEST(KeepRuns, LeavesAOneRunLineAlone) {
  // The first run ignores gaps along the line.
  CFeatureLine line = MakeLine(ESide::Left, {{10, 0}, {10, 50}, {10, 100}});
  // Along 0, 50 and 100 are far apart yet stay one run; the untouched sentinel shows that no refit
  // took place.
  line.m_dSlope = NOT_REFITTED;
  line.KeepRuns();
  EXPECT_EQ(line.m_nCount, 3);
  EXPECT_EQ(line.m_dSlope, NOT_REFITTED);
  CFeatureLine empty = MakeLine(ESide::Left, {});
  empty.KeepRuns();
  EXPECT_EQ(empty.m_nCount, 0);
}

TEST(KeepInside, KeepsPointsInsideTheMarginStrictly) {
  const struct {
    ESide nSide;
    std::vector<int> across;
    std::vector<int> expected;
  } cases[] = {
      {ESide::Left, {5, 10, 15, 25}, {15, 25}}, {ESide::Top, {5, 10, 15, 25}, {15, 25}},
      {ESide::Right, {5, 10, 15, 25}, {5}},     {ESide::Bottom, {5, 10, 15, 25}, {5}},
      {ESide::Left, {1, 2, 3}, {1, 2, 3}},  // all outside: unchanged
  };
  for (const auto& c : cases) {
    const CFeatureLine margin = FixedLine(c.nSide, 0.0, 10.0);
    CFeatureLine frame = MakeRun(c.nSide, 0, c.across);
    frame.m_dSlope = NOT_REFITTED;
    frame.KeepInside(margin);
    EXPECT_EQ(Acrosses(frame), c.expected) << "side " << c.nSide;
    // This is checked for every case, the unchanged one too: KeepInside refits even when it keeps
    // no point and leaves the points as they were.
    EXPECT_NE(frame.m_dSlope, NOT_REFITTED);
  }
}

TEST(KeepNearEdge, DropsPointsMoreThanFourPixelsInside) {
  const struct {
    ESide nSide;
    std::vector<int> across;
    std::vector<int> expected;
  } cases[] = {
      {ESide::Left, {8, 14, 15, 12}, {8, 14, 12}}, {ESide::Top, {8, 14, 15, 12}, {8, 14, 12}},
      {ESide::Right, {12, 6, 5, 8}, {12, 6, 8}},   {ESide::Bottom, {12, 6, 5, 8}, {12, 6, 8}},
      {ESide::Left, {20, 30}, {20, 30}},  // none retained: unchanged
  };
  for (const auto& c : cases) {
    const CFeatureLine margin = FixedLine(c.nSide, 0.0, 10.0);
    CFeatureLine perf = MakeRun(c.nSide, 0, c.across);
    perf.m_dSlope = NOT_REFITTED;
    // With the margin at 10, a left across of 14 is exactly four inside and stays while 15 goes; 8
    // lies outside the margin and stays too. The right side mirrors this: 6 stays and 5 goes.
    perf.KeepNearEdge(margin);
    EXPECT_EQ(Acrosses(perf), c.expected) << "side " << c.nSide;
    EXPECT_NE(perf.m_dSlope, NOT_REFITTED);
    // Kept points carry the mark 255 that MakeLine gave them.
    for (int i = 0; i < perf.m_nCount; ++i)
      EXPECT_EQ(perf.m_pPoints[i].m_nMark, 255);
  }
}

}  // namespace
