// PNG files through libpng. The eXIf chunk's orientation is honoured, and its resolution
// where the file has no pHYs. Palettes keep their depth (2 bits become 4) and
// ignore their transparency, gray becomes 8 bits (1 bit stays 1), colour 24 bits, anything
// with alpha or a transparent colour 32 bits; 16-bit samples are scaled to 8. Writing is
// lossless and gives back the same block when read: 8-bit gray-ramp blocks as gray, other
// colour tables as palettes, 24 and 32 bits as colour (with alpha); 16-bit blocks have no form.

#include "image/imageload/PicLib.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace piclib {
namespace {

// Holds everything Decode touches, so that after libpng jumps out, the destructor still releases
// the structs, the row arrays and an unfinished block. m_nError starts as PIC_ERR_CORRUPT, so a
// libpng failure with no more specific cause is reported as a damaged file.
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
  CExifFacts m_exif;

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

// libpng calls this for input. The remaining length is compared as a subtraction, which cannot
// overflow because m_nPos never passes m_nSize. png_error does not return; it ends in OnError's
// longjmp.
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
  // A message containing "emory" (matching both "Memory" and "memory") becomes an out-of-memory
  // error. Any other message keeps the code already set, such as PIC_ERR_TRUNCATED from ReadData.
  if (s && pszMessage && std::strstr(pszMessage, "emory"))
    s->m_nError = PIC_ERR_NO_MEMORY;
  png_longjmp(png, 1);
}

// Warnings are ignored so that libpng prints nothing.
void OnWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of; all state lives in the caller's object.
bool Decode(CPngState* s) {
  // A jump back here returns false, and the cause is left in s->m_nError.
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
      // The block has no 2-bit depth, so 2-bit palettes become 4-bit. png_set_packing unpacks them
      // to one byte per pixel into m_pTemp, and the loop at the end packs them into nibbles.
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
      // One-bit gray stays 1 bit, 2-bit and 4-bit gray expand to 8, and 16-bit gray is scaled to 8
      // below.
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
  // The block stores colour as blue, green, red (and alpha).
  png_set_bgr(png);
  // Lets png_read_image fill all seven passes of an interlaced image into the final rows.
  png_set_interlace_handling(png);
  // The size is checked before any allocation, since the user limits were raised above.
  if (const int nError = CheckSize(w, h, nOut)) {
    s->m_nError = nError;
    return false;
  }
  png_read_update_info(png, info);
  // After the transforms, libpng's row must fit in the block row, or in the w-byte temporary row
  // for packed palettes. For example, 24 bits and width 3 give 9 bytes against a stride of 12. A
  // larger row fails as corrupt.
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
      // Copies no more entries than the table holds: 16 for 4 bits and 256 for 8.
      for (int i = 0; i < nEntries && i < ColorCount(nOut); ++i)
        dib.SetColor(i, pPalette[i].red, pPalette[i].green, pPalette[i].blue);
    }
  } else if (nOut <= 8) {
    // Only 1-bit and 8-bit gray reach this point, and they get the plain black-to-white ramp.
    dib.SetGrayColors();
  }
  png_uint_32 nResX = 0, nResY = 0;
  int nUnit = 0;
  // Only a resolution given in metres is used. A pHYs chunk with an unknown unit gives only the
  // aspect ratio.
  if (png_get_pHYs(png, info, &nResX, &nResY, &nUnit) && nUnit == PNG_RESOLUTION_METER)
    dib.SetResolution(nResX, nResY);
  png_bytep pExif = nullptr;
  png_uint_32 nExif = 0;
  // The EXIF facts are only gathered here. DecodePNG applies them after Decode returns, outside
  // the setjmp scope.
  if (png_get_eXIf_1(png, info, &nExif, &pExif) && pExif)
    s->m_exif = ReadExif(pExif, nExif);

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
  // Starts after the 8-byte signature. Each chunk adds 12 bytes to its data (length, type, CRC);
  // for example, a 13-byte header chunk puts the next chunk at 8 + 25 = 33.
  for (std::size_t i = 8; i < n;) {
    if (n - i < 12)
      return PIC_ERR_TRUNCATED;
    const std::uint32_t nLength =
        static_cast<std::uint32_t>(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3];
    // PNG allows chunk lengths only up to 2^31 - 1.
    if (nLength > 0x7FFFFFFF)
      return PIC_ERR_CORRUPT;
    if (n - i - 12 < nLength)
      return PIC_ERR_TRUNCATED;
    // Stops at IEND, so any bytes after it are not checked.
    if (std::memcmp(p + i + 4, "IEND", 4) == 0)
      break;
    i += 12 + static_cast<std::size_t>(nLength);
  }
  return 0;
}

