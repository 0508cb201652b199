/*
 * Finds the separate pieces of paper on a scanned page and cuts each one out with its neighbours
 * masked. CPageView reads a bottom-up, uncompressed block as top-down rows of blue, green and red.
 * ReadBackground takes the median colour of a border ring and a noise threshold from it.
 * ClassifyCells marks each cell that is mostly paper, Grow widens those cells, and LabelPieces
 * numbers the connected results. FindPageStamps then builds boxes, drops dust, flags edge and
 * multi-stamp pieces, sorts them and rewrites the labels as stamp owners. CutOutStamp needs a
 * layout found on a page of the same size, which it checks by width and height.
 */
#include "engine/PageFinder.h"

#include "image/DibHeader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

constexpr double MM_PER_INCH = 25.4;
// At 300 dpi there are 300 / 25.4 ≈ 11.81 pixels per millimetre, so a cell is lround(0.25 × 11.81)
// = 3 pixels across.
constexpr double CELL_MM = 0.25;
// Paper closer than twice this joins: the holes between perforation teeth are about a
// millimetre across, the gaps between stamps on a page a few.
constexpr double JOIN_MM = 0.5;
// Outermost rows and columns the background is read from.
constexpr int RING_PX = 4;
// A pixel is paper when its colour differs from the background's by more than the border's
// typical difference this many times over, and never by less than the floor.
constexpr int NOISE_FACTOR = 5;
constexpr int THRESHOLD_FLOOR = 14;
// A piece whose paper, holes filled, covers less of its convex outline than this is not one
// stamp: two stamps touching each other at an offset or an angle.
constexpr double MIN_SOLIDITY = 0.9;

