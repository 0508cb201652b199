// PCX files: 1-bit, 16-colour (four bit planes or 2 and 4 bits packed), 256-colour and
// 24/32-bit plane layouts, run-length coded or plain. The writer takes the palette depths.

#include "image/imageload/PicLib.h"

#include <cstdlib>
#include <cstring>

namespace piclib {
namespace {

// The pixel data starts right after this fixed header.
constexpr int kHeader = 128;
constexpr int kVgaPalette = 769;  // 0x0C and 256 RGB triples at the end of 256-colour files

// Output depth of a layout, or 0 when it is not one we read.
int DepthOf(int nBitsPerPlane, int nPlanes) {
  // With one plane, 1 bit stays 1, 2 and 4 bits become 4, and 8 stays 8. Up to four 1-bit planes
  // make a 4-bit index, so three planes give indices 0 to 7.
  if (nPlanes == 1)
    return nBitsPerPlane == 1 ? 1 : nBitsPerPlane <= 4 ? 4 : 8;
  if (nBitsPerPlane == 1 && nPlanes <= 4)
    return 4;
  if (nBitsPerPlane == 8 && (nPlanes == 3 || nPlanes == 4))
    return nPlanes * 8;
  return 0;
}

// Holds one decoded scan line covering all planes, and is freed on every return.
class CScanLine {
public:
  explicit CScanLine(std::size_t nBytes) : m_p(static_cast<std::uint8_t*>(std::malloc(nBytes))) {}
  ~CScanLine() { std::free(m_p); }
  CScanLine(const CScanLine&) = delete;
  CScanLine& operator=(const CScanLine&) = delete;
  std::uint8_t* Get() const { return m_p; }

private:
  std::uint8_t* m_p;
};

}  // namespace

HDIB DecodePCX(const std::uint8_t* p, std::size_t n) {
  if (n < 1 || p[0] != 0x0A)
    return Fail(PIC_ERR_WRONG_TYPE);
  if (n < kHeader)
    return Fail(PIC_ERR_TRUNCATED);
  // An encoding of 0 is plain and 1 is run-length coded. The window's corners are inclusive, so
  // xmin 0 to xmax 99 is 100 pixels.
  const int nEncoding = p[2], nBitsPerPlane = p[3], nPlanes = p[65];
  const int nXMin = Get16(p + 4), nYMin = Get16(p + 6), nXMax = Get16(p + 8), nYMax = Get16(p + 10);
  const int nLineBytes = Get16(p + 66);
  if (nEncoding > 1)
    return Fail(PIC_ERR_UNSUPPORTED);
  if (nXMax < nXMin || nYMax < nYMin)
    return Fail(PIC_ERR_CORRUPT);
  const int w = nXMax - nXMin + 1, h = nYMax - nYMin + 1;
  if (nBitsPerPlane != 1 && nBitsPerPlane != 2 && nBitsPerPlane != 4 && nBitsPerPlane != 8)
    return Fail(PIC_ERR_CORRUPT);
  const int nBits = DepthOf(nBitsPerPlane, nPlanes);
  if (nBits == 0)
    return Fail(nPlanes == 0 ? PIC_ERR_CORRUPT : PIC_ERR_UNSUPPORTED);
  // Each plane's line must hold w pixels: 100 pixels at 1 bit need at least 13 bytes.
  if (nLineBytes == 0 || nLineBytes < (static_cast<std::int64_t>(w) * nBitsPerPlane + 7) / 8)
    return Fail(PIC_ERR_CORRUPT);
  if (const int nError = CheckSize(w, h, nBits))
    return Fail(nError);

  std::size_t nEnd = n;
  // The palette is taken only when the 0x0C marker sits exactly 769 bytes from the end. The data
  // is then cut short before it, so run decoding never reads the palette as pixels.
  const bool bVga = nBits == 8 && n >= kHeader + kVgaPalette && p[n - kVgaPalette] == 0x0C;
  if (bVga)
    nEnd = n - kVgaPalette;

  CNewDib dib;
  if (const int nError = dib.Create(w, h, nBits))
    return Fail(nError);
  if (bVga) {
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t* c = p + n - 768 + 3 * i;
      dib.SetColor(i, c[0], c[1], c[2]);
    }
  } else if (nBits == 8) {
    dib.SetGrayColors();  // 256-colour files without their palette are gray
  } else if (nBits <= 4) {
    const std::uint8_t* c = p + 16;
    // If the first two header entries are equal, every pixel would show one colour, so black and
    // white are used instead.
    const bool bBlank = nBits == 1 && std::memcmp(c, c + 3, 3) == 0;
    if (bBlank) {
      // Many writers leave a bilevel file's header palette empty.
      dib.SetColor(0, 0, 0, 0);
      dib.SetColor(1, 255, 255, 255);
    } else {
      for (int i = 0; i < (nBits == 1 ? 2 : 16); ++i)
        dib.SetColor(i, c[3 * i], c[3 * i + 1], c[3 * i + 2]);
    }
  }
  // Header bytes 12 and 14 are the horizontal and vertical dots per inch.
  dib.SetDpi(Get16(p + 12), Get16(p + 14));

