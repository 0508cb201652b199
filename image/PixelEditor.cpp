/*
 * Edits the pixel block of one image in place while holding its lock. The constructor takes the
 * lock and the row stride from the target, then points into the block at the info header, the
 * colour table and the pixels. The destructor unlocks only when that lock succeeded, and every
 * method does nothing when it failed. Width, height and depth are read again from the info header
 * on each call. MarkPoints and DrawFittedLine first store their colour in table entry 255 or 254,
 * so 8-bit images show it through the index while other depths get the colour written directly.
 */
#include "image/PixelEditor.h"

#include "image/DibHeader.h"

#include <cmath>
#include <cstddef>

namespace {

std::int32_t InfoI32(const std::uint8_t* pInfo, int nOffset) { return DibGetI32(pInfo + nOffset); }
int InfoU16(const std::uint8_t* pInfo, int nOffset) { return DibGetU16(pInfo + nOffset); }
constexpr int INFO_WIDTH = DIB_INFO_WIDTH;
constexpr int INFO_HEIGHT = DIB_INFO_HEIGHT;
constexpr int INFO_BITCOUNT = DIB_INFO_BITCOUNT;

// The plain mean of the three components, truncated: (30, 60, 91) gives 60.
int Gray(int nBlue, int nGreen, int nRed) { return (nBlue + nGreen + nRed) / 3; }

// Rounds a position to a pixel: add 0.5, truncate. Values that are not finite or that
// an int cannot hold give no position.
bool Position(double dValue, int& n) {
  // The open bounds make sure the value still fits an int after truncation toward zero: 3.6
  // becomes 4.1, then 4.
  const double d = dValue + 0.5;
  if (!std::isfinite(d) || d <= -2147483649.0 || d >= 2147483648.0)
    return false;
  n = static_cast<int>(d);
  return true;
}

}  // namespace

CPixelEditor::CPixelEditor(CStampImage* pTarget) : m_pTarget(pTarget) {
  if (!m_pTarget)
    return;
  // When this fails m_pBlock stays null, which makes every method inert and keeps the destructor
  // from unlocking.
  m_pBlock = m_pTarget->Lock(&m_nRowBytes);
  if (!m_pBlock)
    return;
  m_nColors = m_pTarget->GetColorCount();
  m_pInfo = m_pBlock + DIB_FILE_HEADER;
  m_pColorTable = m_pBlock + DIB_HEADERS;
  // Each table entry takes 4 bytes, so with a colour count of 0 the pixels follow the headers
  // directly.
  m_pBits = m_pBlock + DIB_HEADERS + 4 * static_cast<std::ptrdiff_t>(m_nColors);
}

CPixelEditor::~CPixelEditor() {
  if (m_pBlock)
    m_pTarget->Unlock();
}

void CPixelEditor::ConvertToGray() {
  if (!m_pBlock)
    return;
  const int nWidth = InfoI32(m_pInfo, INFO_WIDTH);
  const int nHeight = InfoI32(m_pInfo, INFO_HEIGHT);
  const int nBitCount = InfoU16(m_pInfo, INFO_BITCOUNT);

  // At 4 bits only the 16 table entries are grayed, and the pixels keep their indices.
  if (nBitCount == 4) {
    for (int i = 0; i < 16; ++i) {
      std::uint8_t* pEntry = m_pColorTable + 4 * i;
      const auto nGray = static_cast<std::uint8_t>(Gray(pEntry[0], pEntry[1], pEntry[2]));
      pEntry[0] = pEntry[1] = pEntry[2] = nGray;
    }
    return;
  }
  // At 8 bits each pixel takes the gray level of its entry, and the table then becomes a ramp, so
  // index i shows gray i.
  if (nBitCount == 8) {
    // Every entry is read before any is rewritten.
    std::uint8_t anGray[256];
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t* pEntry = m_pColorTable + 4 * i;
      anGray[i] = static_cast<std::uint8_t>(Gray(pEntry[0], pEntry[1], pEntry[2]));
    }
    for (int y = 0; y < nHeight; ++y) {
      m_pRow = m_pBits + static_cast<std::ptrdiff_t>(y) * m_nRowBytes;
      for (int x = 0; x < nWidth; ++x)
        m_pRow[x] = anGray[m_pRow[x]];
    }
    for (int i = 0; i < 256; ++i) {
      std::uint8_t* pEntry = m_pColorTable + 4 * i;
      pEntry[0] = pEntry[1] = pEntry[2] = static_cast<std::uint8_t>(i);
    }
    return;
  }
  // Any other depth, 1 bit for example, is left unchanged.
  if (nBitCount != 16 && nBitCount != 24 && nBitCount != 32)
    return;

  const int nPixelBytes = nBitCount / 8;
  for (int y = 0; y < nHeight; ++y) {
    m_pRow = m_pBits + static_cast<std::ptrdiff_t>(y) * m_nRowBytes;
    std::uint8_t* p = m_pRow;
    for (int x = 0; x < nWidth; ++x, p += nPixelBytes) {
      if (nBitCount == 16) {
        // The word is little-endian, with blue in bits 0–4, green in 5–9 and red in 10–14. Since
        // 1057 = 1 + 32 + 1024, v lands in all three fields: v = 20 gives 21140 = 20 | 20 << 5 |
        // 20 << 10, and 31 gives 32767, so bit 15 stays clear.
        const int nWord = p[0] | p[1] << 8;
        const int v = Gray(nWord & 31, (nWord >> 5) & 31, (nWord >> 10) & 31);
        const int nGray = v * 1057;
        p[0] = static_cast<std::uint8_t>(nGray);
        p[1] = static_cast<std::uint8_t>(nGray >> 8);
      } else {
        // At 32 bits the fourth byte of each pixel is kept.
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(Gray(p[0], p[1], p[2]));
      }
    }
  }
}