// The block's pixel rows, counted from the top, and their colours.
class CPageView {
public:
  // Any early return leaves m_bOk false, so every caller must test IsOk before reading rows.
  explicit CPageView(const CStampImage& page) : m_lock(page.GetBlock()) {
    if (!m_lock || !CStampImage::IsValidBlock(page.GetBlock()))
      return;
    const std::uint8_t* pInfo = m_lock.Info();
    m_nWidth = DibGetI32(pInfo + DIB_INFO_WIDTH);
    m_nHeight = DibGetI32(pInfo + DIB_INFO_HEIGHT);
    m_nBits = DibGetU16(pInfo + DIB_INFO_BITCOUNT);
    // A non-positive height is rejected, so only bottom-up blocks are read, which is what Row
    // assumes.
    if (m_nWidth <= 0 || m_nHeight <= 0 || DibGetU32(pInfo + DIB_INFO_COMPRESSION) != 0)
      return;
    m_nColors = page.GetColorCount();
    m_pTable = m_lock.Block() + DIB_HEADERS;
    // The pixels follow the headers and four bytes for each colour-table entry.
    m_pBits = m_lock.Block() + DIB_HEADERS + 4 * static_cast<std::size_t>(m_nColors);
    m_nStride = static_cast<std::size_t>(CStampImage::RowBytes(m_nBits, m_nWidth));
    m_bOk = m_nBits == 1 || m_nBits == 4 || m_nBits == 8 || m_nBits == 16 || m_nBits == 24 ||
            m_nBits == 32;
    // Palette depths need a colour table to turn indices into colours.
    if (m_nBits <= 8 && m_nColors <= 0)
      m_bOk = false;
  }
  bool IsOk() const { return m_bOk; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Bits() const { return m_nBits; }
  std::uint8_t* Block() const { return m_lock.Block(); }
  std::size_t Stride() const { return m_nStride; }
  // Stored rows run bottom-up, so top row y maps to stored row height − 1 − y; with height 100, y
  // = 0 is stored row 99.
  std::uint8_t* Row(int y) const {
    return m_pBits + static_cast<std::size_t>(m_nHeight - 1 - y) * m_nStride;
  }
  // Colour-table index of pixel x of a row of up to 8 bits.
  int Index(const std::uint8_t* pRow, int x) const {
    if (m_nBits == 8)
      return pRow[x];
    // Sub-byte pixels are packed from the most significant bit. For 4 bits at x = 3, nBit is 12,
    // so the pixel is byte 1 with shift 8 − 4 − 4 = 0, which is its low nibble.
    const std::int64_t nBit = static_cast<std::int64_t>(x) * m_nBits;
    const int nShift = 8 - m_nBits - static_cast<int>(nBit % 8);
    return (pRow[nBit / 8] >> nShift) & ((1 << m_nBits) - 1);
  }
  // Blue, green, red of every pixel of row y.
  void RowColours(int y, std::uint8_t* pOut) const {
    // pOut must hold three bytes per pixel of the row.
    const std::uint8_t* pRow = Row(y);
    switch (m_nBits) {
      case 24:
        std::memcpy(pOut, pRow, 3 * static_cast<std::size_t>(m_nWidth));
        return;
      case 32:
        for (int x = 0; x < m_nWidth; ++x, pRow += 4, pOut += 3)
          std::memcpy(pOut, pRow, 3);
        return;
      // Each 5-bit field is scaled to 0..255, with blue in the low bits and the top bit ignored;
      // 31 gives 255 and 16 gives 131.
      case 16:
        for (int x = 0; x < m_nWidth; ++x, pRow += 2, pOut += 3) {
          const int n = pRow[0] | pRow[1] << 8;
          pOut[0] = static_cast<std::uint8_t>((n & 31) * 255 / 31);
          pOut[1] = static_cast<std::uint8_t>((n >> 5 & 31) * 255 / 31);
          pOut[2] = static_cast<std::uint8_t>((n >> 10 & 31) * 255 / 31);
        }
        return;
      default:
        for (int x = 0; x < m_nWidth; ++x, pOut += 3) {
          // Indices past the table's end are clamped to its last entry, so the table is never
          // overrun.
          const int nIndex = std::min(Index(pRow, x), m_nColors - 1);
          std::memcpy(pOut, m_pTable + 4 * nIndex, 3);
        }
        return;
    }
  }
  // The raw bytes (or index, below 8 bits) of pixel x of row y.
  void RawPixel(int y, int x, std::uint8_t* pOut) const {
    // Below 8 bits the palette index goes to pOut[0]; otherwise pOut gets the pixel's own bytes,
    // up to four.
    const std::uint8_t* pRow = Row(y);
    if (m_nBits < 8)
      pOut[0] = static_cast<std::uint8_t>(Index(pRow, x));
    else
      std::memcpy(pOut, pRow + static_cast<std::size_t>(x) * (m_nBits / 8), m_nBits / 8);
  }

private:
  CDibLock m_lock;
  bool m_bOk = false;
  int m_nWidth = 0, m_nHeight = 0, m_nBits = 0, m_nColors = 0;
  const std::uint8_t* m_pTable = nullptr;
  std::uint8_t* m_pBits = nullptr;
  std::size_t m_nStride = 0;
};

// Returns the first value at which the running count passes half of nCount. With 10 samples, that
// is the value holding the sixth one; 255 is returned only if half is never passed.
int Median(const std::array<std::uint32_t, 256>& histogram, std::uint32_t nCount) {
  std::uint32_t nSeen = 0;
  for (int i = 0; i < 256; ++i) {
    nSeen += histogram[i];
    if (2 * nSeen > nCount)
      return i;
  }
  return 255;
}

struct CBackground {
  std::uint8_t m_bgr[3] = {0, 0, 0};
  int m_nThreshold = THRESHOLD_FLOOR;
  // The background as one raw pixel of the page's depth, used to paint over other stamps.
  std::uint8_t m_pixel[4] = {0, 0, 0, 0};
};

// The largest of the three channel differences.
int Difference(const std::uint8_t* p, const std::uint8_t* pBgr) {
  return std::max({std::abs(p[0] - pBgr[0]), std::abs(p[1] - pBgr[1]), std::abs(p[2] - pBgr[2])});
}

// The median colour of the outermost rows and columns, how far their pixels typically stray
// from it, and the ring's most common raw pixel closest to it (painted into cut-outs).
CBackground ReadBackground(const CPageView& view) {
  const int nWidth = view.Width(), nHeight = view.Height();
  // The ring is at most RING_PX deep, at most a quarter of each side and at least one pixel. A 10
  // × 6 image gets min(4, 2, 1) = 1.
  const int nRing = std::max(1, std::min({RING_PX, nWidth / 4, nHeight / 4}));
  std::vector<std::uint8_t> colours(3 * static_cast<std::size_t>(nWidth));
  std::array<std::array<std::uint32_t, 256>, 3> histograms{};
  std::uint32_t nCount = 0;
  // Visits every pixel of the top and bottom nRing rows, and only the first and last nRing columns
  // of the other rows. Since nRing is at most a quarter of the width, the jump never visits a
  // column twice.
  auto forRing = [&](auto visit) {
    for (int y = 0; y < nHeight; ++y) {
      const bool bFullRow = y < nRing || y >= nHeight - nRing;
      view.RowColours(y, colours.data());
      for (int x = 0; x < nWidth; ++x) {
        if (!bFullRow && x == nRing)
          x = std::max(x, nWidth - nRing);
        visit(y, x, &colours[3 * static_cast<std::size_t>(x)]);
      }
    }
  };
  // Medians are taken per channel, so the background colour need not match any single pixel.
  forRing([&](int, int, const std::uint8_t* p) {
    for (int c = 0; c < 3; ++c)
      ++histograms[c][p[c]];
    ++nCount;
  });
  CBackground background;
  for (int c = 0; c < 3; ++c)
    background.m_bgr[c] = static_cast<std::uint8_t>(Median(histograms[c], nCount));
  std::array<std::uint32_t, 256> differences{};
  // 256 is above any possible difference, so the first ring pixel always sets the raw pixel.
  int nBest = 256;
  forRing([&](int y, int x, const std::uint8_t* p) {
    const int nDifference = Difference(p, background.m_bgr);
    ++differences[nDifference];
    if (nDifference < nBest) {
      nBest = nDifference;
      // Because of the strict comparison, the first pixel in visiting order with the smallest
      // difference is kept.
      view.RawPixel(y, x, background.m_pixel);
    }
  });
  // A median border difference of 3 gives a threshold of 5 × 3 + 4 = 19, while a median of 0 gives
  // 4 and the floor of 14 applies.
  background.m_nThreshold =
      std::max(THRESHOLD_FLOOR, NOISE_FACTOR * Median(differences, nCount) + 4);
  return background;
}

// Paper pixels per cell and where in the cell they lie.
struct CCells {
  // Pixels per cell side, then the cell counts across and down.
  int m_nCell = 1, m_nX = 0, m_nY = 0;
  std::vector<std::uint8_t> m_paper;             // the cell is mostly paper
  std::vector<std::uint8_t> m_min[2], m_max[2];  // paper pixels' extent in the cell (x, y)
};

CCells ClassifyCells(const CPageView& view, const CBackground& background, int nCell) {
  const int nWidth = view.Width(), nHeight = view.Height();
  CCells cells;
  cells.m_nCell = nCell;
  // Rounding up makes partial cells at the right and bottom edges; a width of 1000 with 3-pixel
  // cells gives 334 cells, the last one a single pixel wide.
  cells.m_nX = (nWidth + nCell - 1) / nCell;
  cells.m_nY = (nHeight + nCell - 1) / nCell;
  const std::size_t nCells = static_cast<std::size_t>(cells.m_nX) * cells.m_nY;
  cells.m_paper.assign(nCells, 0);
  for (int k = 0; k < 2; ++k) {
    // Minimums start at 255 and maximums at 0, so a cell without paper pixels has min above max.
    // Offsets fit a byte because the cell side is clamped to 255.
    cells.m_min[k].assign(nCells, 255);
    cells.m_max[k].assign(nCells, 0);
  }
  std::vector<std::uint8_t> colours(3 * static_cast<std::size_t>(nWidth));
  std::vector<std::uint32_t> counts(cells.m_nX);
  const std::uint8_t* pBgr = background.m_bgr;
  const int nThreshold = background.m_nThreshold;
  // One band of cell rows is decoded at a time, so the counts only need one slot per cell column.
  for (int cy = 0; cy < cells.m_nY; ++cy) {
    std::fill(counts.begin(), counts.end(), 0);
    const std::size_t nRowStart = static_cast<std::size_t>(cy) * cells.m_nX;
    const int y0 = cy * nCell, y1 = std::min(nHeight, y0 + nCell);
    for (int y = y0; y < y1; ++y) {
      view.RowColours(y, colours.data());
      const std::uint8_t* p = colours.data();
      for (int x = 0; x < nWidth; ++x, p += 3) {
        // Pixels within the threshold of the background are background.
        if (Difference(p, pBgr) <= nThreshold)
          continue;
        const int cx = x / nCell;
        const std::size_t i = nRowStart + cx;
        ++counts[cx];
        // Extents are recorded in every cell, paper or not; only paper cells' extents are read
        // later.
        const auto dx = static_cast<std::uint8_t>(x - cx * nCell);
        const auto dy = static_cast<std::uint8_t>(y - y0);
        cells.m_min[0][i] = std::min(cells.m_min[0][i], dx);
        cells.m_max[0][i] = std::max(cells.m_max[0][i], dx);
        cells.m_min[1][i] = std::min(cells.m_min[1][i], dy);
        cells.m_max[1][i] = std::max(cells.m_max[1][i], dy);
      }
    }
    for (int cx = 0; cx < cells.m_nX; ++cx) {
      // The area uses the clipped cell size, so edge cells are judged by the pixels they really
      // have.
      const int nArea = (std::min(nWidth, (cx + 1) * nCell) - cx * nCell) * (y1 - y0);
      // A cell is paper when at least half its pixels are; a full 3 × 3 cell needs 5 of 9.
      cells.m_paper[nRowStart + cx] = 2 * counts[cx] >= static_cast<std::uint32_t>(nArea);
    }
  }
  return cells;
}

// The paper cells grown by nRadius cells in every direction (a square).
std::vector<std::uint8_t> Grow(const std::vector<std::uint8_t>& cells, int nX, int nY,
                               int nRadius) {
  // The square grows in two passes, first along rows into across and then along columns into
  // grown.
  std::vector<std::uint8_t> across(cells.size(), 0), grown(cells.size(), 0);
  for (int y = 0; y < nY; ++y) {
    const std::uint8_t* pIn = &cells[static_cast<std::size_t>(y) * nX];
    std::uint8_t* pOut = &across[static_cast<std::size_t>(y) * nX];
    // The far sentinel means a row without paper grows nothing.
    int nLast = -1000000;  // last paper cell seen, left to right
    for (int x = 0; x < nX; ++x) {
      if (pIn[x])
        nLast = x;
      // With radius 2, paper at x = 5 marks x = 3 to 7 once both passes along the row are done.
      pOut[x] = x - nLast <= nRadius;
    }
    nLast = 1000000;
    for (int x = nX - 1; x >= 0; --x) {
      if (pIn[x])
        nLast = x;
      pOut[x] = pOut[x] || nLast - x <= nRadius;
    }
  }
  for (int x = 0; x < nX; ++x) {
    int nLast = -1000000;
    for (int y = 0; y < nY; ++y) {
      if (across[static_cast<std::size_t>(y) * nX + x])
        nLast = y;
      grown[static_cast<std::size_t>(y) * nX + x] = y - nLast <= nRadius;
    }
    nLast = 1000000;
    for (int y = nY - 1; y >= 0; --y) {
      if (across[static_cast<std::size_t>(y) * nX + x])
        nLast = y;
      std::uint8_t& cell = grown[static_cast<std::size_t>(y) * nX + x];
      cell = cell || nLast - y <= nRadius;
    }
  }
  return grown;
}

struct CPiece {
  // Each bound starts at a sentinel beyond any real value, so the first cell or pixel sets it.
  int m_nCells = 0;                                                              // grown cells
  int m_nPaperCells = 0;                                                         // paper cells
  int m_nCellX0 = 1 << 30, m_nCellY0 = 1 << 30, m_nCellX1 = -1, m_nCellY1 = -1;  // grown
  int m_nX0 = 1 << 30, m_nY0 = 1 << 30, m_nX1 = -1, m_nY1 = -1;  // paper pixels, inclusive
};

// Labels the grown cells' 8-connected pieces from 1; 0 where nothing grew.
std::vector<std::int32_t> LabelPieces(const std::vector<std::uint8_t>& grown, int nX, int nY,
                                      std::vector<CPiece>& pieces) {
  std::vector<std::int32_t> labels(grown.size(), 0);
  std::vector<std::size_t> stack;
  // Entry 0 is a placeholder, so a label indexes pieces directly.
  pieces.assign(1, CPiece());
  for (std::size_t nStart = 0; nStart < grown.size(); ++nStart) {
    if (!grown[nStart] || labels[nStart] != 0)
      continue;
    const auto nLabel = static_cast<std::int32_t>(pieces.size());
    pieces.emplace_back();
    CPiece& piece = pieces.back();
    labels[nStart] = nLabel;
    // An explicit stack keeps large pieces from deepening the call stack.
    stack.assign(1, nStart);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const int x = static_cast<int>(i % nX), y = static_cast<int>(i / nX);
      ++piece.m_nCells;
      piece.m_nCellX0 = std::min(piece.m_nCellX0, x);
      piece.m_nCellX1 = std::max(piece.m_nCellX1, x);
      piece.m_nCellY0 = std::min(piece.m_nCellY0, y);
      piece.m_nCellY1 = std::max(piece.m_nCellY1, y);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= nX || ny >= nY)
            continue;
          const std::size_t j = static_cast<std::size_t>(ny) * nX + nx;
          if (grown[j] && labels[j] == 0) {
            // Cells are labelled when pushed, so each cell enters the stack once.
            labels[j] = nLabel;
            stack.push_back(j);
          }
        }
      }
    }
  }
  return labels;
}

