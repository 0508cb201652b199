/*
 * Builds, checks and decodes uncompressed bitmap blocks for the image-loading tests. A block holds
 * a 14-byte file header and a 40-byte information header in its first 54 bytes, then a colour
 * table of 4-byte entries for depths up to 8, then rows padded to 4 bytes and stored bottom row
 * first. MakePatternDib writes the layout that LayoutProblem accepts. ToRgba decodes only blocks
 * that pass LayoutProblem, giving top-down RGBA, and MaxDifference compares two such decodings.
 * Every function that locks a block unlocks it before returning.
 */
#include "tests/imageload/PicTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace {
// Little-endian reads: the first byte is the low one, as in the bitmap headers.
int Get16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
int Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24; }
void Put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, int v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
// Colour table entries per depth: 2 for 1 bit, 16 for 4 bits and 256 for 8 bits; depths of 16, 24
// and 32 have none.
int Colors(int nBits) { return nBits <= 8 ? 1 << nBits : 0; }
// Row bytes are rounded up to a multiple of 4; for example 10 pixels at 4 bits is 40 bits, and (40
// + 31) / 32 * 4 = 8 bytes.
int Stride(int nBits, int nWidth) { return (nWidth * nBits + 31) / 32 * 4; }
}  // namespace

// Reads the size, depth and pixels per metre from the information header; a missing block, or one
// under 54 bytes, gives all zeros.
CDibInfo InfoOf(HDIB hDib) {
  CDibInfo info;
  const std::uint8_t* p = DibLock(hDib);
  if (!p || DibSize(hDib) < 54) {
    DibUnlock(hDib);
    return info;
  }
  info.m_nWidth = Get32(p + 18);
  info.m_nHeight = Get32(p + 22);
  info.m_nBits = Get16(p + 28);
  info.m_nPpmX = Get32(p + 38);
  info.m_nPpmY = Get32(p + 42);
  DibUnlock(hDib);
  return info;
}

// The checks run in order and the first failure names the problem. The size must match exactly: an
// 8-bit 10 x 2 block needs offset 54 + 1024 = 1078, plus a stride of 12 times 2 rows, which is
// 1102 bytes.
std::string LayoutProblem(HDIB hDib) {
  if (!hDib)
    return "no block";
  const std::size_t nSize = DibSize(hDib);
  if (nSize < 54)
    return "block shorter than its headers";
  const std::uint8_t* p = DibLock(hDib);
  std::string str;
  const int nWidth = Get32(p + 18), nHeight = Get32(p + 22), nBits = Get16(p + 28);
  // Expected pixel offset, directly after the headers and the colour table.
  const int nOffset = 54 + 4 * Colors(nBits);
  if (p[0] != 'B' || p[1] != 'M')
    str = "file header type";
  else if (Get32(p + 10) != nOffset)
    str = "pixel offset";
  else if (Get32(p + 14) != 40)
    str = "information header size";
  else if (nWidth <= 0 || nHeight <= 0)
    str = "size";
  else if (Get16(p + 26) != 1)
    str = "planes";
  else if (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32)
    str = "depth " + std::to_string(nBits);
  else if (Get32(p + 30) != 0)
    str = "compression";
  else if (nSize != static_cast<std::size_t>(nOffset) +
                        static_cast<std::size_t>(Stride(nBits, nWidth)) * nHeight)
    str = "block size";
  DibUnlock(hDib);
  return str;
}

