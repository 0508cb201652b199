/*
 * Checks how CPerfRow groups a perforation line's points into runs of close neighbours and derives
 * the pitch between run centres. The expected centre and count of each run match those of all its
 * points but the last, and the pitch is the mean spacing of consecutive centres. The allowed gap
 * between neighbours widens once the line's extent reaches 150. Fewer than two runs, or an unknown
 * side, give no gaps and no pitch.
 */
#include "tests/engine/LineMaker.h"
#include "engine/PerfRow.h"

#include <gtest/gtest.h>

namespace {

// Every point sits at column 7 of a left line, so only the rows matter.
CFeatureLine LeftPerf(const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> points;
  for (int y : rows)
    points.emplace_back(7, y);
  return MakeLine(ESide::Left, points);
}

TEST(PerfRow, GroupsCloseNeighboursIntoRuns) {
  const CFeatureLine line = LeftPerf({10, 11, 12, 30, 31, 32, 33, 50, 51});
  const CPerfRow row(line);
  EXPECT_EQ(row.m_nGaps, 2);
  EXPECT_EQ(row.m_dCentres[0], 10.5);
  EXPECT_EQ(row.m_dCentres[1], 31);
  EXPECT_EQ(row.m_dCentres[2], 50);
  EXPECT_EQ(row.m_nCounts[0], 2);
  EXPECT_EQ(row.m_nCounts[1], 3);
  EXPECT_EQ(row.m_nCounts[2], 1);
  // Centres 10.5, 31 and 50 are 20.5 and 19 apart, which average 19.75.
  EXPECT_EQ(row.m_dPitch, 19.75);
}

TEST(PerfRow, GapLimitDoublesFromAnExtentOf150) {
  const struct {
    std::vector<int> rows;
    int nMaxY;  // bounding box as the filters left it
    int nGaps;
    double dPitch;
  } cases[] = {
      {{10, 11, 12, 30, 31, 32, 33, 50, 51}, 200, 2, 19.75},
      {{10, 14, 30, 34, 50, 54}, 159, 2, 20},  // extent 149: limit 2, no run
      {{10, 14, 30, 34, 50, 54}, 160, 2, 20},  // extent 150: limit 4
  };
  for (const auto& c : cases) {
    CFeatureLine line = LeftPerf(c.rows);
    line.m_nMaxY = c.nMaxY;
    const CPerfRow row(line);
    // Where the extent stays under 150, the 4-row spacing exceeds the limit of 2, no runs form,
    // and both figures stay 0.
    const bool bWide = c.nMaxY - line.m_nMinY >= 150;
    EXPECT_EQ(row.m_nGaps, bWide ? c.nGaps : 0) << c.nMaxY;
    EXPECT_EQ(row.m_dPitch, bWide ? c.dPitch : 0.0) << c.nMaxY;
  }
}

TEST(PerfRow, FewerThanTwoRunsHaveNoPitch) {
  const std::vector<int> cases[] = {{10, 20, 30}, {10, 11, 12, 13}, {10}, {}};
  for (const auto& rows : cases) {
    const CPerfRow row(LeftPerf(rows));
    EXPECT_EQ(row.m_nGaps, 0);
    EXPECT_EQ(row.m_dPitch, 0.0);
  }
  CFeatureLine unknownSide = LeftPerf({10, 11, 30, 31, 50, 51});
  unknownSide.m_side = static_cast<ESide>(7);
  EXPECT_EQ(CPerfRow(unknownSide).m_nGaps, 0);
}

TEST(PerfRow, TopRowsRunAlongTheColumns) {
  const CFeatureLine line =
      MakeLine(ESide::Top, {{100, 3}, {101, 4}, {140, 3}, {141, 3}, {142, 2}});
  const CPerfRow row(line);
  EXPECT_EQ(row.m_nGaps, 1);
  // Along the top the x values count: 100 to 101 centres at 100, and 140 to 142 centres at 140.5.
  EXPECT_EQ(row.m_dPitch, 140.5 - 100);
}

}  // namespace