double Cross(const std::array<int, 2>& o, const std::array<int, 2>& a,
             const std::array<int, 2>& b) {
  // The sign gives the turn direction from a to b about o, and zero means collinear. It is
  // computed in double to keep the products from overflowing int.
  return static_cast<double>(a[0] - o[0]) * (b[1] - o[1]) -
         static_cast<double>(a[1] - o[1]) * (b[0] - o[0]);
}

// Area of a piece with its holes filled over the area of its convex outline, in cells.
double Solidity(const std::vector<std::int32_t>& labels, int nX, std::int32_t nLabel,
                const CPiece& piece) {
  const int nW = piece.m_nCellX1 - piece.m_nCellX0 + 1, nH = piece.m_nCellY1 - piece.m_nCellY0 + 1;
  // Local box coordinates; cells of other labels inside the box count as not this piece's.
  auto own = [&](int x, int y) {
    return labels[static_cast<std::size_t>(y + piece.m_nCellY0) * nX + x + piece.m_nCellX0] ==
           nLabel;
  };
  // Cells reachable from the box's border without crossing the piece lie outside it.
  std::vector<std::uint8_t> outside(static_cast<std::size_t>(nW) * nH, 0);
  std::vector<int> stack;
  // Flooding outside is 4-connected, while the labelling is 8-connected. Unreached cells, the
  // piece and its enclosed holes, count as filled.
  auto reach = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y) * nW + x;
    if (!outside[i] && !own(x, y)) {
      outside[i] = 1;
      stack.push_back(static_cast<int>(i));
    }
  };
  for (int x = 0; x < nW; ++x) {
    reach(x, 0);
    reach(x, nH - 1);
  }
  for (int y = 0; y < nH; ++y) {
    reach(0, y);
    reach(nW - 1, y);
  }
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int x = i % nW, y = i / nW;
    if (x > 0)
      reach(x - 1, y);
    if (x + 1 < nW)
      reach(x + 1, y);
    if (y > 0)
      reach(x, y - 1);
    if (y + 1 < nH)
      reach(x, y + 1);
  }
  // Filled cells are the box's cells less the outside ones.
  const double dFilled = static_cast<double>(outside.size()) -
                         static_cast<double>(std::count(outside.begin(), outside.end(), 1));

  // The convex hull of the cells' corners, from each row's first and last cell.
  std::vector<std::array<int, 2>> points;
  // A cell (x, y) spans x..x+1 and y..y+1. A row's cells between its first and last lie inside the
  // hull, so the corners of those two cells give the same hull as all of the row's corners.
  for (int y = 0; y < nH; ++y) {
    int x0 = -1, x1 = -1;
    for (int x = 0; x < nW; ++x) {
      if (own(x, y)) {
        if (x0 < 0)
          x0 = x;
        x1 = x;
      }
    }
    if (x0 < 0)
      continue;
    points.push_back({x0, y});
    points.push_back({x0, y + 1});
    points.push_back({x1 + 1, y});
    points.push_back({x1 + 1, y + 1});
  }
  // A monotone-chain hull: the lower chain left to right, then the upper one back. Collinear
  // points are dropped because the test uses <= 0.
  std::sort(points.begin(), points.end());
  std::vector<std::array<int, 2>> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
      --k;
    hull[k++] = points[i];
  }
  // t stops the upper chain from popping into the lower one. The chain ends with the first point
  // again, so the area sum closes the outline.
  for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
      --k;
    hull[k++] = points[i - 1];
  }
  double dArea = 0;
  for (std::size_t i = 0; i + 1 < k; ++i)
    dArea += static_cast<double>(hull[i][0]) * hull[i + 1][1] -
             static_cast<double>(hull[i + 1][0]) * hull[i][1];
  dArea = std::fabs(dArea) / 2;
  // An L of three cells in a 2 × 2 box fills 3 of a 3.5-cell hull, giving 0.857, which is below
  // MIN_SOLIDITY. A solid rectangle gives 1.0.
  return dArea > 0 ? dFilled / dArea : 1.0;
}

