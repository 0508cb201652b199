// Building a grid from an image lives apart from the grid itself, so that the filters can be
// used without the image library.
#include "engine/PixelGrid.h"

#include "image/StampImage.h"

#include <cstdint>

namespace {

std::int32_t ReadInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

CPixelGrid::CPixelGrid(const CStampImage& image) {
  // The block is locked directly: the image itself, and its status, stay untouched.
  const HDIB hDib = image.GetBlock();
  const std::uint8_t* pBlock = DibLock(hDib);
  if (pBlock == nullptr)
    return;
  if (DibSize(hDib) < static_cast<std::size_t>(DIB_HEADERS)) {
    DibUnlock(hDib);
    return;
  }
  const int nRowBytes = CStampImage::RowBytes(image.GetBitCount(), image.GetWidth());
  const std::int32_t nWidth = ReadInt32(pBlock + DIB_FILE_HEADER + 4);
  const std::int32_t nHeight = ReadInt32(pBlock + DIB_FILE_HEADER + 8);
  const int nBitCount = image.GetBitCount();
  const int nColors = image.GetColorCount();
  const std::size_t nBlockSize = DibSize(hDib);
  const std::size_t nBitsOffset =
      DIB_HEADERS + 4 * static_cast<std::size_t>(nColors > 0 ? nColors : 0);
  // A header that promises more rows than the block holds gives no grid rather than reads
  // beyond the block.
  const bool bSound =
      nWidth == image.GetWidth() && nHeight == image.GetHeight() && nWidth > 0 && nHeight > 0 &&
      nColors >= 0 && nRowBytes > 0 &&
      nBitsOffset + static_cast<std::size_t>(nRowBytes) * nHeight <= nBlockSize &&
      static_cast<long long>(nWidth) * (nBitCount > 0 ? nBitCount : 0) <= 8LL * nRowBytes;
  if (bSound) {
    Allocate(nHeight, nWidth);
    const std::uint8_t* pColorTable = pBlock + DIB_HEADERS;
    const std::uint8_t* pBits = pBlock + nBitsOffset;
    for (int r = 0; r < m_nRows; ++r) {
      const std::uint8_t* pRow = pBits + static_cast<std::size_t>(m_nRows - 1 - r) * nRowBytes;
      int* pCells = m_ppCells[r];
      for (int c = 0; c < m_nCols; ++c) {
        int nValue = 0;
        switch (nBitCount) {
          case 1:
          case 4: {
            // Palette images: the red component of the entry (gray after conversion).
            const int nIndex = nBitCount == 4 ? (c % 2 == 0 ? pRow[c / 2] >> 4 : pRow[c / 2] & 0x0F)
                                              : (pRow[c / 8] >> (7 - c % 8)) & 1;
            nValue = nIndex < nColors ? pColorTable[4 * nIndex + 2] : 0;
            break;
          }
          case 8:
            nValue = pRow[c];
            break;
          case 16: {
            const int nPixel = pRow[2 * c] | pRow[2 * c + 1] << 8;
            const int nFive = (nPixel >> 10) & 0x1F;
            // Expanded to the 0..255 range of the other depths, which the thresholds expect.
            nValue = nFive << 3 | nFive >> 2;
            break;
          }
          case 24:
            nValue = pRow[3 * c + 2];
            break;
          case 32:
            nValue = pRow[4 * c];
            break;
          default:
            nValue = 0;
            break;
        }
        pCells[c] = nValue;
      }
    }
  }
  DibUnlock(hDib);
}
