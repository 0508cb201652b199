/*
 * Finds, for every scan line of a side view, the first place walking inwards whose sum of three
 * neighbouring gray levels differs from the background's threefold level by at least the
 * threshold. With bHold, the next place inwards must differ too. AllFirstDepartures picks one of
 * three walkers. AcrossRows steps row by row and tests all scan lines of a row together; AlongRows
 * reads each scan line's row in chunks; EachLine tests one place at a time through the view's
 * Sum3. All three return at most one hit per line, in line order, and the first two pass
 * contiguous runs to Departs, compiled once for AVX2 and once by default.
 */
#include "engine/robust/Departures.h"

#include <cstdint>
#include <cstdlib>

namespace robust {

namespace {

// Scan lines walked together, and still walked while any of them has no hit.
constexpr int BLOCK = 64;

// Whether each of nCount places departs, the place i summing p[i - 1], p[i] and p[i + 1] for
// pA, pB, pC = p - STEP, p, p + STEP along a row, or the three rows at one place.
template <int STEP>
inline void DepartsWithStep(const std::uint8_t* pA, const std::uint8_t* pB, const std::uint8_t* pC,
                            int nCount, int nBack3, int nThreshold3, std::uint8_t* pDeparts) {
  for (int i = 0; i < nCount; ++i) {
    const int nDeparture = pA[STEP * i] + pB[STEP * i] + pC[STEP * i] - nBack3;
    // Bitwise | evaluates both comparisons without short-circuiting. Example: nBack3 300 and
    // nThreshold3 30 make sums 330 and 270 depart, and 271 not.
    pDeparts[i] = ((nDeparture >= nThreshold3) | (nDeparture <= -nThreshold3)) ? 1 : 0;
  }
}

// One clone per pixel size: compilers multiversion plain functions only, not templates.
[[gnu::target_clones("avx2", "default")]] void Departs1(const std::uint8_t* pA,
                                                        const std::uint8_t* pB,
                                                        const std::uint8_t* pC, int nCount,
                                                        int nBack3, int nThreshold3,
                                                        std::uint8_t* pDeparts) {
  DepartsWithStep<1>(pA, pB, pC, nCount, nBack3, nThreshold3, pDeparts);
}
[[gnu::target_clones("avx2", "default")]] void Departs3(const std::uint8_t* pA,
                                                        const std::uint8_t* pB,
                                                        const std::uint8_t* pC, int nCount,
                                                        int nBack3, int nThreshold3,
                                                        std::uint8_t* pDeparts) {
  DepartsWithStep<3>(pA, pB, pC, nCount, nBack3, nThreshold3, pDeparts);
}
[[gnu::target_clones("avx2", "default")]] void Departs4(const std::uint8_t* pA,
                                                        const std::uint8_t* pB,
                                                        const std::uint8_t* pC, int nCount,
                                                        int nBack3, int nThreshold3,
                                                        std::uint8_t* pDeparts) {
  DepartsWithStep<4>(pA, pB, pC, nCount, nBack3, nThreshold3, pDeparts);
}

template <int STEP>
void Departs(const std::uint8_t* pA, const std::uint8_t* pB, const std::uint8_t* pC, int nCount,
             int nBack3, int nThreshold3, std::uint8_t* pDeparts) {
  // Only these three pixel sizes have clones, so any other STEP fails to compile;
  // AllFirstDepartures sends other sizes to EachLine.
  static_assert(STEP == 1 || STEP == 3 || STEP == 4);
  if constexpr (STEP == 1)
    Departs1(pA, pB, pC, nCount, nBack3, nThreshold3, pDeparts);
  else if constexpr (STEP == 3)
    Departs3(pA, pB, pC, nCount, nBack3, nThreshold3, pDeparts);
  else
    Departs4(pA, pB, pC, nCount, nBack3, nThreshold3, pDeparts);
}

// Scan line a is column a. Each row x, from the outermost inwards, sums columns a-1, a and a+1 for
// all lines at once, and found[a] keeps the reported row. departs and before hold this row's
// results and the previous row's.
template <int STEP>
std::vector<CHit> AcrossRows(const CSideView& view, int nBack3, int nThreshold3, bool bHold) {
  const fastpass::CGrayLevels& gray = view.m_gray;
  const int nLines = view.m_nLines;
  std::vector<int> found(static_cast<std::size_t>(nLines), -1);
  std::vector<std::uint8_t> departs(static_cast<std::size_t>(nLines), 0);
  std::vector<std::uint8_t> before(static_cast<std::size_t>(nLines), 0);
  // Example: 150 lines give 3 blocks with 64, 64 and 22 lines left; a block reaching zero is
  // skipped in later rows.
  const int nBlocks = (nLines + BLOCK - 1) / BLOCK;
  std::vector<int> left(static_cast<std::size_t>(nBlocks));
  for (int b = 0; b < nBlocks; ++b)
    left[static_cast<std::size_t>(b)] = std::min(nLines, (b + 1) * BLOCK) - b * BLOCK;
  int nLeft = nLines;
  // The end lines sum the three lines next to them.
  auto endLine = [&](const std::uint8_t* pRow, int a) {
    const int c = std::clamp(a, 1, nLines - 2);
    const int nDeparture = pRow[STEP * (c - 1)] + pRow[STEP * c] + pRow[STEP * (c + 1)] - nBack3;
    departs[static_cast<std::size_t>(a)] = std::abs(nDeparture) >= nThreshold3 ? 1 : 0;
  };
  // With bHold the row after the last one before the middle confirms that one's departures.
  for (int x = view.Outermost();
       nLeft > 0 &&
       (view.BeforeMiddle(x) || (bHold && view.Inside(x) && view.BeforeMiddle(x - view.m_nInward)));
       x += view.m_nInward) {
    // The walk ends as soon as nLeft reaches zero, so rows past the deepest first departure are
    // never read.
    const std::uint8_t* pRow = gray.m_rows[static_cast<std::size_t>(x)];
    for (int b = 0; b < nBlocks; ++b) {
      int& nBlockLeft = left[static_cast<std::size_t>(b)];
      if (nBlockLeft == 0)
        continue;
      const int nFrom = b * BLOCK, nTo = std::min(nLines, nFrom + BLOCK);
      const int nInnerFrom = std::max(nFrom, 1), nInnerTo = std::min(nTo, nLines - 1);
      if (nFrom == 0)
        endLine(pRow, 0);
      if (nInnerTo > nInnerFrom) {
        const std::uint8_t* p = pRow + static_cast<std::ptrdiff_t>(nInnerFrom) * STEP;
        Departs<STEP>(p - STEP, p, p + STEP, nInnerTo - nInnerFrom, nBack3, nThreshold3,
                      departs.data() + nInnerFrom);
      }
      if (nTo == nLines)
        endLine(pRow, nLines - 1);
      int nNew = 0;
      for (int a = nFrom; a < nTo; ++a) {
        const std::size_t i = static_cast<std::size_t>(a);
        // With bHold a line is found only when this row and the previous one both depart, and the
        // hit goes on the previous row. before starts at zero, so the first row never hits, and it
        // is copied after the test.
        if (found[i] < 0 && departs[i] != 0 && (!bHold || before[i] != 0)) {
          found[i] = bHold ? x - view.m_nInward : x;
          ++nNew;
        }
        before[i] = departs[i];
      }
      nBlockLeft -= nNew;
      nLeft -= nNew;
    }
  }
  std::vector<CHit> hits;
  // Lines whose found is still -1 give no hit.
  for (int a = 0; a < nLines; ++a)
    if (found[static_cast<std::size_t>(a)] >= 0)
      hits.push_back({a, found[static_cast<std::size_t>(a)]});
  return hits;
}

// Each scan line along the rows walked a chunk of places at a time.
template <int STEP>
std::vector<CHit> AlongRows(const CSideView& view, int nBack3, int nThreshold3, bool bHold) {
  constexpr int CHUNK = 32;
  const fastpass::CGrayLevels& gray = view.m_gray;
  // The places walked: those before the middle and, with bHold, the next one inwards.
  const int nMiddle = view.m_nAcross / 2;
  const int nHold = bHold ? 1 : 0;
  std::vector<CHit> hits;
  std::uint8_t departs[CHUNK];
  for (int a = 0; a < view.m_nLines; ++a) {
    // Scan line a is row a; place x sums rows c-1, c and c+1 at column x, the end rows clamped as
    // in AcrossRows.
    const int c = std::clamp(a, 1, view.m_nLines - 2);
    const std::uint8_t* p0 = gray.m_rows[static_cast<std::size_t>(c - 1)];
    const std::uint8_t* p1 = gray.m_rows[static_cast<std::size_t>(c)];
    const std::uint8_t* p2 = gray.m_rows[static_cast<std::size_t>(c + 1)];
    auto chunk = [&](int nFrom, int n) {
      const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(nFrom) * STEP;
      // departs[0..n) always holds places nFrom to nFrom+n-1 in increasing order, whichever way
      // the walk runs.
      Departs<STEP>(p0 + o, p1 + o, p2 + o, n, nBack3, nThreshold3, departs);
    };
    // Whether the place departs and, with bHold, the one before it in the walk did too.
    bool bBefore = false;
    // bBefore restarts for each line but carries across chunks, so a departing pair split between
    // two chunks still counts.
    auto hit = [&](int x, bool bDeparts) {
      const bool bHit = bDeparts && (!bHold || bBefore);
      bBefore = bDeparts;
      if (bHit)
        hits.push_back({a, bHold ? x - view.m_nInward : x});
      return bHit;
    };
    bool bHit = false;
    if (view.m_nInward > 0) {
      // Inwards the walk covers places 0 to nMiddle-1, plus one more with bHold, capped at
      // m_nAcross.
      const int nEnd = std::min(view.m_nAcross, nMiddle + nHold);
      for (int x = 0; x < nEnd && !bHit; x += CHUNK) {
        const int n = std::min(CHUNK, nEnd - x);
        chunk(x, n);
        for (int i = 0; i < n && !bHit; ++i)
          bHit = hit(x + i, departs[i] != 0);
      }
    } else {
      // Example: 100 places without hold give nStop 50, so chunks 68 to 99 and then 51 to 67 are
      // read, each walked from its top place down.
      const int nStop = nMiddle - nHold;
      for (int x = view.m_nAcross - 1; x > nStop && !bHit; x -= CHUNK) {
        const int n = std::min(CHUNK, x - nStop);
        chunk(x - n + 1, n);
        for (int i = n - 1; i >= 0 && !bHit; --i)
          bHit = hit(x - n + 1 + i, departs[i] != 0);
      }
    }
  }
  return hits;
}

// Every scan line walked on its own.
std::vector<CHit> EachLine(const CSideView& view, int nBack3, int nThreshold3, bool bHold) {
  // Used under three lines or for an unhandled pixel size, reading each sum through Sum3.
  auto departs = [&](int a, int x) { return std::abs(view.Sum3(a, x) - nBack3) >= nThreshold3; };
  std::vector<CHit> hits;
  for (int a = 0; a < view.m_nLines; ++a)
    for (int x = view.Outermost(); view.BeforeMiddle(x); x += view.m_nInward)
      if (departs(a, x) &&
          (!bHold || !view.Inside(x + view.m_nInward) || departs(a, x + view.m_nInward))) {
        // Here the hit is the first place of the departing pair; a place whose next one lies
        // outside the view needs no second departure.
        hits.push_back({a, x});
        break;
      }
  return hits;
}

}  // namespace

std::vector<CHit> AllFirstDepartures(const CSideView& view, int nBack3, int nThreshold3,
                                     bool bHold) {
  // With fewer than three lines the clamped three-line sums have no room.
  if (view.m_nLines < 3)
    return EachLine(view, nBack3, nThreshold3, bHold);
  // m_bVertical picks AlongRows; otherwise rows are walked across all lines at once.
  const bool bAlong = view.m_bVertical;
  switch (view.m_gray.m_nStep) {
    case 1:
      return bAlong ? AlongRows<1>(view, nBack3, nThreshold3, bHold)
                    : AcrossRows<1>(view, nBack3, nThreshold3, bHold);
    case 3:
      return bAlong ? AlongRows<3>(view, nBack3, nThreshold3, bHold)
                    : AcrossRows<3>(view, nBack3, nThreshold3, bHold);
    case 4:
      return bAlong ? AlongRows<4>(view, nBack3, nThreshold3, bHold)
                    : AcrossRows<4>(view, nBack3, nThreshold3, bHold);
    default:
      return EachLine(view, nBack3, nThreshold3, bHold);
  }
}

}  // namespace robust