// Rows from top to bottom, taken by their tops: a stamp joins the row when it shares at least
// half the height of the row's lowest stamp or its own, whichever is less, with the row's span;
// so a row may drift and hold stamps of any height. Left to right within a row.
void SortReadingOrder(std::vector<CPageStamp>& stamps, std::vector<std::int32_t>& order) {
  std::vector<std::size_t> byTop(stamps.size());
  std::iota(byTop.begin(), byTop.end(), 0);
  // The stable sort keeps label order for equal tops.
  std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) {
    return stamps[a].m_box.m_nY < stamps[b].m_box.m_nY;
  });
  for (std::size_t nFirst = 0; nFirst < byTop.size();) {
    const CStampBox& first = stamps[byTop[nFirst]].m_box;
    int nTop = first.m_nY, nBottom = first.m_nY + first.m_nHeight, nLeast = first.m_nHeight;
    std::size_t nEnd = nFirst + 1;
    for (; nEnd < byTop.size(); ++nEnd) {
      const CStampBox& box = stamps[byTop[nEnd]].m_box;
      // The overlap may be negative when the boxes are apart. A row spanning 0..100 whose least
      // height is 100 rejects a box at 60 with height 120: twice the overlap of 40 is 80, which is
      // less than 100. A box at 40 with height 100 joins, and the span grows to 0..140.
      const int nShared = std::min(nBottom, box.m_nY + box.m_nHeight) - std::max(nTop, box.m_nY);
      if (2 * nShared < std::min(nLeast, box.m_nHeight))
        break;
      nTop = std::min(nTop, box.m_nY);
      nBottom = std::max(nBottom, box.m_nY + box.m_nHeight);
      nLeast = std::min(nLeast, box.m_nHeight);
    }
    std::stable_sort(byTop.begin() + static_cast<std::ptrdiff_t>(nFirst),
                     byTop.begin() + static_cast<std::ptrdiff_t>(nEnd),
                     [&](std::size_t a, std::size_t b) {
                       return stamps[a].m_box.m_nX < stamps[b].m_box.m_nX;
                     });
    nFirst = nEnd;
  }
  // The stamps and their labels are permuted together, so order[i] stays the label of stamps[i].
  std::vector<CPageStamp> reordered;
  std::vector<std::int32_t> newOrder;
  for (const std::size_t i : byTop) {
    reordered.push_back(stamps[i]);
    newOrder.push_back(order[i]);
  }
  stamps = std::move(reordered);
  order = std::move(newOrder);
}

}  // namespace