  const std::size_t nScan = static_cast<std::size_t>(nLineBytes) * nPlanes;
  CScanLine line(nScan);
  if (!line.Get())
    return Fail(PIC_ERR_NO_MEMORY);
  std::uint8_t* s = line.Get();
  std::size_t nPos = kHeader;
  // The run count and value outlive each row, which lets a run carry over into the next scan line.
  int nRun = 0;
  std::uint8_t nValue = 0;
  for (int y = 0; y < h; ++y) {
    // Runs may continue from one scan line into the next; many writers do that.
    for (std::size_t i = 0; i < nScan;) {
      if (nRun > 0) {
        s[i++] = nValue;
        --nRun;
        continue;
      }
      if (nPos >= nEnd)
        return Fail(PIC_ERR_TRUNCATED);
      const std::uint8_t b = p[nPos++];
      // A byte with its top two bits set is a count in its low six bits, followed by the value: C3
      // 7F gives three bytes of 7F. A count of 0 yields nothing.
      if (nEncoding == 1 && (b & 0xC0) == 0xC0) {
        if (nPos >= nEnd)
          return Fail(PIC_ERR_TRUNCATED);
        nRun = b & 0x3F;
        nValue = p[nPos++];
      } else {
        s[i++] = b;
      }
    }
    std::uint8_t* d = dib.Row(y);
    if (nPlanes == 1 && nBitsPerPlane == nBits) {
      std::memcpy(d, s, (static_cast<std::size_t>(w) * nBits + 7) / 8);
    } else if (nPlanes == 1) {  // 2 bits packed into 4
      for (int x = 0; x < w; ++x)
        d[x / 2] |=
            static_cast<std::uint8_t>((s[x / 4] >> (6 - 2 * (x & 3)) & 3) << (x & 1 ? 0 : 4));
    } else if (nBits == 4) {  // bit planes: plane k gives bit k of the index
      // For example, planes 0 to 3 holding bits 1, 0, 1, 0 give index 5.
      for (int x = 0; x < w; ++x) {
        int v = 0;
        for (int k = 0; k < nPlanes; ++k)
          v |= (s[k * nLineBytes + x / 8] >> (7 - x % 8) & 1) << k;
        d[x / 2] |= static_cast<std::uint8_t>(v << (x & 1 ? 0 : 4));
      }
    } else {  // red, green, blue (and alpha) planes
      const int nOut = nBits / 8;
      for (int x = 0; x < w; ++x) {
        // The planes are red, green and blue, while the block stores blue first.
        d[nOut * x] = s[2 * nLineBytes + x];
        d[nOut * x + 1] = s[nLineBytes + x];
        d[nOut * x + 2] = s[x];
        if (nOut == 4)
          d[4 * x + 3] = s[3 * nLineBytes + x];
      }
    }
  }
  return dib.Detach();
}

