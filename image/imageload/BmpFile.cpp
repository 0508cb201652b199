// BMP files: Windows (40, 52, 56, 108, 124-byte headers) and OS/2 (12 to 64-byte headers),
// 1 to 32 bits, RLE4, RLE8, OS/2 RLE24 and bit fields. The block is a BMP itself, so most
// files are a copy of their rows; other layouts are converted to the nearest block depth.

#include "image/imageload/PicLib.h"

#include <cstring>

namespace piclib {
namespace {

// Values of the info header's compression field. BI_JPEG (4) also stands for OS/2 RLE24 when the
// header is an OS/2 one; ParseHeader and DecodeBMP tell the two apart by m_bOs2.
enum : std::uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_JPEG = 4,
  BI_PNG = 5,
  BI_ALPHABITFIELDS = 6
};

// How the file's rows become block rows.
enum class CRowMode { Copy, TwoToFour, Fields16, Fields32, Rle };

// One channel of a bit-field pixel.
struct CChannel {
  // m_nMask is the raw mask, m_nShift the position of its lowest set bit and m_nBits the length of
  // its run of set bits.
  std::uint32_t m_nMask = 0;
  int m_nShift = 0;
  int m_nBits = 0;
  // Masks the pixel and shifts the channel down to bit 0, then Scale turns the m_nBits-bit value
  // into a byte. A channel with no mask has width 0 and always reads 0, so a file without an alpha
  // mask gives alpha 0.
  std::uint8_t Value(std::uint32_t nPixel) const {
    return m_nBits ? Scale((nPixel & m_nMask) >> m_nShift, m_nBits) : 0;
  }
};

// False when the mask is not one run of bits.
bool MakeChannel(std::uint32_t nMask, CChannel& ch) {
  // Starts from an empty channel, so a zero mask is accepted as an absent channel of width 0.
  ch = CChannel{};
  ch.m_nMask = nMask;
  if (!nMask)
    return true;
  // This loop ends because the mask is nonzero here. Example: 0x3E0 stops at shift 5.
  while (!((nMask >> ch.m_nShift) & 1))
    ++ch.m_nShift;
  std::uint32_t v = nMask >> ch.m_nShift;
  // Counts the run of set bits. Any bit left in v afterwards lies above a gap. Example: 0x3E0
  // gives 5 bits, v 0, true; 0x5 gives 1 bit, v 2, false.
  while (v & 1) {
    ++ch.m_nBits;
    v >>= 1;
  }
  return v == 0;
}

// The header after normalising. m_nHeight is always positive, with m_bTopDown set when the file
// stored it negative. m_nPaletteStart is the file offset of the colour table. m_nEntryBytes is 3
// for 12-byte OS/2 headers and 4 otherwise. m_nColors is the count of entries to read and is set
// only for 8 or fewer bits.
struct CBmpHeader {
  std::int64_t m_nWidth = 0;
  std::int64_t m_nHeight = 0;
  bool m_bTopDown = false;
  bool m_bOs2 = false;
  int m_nBits = 0;
  std::uint32_t m_nCompression = BI_RGB;
  std::uint32_t m_nOffBits = 0;
  std::uint64_t m_nPaletteStart = 0;
  int m_nEntryBytes = 4;
  int m_nColors = 0;
  std::uint32_t m_nMasks[4] = {};  // red, green, blue, alpha
  std::int64_t m_nPpmX = 0;
  std::int64_t m_nPpmY = 0;
};

// Fills h from the file header and returns 0 or a PIC_ERR code. Bytes 10 and 14 of the file are
// the pixel offset and the info header's size.
int ParseHeader(const std::uint8_t* p, std::size_t n, CBmpHeader& h) {
  // 18 bytes are the 14-byte file header plus the info header's size field.
  if (n < 18)
    return PIC_ERR_TRUNCATED;
  h.m_nOffBits = Get32(p + 10);
  const std::uint32_t nSize = Get32(p + 14);
  const bool bWindows = nSize == 40 || nSize == 52 || nSize == 56 || nSize == 108 || nSize == 124;
  if (!bWindows && nSize != 12 && (nSize < 16 || nSize > 64))
    return PIC_ERR_CORRUPT;
  // The whole info header must be in the data before any of its fields are read.
  if (n < 14 + static_cast<std::uint64_t>(nSize))
    return PIC_ERR_TRUNCATED;
  const std::uint8_t* q = p + 14;
  h.m_bOs2 = !bWindows;
  int nPlanes = 0;
  std::uint32_t nClrUsed = 0;
  // A 12-byte header has 16-bit unsigned width and height, so its rows are never top-down and its
  // colours-used count is never read.
  if (nSize == 12) {
    h.m_nWidth = Get16(q + 4);
    h.m_nHeight = Get16(q + 6);
    nPlanes = Get16(q + 8);
    h.m_nBits = Get16(q + 10);
    h.m_nEntryBytes = 3;
  } else {
    h.m_nWidth = GetS32(q + 4);
    h.m_nHeight = GetS32(q + 8);
    nPlanes = Get16(q + 12);
    h.m_nBits = Get16(q + 14);
    // Fields are read only when the header is long enough to hold them. Short OS/2 headers keep
    // BI_RGB, a resolution of 0 and no colours-used count.
    if (nSize >= 20)
      h.m_nCompression = Get32(q + 16);
    if (nSize >= 32) {
      h.m_nPpmX = GetS32(q + 24);
      h.m_nPpmY = GetS32(q + 28);
    }
    if (nSize >= 36)
      nClrUsed = Get32(q + 32);
  }
  if (nPlanes != 1)
    return PIC_ERR_CORRUPT;

  const int nBits = h.m_nBits;
  const std::uint32_t nComp = h.m_nCompression;
  if (h.m_bOs2 && nSize > 12 && nComp == BI_BITFIELDS)
    return PIC_ERR_UNSUPPORTED;  // Huffman 1D
  const bool bRle24 = h.m_bOs2 && nComp == BI_JPEG;
  if (!bRle24 && (nComp == BI_JPEG || nComp == BI_PNG))
    return PIC_ERR_UNSUPPORTED;
  if (nComp > BI_ALPHABITFIELDS)
    return PIC_ERR_UNSUPPORTED;
  if (nComp == BI_RGB && nBits == 64)
    return PIC_ERR_UNSUPPORTED;
  const bool bBitsOk = nComp == BI_RGB ? nBits == 1 || nBits == 2 || nBits == 4 || nBits == 8 ||
                                             nBits == 16 || nBits == 24 || nBits == 32
                       : nComp == BI_RLE8 ? nBits == 8
                       : nComp == BI_RLE4 ? nBits == 4
                       : bRle24           ? nBits == 24
                                          : nBits == 16 || nBits == 32;
  if (!bBitsOk)
    return PIC_ERR_CORRUPT;

  if (h.m_nWidth <= 0 || h.m_nHeight == 0 || h.m_nHeight == INT32_MIN)
    return PIC_ERR_CORRUPT;
  if (h.m_nHeight < 0) {
    // Compressed rows cannot run top-down.
    if (nComp != BI_RGB && nComp != BI_BITFIELDS && nComp != BI_ALPHABITFIELDS)
      return PIC_ERR_CORRUPT;
    h.m_bTopDown = true;
    h.m_nHeight = -h.m_nHeight;
  }

  h.m_nPaletteStart = 14 + static_cast<std::uint64_t>(nSize);
  if (nComp == BI_BITFIELDS || nComp == BI_ALPHABITFIELDS) {
    // A 40-byte header is followed by 3 masks, or 4 with BI_ALPHABITFIELDS. Longer headers carry
    // the masks inside, with an alpha mask from 56 bytes on.
    const int nMasks = nSize == 40 ? (nComp == BI_ALPHABITFIELDS ? 4 : 3) : (nSize >= 56 ? 4 : 3);
    // A 40-byte header is followed by the masks; longer ones hold them.
    const std::uint64_t nAt = nSize == 40 ? h.m_nPaletteStart : 54;
    // Masks written after a 40-byte header move the colour table back by 12 or 16 bytes.
    if (nSize == 40)
      h.m_nPaletteStart += 4 * nMasks;
    if (n < nAt + 4 * nMasks)
      return PIC_ERR_TRUNCATED;
    for (int i = 0; i < nMasks; ++i)
      h.m_nMasks[i] = Get32(p + nAt + 4 * i);
    // A file with all three colour masks zero gets the plain layouts DecodeBMP copies directly:
    // 5-5-5 for 16 bits, 8-8-8 for 32.
    if (!h.m_nMasks[0] && !h.m_nMasks[1] && !h.m_nMasks[2]) {
      h.m_nMasks[0] = nBits == 16 ? 0x7C00 : 0xFF0000;
      h.m_nMasks[1] = nBits == 16 ? 0x3E0 : 0xFF00;
      h.m_nMasks[2] = nBits == 16 ? 0x1F : 0xFF;
    }
  }
  // The pixels must start at or after the colour table and within the data. This also keeps the
  // subtractions below from wrapping.
  if (h.m_nOffBits < h.m_nPaletteStart || h.m_nOffBits > n)
    return PIC_ERR_CORRUPT;

  // nFit counts the entries that fit before the pixels. Example: a 40-byte 8-bit header claiming
  // 300 colours with pixels at 54 + 1024 fits 256, so it is corrupt. With pixels at 54 + 1200 it
  // fits 300 and is cut to 256.
  if (nBits <= 8) {
    const std::uint32_t nMax = 1u << nBits;
    const std::uint64_t nFit = (h.m_nOffBits - h.m_nPaletteStart) / h.m_nEntryBytes;
    std::uint64_t nColors = nClrUsed && nSize != 12 ? nClrUsed : nMax;
    // More entries than the depth allows is acceptable only when they are really there.
    if (nColors > nMax) {
      if (nColors > nFit)
        return PIC_ERR_CORRUPT;
      nColors = nMax;
    }
    if (nColors > nFit)
      nColors = nFit;  // small OS/2 palettes end where the pixels begin
    h.m_nColors = static_cast<int>(nColors);
  }
  return 0;
}

// Even x goes to the high nibble and odd x to the low one, and the other nibble is kept. Example:
// x = 3 sets the low nibble of byte 1.
void SetNibble(std::uint8_t* pRow, std::int64_t x, int v) {
  std::uint8_t& b = pRow[x / 2];
  b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (v & 15))
              : static_cast<std::uint8_t>((b & 0x0F) | (v & 15) << 4);
}

