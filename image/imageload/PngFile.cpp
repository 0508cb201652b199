// PNG files through libpng (read only). Palettes keep their depth (2 bits become 4) and
// ignore their transparency, gray becomes 8 bits (1 bit stays 1), colour 24 bits, anything
// with alpha or a transparent colour 32 bits; 16-bit samples are scaled to 8.

#include "image/imageload/PicLib.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace piclib {
namespace {

struct CPngState {
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  const std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
  std::size_t m_nPos = 0;
  int m_nError = PIC_ERR_CORRUPT;
  CNewDib m_dib;
  png_bytep* m_pRows = nullptr;
  std::uint8_t* m_pTemp = nullptr;

  CPngState() = default;
  CPngState(const CPngState&) = delete;
  CPngState& operator=(const CPngState&) = delete;
  ~CPngState() {
    if (m_png)
      png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    std::free(m_pRows);
    std::free(m_pTemp);
  }
};

void ReadData(png_structp png, png_bytep pOut, png_size_t nBytes) {
  auto* s = static_cast<CPngState*>(png_get_io_ptr(png));
  if (s->m_nSize - s->m_nPos < nBytes) {
    s->m_nError = PIC_ERR_TRUNCATED;
    png_error(png, "truncated");
  }
  std::memcpy(pOut, s->m_pData + s->m_nPos, nBytes);
  s->m_nPos += nBytes;
}

void OnError(png_structp png, png_const_charp pszMessage) {
  auto* s = static_cast<CPngState*>(png_get_error_ptr(png));
  if (s && pszMessage && std::strstr(pszMessage, "emory"))
    s->m_nError = PIC_ERR_NO_MEMORY;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of; all state lives in the caller's object.
bool Decode(CPngState* s) {
  if (setjmp(png_jmpbuf(s->m_png)))
    return false;
  png_structp png = s->m_png;
  png_infop info = s->m_info;
  png_set_read_fn(png, s, ReadData);
  // Our own size check decides; libpng's default limit would call it corrupt.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);

  png_uint_32 w = 0, h = 0;
  int nDepth = 0, nColorType = 0, nInterlace = 0;
  png_get_IHDR(png, info, &w, &h, &nDepth, &nColorType, &nInterlace, nullptr, nullptr);
  int nOut = 0;
  bool bPack2 = false;
  switch (nColorType) {
    case PNG_COLOR_TYPE_PALETTE:
      nOut = nDepth == 2 ? 4 : nDepth;
      bPack2 = nDepth == 2;
      if (bPack2)
        png_set_packing(png);
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        // A transparent gray level is alpha, which only the true-colour depths hold.
        nOut = 32;
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
        break;
      }
      nOut = nDepth == 1 ? 1 : 8;
      if (nDepth == 2 || nDepth == 4)
        png_set_expand_gray_1_2_4_to_8(png);
      break;
    case PNG_COLOR_TYPE_RGB:
      nOut = 24;
      if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        nOut = 32;
        png_set_tRNS_to_alpha(png);
      }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      nOut = 32;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      nOut = 32;
      png_set_gray_to_rgb(png);
      break;
    default:
      s->m_nError = PIC_ERR_UNSUPPORTED;
      return false;
  }
  if (nDepth == 16)
    png_set_scale_16(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  if (const int nError = CheckSize(w, h, nOut)) {
    s->m_nError = nError;
    return false;
  }
  png_read_update_info(png, info);
  const std::uint64_t nNeed = bPack2 ? w : Stride(nOut, w);
  if (png_get_rowbytes(png, info) > nNeed)
    return false;

  if (const int nError = s->m_dib.Create(w, h, nOut)) {
    s->m_nError = nError;
    return false;
  }
  CNewDib& dib = s->m_dib;
  if (nColorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pPalette = nullptr;
    int nEntries = 0;
    if (png_get_PLTE(png, info, &pPalette, &nEntries) && pPalette) {
      for (int i = 0; i < nEntries && i < ColorCount(nOut); ++i)
        dib.SetColor(i, pPalette[i].red, pPalette[i].green, pPalette[i].blue);
    }
  } else if (nOut <= 8) {
    dib.SetGrayColors();
  }
  png_uint_32 nResX = 0, nResY = 0;
  int nUnit = 0;
  if (png_get_pHYs(png, info, &nResX, &nResY, &nUnit) && nUnit == PNG_RESOLUTION_METER)
    dib.SetResolution(nResX, nResY);

  s->m_pRows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (bPack2)
    s->m_pTemp = static_cast<std::uint8_t*>(std::malloc(std::size_t{w} * h));
  if (!s->m_pRows || (bPack2 && !s->m_pTemp)) {
    s->m_nError = PIC_ERR_NO_MEMORY;
    return false;
  }
  for (png_uint_32 y = 0; y < h; ++y)
    s->m_pRows[y] = bPack2 ? s->m_pTemp + std::size_t{w} * y : dib.Row(y);
  png_read_image(png, s->m_pRows);
  if (bPack2) {
    for (png_uint_32 y = 0; y < h; ++y) {
      const std::uint8_t* pIn = s->m_pRows[y];
      std::uint8_t* pOut = dib.Row(y);
      for (png_uint_32 x = 0; x < w; ++x)
        pOut[x / 2] |= static_cast<std::uint8_t>((pIn[x] & 15) << (x & 1 ? 0 : 4));
    }
  }
  return true;
}

// Every chunk must fit in the file before libpng sees it: libpng allocates a chunk's
// claimed length before it reads the data.
int CheckChunks(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 8; i < n;) {
    if (n - i < 12)
      return PIC_ERR_TRUNCATED;
    const std::uint32_t nLength =
        static_cast<std::uint32_t>(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3];
    if (nLength > 0x7FFFFFFF)
      return PIC_ERR_CORRUPT;
    if (n - i - 12 < nLength)
      return PIC_ERR_TRUNCATED;
    if (std::memcmp(p + i + 4, "IEND", 4) == 0)
      break;
    i += 12 + static_cast<std::size_t>(nLength);
  }
  return 0;
}

}  // namespace

HDIB DecodePNG(const std::uint8_t* p, std::size_t n) {
  if (n < 8 || png_sig_cmp(p, 0, 8) != 0)
    return Fail(PIC_ERR_WRONG_TYPE);
  if (const int nError = CheckChunks(p, n))
    return Fail(nError);
  CPngState state;
  state.m_pData = p;
  state.m_nSize = n;
  state.m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (state.m_png)
    state.m_info = png_create_info_struct(state.m_png);
  if (!state.m_png || !state.m_info)
    return Fail(PIC_ERR_NO_MEMORY);
  if (!Decode(&state))
    return Fail(state.m_nError);
  return state.m_dib.Detach();
}

}  // namespace piclib

HDIB LoadPNG(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodePNG); }