struct CPngWriter {
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  COutBuffer* m_pOut = nullptr;

  CPngWriter() = default;
  CPngWriter(const CPngWriter&) = delete;
  CPngWriter& operator=(const CPngWriter&) = delete;
  ~CPngWriter() {
    if (m_png)
      png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
  }
};

// A failed append is remembered in the COutBuffer, and EncodeWith turns it into an error after
// encoding.
void WriteData(png_structp png, png_bytep pData, png_size_t nBytes) {
  static_cast<CPngWriter*>(png_get_io_ptr(png))->m_pOut->Append(pData, nBytes);
}

// Output goes to memory, so there is nothing to flush.
void FlushData(png_structp) {}

bool Encode(CPngWriter* w, const CDibView& view) {
  if (setjmp(png_jmpbuf(w->m_png)))
    return false;
  png_structp png = w->m_png;
  png_infop info = w->m_info;
  png_set_write_fn(png, w, WriteData, FlushData);
  const int nBits = view.Bits();
  // 24-bit and 32-bit blocks become 8-bit RGB or RGBA. An 8-bit gray ramp becomes gray. Any other
  // 1-bit, 4-bit or 8-bit table becomes a palette at the same depth, so reading the file back
  // gives the same block.
  int nColorType = PNG_COLOR_TYPE_PALETTE;
  int nDepth = nBits;
  if (nBits == 24 || nBits == 32) {
    nColorType = nBits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    nDepth = 8;
  } else if (nBits == 8 && view.IsGrayRamp()) {
    nColorType = PNG_COLOR_TYPE_GRAY;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(view.Width()),
               static_cast<png_uint_32>(view.Height()), nDepth, nColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  if (nColorType == PNG_COLOR_TYPE_PALETTE) {
    // For these depths the view's table holds 2^bits entries, so the palette gets the whole table,
    // at most the 256 entries the array holds.
    const int nEntries = std::max(1, std::min(view.Colors(), 1 << nBits));
    for (int i = 0; i < nEntries; ++i) {
      const std::uint8_t* pEntry = i < view.Colors() ? view.Color(i) : nullptr;
      palette[i].blue = pEntry ? pEntry[0] : 0;
      palette[i].green = pEntry ? pEntry[1] : 0;
      palette[i].red = pEntry ? pEntry[2] : 0;
    }
    png_set_PLTE(png, info, palette, nEntries);
  }
  if (view.PpmX() > 0 && view.PpmY() > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(view.PpmX()),
                 static_cast<png_uint_32>(view.PpmY()), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Set after png_write_info, so that each BGR or BGRA row of the block is written as RGB or RGBA.
  if (nBits >= 24)
    png_set_bgr(png);
  // Rows are written from the top down, through Row(y).
  for (int y = 0; y < view.Height(); ++y)
    png_write_row(png, const_cast<png_bytep>(view.Row(y)));
  // Writes the closing chunks that end the file.
  png_write_end(png, info);
  return true;
}

int EncodePNG(const CDibView& view, COutBuffer& out, int) {
  const int nBits = view.Bits();
  // Other depths, 16 bits among them, are rejected before libpng is set up.
  if (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 24 && nBits != 32)
    return PIC_ERR_DEPTH;
  CPngWriter writer;
  writer.m_pOut = &out;
  writer.m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (writer.m_png)
    writer.m_info = png_create_info_struct(writer.m_png);
  if (!writer.m_png || !writer.m_info)
    return PIC_ERR_NO_MEMORY;
  // Any libpng error during encoding is reported as PIC_ERR_NO_MEMORY.
  return Encode(&writer, view) ? 1 : PIC_ERR_NO_MEMORY;
}

}  // namespace

HDIB DecodePNG(const std::uint8_t* p, std::size_t n) {
  // The steps run in order: signature, chunk lengths, libpng structs, decoding, EXIF. Any failure
  // leaves the unfinished block to CPngState's destructor, and only success hands the block over
  // through Detach.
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
  if (const int nError = ApplyExif(state.m_dib, state.m_exif))
    return Fail(nError);
  return state.m_dib.Detach();
}

}  // namespace piclib

HDIB LoadPNG(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodePNG); }

int SavePNG(const char* pszFileName, HDIB hDib) {
  // The PNG encoder ignores the parameter, so 0 is passed.
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodePNG, 0);
}