// RLE8, RLE4 and RLE24 into a block of the same depth; rows counted from the bottom.
// Skipped pixels keep colour 0. Runs may reach into the row's padding (some writers fill
// whole padded rows), which is dropped; beyond it they are corrupt.
int DecodeRle(const std::uint8_t* p, std::size_t n, int nBits, CNewDib& dib) {
  // nLimit is the count of pixels the padded row holds. Example: 4 bits, width 5, a 4-byte stride
  // gives 8, so runs may write up to x = 8 while put drops x >= 5.
  const std::int64_t w = dib.Width(), h = dib.Height();
  const std::int64_t nLimit = static_cast<std::int64_t>(Stride(nBits, w) * 8 / nBits);
  const std::size_t nValueBytes = nBits == 24 ? 3 : 1;
  std::int64_t x = 0, y = 0;
  std::size_t i = 0;
  // Writes one pixel, ignoring x beyond the width. For 4 bits, nNibble picks the high (0) or low
  // (1) nibble of the source byte. For 24 bits, the three bytes are copied as stored.
  auto put = [&](std::uint8_t* pRow, std::int64_t nx, const std::uint8_t* v, int nNibble) {
    if (nx >= w)
      return;
    if (nBits == 8)
      pRow[nx] = *v;
    else if (nBits == 4)
      SetNibble(pRow, nx, nNibble ? *v & 15 : *v >> 4);
    else
      std::memcpy(pRow + 3 * nx, v, 3);
  };
  for (;;) {
    // Data that ends after the last row is complete even without its end marker.
    if (i >= n)
      return y >= h ? 0 : PIC_ERR_TRUNCATED;
    // A count above 0 is an encoded run: one value (3 bytes for RLE24) repeated nCount times. For
    // RLE4, its two nibbles alternate, high one first.
    const int nCount = p[i];
    if (nCount > 0) {
      if (n - i < 1 + nValueBytes)
        return PIC_ERR_TRUNCATED;
      if (y >= h || x + nCount > nLimit)
        return PIC_ERR_CORRUPT;
      // Row counts from the top, so file row y from the bottom is block row h - 1 - y.
      std::uint8_t* pRow = dib.Row(h - 1 - y);
      for (int k = 0; k < nCount; ++k)
        put(pRow, x++, p + i + 1, k & 1);
      i += 1 + nValueBytes;
      continue;
    }
    if (n - i < 2)
      return PIC_ERR_TRUNCATED;
    // Escapes: 0 ends the line, 1 ends the image, 2 moves by (dx, dy), and 3 or more starts an
    // absolute run of nCode pixels.
    const int nCode = p[i + 1];
    i += 2;
    if (nCode == 0) {
      x = 0;
      ++y;
    } else if (nCode == 1) {
      return 0;
    } else if (nCode == 2) {
      if (n - i < 2)
        return PIC_ERR_TRUNCATED;
      x += p[i];
      // A move may carry y past the last row. That is caught only when a later run writes, so
      // trailing moves are harmless.
      y += p[i + 1];
      i += 2;
      if (x > nLimit)
        return PIC_ERR_CORRUPT;
    } else {
      // For RLE4, two pixels share a byte, rounded up. Example: nCode 5 takes 3 bytes and, padded,
      // 4.
      const std::size_t nBytes = nBits == 4 ? (nCode + 1) / 2 : nCode * nValueBytes;
      if (n - i < nBytes)
        return PIC_ERR_TRUNCATED;
      if (y >= h || x + nCode > nLimit)
        return PIC_ERR_CORRUPT;
      std::uint8_t* pRow = dib.Row(h - 1 - y);
      for (int k = 0; k < nCode; ++k)
        put(pRow, x++, p + i + (nBits == 4 ? k / 2 : k * nValueBytes), nBits == 4 ? k & 1 : 0);
      i += nBytes + (nBytes & 1);  // runs are padded to 16 bits
    }
  }
}

}  // namespace

