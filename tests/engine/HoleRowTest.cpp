#include "engine/robust/HoleRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using robust::FitHoleRow;

// Centres 20 px apart from 100, numbered 0 to n - 1.
std::vector<double> Regular(int n) {
  std::vector<double> centres;
  for (int k = 0; k < n; ++k)
    centres.push_back(100 + 20.0 * k);
  return centres;
}

// What the straight line makes of a missed, doubled or torn hole: the pitch stays, the hole
// off the line is left out and counted, a missing number only widens the gaps.
TEST(HoleRow, FitLeavesOutHolesOffTheLine) {
  const struct {
    const char* pszCase;
    std::vector<double> centres;
    int nHoles, nDropped, nGaps;
  } cases[] = {
      {"regular", Regular(12), 12, 0, 11},
      {"missed",
       [] {
         auto c = Regular(12);
         c.erase(c.begin() + 5);
         return c;
       }(),
       11, 0, 11},
      {"doubled",
       [] {
         auto c = Regular(12);
         c.insert(c.begin() + 6, 100 + 20.0 * 5 + 9);
         return c;
       }(),
       12, 1, 11},
      {"torn",
       [] {
         auto c = Regular(12);
         c[7] += 6;
         return c;
       }(),
       11, 1, 11},
      {"first hole doubled",
       [] {
         auto c = Regular(12);
         c.insert(c.begin() + 1, 108);
         return c;
       }(),
       12, 1, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    const auto pRow = FitHoleRow(c.centres);
    ASSERT_TRUE(pRow);
    EXPECT_TRUE(pRow->IsFitted());
    EXPECT_NEAR(pRow->m_dPitch, 20.0, 1e-9);
    EXPECT_EQ(pRow->m_nHoles, c.nHoles);
    EXPECT_EQ(pRow->m_nDropped, c.nDropped);
    EXPECT_EQ(pRow->m_nGaps, c.nGaps);
    // The kept centres and their numbers lie on the line.
    for (int i = 0; i < pRow->m_nHoles; ++i)
      EXPECT_NEAR(pRow->m_dCentres[static_cast<std::size_t>(i)],
                  100 + 20.0 * pRow->m_nCounts[static_cast<std::size_t>(i)], 1e-9);
  }
}

TEST(HoleRow, TooFewHolesGiveNoPitch) {
  for (const std::vector<double>& centres :
       {std::vector<double>{}, std::vector<double>{50}, std::vector<double>{50, 70}}) {
    const auto pRow = FitHoleRow(centres);
    EXPECT_EQ(pRow->m_dPitch, 0.0);
    EXPECT_EQ(pRow->m_nHoles, static_cast<int>(centres.size()));
  }
}

// The pitch's uncertainty falls with more holes and rises with their scatter; it never falls
// below what the scan's scale leaves.
TEST(HoleRow, UncertaintyFromScatterAndCount) {
  auto scattered = [](int n, double dScatter) {
    std::vector<double> centres = Regular(n);
    for (int k = 0; k < n; ++k)
      centres[static_cast<std::size_t>(k)] += (k % 2 == 0 ? 1 : -1) * dScatter;
    return FitHoleRow(centres)->m_dPitchError;
  };
  EXPECT_LT(scattered(24, 0.4), scattered(8, 0.4));
  EXPECT_GT(scattered(12, 0.6), 2 * scattered(12, 0.1));
  EXPECT_GT(scattered(200, 0.0), 0.0);
  EXPECT_NEAR(scattered(12, 0.0), scattered(12, 0.05), 1e-5);  // below the centres' floor
}

}  // namespace
