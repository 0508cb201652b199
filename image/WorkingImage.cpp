#include "image/WorkingImage.h"

#include "image/DibHeader.h"
#include "image/PixelEditor.h"

#include <cstddef>
#include <cstring>

namespace {

bool HasGrayForm(int nBitCount) {
  return nBitCount == 4 || nBitCount == 8 || nBitCount == 16 || nBitCount == 24 || nBitCount == 32;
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
  CDibLock lock(hDib);
  if (!lock) {
    DibFree(hDib);
    return nullptr;
  }
  std::uint8_t* pBlock = lock.Block();

  std::memcpy(pBlock, pSource, DIB_HEADERS);
  DibPutU32(pBlock + DIB_FILE_SIZE, static_cast<std::uint32_t>(nSize));
  DibPutU32(pBlock + DIB_FILE_BITS_OFFSET, static_cast<std::uint32_t>(nBitsOffset));
  DibPutU16(pBlock + DibField(DIB_INFO_PLANES), 1);
  DibPutU16(pBlock + DibField(DIB_INFO_BITCOUNT), 8);
  DibPutU32(pBlock + DibField(DIB_INFO_COMPRESSION), 0);  // uncompressed
  DibPutU32(pBlock + DibField(DIB_INFO_IMAGE_SIZE), static_cast<std::uint32_t>(nStride * nHeight));
  DibPutU32(pBlock + DibField(DIB_INFO_COLORS_USED), 0);  // all
  DibPutU32(pBlock + DibField(DIB_INFO_COLORS_IMPORTANT), 0);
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