CRgba ToRgba(HDIB hDib, bool bAlpha) {
  CRgba img;
  // Any layout problem gives an empty image of zero size, so the indexing below can rely on the
  // header.
  if (!LayoutProblem(hDib).empty())
    return img;
  const CDibInfo info = InfoOf(hDib);
  const std::uint8_t* p = DibLock(hDib);
  const std::uint8_t* pColors = p + 54;
  const std::uint8_t* pPixels = pColors + 4 * Colors(info.m_nBits);
  const int nStride = Stride(info.m_nBits, info.m_nWidth);
  img.m_nWidth = info.m_nWidth;
  img.m_nHeight = info.m_nHeight;
  img.m_pixels.resize(4 * static_cast<std::size_t>(info.m_nWidth) * info.m_nHeight);
  for (int y = 0; y < info.m_nHeight; ++y) {
    // Rows are stored bottom first, so output row y comes from stored row height - 1 - y.
    const std::uint8_t* s = pPixels + static_cast<std::size_t>(info.m_nHeight - 1 - y) * nStride;
    for (int x = 0; x < info.m_nWidth; ++x) {
      std::uint8_t* d = &img.m_pixels[4 * (static_cast<std::size_t>(y) * info.m_nWidth + x)];
      d[3] = 255;
      // Stays -1 for the direct-colour depths, so the colour table lookup below is skipped for
      // them.
      int nIndex = -1;
      switch (info.m_nBits) {
        case 1:
          // The leftmost pixel is the most significant bit; for example x = 9 reads byte 1 with a
          // shift of 6.
          nIndex = s[x / 8] >> (7 - x % 8) & 1;
          break;
        case 4:
          // An even x takes the high nibble and an odd x the low one.
          nIndex = x % 2 ? s[x / 2] & 15 : s[x / 2] >> 4;
          break;
        case 8:
          nIndex = s[x];
          break;
        case 16: {
          const int v = Get16(s + 2 * x);
          // Five bits per channel, with red in bits 10 to 14, scaled with rounding to 0 to 255: 31
          // gives 255 and 16 gives 132.
          d[0] = static_cast<std::uint8_t>(((v >> 10 & 31) * 255 + 15) / 31);
          d[1] = static_cast<std::uint8_t>(((v >> 5 & 31) * 255 + 15) / 31);
          d[2] = static_cast<std::uint8_t>(((v & 31) * 255 + 15) / 31);
          break;
        }
        case 24:
          // Bytes are stored blue, green, red, so they are swapped into RGBA order.
          d[0] = s[3 * x + 2];
          d[1] = s[3 * x + 1];
          d[2] = s[3 * x];
          break;
        case 32:
          d[0] = s[4 * x + 2];
          d[1] = s[4 * x + 1];
          d[2] = s[4 * x];
          // Unless bAlpha is set, alpha stays at the 255 written above.
          if (bAlpha)
            d[3] = s[4 * x + 3];
          break;
      }
      if (nIndex >= 0) {
        // Colour table entries are stored as blue, green, red, reserved.
        d[0] = pColors[4 * nIndex + 2];
        d[1] = pColors[4 * nIndex + 1];
        d[2] = pColors[4 * nIndex];
      }
    }
  }
  DibUnlock(hDib);
  return img;
}

int MaxDifference(const CRgba& a, const CRgba& b, bool bAlpha) {
  // An empty a also gives -1.
  if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_pixels.empty())
    return -1;
  int nMax = 0;
  for (std::size_t i = 0; i < a.m_pixels.size(); i += 4) {
    // The colour of a fully transparent pixel does not matter.
    if (bAlpha && a.m_pixels[i + 3] == 0 && b.m_pixels[i + 3] == 0)
      continue;
    // Without bAlpha, only red, green and blue are compared.
    for (std::size_t c = 0; c < (bAlpha ? 4u : 3u); ++c)
      nMax = std::max(nMax, std::abs(a.m_pixels[i + c] - b.m_pixels[i + c]));
  }
  return nMax;
}

