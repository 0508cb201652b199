#pragma once
// Small images built byte by byte, pixel access by picture coordinates, and a drawing
// surface that records what it is asked to do.

#include "image/DrawSurface.h"
#include "image/StampImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace dibtest {

inline void Put32(std::uint8_t* p, std::uint32_t n) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(n >> (8 * i));
}
inline void Put16(std::uint8_t* p, int n) {
  p[0] = static_cast<std::uint8_t>(n);
  p[1] = static_cast<std::uint8_t>(n >> 8);
}
inline std::int32_t Get32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

inline int TableEntries(int nBits, int nPlanes) {
  if (nBits >= 16)
    return 0;
  return 1 << nBits << (nPlanes > 1 ? nPlanes - 1 : 0);
}

// The bytes of a BMP file for an image of the given depth: colour-table entry i is
// (blue i, green i, red i) cut to 8 bits, pixels 0. nSlack bytes are added (negative: cut).
inline std::vector<std::uint8_t> DibBytes(int nWidth, int nHeight, int nBits, int nPlanes = 1,
                                          int nSlack = 0) {
  const int nColors = TableEntries(nBits, nPlanes);
  const int nStride = CStampImage::RowBytes(nBits, nWidth);
  const int nBitsOffset = DIB_HEADERS + 4 * nColors;
  const int nSize = nBitsOffset + nStride * nHeight;
  std::vector<std::uint8_t> v(static_cast<std::size_t>(nSize + nSlack), 0);
  std::uint8_t* p = v.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(nSize));
  Put32(p + 10, static_cast<std::uint32_t>(nBitsOffset));
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<std::uint32_t>(nWidth));
  Put32(p + 22, static_cast<std::uint32_t>(nHeight));
  Put16(p + 26, nPlanes);
  Put16(p + 28, nBits);
  Put32(p + 34, static_cast<std::uint32_t>(nStride * nHeight));
  for (int i = 0; i < nColors && DIB_HEADERS + 4 * i + 3 < static_cast<int>(v.size()); ++i)
    p[DIB_HEADERS + 4 * i] = p[DIB_HEADERS + 4 * i + 1] = p[DIB_HEADERS + 4 * i + 2] =
        static_cast<std::uint8_t>(i);
  return v;
}

inline HDIB ToBlock(const std::vector<std::uint8_t>& bytes) {
  HDIB h = DibAlloc(bytes.size());
  std::memcpy(DibLock(h), bytes.data(), bytes.size());
  DibUnlock(h);
  return h;
}

inline HDIB MakeDib(int nWidth, int nHeight, int nBits, int nPlanes = 1) {
  return ToBlock(DibBytes(nWidth, nHeight, nBits, nPlanes));
}

// An image that holds a fresh block.
inline void MakeImage(CStampImage& image, int nWidth, int nHeight, int nBits) {
  image.Attach(MakeDib(nWidth, nHeight, nBits));
}

// Byte access to a locked block by picture coordinates.
struct CView {
  std::uint8_t* m_pBlock;
  int Width() const { return Get32(m_pBlock + 18); }
  int Height() const { return Get32(m_pBlock + 22); }
  int Bits() const { return m_pBlock[28] | m_pBlock[29] << 8; }
  int Planes() const { return m_pBlock[26] | m_pBlock[27] << 8; }
  std::uint8_t* Table(int i) const { return m_pBlock + DIB_HEADERS + 4 * i; }
  std::uint8_t* Row(int y) const {
    return m_pBlock + DIB_HEADERS + 4 * TableEntries(Bits(), Planes()) +
           (Height() - 1 - y) * CStampImage::RowBytes(Bits(), Width());
  }
  // First byte of a pixel of 8 or more bits.
  std::uint8_t* At(int x, int y) const { return Row(y) + x * (Bits() / 8); }
  // Packed index of a pixel of fewer than 8 bits.
  int Index(int x, int y) const {
    const int b = Bits(), nBit = x * b;
    return (Row(y)[nBit / 8] >> (8 - b - nBit % 8)) & ((1 << b) - 1);
  }
  void SetIndex(int x, int y, int v) const {
    const int b = Bits(), nBit = x * b, nShift = 8 - b - nBit % 8;
    std::uint8_t& r = Row(y)[nBit / 8];
    r = static_cast<std::uint8_t>((r & ~(((1 << b) - 1) << nShift)) | v << nShift);
  }
};

// The whole block's bytes, for before/after comparisons.
inline std::vector<std::uint8_t> Bytes(HDIB h) {
  const std::uint8_t* p = DibLock(h);
  std::vector<std::uint8_t> v(p, p + DibSize(h));
  DibUnlock(h);
  return v;
}

class CRecordingSurface : public CDrawSurface {
public:
  struct CCall {
    int m_nX, m_nY;
    const std::uint8_t* m_pInfo;
    const std::uint8_t* m_pBits;
  };
  int DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) override {
    m_calls.push_back({x, y, pInfo, pBits});
    // Reads every byte it would transfer, so a bad pointer shows under the sanitizers.
    const int nHeight = Get32(pInfo + 8), nBits = pInfo[14] | pInfo[15] << 8;
    const int nStride = CStampImage::RowBytes(nBits, Get32(pInfo + 4));
    for (int i = 0; i < nHeight * nStride; ++i)
      m_nChecksum += pBits[i];
    return m_nRows >= 0 ? m_nRows : nHeight;
  }
  int ScreenBitsPerPixel() const override { return m_nScreenBits; }
  void RealizePalette(const std::vector<CPaletteEntry>& palette) override {
    m_palettes.push_back(palette);
  }

  int m_nScreenBits = 24;
  int m_nRows = -1;  // rows reported; -1: the bitmap's height
  unsigned m_nChecksum = 0;
  std::vector<CCall> m_calls;
  std::vector<std::vector<CPaletteEntry>> m_palettes;
};

}  // namespace dibtest
