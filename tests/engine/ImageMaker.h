#pragma once
// Tiny images in BMP layout for the engine's tests, with pixel access by picture coordinates.

#include "image/StampImage.h"

#include <cstdint>
#include <cstring>

namespace enginetest {

inline void Put32(std::uint8_t* p, std::uint32_t n) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// An image of the depth with all pixels 0 and, for 8 or fewer bits, a gray colour table
// (entry i = i for 8 bits; for 1 and 4 bits entry i = 255 * i / (entries - 1)).
inline void MakeImage(CStampImage& image, int nWidth, int nHeight, int nBits) {
  const int nColors = nBits <= 8 ? 1 << nBits : 0;
  const int nStride = CStampImage::RowBytes(nBits, nWidth);
  const std::size_t nSize = DIB_HEADERS + 4 * static_cast<std::size_t>(nColors) +
                            static_cast<std::size_t>(nStride) * nHeight;
  HDIB hDib = DibAlloc(nSize);
  std::uint8_t* p = DibLock(hDib);
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(nSize));
  Put32(p + 10, static_cast<std::uint32_t>(DIB_HEADERS + 4 * nColors));
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<std::uint32_t>(nWidth));
  Put32(p + 22, static_cast<std::uint32_t>(nHeight));
  p[26] = 1;
  p[28] = static_cast<std::uint8_t>(nBits);
  for (int i = 0; i < nColors; ++i) {
    const auto nGray = static_cast<std::uint8_t>(255 * i / (nColors - 1));
    p[DIB_HEADERS + 4 * i] = p[DIB_HEADERS + 4 * i + 1] = p[DIB_HEADERS + 4 * i + 2] = nGray;
  }
  DibUnlock(hDib);
  image.Attach(hDib);
}

// The bytes of pixel (x, y); for 1 and 4 bits the byte that holds it.
inline std::uint8_t* PixelBytes(CStampImage& image, int x, int y) {
  int nStride = 0;
  std::uint8_t* pBlock = image.Lock(&nStride);
  image.Unlock();
  const int nBits = image.GetBitCount();
  std::uint8_t* pRow = pBlock + DIB_HEADERS + 4 * image.GetColorCount() +
                       static_cast<std::size_t>(image.GetHeight() - 1 - y) * nStride;
  return pRow + static_cast<std::size_t>(x) * nBits / 8;
}

inline std::uint8_t* TableEntry(CStampImage& image, int nIndex) {
  std::uint8_t* pBlock = image.Lock();
  image.Unlock();
  return pBlock + DIB_HEADERS + 4 * nIndex;
}

}  // namespace enginetest