CPageLayout FindPageStamps(const CStampImage& page, int nDpi) {
  CPageLayout layout;
  layout.m_nDpi = nDpi;
  const CPageView view(page);
  // On failure the layout keeps zero sizes and an empty owner grid, which CutOutStamp rejects.
  if (!view.IsOk() || nDpi <= 0)
    return layout;
  const int nWidth = view.Width(), nHeight = view.Height();
  layout.m_nWidth = nWidth;
  layout.m_nHeight = nHeight;
  const double dPxPerMm = nDpi / MM_PER_INCH;
  // The clamp keeps cell offsets within a byte.
  const int nCell = std::clamp(static_cast<int>(std::lround(CELL_MM * dPxPerMm)), 1, 255);
  // At 300 dpi with 3-pixel cells this is lround(0.5 × 11.81 / 3) = 2 cells.
  const int nJoin = std::max(1, static_cast<int>(std::lround(JOIN_MM * dPxPerMm / nCell)));

  const CBackground background = ReadBackground(view);
  std::memcpy(layout.m_backgroundPixel, background.m_pixel, 4);
  const CCells cells = ClassifyCells(view, background, nCell);
  const int nX = cells.m_nX, nY = cells.m_nY;
  std::vector<CPiece> pieces;
  std::vector<std::int32_t> labels =
      LabelPieces(Grow(cells.m_paper, nX, nY, nJoin), nX, nY, pieces);
  // Every paper cell has a label, since growing keeps the cell itself. Pixel bounds come from the
  // cells' recorded extents.
  for (int cy = 0; cy < nY; ++cy) {
    for (int cx = 0; cx < nX; ++cx) {
      const std::size_t i = static_cast<std::size_t>(cy) * nX + cx;
      if (!cells.m_paper[i])
        continue;
      CPiece& piece = pieces[labels[i]];
      ++piece.m_nPaperCells;
      piece.m_nX0 = std::min(piece.m_nX0, cx * nCell + cells.m_min[0][i]);
      piece.m_nX1 = std::max(piece.m_nX1, cx * nCell + cells.m_max[0][i]);
      piece.m_nY0 = std::min(piece.m_nY0, cy * nCell + cells.m_min[1][i]);
      piece.m_nY1 = std::max(piece.m_nY1, cy * nCell + cells.m_max[1][i]);
    }
  }

  // At 300 dpi the short side must reach about 94.5 pixels, and the paper about 94.5² / 4 ≈ 2232
  // square pixels, counted in whole cells.
  const double dMinSide = PAGE_MIN_STAMP_MM * dPxPerMm;
  // 3 mm at 300 dpi is lround(35.4) = 35 pixels.
  const int nMargin = static_cast<int>(std::lround(PAGE_CUT_MARGIN_MM * dPxPerMm));
  std::vector<std::int32_t> order;  // the label of each stamp
  for (std::size_t nLabel = 1; nLabel < pieces.size(); ++nLabel) {
    const CPiece& piece = pieces[nLabel];
    if (piece.m_nPaperCells == 0)
      continue;
    CPageStamp stamp;
    stamp.m_box = {piece.m_nX0, piece.m_nY0, piece.m_nX1 - piece.m_nX0 + 1,
                   piece.m_nY1 - piece.m_nY0 + 1};
    const double dPaperArea = static_cast<double>(piece.m_nPaperCells) * nCell * nCell;
    if (std::min(stamp.m_box.m_nWidth, stamp.m_box.m_nHeight) < dMinSide ||
        dPaperArea < dMinSide * dMinSide / 4)
      continue;
    stamp.m_bTouchesBorder = piece.m_nX0 == 0 || piece.m_nY0 == 0 || piece.m_nX1 == nWidth - 1 ||
                             piece.m_nY1 == nHeight - 1;
    stamp.m_bTouchesStamp =
        Solidity(labels, nX, static_cast<std::int32_t>(nLabel), piece) < MIN_SOLIDITY;
    // The cut is the box widened by the margin and clamped to the page.
    const int x0 = std::max(0, piece.m_nX0 - nMargin), y0 = std::max(0, piece.m_nY0 - nMargin);
    const int x1 = std::min(nWidth - 1, piece.m_nX1 + nMargin);
    const int y1 = std::min(nHeight - 1, piece.m_nY1 + nMargin);
    stamp.m_cut = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    layout.m_stamps.push_back(stamp);
    order.push_back(static_cast<std::int32_t>(nLabel));
  }
  SortReadingOrder(layout.m_stamps, order);

  // Maps each kept label to 1 + its stamp index. Dropped pieces and label 0 map to 0, so their
  // cells are never painted over in cut-outs.
  std::vector<std::int32_t> owner(pieces.size(), 0);
  for (std::size_t i = 0; i < order.size(); ++i)
    owner[order[i]] = static_cast<std::int32_t>(i + 1);
  for (std::int32_t& label : labels)
    label = owner[label];
  layout.m_nCell = nCell;
  layout.m_nCellsX = nX;
  layout.m_nCellsY = nY;
  layout.m_owner = std::move(labels);
  return layout;
}

