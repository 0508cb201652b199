#include "engine/robust/Departures.h"

#include <cstdint>
#include <cstdlib>

namespace robust {

namespace {

// Scan lines walked together, and still walked while any of them has no hit.
constexpr int BLOCK = 64;

// For the columns [nFirst, nFirst + nCount) of one row, none at the row's ends: the first row
// of each column that departs is kept in pFound (negative: none yet). Returns the columns
// found in this row.
template <int STEP>
[[gnu::target_clones("avx2", "default")]] int DepartRow(const std::uint8_t* pRow, int nFirst,
                                                        int nCount, int nBack3, int nThreshold3,
                                                        int nRow, int* pFound) {
  const std::uint8_t* p = pRow + static_cast<std::ptrdiff_t>(nFirst) * STEP;
  int nNew = 0;
  for (int i = 0; i < nCount; ++i) {
    const int nDeparture = p[STEP * (i - 1)] + p[STEP * i] + p[STEP * (i + 1)] - nBack3;
    const bool bDeparts = (nDeparture >= nThreshold3) | (nDeparture <= -nThreshold3);
    const bool bFirst = bDeparts & (pFound[i] < 0);
    pFound[i] = bFirst ? nRow : pFound[i];
    nNew += bFirst ? 1 : 0;
  }
  return nNew;
}

template <int STEP>
std::vector<CHit> AcrossRows(const CSideView& view, int nBack3, int nThreshold3) {
  const fastpass::CGrayLevels& gray = view.m_gray;
  const int nLines = view.m_nLines;
  std::vector<int> found(static_cast<std::size_t>(nLines), -1);
  const int nBlocks = (nLines + BLOCK - 1) / BLOCK;
  std::vector<int> left(static_cast<std::size_t>(nBlocks));
  for (int b = 0; b < nBlocks; ++b)
    left[static_cast<std::size_t>(b)] = std::min(nLines, (b + 1) * BLOCK) - b * BLOCK;
  int nLeft = nLines;
  // The end lines sum the three lines next to them.
  auto endLine = [&](const std::uint8_t* pRow, int a, int nRow) {
    const int c = std::clamp(a, 1, nLines - 2);
    const int nDeparture = pRow[STEP * (c - 1)] + pRow[STEP * c] + pRow[STEP * (c + 1)] - nBack3;
    int& nFound = found[static_cast<std::size_t>(a)];
    if (nFound >= 0 || std::abs(nDeparture) < nThreshold3)
      return 0;
    nFound = nRow;
    return 1;
  };
  for (int x = view.Outermost(); view.BeforeMiddle(x) && nLeft > 0; x += view.m_nInward) {
    const std::uint8_t* pRow = gray.m_rows[static_cast<std::size_t>(x)];
    for (int b = 0; b < nBlocks; ++b) {
      int& nBlockLeft = left[static_cast<std::size_t>(b)];
      if (nBlockLeft == 0)
        continue;
      const int nFrom = b * BLOCK, nTo = std::min(nLines, nFrom + BLOCK);
      const int nInnerFrom = std::max(nFrom, 1), nInnerTo = std::min(nTo, nLines - 1);
      int nNew = 0;
      if (nFrom == 0)
        nNew += endLine(pRow, 0, x);
      if (nInnerTo > nInnerFrom)
        nNew += DepartRow<STEP>(pRow, nInnerFrom, nInnerTo - nInnerFrom, nBack3, nThreshold3, x,
                                found.data() + nInnerFrom);
      if (nTo == nLines)
        nNew += endLine(pRow, nLines - 1, x);
      nBlockLeft -= nNew;
      nLeft -= nNew;
    }
  }
  std::vector<CHit> hits;
  for (int a = 0; a < nLines; ++a)
    if (found[static_cast<std::size_t>(a)] >= 0)
      hits.push_back({a, found[static_cast<std::size_t>(a)]});
  return hits;
}

// Whether each of nCount places [nFrom, nFrom + nCount) of a scan line along the rows departs,
// the three rows' pointers at column 0.
template <int STEP>
[[gnu::target_clones("avx2", "default")]] void DepartAlong(const std::uint8_t* p0,
                                                           const std::uint8_t* p1,
                                                           const std::uint8_t* p2, int nFrom,
                                                           int nCount, int nBack3, int nThreshold3,
                                                           std::uint8_t* pDeparts) {
  const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(nFrom) * STEP;
  for (int i = 0; i < nCount; ++i) {
    const int nDeparture = p0[o + STEP * i] + p1[o + STEP * i] + p2[o + STEP * i] - nBack3;
    pDeparts[i] = ((nDeparture >= nThreshold3) | (nDeparture <= -nThreshold3)) ? 1 : 0;
  }
}

// Each scan line along the rows walked a chunk of places at a time.
template <int STEP>
std::vector<CHit> AlongRows(const CSideView& view, int nBack3, int nThreshold3) {
  constexpr int CHUNK = 32;
  const fastpass::CGrayLevels& gray = view.m_gray;
  // The places before the middle: [0, nEnd) from the left, (nEnd, across) from the right.
  const int nMiddle = view.m_nAcross / 2;
  std::vector<CHit> hits;
  std::uint8_t departs[CHUNK];
  for (int a = 0; a < view.m_nLines; ++a) {
    const int c = std::clamp(a, 1, view.m_nLines - 2);
    const std::uint8_t* p0 = gray.m_rows[static_cast<std::size_t>(c - 1)];
    const std::uint8_t* p1 = gray.m_rows[static_cast<std::size_t>(c)];
    const std::uint8_t* p2 = gray.m_rows[static_cast<std::size_t>(c + 1)];
    bool bHit = false;
    if (view.m_nInward > 0) {
      for (int x = 0; x < nMiddle && !bHit; x += CHUNK) {
        const int n = std::min(CHUNK, nMiddle - x);
        DepartAlong<STEP>(p0, p1, p2, x, n, nBack3, nThreshold3, departs);
        for (int i = 0; i < n; ++i)
          if (departs[i] != 0) {
            hits.push_back({a, x + i});
            bHit = true;
            break;
          }
      }
    } else {
      for (int x = view.m_nAcross - 1; x > nMiddle && !bHit; x -= CHUNK) {
        const int n = std::min(CHUNK, x - nMiddle);
        DepartAlong<STEP>(p0, p1, p2, x - n + 1, n, nBack3, nThreshold3, departs);
        for (int i = n - 1; i >= 0; --i)
          if (departs[i] != 0) {
            hits.push_back({a, x - n + 1 + i});
            bHit = true;
            break;
          }
      }
    }
  }
  return hits;
}

}  // namespace

std::vector<CHit> FirstDepartures(const CSideView& view, int nStep, int nBack3, int nThreshold3) {
  std::vector<CHit> hits;
  for (int a = 0; a < view.m_nLines; a += nStep) {
    const CSideView::CScanLine line = view.Line(a);
    for (int x = view.Outermost(); view.BeforeMiddle(x); x += view.m_nInward)
      if (std::abs(line.Sum3(x) - nBack3) >= nThreshold3) {
        hits.push_back({a, x});
        break;
      }
  }
  return hits;
}

std::vector<CHit> AllFirstDepartures(const CSideView& view, int nBack3, int nThreshold3) {
  if (view.m_nLines < 3)
    return FirstDepartures(view, 1, nBack3, nThreshold3);
  const bool bAlong = view.m_bVertical;
  switch (view.m_gray.m_nStep) {
    case 1:
      return bAlong ? AlongRows<1>(view, nBack3, nThreshold3)
                    : AcrossRows<1>(view, nBack3, nThreshold3);
    case 3:
      return bAlong ? AlongRows<3>(view, nBack3, nThreshold3)
                    : AcrossRows<3>(view, nBack3, nThreshold3);
    case 4:
      return bAlong ? AlongRows<4>(view, nBack3, nThreshold3)
                    : AcrossRows<4>(view, nBack3, nThreshold3);
    default:
      return FirstDepartures(view, 1, nBack3, nThreshold3);
  }
}

}  // namespace robust
