// What a file's EXIF block says about the picture (through libexif), and turning a new block
// upright by a stored orientation, so that everything after the reader sees the stamp as the
// camera's owner saw it.

#include "image/imageload/PicLib.h"

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace piclib {
namespace {

thread_local int t_nLastOrientation = 1;

// What the EXIF orientation values mean for the upright picture's pixel (x, y): on its side the
// stored axes change places, then a stored axis may run the other way.
struct CTurn {
  bool m_bSwap, m_bMirrorX, m_bMirrorY;
};
constexpr CTurn kTurns[9] = {
    {false, false, false}, {false, false, false},  // none, 1 as stored
    {false, true, false},  {false, true, true},    // 2 mirrored, 3 upside down
    {false, false, true},  {true, false, false},   // 4 mirrored upside down, 5
    {true, false, true},   {true, true, true},     // 6 top to the right, 7
    {true, true, false},                           // 8 top to the left
};

// EXIF blocks are small; a larger one is not read at all rather than parsed at length.
constexpr std::size_t kMaxExif = 1 << 20;

class CExifData {
public:
  CExifData() : m_p(exif_data_new()) {
    if (m_p) {
      // The library would otherwise add the tags the standard asks for, a 72 dpi among them.
      exif_data_unset_option(m_p, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
      exif_data_set_option(m_p, EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    }
  }
  ~CExifData() {
    if (m_p)
      exif_data_unref(m_p);
  }
  CExifData(const CExifData&) = delete;
  CExifData& operator=(const CExifData&) = delete;
  ExifData* Get() const { return m_p; }

private:
  ExifData* m_p;
};

// The entry of a tag in the first directory, the picture's own, when it has the format.
const ExifEntry* Entry(ExifData* pData, ExifTag tag, ExifFormat format) {
  const ExifEntry* pEntry = exif_content_get_entry(pData->ifd[EXIF_IFD_0], tag);
  if (!pEntry || pEntry->format != format || pEntry->components < 1 || !pEntry->data ||
      pEntry->size < exif_format_get_size(format))
    return nullptr;
  return pEntry;
}

double Rational(ExifData* pData, ExifTag tag) {
  const ExifEntry* pEntry = Entry(pData, tag, EXIF_FORMAT_RATIONAL);
  if (!pEntry)
    return 0;
  const ExifRational r = exif_get_rational(pEntry->data, exif_data_get_byte_order(pData));
  return r.denominator ? static_cast<double>(r.numerator) / r.denominator : 0;
}

// Whole-byte pixels are copied a pixel at a time; 1 and 4 bits by their index.
std::uint32_t GetIndex(const std::uint8_t* pRow, std::int64_t x, int nBits) {
  if (nBits == 1)
    return (pRow[x / 8] >> (7 - x % 8)) & 1;
  return x % 2 ? pRow[x / 2] & 15 : pRow[x / 2] >> 4;
}

void SetIndex(std::uint8_t* pRow, std::int64_t x, int nBits, std::uint32_t v) {
  if (nBits == 1)
    pRow[x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8));
  else
    pRow[x / 2] |= static_cast<std::uint8_t>(x % 2 ? v : v << 4);
}

}  // namespace

void SetOrientation(int nOrientation) { t_nLastOrientation = nOrientation; }

CExifFacts ReadExif(const std::uint8_t* p, std::size_t n) {
  CExifFacts facts;
  static const std::uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!p || n < 8 || n > kMaxExif)
    return facts;
  // libexif wants the "Exif" header in front of the TIFF structure; PNG and WebP store none.
  std::uint8_t* pCopy = nullptr;
  if (std::memcmp(p, kHeader, 6) != 0) {
    pCopy = static_cast<std::uint8_t*>(std::malloc(n + 6));
    if (!pCopy)
      return facts;
    std::memcpy(pCopy, kHeader, 6);
    std::memcpy(pCopy + 6, p, n);
    p = pCopy;
    n += 6;
  }
  CExifData data;
  if (data.Get()) {
    exif_data_load_data(data.Get(), p, static_cast<unsigned int>(n));
    if (const ExifEntry* pEntry = Entry(data.Get(), EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT)) {
      const int nValue = exif_get_short(pEntry->data, exif_data_get_byte_order(data.Get()));
      facts.m_nOrientation = nValue >= 1 && nValue <= 8 ? nValue : 0;
    }
    const double dX = Rational(data.Get(), EXIF_TAG_X_RESOLUTION);
    const double dY = Rational(data.Get(), EXIF_TAG_Y_RESOLUTION);
    int nUnit = 2;  // inches unless the block says otherwise
    if (const ExifEntry* pEntry = Entry(data.Get(), EXIF_TAG_RESOLUTION_UNIT, EXIF_FORMAT_SHORT))
      nUnit = exif_get_short(pEntry->data, exif_data_get_byte_order(data.Get()));
    if (dX > 0 && dY > 0 && (nUnit == 2 || nUnit == 3)) {
      const double dScale = nUnit == 3 ? 2.54 : 1.0;
      facts.m_dDpiX = dX * dScale;
      facts.m_dDpiY = dY * dScale;
    }
  }
  std::free(pCopy);
  return facts;
}

int CNewDib::Turn(int nOrientation) {
  if (!m_hDib || nOrientation <= 1 || nOrientation > 8)
    return 0;
  const bool bSwap = kTurns[nOrientation].m_bSwap;
  const std::int64_t w = m_nWidth, h = m_nHeight;
  CNewDib turned;
  if (const int nError = turned.Create(bSwap ? h : w, bSwap ? w : h, m_nBits))
    return nError;
  std::memcpy(turned.m_pBase + 38, m_pBase + 38, 8);  // the resolution
  if (bSwap) {
    // The resolution is per axis, and the axes change places.
    std::memcpy(turned.m_pBase + 38, m_pBase + 42, 4);
    std::memcpy(turned.m_pBase + 42, m_pBase + 38, 4);
  }
  std::memcpy(turned.Colors(), Colors(), 4 * static_cast<std::size_t>(ColorCount(m_nBits)));
  const std::int64_t nOutW = turned.m_nWidth, nOutH = turned.m_nHeight;
  const int nBytes = m_nBits / 8;
  const CTurn& turn = kTurns[nOrientation];
  for (std::int64_t y = 0; y < nOutH; ++y) {
    std::uint8_t* pOut = turned.Row(y);
    for (std::int64_t x = 0; x < nOutW; ++x) {
      // The stored pixel that shows at (x, y) once upright.
      std::int64_t sx = turn.m_bSwap ? y : x, sy = turn.m_bSwap ? x : y;
      if (turn.m_bMirrorX)
        sx = w - 1 - sx;
      if (turn.m_bMirrorY)
        sy = h - 1 - sy;
      const std::uint8_t* pIn = Row(sy);
      if (nBytes > 0)
        std::memcpy(pOut + x * nBytes, pIn + sx * nBytes, static_cast<std::size_t>(nBytes));
      else
        SetIndex(pOut, x, m_nBits, GetIndex(pIn, sx, m_nBits));
    }
  }
  // Take over the turned block; ours is freed with the other object.
  std::swap(m_hDib, turned.m_hDib);
  std::swap(m_pBase, turned.m_pBase);
  std::swap(m_pPixels, turned.m_pPixels);
  std::swap(m_nStride, turned.m_nStride);
  std::swap(m_nWidth, turned.m_nWidth);
  std::swap(m_nHeight, turned.m_nHeight);
  return 0;
}

}  // namespace piclib

int GetLastPicLibOrientation() { return piclib::t_nLastOrientation; }