// Parses the header, chooses how rows convert, checks the size and the data length, then builds
// the block with its colour table and resolution and fills it by decoding RLE or converting row by
// row.
HDIB DecodeBMP(const std::uint8_t* p, std::size_t n) {
  if (n < 2 || p[0] != 'B' || p[1] != 'M')
    return Fail(PIC_ERR_WRONG_TYPE);
  CBmpHeader h;
  if (const int nError = ParseHeader(p, n, h))
    return Fail(nError);

  const std::uint32_t nComp = h.m_nCompression;
  const bool bFields = nComp == BI_BITFIELDS || nComp == BI_ALPHABITFIELDS;
  CChannel ch[4];
  int nOutBits = h.m_nBits;
  CRowMode mode = CRowMode::Copy;
  // BI_JPEG gets here only as OS/2 RLE24, because ParseHeader rejects it otherwise.
  if (nComp == BI_RLE4 || nComp == BI_RLE8 || nComp == BI_JPEG) {
    mode = CRowMode::Rle;
  } else if (h.m_nBits == 2) {
    nOutBits = 4;
    mode = CRowMode::TwoToFour;
  } else if (bFields) {
    const std::uint32_t* m = h.m_nMasks;
    for (int i = 0; i < 4; ++i)
      if (!MakeChannel(m[i], ch[i]) || (h.m_nBits == 16 && m[i] > 0xFFFF))
        return Fail(PIC_ERR_CORRUPT);
    // Masks may not share bits, the alpha mask included.
    if ((m[0] & m[1]) | (m[0] & m[2]) | (m[1] & m[2]) | (m[3] & (m[0] | m[1] | m[2])))
      return Fail(PIC_ERR_CORRUPT);
    // These two layouts are the block's own and stay Copy.
    const bool bPlain555 =
        h.m_nBits == 16 && m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F && m[3] == 0;
    const bool bPlain888 = h.m_nBits == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF &&
                           (m[3] == 0 || m[3] == 0xFF000000);
    if (!bPlain555 && !bPlain888) {
      // Other layouts, 5-6-5 among them, become true colour without loss.
      nOutBits = m[3] ? 32 : 24;
      mode = h.m_nBits == 16 ? CRowMode::Fields16 : CRowMode::Fields32;
    }
  }

  // The size is checked at the output depth, which can be deeper than the file's.
  if (const int nError = CheckSize(h.m_nWidth, h.m_nHeight, nOutBits))
    return Fail(nError);
  // The last row may lack its padding, so the rows need stride * (h - 1) + nRowBytes bytes.
  // Example: 24 bits, width 3, two rows: 12 + 9 = 21.
  const std::uint64_t nSrcStride = Stride(h.m_nBits, h.m_nWidth);
  const std::uint64_t nRowBytes = (static_cast<std::uint64_t>(h.m_nWidth) * h.m_nBits + 7) / 8;
  const std::uint64_t nData = n - h.m_nOffBits;
  if (mode != CRowMode::Rle &&
      nData < nSrcStride * static_cast<std::uint64_t>(h.m_nHeight - 1) + nRowBytes)
    return Fail(PIC_ERR_TRUNCATED);

  CNewDib dib;
  if (const int nError = dib.Create(h.m_nWidth, h.m_nHeight, nOutBits))
    return Fail(nError);
  // Each colour-table entry must lie inside the data. File entries are blue, green, red, so they
  // are passed reversed.
  if (h.m_nPaletteStart + static_cast<std::uint64_t>(h.m_nColors) * h.m_nEntryBytes > n)
    return Fail(PIC_ERR_TRUNCATED);
  for (int i = 0; i < h.m_nColors; ++i) {
    const std::uint8_t* e = p + h.m_nPaletteStart + static_cast<std::uint64_t>(i) * h.m_nEntryBytes;
    dib.SetColor(i, e[2], e[1], e[0]);
  }
  dib.SetResolution(h.m_nPpmX, h.m_nPpmY);

  const std::uint8_t* pData = p + h.m_nOffBits;
  if (mode == CRowMode::Rle) {
    if (const int nError = DecodeRle(pData, nData, h.m_nBits, dib))
      return Fail(nError);
    return dib.Detach();
  }
  const std::int64_t w = h.m_nWidth;
  for (std::int64_t r = 0; r < h.m_nHeight; ++r) {
    const std::uint8_t* s = pData + static_cast<std::uint64_t>(r) * nSrcStride;
    // Top-down files fill block row r. The others are stored from the bottom up.
    std::uint8_t* d = dib.Row(h.m_bTopDown ? r : h.m_nHeight - 1 - r);
    switch (mode) {
      case CRowMode::Copy:
        // Only the row's unpadded bytes are copied; the block's padding is left as created.
        std::memcpy(d, s, nRowBytes);
        break;
      case CRowMode::TwoToFour:
        for (std::int64_t x = 0; x < w; ++x)
          SetNibble(d, x, s[x / 4] >> (6 - 2 * (x & 3)) & 3);
        break;
      case CRowMode::Fields16:
      case CRowMode::Fields32: {
        // Output pixels are blue, green, red and, at 32 bits, alpha.
        const int nIn = mode == CRowMode::Fields16 ? 2 : 4, nOut = nOutBits / 8;
        for (std::int64_t x = 0; x < w; ++x, s += nIn, d += nOut) {
          const std::uint32_t v = nIn == 2 ? Get16(s) : Get32(s);
          d[0] = ch[2].Value(v);
          d[1] = ch[1].Value(v);
          d[2] = ch[0].Value(v);
          if (nOut == 4)
            d[3] = ch[3].Value(v);
        }
        break;
      }
      case CRowMode::Rle:
        break;
    }
  }
  return dib.Detach();
}

