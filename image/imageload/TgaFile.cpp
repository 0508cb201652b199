// TGA files: colour-mapped 8-bit, true colour 15/16/24/32-bit and gray 8/16-bit, plain or
// run-length coded, in any of the four row and column orders. 16-bit pixels are our 5-5-5
// layout already; gray with alpha becomes 32 bits. The writer takes 8, 16, 24 and 32 bits.

#include "image/imageload/PicLib.h"

#include <cstring>

namespace piclib {
namespace {

// The fixed header is 18 bytes; the ID field, the colour map and then the pixels follow it in that
// order.
constexpr int kHeader = 18;

}  // namespace

HDIB DecodeTGA(const std::uint8_t* p, std::size_t n) {
  if (n < kHeader)
    return Fail(PIC_ERR_TRUNCATED);
  const int nIdLength = p[0], nMapType = p[1], nType = p[2];
  const int nMapFirst = Get16(p + 3), nMapLength = Get16(p + 5), nMapBits = p[7];
  const int w = Get16(p + 12), h = Get16(p + 14), nDepth = p[16], nDescriptor = p[17];
  if (nType == 32 || nType == 33)
    return Fail(PIC_ERR_UNSUPPORTED);  // Huffman-coded
  // Bit 8 marks run-length coding, so type 10 gives base 2; the next test lets through only bits
  // 1, 2 and 8 and bases 1 to 3, so only types 1-3 and 9-11 pass.
  const int nBase = nType & ~8;
  if (nMapType > 1 || nBase < 1 || nBase > 3 || (nType & ~0xB) != 0)
    return Fail(PIC_ERR_WRONG_TYPE);
  if (w == 0 || h == 0)
    return Fail(PIC_ERR_CORRUPT);
  const bool bRle = (nType & 8) != 0;

  int nBits = 0;
  if (nBase == 1) {
    if (nMapType != 1)
      return Fail(PIC_ERR_CORRUPT);
    if (nDepth != 8)
      return Fail(nDepth == 16 ? PIC_ERR_UNSUPPORTED : PIC_ERR_CORRUPT);
    // Map indices must fit the 256-entry table: a first entry of 200 with 100 entries reaches 300
    // and is refused.
    if (nMapFirst + nMapLength > 256)
      return Fail(PIC_ERR_CORRUPT);
    nBits = 8;
  } else if (nBase == 2) {
    // 15-bit pixels take two bytes and are handled as 16.
    nBits = nDepth == 15 ? 16 : nDepth;
    if (nBits != 16 && nBits != 24 && nBits != 32)
      return Fail(PIC_ERR_CORRUPT);
  } else {
    if (nDepth != 8 && nDepth != 16)
      return Fail(PIC_ERR_CORRUPT);
    // 16-bit gray carries an alpha byte and is widened to 32 bits.
    nBits = nDepth == 8 ? 8 : 32;
  }
  // Entry size rounded up to whole bytes: 15 bits take 2, 24 take 3.
  const int nMapEntry = (nMapBits + 7) / 8;
  if (nMapType == 1 && nMapBits != 15 && nMapBits != 16 && nMapBits != 24 && nMapBits != 32)
    return Fail(PIC_ERR_CORRUPT);
  if (const int nError = CheckSize(w, h, nBits))
    return Fail(nError);

  const std::uint64_t nMapAt = kHeader + static_cast<std::uint64_t>(nIdLength);
  // A map is skipped whenever one is present, even in a true colour file that does not use it;
  // 64-bit sums keep the ID and map lengths from wrapping.
  const std::uint64_t nDataAt =
      nMapAt + (nMapType ? static_cast<std::uint64_t>(nMapLength) * nMapEntry : 0);
  if (nDataAt > n)
    return Fail(PIC_ERR_TRUNCATED);
  // Bytes per pixel in the file, not in the block: 15-bit gives 2, and 16-bit gray also 2.
  const std::size_t nPixelBytes = static_cast<std::size_t>(nDepth + 7) / 8;
  const std::uint64_t nPixels = static_cast<std::uint64_t>(w) * h;
  // Plain data is checked whole here; coded data is checked packet by packet below.
  if (!bRle && n - nDataAt < nPixels * nPixelBytes)
    return Fail(PIC_ERR_TRUNCATED);

  CNewDib dib;
  if (const int nError = dib.Create(w, h, nBits))
    return Fail(nError);
  if (nBase == 1) {
    for (int i = 0; i < nMapLength; ++i) {
      const std::uint8_t* e = p + nMapAt + static_cast<std::size_t>(i) * nMapEntry;
      // Two-byte entries are 5-5-5 with red in the highest bits; longer ones are blue, green, red,
      // and any fourth byte is dropped.
      if (nMapEntry == 2) {
        const std::uint32_t v = Get16(e);
        dib.SetColor(nMapFirst + i, Scale(v >> 10 & 31, 5), Scale(v >> 5 & 31, 5),
                     Scale(v & 31, 5));
      } else {
        dib.SetColor(nMapFirst + i, e[2], e[1], e[0]);
      }
    }
  } else if (nBits == 8) {
    dib.SetGrayColors();
  }

  const bool bTopDown = (nDescriptor & 0x20) != 0, bRightToLeft = (nDescriptor & 0x10) != 0;
  const int nOut = nBits / 8;
  // Pixel k of the file, in file order, into its place in the block.
  auto put = [&](std::uint64_t k, const std::uint8_t* s) {
    // With w=10, k=13 is file row 1, column 3; a bottom-up file with h=5 puts it in Row(3), and a
    // right-to-left file in column 6.
    const std::int64_t r = static_cast<std::int64_t>(k / w), c = static_cast<std::int64_t>(k % w);
    std::uint8_t* d = dib.Row(bTopDown ? r : h - 1 - r) + nOut * (bRightToLeft ? w - 1 - c : c);
    // Gray with alpha: the gray byte fills three channels and the alpha byte the fourth.
    if (nBase == 3 && nDepth == 16) {
      d[0] = d[1] = d[2] = s[0];
      d[3] = s[1];
    } else {
      std::memcpy(d, s, static_cast<std::size_t>(nOut));
    }
  };
  const std::uint8_t* s = p + nDataAt;
  if (!bRle) {
    for (std::uint64_t k = 0; k < nPixels; ++k)
      put(k, s + k * nPixelBytes);
    return dib.Detach();
  }
  std::size_t nLeft = n - nDataAt;
  for (std::uint64_t k = 0; k < nPixels;) {
    if (nLeft < 1)
      return Fail(PIC_ERR_TRUNCATED);
    // High bit set means one pixel repeated, clear means literal pixels; the low seven bits are
    // the count less one, so 0x83 gives four copies and 0x03 four literal pixels.
    const int nPacket = *s++;
    --nLeft;
    const std::uint64_t nCount = (nPacket & 0x7F) + 1;
    // Packets may run from one row into the next, but not past the last pixel.
    if (nCount > nPixels - k)
      return Fail(PIC_ERR_CORRUPT);
    const std::size_t nNeed = nPacket & 0x80 ? nPixelBytes : nCount * nPixelBytes;
    if (nLeft < nNeed)
      return Fail(PIC_ERR_TRUNCATED);
    for (std::uint64_t i = 0; i < nCount; ++i)
      put(k++, nPacket & 0x80 ? s : s + i * nPixelBytes);
    s += nNeed;
    nLeft -= nNeed;
  }
  return dib.Detach();
}

int EncodeTGA(const CDibView& view, COutBuffer& out, int) {
  const int nBits = view.Bits(), w = view.Width(), h = view.Height();
  if (nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32)
    return PIC_ERR_DEPTH;
  // Only an 8-bit gray ramp is written as type 3 without a map; every other 8-bit picture gets a
  // 256-entry, 24-bit map starting at index 0.
  const bool bGray = nBits == 8 && view.IsGrayRamp();
  const bool bMapped = nBits == 8 && !bGray;
  std::uint8_t header[kHeader] = {};
  header[1] = bMapped ? 1 : 0;
  header[2] = bMapped ? 1 : bGray ? 3 : 2;
  Put16(header + 5, bMapped ? 256 : 0);
  header[7] = bMapped ? 24 : 0;
  Put16(header + 12, static_cast<std::uint32_t>(w));
  Put16(header + 14, static_cast<std::uint32_t>(h));
  header[16] = static_cast<std::uint8_t>(nBits);
  header[17] = 0;  // rows bottom-up like ours; the fourth byte of 32 bits is not claimed as alpha
  out.Append(header, kHeader);
  if (bMapped) {
    // Table entries are already blue, green, red, the order a 24-bit TGA map stores.
    for (int i = 0; i < 256; ++i)
      out.Append(view.Color(i), 3);
  }
  // File rows carry no padding: w times the bytes per pixel.
  const std::size_t nRowBytes = static_cast<std::size_t>(w) * (nBits / 8);
  // Bottom row first, which is what descriptor 0 declares.
  for (int y = h - 1; y >= 0; --y)
    out.Append(view.Row(y), nRowBytes);
  // Two zero offsets, then the signature; sizeof keeps the closing zero, which gives the 26-byte
  // footer.
  static const char kFooter[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  out.Append(kFooter, sizeof kFooter);
  // 1 means success; the third argument is ignored.
  return 1;
}

}  // namespace piclib

HDIB LoadTGA(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodeTGA); }

int SaveTGA(const char* pszFileName, HDIB hDib) {
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodeTGA, 0);
}
