#include "engine/FeatureLine.h"
#include "tests/engine/LineMaker.h"
#include "engine/Measurement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double NOT_REFITTED = 123.0;

std::unique_ptr<CFeatureLine> Fixed(ESide nSide, double dSlope, double dIntercept) {
  auto pLine = std::make_unique<CFeatureLine>(MakeLine(nSide, {}));
  pLine->m_dSlope = dSlope;
  pLine->m_dIntercept = dIntercept;
  return pLine;
}

// A left line at x = nX through the rows given, fitted.
CFeatureLine LeftLine(int nX, const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> points;
  for (int y : rows)
    points.emplace_back(nX, y);
  return MakeLine(ESide::Left, points);
}

// A top line at y = nY through the columns given.
CFeatureLine TopLine(int nY, const std::vector<int>& columns) {
  std::vector<std::pair<int, int>> points;
  for (int x : columns)
    points.emplace_back(x, nY);
  return MakeLine(ESide::Top, points);
}

TEST(ClipToBox, FirstPointIsNeverTested) {
  CFeatureLine all = LeftLine(10, {1, 2, 3, 4});
  all.ClipToBox(-1, -1, 99999, 99999);
  EXPECT_EQ(Alongs(all), (std::vector<int>{2, 3, 4}));

  CFeatureLine none = LeftLine(10, {1, 2, 3, 4});
  none.m_dSlope = NOT_REFITTED;
  none.ClipToBox(-1, 50, 99999, 60);
  EXPECT_EQ(Alongs(none), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(none.m_dSlope, NOT_REFITTED);

  CFeatureLine one = LeftLine(10, {5});
  one.ClipToBox(-1, -1, 99999, 99999);
  EXPECT_EQ(one.m_nCount, 1);

  // The bounds are strict.
  CFeatureLine strictX = LeftLine(10, {0, 20, 21, 40, 41});
  strictX.ClipToBox(10, 20, 11, 41);
  EXPECT_EQ(strictX.m_nCount, 5);
  CFeatureLine strictY = LeftLine(10, {0, 20, 21, 40, 41});
  strictY.ClipToBox(9, 20, 11, 41);
  EXPECT_EQ(Alongs(strictY), (std::vector<int>{21, 40}));
}

TEST(ClipSide, ClipsBetweenTheCornersOfFourLines) {
  // Left x = 1e-6 y + 10 meets top y = 1e-6 x + 20 at (10, 20) within a thousandth.
  CMeasurement m;
  auto pTop = Fixed(ESide::Top, 1e-6, 20);
  auto pRight = Fixed(ESide::Right, 1e-6, 90);
  auto pBottom = Fixed(ESide::Bottom, 1e-6, 80);
  CFeatureLine left = LeftLine(10, {0, 19, 20, 21, 50, 78, 79, 80});
  ASSERT_EQ(left.m_dSlope, 1e-6);
  ASSERT_EQ(left.m_dIntercept, 10);
  m.ClipSide(ESide::Left, 0, &left, pTop.get(), pRight.get(), pBottom.get());
  EXPECT_EQ(Alongs(left), (std::vector<int>{21, 50, 78}));

  // An inset narrows the span at both ends.
  CFeatureLine inset = LeftLine(10, {0, 19, 20, 21, 22, 23, 50, 76, 77, 78});
  m.ClipSide(ESide::Left, 2, &inset, pTop.get(), pRight.get(), pBottom.get());
  EXPECT_EQ(Alongs(inset), (std::vector<int>{23, 50, 76}));

  // The top line between the left and right corners.
  CFeatureLine top = TopLine(20, {0, 10, 11, 88, 89, 90});
  auto pLeft = Fixed(ESide::Left, 1e-6, 10);
  m.ClipSide(ESide::Top, 0, pLeft.get(), &top, pRight.get(), pBottom.get());
  EXPECT_EQ(Alongs(top), (std::vector<int>{11, 88}));
}

TEST(ClipSide, MissingLinesAndOtherLettersChangeNothing) {
  CMeasurement m;
  auto pTop = Fixed(ESide::Top, 1e-6, 20);
  auto pRight = Fixed(ESide::Right, 1e-6, 90);
  CFeatureLine left = LeftLine(10, {0, 30, 50});
  m.ClipSide(ESide::Left, 0, &left, pTop.get(), pRight.get(), nullptr);
  m.ClipSide(static_cast<ESide>(7), 0, &left, pTop.get(), pRight.get(), pTop.get());
  EXPECT_EQ(left.m_nCount, 3);
}

TEST(ClipSide, ParallelLinesGiveFarOrUndefinedCorners) {
  CMeasurement m;
  auto pRight = Fixed(ESide::Right, 1e-6, 90);
  auto pBottom = Fixed(ESide::Bottom, 1e-6, 80);
  // Left x = y and top y = x - 5 never meet: the top corner lies infinitely far up.
  CFeatureLine left = MakeLine(ESide::Left, {{0, 0}, {5, 5}, {50, 50}, {90, 90}});
  auto pFar = Fixed(ESide::Top, 1.0, -5);
  m.ClipSide(ESide::Left, 0, &left, pFar.get(), pRight.get(), pBottom.get());
  EXPECT_EQ(Alongs(left), (std::vector<int>{5, 50}));

  // Through the same point as well: the corner is 0 / 0, and no point lies inside it.
  CFeatureLine same = MakeLine(ESide::Left, {{0, 0}, {5, 5}, {50, 50}, {90, 90}});
  auto pSame = Fixed(ESide::Top, 1.0, -same.m_dIntercept / same.m_dSlope);
  m.ClipSide(ESide::Left, 0, &same, pSame.get(), pRight.get(), pBottom.get());
  EXPECT_EQ(same.m_nCount, 4);
}

TEST(ClipMargins, UsesTheCornersOfTheMarginsOnEntry) {
  // The top margin has points at y = 40 beyond its corners: its fit on entry lies at
  // y = 2460 / 101 = 24.36, after its own clip at y = 20. The left clip uses 24.36.
  CMeasurement m;
  std::vector<std::pair<int, int>> top;
  for (int x = 0; x <= 100; ++x)
    top.emplace_back(x, x <= 10 || x >= 90 ? 40 : 20);
  m.m_pMargin[ESide::Top] = std::make_unique<CFeatureLine>(MakeLine(ESide::Top, top));
  m.m_pMargin[ESide::Left] = std::make_unique<CFeatureLine>(LeftLine(10, {0, 22, 30, 50}));
  m.m_pMargin[ESide::Right] = Fixed(ESide::Right, 1e-6, 90);
  m.m_pMargin[ESide::Bottom] = Fixed(ESide::Bottom, 1e-6, 80);
  m.ClipMargins();
  EXPECT_EQ(Alongs(*m.m_pMargin[ESide::Left]), (std::vector<int>{30, 50}));
  EXPECT_EQ(m.m_pMargin[ESide::Top]->m_nCount, 78);  // 11 to 88
  EXPECT_EQ(m.m_pMargin[ESide::Top]->m_dPosition, 20);

  CMeasurement missing;
  missing.m_pMargin[ESide::Left] = std::make_unique<CFeatureLine>(LeftLine(10, {0, 22, 30, 50}));
  missing.ClipMargins();
  EXPECT_EQ(missing.m_pMargin[ESide::Left]->m_nCount, 4);
}

// A top perforation line of 20 points: 14 leading ones, then the tail given.
CFeatureLine PerfWithTail(const std::vector<int>& tail) {
  std::vector<int> columns;
  for (int k = 0; columns.size() + tail.size() < 20; ++k)
    columns.push_back(10 * k);
  columns.insert(columns.end(), tail.begin(), tail.end());
  return TopLine(5, columns);
}

std::vector<int> Tail(const CFeatureLine& line, std::size_t nFrom) {
  const std::vector<int> along = Alongs(line);
  return std::vector<int>(along.begin() + static_cast<long>(nFrom), along.end());
}

TEST(TrimToSpan, DropsTheHoleTheCutRunsThrough) {
  const struct {
    std::vector<int> tail;
    int nHigh;
    std::vector<int> kept;  // of the tail
  } cases[] = {
      {{190, 200, 201, 202, 211, 212}, 210, {190, 200, 201, 202}},
      {{190, 207, 208, 209, 210, 211, 212}, 210, {190}},
      {{190, 209, 210, 211}, 210, {190, 209, 210}},  // one point beyond: no run removed
      {{150, 203, 204, 205, 212}, 204, {150}},
  };
  for (const auto& c : cases) {
    CFeatureLine line = PerfWithTail(c.tail);
    const std::size_t nLead = 20 - c.tail.size();
    line.TrimToSpan(-5, -1, c.nHigh, 99999);
    EXPECT_EQ(Tail(line, nLead), c.kept) << "high " << c.nHigh;
    EXPECT_EQ(static_cast<std::size_t>(line.m_nCount), nLead + c.kept.size());
  }
}

TEST(TrimToSpan, TrimsTheHeadLikeTheTail) {
  // 5, 6, 7 lie below 8; 8 is adjacent to 7 and goes with them.
  CFeatureLine line = TopLine(5, {5, 6, 7, 8, 20, 30, 40, 50, 60, 70, 80, 90});
  line.TrimToSpan(8, -1, 1000, 99999);
  EXPECT_EQ(Alongs(line), (std::vector<int>{20, 30, 40, 50, 60, 70, 80, 90}));
  // A single point below the bound takes no neighbour with it.
  CFeatureLine single = TopLine(5, {7, 8, 9, 30, 40, 50, 60});
  single.TrimToSpan(8, -1, 1000, 99999);
  EXPECT_EQ(Alongs(single), (std::vector<int>{8, 9, 30, 40, 50, 60}));
}

TEST(TrimToSpan, StopsAtTheMiddleAndKeepsTooShortARest) {
  std::vector<int> columns;
  for (int x = 0; x < 20; ++x)
    columns.push_back(x);
  CFeatureLine tail = TopLine(5, columns);
  tail.TrimToSpan(-5, -1, 17, 99999);
  EXPECT_EQ(Alongs(tail), std::vector<int>(columns.begin(), columns.begin() + 10));

  // Both cuts run to the middle and meet: nothing would remain, so nothing is dropped.
  CFeatureLine both = TopLine(5, columns);
  both.m_dSlope = NOT_REFITTED;
  both.TrimToSpan(2, -1, 17, 99999);
  EXPECT_EQ(both.m_nCount, 20);
  EXPECT_NE(both.m_dSlope, NOT_REFITTED);
  for (int i = 0; i < both.m_nCount; ++i)
    EXPECT_EQ(both.m_pPoints[i].m_nMark, 255);

  CFeatureLine five = TopLine(5, {0, 1, 2, 3, 100});
  five.m_dSlope = NOT_REFITTED;
  five.TrimToSpan(-5, -1, 50, 99999);
  EXPECT_EQ(five.m_nCount, 5);
  EXPECT_EQ(five.m_dSlope, NOT_REFITTED);
}

TEST(TrimPerfRow, TrimsBetweenTheMarginCorners) {
  CMeasurement m;
  m.m_pMargin[ESide::Left] = Fixed(ESide::Left, 1e-6, 10);
  m.m_pMargin[ESide::Right] = Fixed(ESide::Right, 1e-6, 211.4);  // upper(211.4) = 210
  m.m_pMargin[ESide::Top] = Fixed(ESide::Top, 1e-6, 5);
  m.m_pMargin[ESide::Bottom] = Fixed(ESide::Bottom, 1e-6, 300);
  m.m_pPerf[ESide::Top] = std::make_unique<CFeatureLine>(PerfWithTail({190, 209, 210, 211}));
  m.TrimPerfRow(ESide::Top);
  // The head loses 0 (below lower(10) = 10), the tail 211.
  EXPECT_EQ(Alongs(*m.m_pPerf[ESide::Top]).front(), 10);
  EXPECT_EQ(Tail(*m.m_pPerf[ESide::Top], 15), (std::vector<int>{190, 209, 210}));
  m.TrimPerfRow(static_cast<ESide>(7));
  m.TrimPerfRow(ESide::Left);  // no left perforation line
  EXPECT_EQ(m.m_pPerf[ESide::Top]->m_nCount, 18);
}

}  // namespace