// Writes a 40-byte-header, uncompressed BMP: the view's 4-byte colour entries, then its rows
// exactly as the block holds them. The pixel offset is 54 plus the table. Example: 256 colours
// give 1078. Returns 1; the third argument is unused.
int EncodeBMP(const CDibView& view, COutBuffer& out, int) {
  const std::uint32_t nColors = view.Colors();
  const std::uint32_t nOffset = 54 + 4 * nColors;
  const std::uint64_t nImage = view.RowStride() * static_cast<std::uint64_t>(view.Height());
  out.Put8('B');
  out.Put8('M');
  out.Put32(static_cast<std::uint32_t>(nOffset + nImage));
  out.Put32(0);
  out.Put32(nOffset);
  out.Put32(40);
  out.Put32(static_cast<std::uint32_t>(view.Width()));
  out.Put32(static_cast<std::uint32_t>(view.Height()));
  out.Put16(1);
  out.Put16(static_cast<std::uint32_t>(view.Bits()));
  out.Put32(BI_RGB);
  out.Put32(static_cast<std::uint32_t>(nImage));
  out.Put32(static_cast<std::uint32_t>(view.PpmX()));
  out.Put32(static_cast<std::uint32_t>(view.PpmY()));
  // Colours-used and important are written as 0.
  out.Put32(0);
  out.Put32(0);
  if (nColors)
    out.Append(view.Color(0), 4 * nColors);
  out.Append(view.Pixels(), static_cast<std::size_t>(nImage));
  return 1;
}

}  // namespace piclib

HDIB LoadBMP(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodeBMP); }

int SaveBMP(const char* pszFileName, HDIB hDib) {
  // The 0 is the encoder's third argument, which EncodeBMP ignores.
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodeBMP, 0);
}
