#include "image/WorkingImage.h"

#include "image/PixelEditor.h"

#include <cstddef>
#include <cstring>

namespace {

bool HasGrayForm(int nBitCount) {
  return nBitCount == 4 || nBitCount == 8 || nBitCount == 16 || nBitCount == 24 || nBitCount == 32;
}

void WriteLE(std::uint8_t* p, std::uint32_t n, int nBytes) {
  for (int i = 0; i < nBytes; ++i)
    p[i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// An 8-bit gray block (entry i = i) of the same size whose pixel (x, y) is the gray level
// of the colour of the source's pixel (x, y). The source's pixels are packed indices of
// nBitCount bits, leftmost pixel in the most significant bits.
HDIB MakeGrayBlock(const std::uint8_t* pSource, int nWidth, int nHeight, int nBitCount,
                   int nColors) {
  const std::int64_t nSourceStride = CStampImage::RowBytes(nBitCount, nWidth);
  const std::int64_t nStride = CStampImage::RowBytes(8, nWidth);
  const std::int64_t nBitsOffset = DIB_HEADERS + 256 * 4;
  const std::int64_t nSize = nBitsOffset + nStride * nHeight;
  HDIB hDib = DibAlloc(static_cast<std::size_t>(nSize));
  std::uint8_t* pBlock = DibLock(hDib);
  if (!pBlock) {
    DibFree(hDib);
    return nullptr;
  }

  std::memcpy(pBlock, pSource, DIB_HEADERS);
  WriteLE(pBlock + 2, static_cast<std::uint32_t>(nSize), 4);  // file size
  WriteLE(pBlock + 10, static_cast<std::uint32_t>(nBitsOffset), 4);
  WriteLE(pBlock + 26, 1, 2);  // planes
  WriteLE(pBlock + 28, 8, 2);  // bits per pixel
  WriteLE(pBlock + 30, 0, 4);  // uncompressed
  WriteLE(pBlock + 34, static_cast<std::uint32_t>(nStride * nHeight), 4);
  WriteLE(pBlock + 46, 0, 4);  // colours used: all
  WriteLE(pBlock + 50, 0, 4);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t* pEntry = pBlock + DIB_HEADERS + 4 * i;
    pEntry[0] = pEntry[1] = pEntry[2] = static_cast<std::uint8_t>(i);
  }

  const std::uint8_t* pTable = pSource + DIB_HEADERS;
  const std::uint8_t* pSourceBits = pTable + 4 * static_cast<std::ptrdiff_t>(nColors);
  std::uint8_t* pBits = pBlock + nBitsOffset;
  for (int y = 0; y < nHeight; ++y) {
    const std::uint8_t* pSourceRow = pSourceBits + y * nSourceStride;
    std::uint8_t* pRow = pBits + y * nStride;
    for (std::int64_t x = 0; x < nWidth; ++x) {
      int nIndex = 0;
      for (int k = 0; k < nBitCount; ++k) {
        const std::int64_t nBit = x * nBitCount + k;
        nIndex = nIndex << 1 | ((pSourceRow[nBit / 8] >> (7 - nBit % 8)) & 1);
      }
      const std::uint8_t* pEntry = pTable + 4 * nIndex;
      pRow[x] = static_cast<std::uint8_t>((pEntry[0] + pEntry[1] + pEntry[2]) / 3);
    }
  }
  DibUnlock(hDib);
  return hDib;
}

}  // namespace

bool MakeWorkingImage(const CStampImage& source, CStampImage& working) {
  working.CopyFrom(source);
  if (!working.HasPixels())
    return false;
  const int nBitCount = working.GetBitCount();
  if (HasGrayForm(nBitCount)) {
    CPixelEditor editor(&working);
    editor.ConvertToGray();
    return true;
  }
  // Packed indices of fewer than 8 bits fit the stride of their depth; deeper pixels
  // without a colour table cannot be read.
  HDIB hGray = nullptr;
  if (nBitCount < 8) {
    const std::uint8_t* pBlock = working.Lock();
    if (pBlock) {
      hGray = MakeGrayBlock(pBlock, working.GetWidth(), working.GetHeight(), nBitCount,
                            working.GetColorCount());
      working.Unlock();
    }
  }
  if (!hGray) {
    working.Release();
    return false;
  }
  return working.Attach(hGray);
}