std::unique_ptr<CStampImage> CutOutStamp(const CStampImage& page, const CPageLayout& layout,
                                         std::size_t nIndex) {
  const CPageView view(page);
  // A page of another size than the one the layout was found on is refused.
  if (!view.IsOk() || nIndex >= layout.m_stamps.size() || view.Width() != layout.m_nWidth ||
      view.Height() != layout.m_nHeight)
    return nullptr;
  const CStampBox& cut = layout.m_stamps[nIndex].m_cut;
  const int nBits = view.Bits();
  const std::size_t nStride = static_cast<std::size_t>(CStampImage::RowBytes(nBits, cut.m_nWidth));
  // The copied headers include the page's whole colour table.
  const std::size_t nHeaders = DIB_HEADERS + 4 * static_cast<std::size_t>(page.GetColorCount());
  const std::size_t nSize = nHeaders + nStride * cut.m_nHeight;
  HDIB hDib = DibAlloc(nSize);
  if (hDib == nullptr)
    return nullptr;
  {
    CDibLock lock(hDib);
    if (!lock) {
      DibFree(hDib);
      return nullptr;
    }
    std::uint8_t* pBlock = lock.Block();
    // The page's headers are copied, then their sizes and bit offset are patched for the cut.
    std::memcpy(pBlock, view.Block(), nHeaders);
    DibPutU32(pBlock + DIB_FILE_SIZE, static_cast<std::uint32_t>(nSize));
    DibPutU32(pBlock + DIB_FILE_BITS_OFFSET, static_cast<std::uint32_t>(nHeaders));
    DibPutU32(pBlock + DibField(DIB_INFO_WIDTH), static_cast<std::uint32_t>(cut.m_nWidth));
    DibPutU32(pBlock + DibField(DIB_INFO_HEIGHT), static_cast<std::uint32_t>(cut.m_nHeight));
    DibPutU32(pBlock + DibField(DIB_INFO_IMAGE_SIZE),
              static_cast<std::uint32_t>(nStride * cut.m_nHeight));
    std::uint8_t* pBits = pBlock + nHeaders;
    const auto nOwn = static_cast<std::int32_t>(nIndex + 1);
    const int nPixelBytes = nBits / 8;
    for (int y = 0; y < cut.m_nHeight; ++y) {
      const int nPageY = cut.m_nY + y;
      const std::uint8_t* pIn = view.Row(nPageY);
      // Output rows are also stored bottom-up.
      std::uint8_t* pOut = pBits + static_cast<std::size_t>(cut.m_nHeight - 1 - y) * nStride;
      const std::int32_t* pOwner =
          &layout.m_owner[static_cast<std::size_t>(nPageY / layout.m_nCell) * layout.m_nCellsX];
      for (int x = 0; x < cut.m_nWidth; ++x) {
        const int nPageX = cut.m_nX + x;
        const std::int32_t nOwner = pOwner[nPageX / layout.m_nCell];
        // Only cells owned by another stamp get the background; background and dust cells keep the
        // page's pixels.
        const bool bOther = nOwner != 0 && nOwner != nOwn;
        if (nBits >= 8) {
          std::memcpy(pOut + static_cast<std::size_t>(x) * nPixelBytes,
                      bOther ? layout.m_backgroundPixel
                             : pIn + static_cast<std::size_t>(nPageX) * nPixelBytes,
                      nPixelBytes);
          continue;
        }
        // Sub-byte pixels are ORed into place, which assumes the row bytes start cleared. For 1
        // bit at x = 10, the pixel goes to byte 1 with shift 8 − 1 − 2 = 5.
        const int nValue = bOther ? layout.m_backgroundPixel[0] : view.Index(pIn, nPageX);
        const std::int64_t nBit = static_cast<std::int64_t>(x) * nBits;
        pOut[nBit / 8] |=
            static_cast<std::uint8_t>(nValue << (8 - nBits - static_cast<int>(nBit % 8)));
      }
    }
  }
  auto pImage = std::make_unique<CStampImage>();
  if (!pImage->Attach(hDib))
    return nullptr;
  return pImage;
}