HDIB MakePatternDib(int nWidth, int nHeight, int nBits, int nPpm, bool bSmooth) {
  const int nColors = Colors(nBits), nStride = Stride(nBits, nWidth);
  // This is the same sum that LayoutProblem requires, so a generated block passes its size check.
  const std::size_t nSize = 54 + 4 * nColors + static_cast<std::size_t>(nStride) * nHeight;
  HDIB hDib = DibAlloc(nSize);
  std::uint8_t* p = DibLock(hDib);
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<int>(nSize));
  Put32(p + 10, 54 + 4 * nColors);
  Put32(p + 14, 40);
  Put32(p + 18, nWidth);
  Put32(p + 22, nHeight);
  Put16(p + 26, 1);
  Put16(p + 28, nBits);
  Put32(p + 34, nStride * nHeight);
  Put32(p + 38, nPpm);
  Put32(p + 42, nPpm);
  for (int i = 0; i < nColors; ++i) {
    // Grey ramp from 0 to 255; at 4 bits, entry 1 is 17. At depths with no colour table the loop
    // does not run, so the division is never reached.
    const int v = i * 255 / (nColors - 1);
    p[54 + 4 * i] = static_cast<std::uint8_t>(v);
    p[55 + 4 * i] = static_cast<std::uint8_t>(v);
    p[56 + 4 * i] = static_cast<std::uint8_t>(v);
  }
  std::uint8_t* pPixels = p + 54 + 4 * nColors;
  // The seed comes only from size and depth, so the same arguments always give the same pixels.
  std::mt19937 rng(static_cast<unsigned>(nWidth * 131 + nHeight * 7 + nBits));
  for (int y = 0; y < nHeight; ++y) {
    std::uint8_t* d = pPixels + static_cast<std::size_t>(y) * nStride;
    for (int x = 0; x < nWidth; ++x) {
      int v = static_cast<int>(rng());
      if (bSmooth) {
        const int r = x * 255 / nWidth, g = y * 255 / nHeight,
                  b = (x + y) * 127 / (nWidth + nHeight);
        // At 8 bits the value is a grey index. At 16 bits it packs 5-5-5 with red highest. Deeper
        // depths pack blue, green, red and an opaque alpha, starting from the low byte.
        v = nBits == 8    ? (r + g) / 2
            : nBits == 16 ? (b >> 3) | (g >> 3) << 5 | (r >> 3) << 10
                          : b | g << 8 | r << 16 | 255 << 24;
      }
      switch (nBits) {
        case 1:
          // Bits are ORed into a shared byte, so the neighbours packed into the same byte keep
          // their bits.
          d[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
          break;
        case 4:
          d[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4));
          break;
        case 8:
          d[x] = static_cast<std::uint8_t>(v);
          break;
        case 16:
          Put16(d + 2 * x, v & 0x7FFF);
          break;
        case 24:
          for (int c = 0; c < 3; ++c)
            d[3 * x + c] = static_cast<std::uint8_t>(v >> (8 * c));
          break;
        case 32:
          for (int c = 0; c < 4; ++c)
            d[4 * x + c] = static_cast<std::uint8_t>(v >> (8 * c));
          break;
      }
    }
  }
  DibUnlock(hDib);
  return hDib;
}

void SetDibColor(HDIB hDib, int nIndex, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Addresses entry nIndex of the colour table, which follows the 54 header bytes; the reserved
  // fourth byte is left as it is.
  std::uint8_t* p = DibLock(hDib) + 54 + 4 * nIndex;
  p[0] = b;
  p[1] = g;
  p[2] = r;
  DibUnlock(hDib);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

CTempDir::CTempDir() {
  std::string strTemplate =
      (std::filesystem::temp_directory_path() / "centrova-imageload-XXXXXX").string();
  // mkdtemp replaces the Xs in place and creates the folder; if it fails, m_path stays empty.
  if (char* psz = mkdtemp(strTemplate.data()))
    m_path = psz;
}

CTempDir::~CTempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  if (!m_path.empty())
    std::filesystem::remove_all(m_path, ec);
}

bool RunCommand(const std::string& strCommand) { return std::system(strCommand.c_str()) == 0; }

bool HaveConvert() {
  // A static local, so the probe runs once per process; its output is discarded.
  static const bool s_bHave = RunCommand("convert -version >/dev/null 2>&1");
  return s_bHave;
}