void CPixelEditor::FreeIndex(int nIndex) {
  // Below 2 there is no index - 2 to move the pixels to.
  if (!m_pBlock || nIndex < 2 || nIndex > 255)
    return;
  // Only 8-bit pixels are remapped, and the table is not touched: FreeIndex(255) turns every pixel
  // of index 255 into 253, so no pixel uses 255 any more.
  if (InfoU16(m_pInfo, INFO_BITCOUNT) != 8)
    return;
  const int nWidth = InfoI32(m_pInfo, INFO_WIDTH);
  const int nHeight = InfoI32(m_pInfo, INFO_HEIGHT);
  const auto nFrom = static_cast<std::uint8_t>(nIndex);
  const auto nTo = static_cast<std::uint8_t>(nIndex - 2);
  for (int y = 0; y < nHeight; ++y) {
    m_pRow = m_pBits + static_cast<std::ptrdiff_t>(y) * m_nRowBytes;
    for (int x = 0; x < nWidth; ++x)
      if (m_pRow[x] == nFrom)
        m_pRow[x] = nTo;
  }
}

void CPixelEditor::SetTableEntry(int nIndex, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue) {
  if (!m_pBlock || nIndex < 0 || nIndex > 255)
    return;
  if (InfoU16(m_pInfo, INFO_BITCOUNT) != 8)
    return;
  // Entries are stored blue, green, red, and the fourth byte is left as it is.
  std::uint8_t* pEntry = m_pColorTable + 4 * nIndex;
  pEntry[0] = blue;
  pEntry[1] = green;
  pEntry[2] = red;
}

void CPixelEditor::PaintPixel(int x, int y, int nIndex, std::uint8_t red, std::uint8_t green,
                              std::uint8_t blue) {
  if (!m_pBlock)
    return;
  const int nWidth = InfoI32(m_pInfo, INFO_WIDTH);
  const int nHeight = InfoI32(m_pInfo, INFO_HEIGHT);
  if (x < 0 || x >= nWidth || y < 0 || y >= nHeight)
    return;
  // y counts from the top but rows are stored bottom-up: with a height of 100, y = 0 is storage
  // row 99.
  m_pRow = m_pBits + static_cast<std::ptrdiff_t>(nHeight - 1 - y) * m_nRowBytes;
  switch (InfoU16(m_pInfo, INFO_BITCOUNT)) {
    case 8:
      // Only the index is written, so the colour comes from the table entry that the caller has
      // set.
      m_pRow[x] = static_cast<std::uint8_t>(nIndex);
      break;
    case 16: {
      // 8-bit components lose their low 3 bits; bit 15 stays clear.
      const int nWord = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
      // The low byte comes first. Red 255, green 0, blue 8 gives 0x7C01, stored as 0x01, 0x7C.
      m_pRow[2 * x] = static_cast<std::uint8_t>(nWord);
      m_pRow[2 * x + 1] = static_cast<std::uint8_t>(nWord >> 8);
      break;
    }
    case 24:
    case 32: {
      std::uint8_t* p =
          m_pRow + static_cast<std::ptrdiff_t>(x) * (InfoU16(m_pInfo, INFO_BITCOUNT) / 8);
      p[0] = blue;
      p[1] = green;
      p[2] = red;
      break;
    }
    // 1-bit and 4-bit pixels are not painted.
    default:
      break;
  }
}

void CPixelEditor::DrawFittedLine(bool bColumnOfRow, double dSlope, double dIntercept,
                                  std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // This runs before the lock check because SetTableEntry makes that check itself. Index 254 is
  // used for lines, and MarkPoints uses 255.
  SetTableEntry(254, red, green, blue);
  if (!m_pBlock)
    return;
  const int nWidth = InfoI32(m_pInfo, INFO_WIDTH);
  const int nHeight = InfoI32(m_pInfo, INFO_HEIGHT);
  int n = 0;
  // Each row, or each column in the other case, gets at most one pixel, so a line steeper than one
  // pixel per step shows gaps. Positions that are not finite or that fall outside the image are
  // skipped.
  if (bColumnOfRow) {
    for (int y = 0; y < nHeight; ++y)
      if (Position(y * dSlope + dIntercept, n) && n >= 0 && n < nWidth)
        PaintPixel(n, y, 254, red, green, blue);
  } else {
    for (int x = 0; x < nWidth; ++x)
      if (Position(x * dSlope + dIntercept, n) && n >= 0 && n < nHeight)
        PaintPixel(x, n, 254, red, green, blue);
  }
}