int EncodePCX(const CDibView& view, COutBuffer& out, int) {
  const int nBits = view.Bits(), w = view.Width(), h = view.Height();
  if (nBits != 1 && nBits != 4 && nBits != 8)
    return PIC_ERR_DEPTH;
  // 16 colours are written as four bit planes, the layout every reader knows.
  const int nPlanes = nBits == 4 ? 4 : 1, nBitsPerPlane = nBits == 4 ? 1 : nBits;
  // Each plane's line is rounded up to an even byte count: 17 pixels at 1 bit take 4 bytes.
  const int nLineBytes = (w * nBitsPerPlane + 15) / 16 * 2;
  auto dpi = [](std::int32_t nPpm) {
    const int n = static_cast<int>(nPpm / 39.3701 + 0.5);
    return n > 65535 ? 65535 : n;
  };
  std::uint8_t header[kHeader] = {};
  // Manufacturer byte, version 5, and run-length encoding.
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = static_cast<std::uint8_t>(nBitsPerPlane);
  Put16(header + 8, static_cast<std::uint32_t>(w - 1));
  Put16(header + 10, static_cast<std::uint32_t>(h - 1));
  Put16(header + 12, static_cast<std::uint32_t>(dpi(view.PpmX())));
  Put16(header + 14, static_cast<std::uint32_t>(dpi(view.PpmY())));
  // The block's B, G, R entries become R, G, B triples, at most 16 of them.
  for (int i = 0; i < view.Colors() && i < 16; ++i) {
    const std::uint8_t* c = view.Color(i);
    header[16 + 3 * i] = c[2];
    header[17 + 3 * i] = c[1];
    header[18 + 3 * i] = c[0];
  }
  header[65] = static_cast<std::uint8_t>(nPlanes);
  Put16(header + 66, static_cast<std::uint32_t>(nLineBytes));
  // Header byte 68 tells the palette kind: 2 for gray and 1 for colour.
  header[68] = view.IsGray() ? 2 : 1;
  out.Append(header, kHeader);

  const std::size_t nScan = static_cast<std::size_t>(nLineBytes) * nPlanes;
  CScanLine line(nScan);
  if (!line.Get())
    return PIC_ERR_NO_MEMORY;
  std::uint8_t* d = line.Get();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = view.Row(y);
    // Clearing the line keeps the padding zero and gives the plane bits below a clean line to OR
    // into.
    std::memset(d, 0, nScan);
    if (nBits == 4) {
      for (int x = 0; x < w; ++x) {
        const int v = x & 1 ? s[x / 2] & 15 : s[x / 2] >> 4;
        for (int k = 0; k < 4; ++k)
          d[k * nLineBytes + x / 8] |= static_cast<std::uint8_t>((v >> k & 1) << (7 - x % 8));
      }
    } else {
      std::memcpy(d, s, (static_cast<std::size_t>(w) * nBits + 7) / 8);
    }
    // Runs stop at 63, the largest six-bit count, and never cross a scan line. A single byte with
    // its top two bits set must be written with a count of 1, so 0xC5 alone becomes C1 C5.
    for (std::size_t i = 0; i < nScan;) {
      std::size_t nRun = 1;
      while (i + nRun < nScan && nRun < 63 && d[i + nRun] == d[i])
        ++nRun;
      if (nRun > 1 || (d[i] & 0xC0) == 0xC0)
        out.Put8(0xC0 | static_cast<std::uint32_t>(nRun));
      out.Put8(d[i]);
      i += nRun;
    }
  }
  // The trailing palette is the one the reader finds 769 bytes from the end.
  if (nBits == 8) {
    out.Put8(0x0C);
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t* c = view.Color(i);
      out.Put8(c[2]);
      out.Put8(c[1]);
      out.Put8(c[0]);
    }
  }
  return 1;
}

}  // namespace piclib

HDIB LoadPCX(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodePCX); }

int SavePCX(const char* pszFileName, HDIB hDib) {
  // The PCX writer takes no quality value, so 0 is passed.
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodePCX, 0);
}
