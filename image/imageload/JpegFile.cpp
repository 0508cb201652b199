// JPEG files through libjpeg-turbo. Gray files become 8 bits with a gray palette, colour
// files 24 bits; CMYK and YCCK are converted to RGB. The EXIF block's orientation is
// honoured, and its resolution where the JFIF header gives none. The writer takes 8-bit gray (other
// 8-bit palettes are written as colour) and 24 or 32 bits.

#include "image/imageload/PicLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>
#include <jerror.h>

namespace piclib {
namespace {

// Corrupt progressive files can hold thousands of scans that each take a full pass.
constexpr int kMaxScans = 500;
// Each libjpeg warning counts toward this limit, and past it the read stops as corrupt, so a file
// that only ever warns cannot run on without end.
constexpr int kMaxWarnings = 1000;

// libjpeg must never exit the program: its errors jump back into the call that started them.
struct CJpegError {
  jpeg_error_mgr m_mgr;  // first, so that libjpeg's pointer is ours
  std::jmp_buf m_jump;
  // Counted by OnMessage across the whole read.
  int m_nWarnings = 0;
  // Set when libjpeg warns that the data ended before the image did; ErrorOf then reports
  // truncation whatever error follows.
  bool m_bEof = false;
  int m_nForced = 0;  // our own reason to stop, 0 when libjpeg's
};

// Replaces libjpeg's exit: control returns to the setjmp in Decode or Encode, and ErrorOf then
// reads the reason from m_nForced or the manager's msg_code.
[[noreturn]] void OnError(j_common_ptr c) {
  std::longjmp(reinterpret_cast<CJpegError*>(c->err)->m_jump, 1);
}

// Negative levels are warnings; levels of 0 and up are trace messages and are ignored.
void OnMessage(j_common_ptr c, int nLevel) {
  if (nLevel >= 0)
    return;
  auto* e = reinterpret_cast<CJpegError*>(c->err);
  if (c->err->msg_code == JWRN_JPEG_EOF)
    e->m_bEof = true;
  if (++e->m_nWarnings > kMaxWarnings) {
    e->m_nForced = PIC_ERR_CORRUPT;
    OnError(c);
  }
}

// Messages are never printed.
void OnOutput(j_common_ptr) {}

// Writers install no monitor, and only a decompressor has an input scan number to check.
void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor)
    return;
  if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
    reinterpret_cast<CJpegError*>(c->err)->m_nForced = PIC_ERR_CORRUPT;
    OnError(c);
  }
}

// This must run before Decode or Encode creates the codec object, and the caller must point
// cinfo.err at m_mgr in between.
void InitError(CJpegError& e) {
  jpeg_std_error(&e.m_mgr);
  e.m_mgr.error_exit = OnError;
  e.m_mgr.emit_message = OnMessage;
  e.m_mgr.output_message = OnOutput;
}

// A forced reason comes first, then truncation, then the code of the error that made libjpeg jump.
int ErrorOf(const CJpegError& e) {
  if (e.m_nForced)
    return e.m_nForced;
  if (e.m_bEof)
    return PIC_ERR_TRUNCATED;
  switch (e.m_mgr.msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
      return PIC_ERR_NO_MEMORY;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      return PIC_ERR_TOO_LARGE;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
      return PIC_ERR_TRUNCATED;
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NO_ARITH_TABLE:
      return PIC_ERR_UNSUPPORTED;
    default:
      return PIC_ERR_CORRUPT;
  }
}

// All state lives here rather than in Decode's locals, because locals changed after setjmp are not
// reliable once longjmp returns. The destructor frees everything on both the normal path and the
// jump path.
struct CJpegReader {
  jpeg_decompress_struct m_cinfo{};
  CJpegError m_error;
  jpeg_progress_mgr m_progress{};
  bool m_bCreated = false;
  const std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
  // This is reported by the failure paths in Decode that set no code of their own, such as a size
  // mismatch or a short read.
  int m_nError = PIC_ERR_CORRUPT;
  CNewDib m_dib;
  // One row of four CMYK samples per pixel, which the loop converts into the 24-bit row of the
  // block.
  std::uint8_t* m_pCmyk = nullptr;

  CJpegReader() = default;
  CJpegReader(const CJpegReader&) = delete;
  CJpegReader& operator=(const CJpegReader&) = delete;
  ~CJpegReader() {
    if (m_bCreated)
      jpeg_destroy_decompress(&m_cinfo);
    std::free(m_pCmyk);
  }
};

// Multiplies two values of 0 to 255 and scales the result back to that range, rounded: Mul255(200,
// 128) is (25600 + 127) / 255, which is 100.
std::uint8_t Mul255(int a, int b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// Everything libjpeg may jump out of; all state lives in the caller's object.
bool Decode(CJpegReader* r) {
  // setjmp returns nonzero only when OnError has jumped back here.
  if (setjmp(r->m_error.m_jump)) {
    r->m_nError = ErrorOf(r->m_error);
    return false;
  }
  j_decompress_ptr c = &r->m_cinfo;
  jpeg_create_decompress(c);
  r->m_bCreated = true;
  // Progressive files keep every coefficient in memory; allow about twice the block limit.
  c->mem->max_memory_to_use = static_cast<long>(2 * kMaxBlock);
  r->m_progress.progress_monitor = OnProgress;
  c->progress = &r->m_progress;
  jpeg_mem_src(c, r->m_pData, static_cast<unsigned long>(r->m_nSize));
  // The APP1 markers are kept whole so that DecodeJPG can find the EXIF block once decoding is
  // done. This must happen before jpeg_read_header.
  jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(c, TRUE);

  const bool bGray = c->jpeg_color_space == JCS_GRAYSCALE;
  const bool bCmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  // BGR output matches the byte order of the block's 24-bit rows, so those rows decode straight
  // into it. CMYK is decoded as CMYK and converted below.
  c->out_color_space = bGray ? JCS_GRAYSCALE : bCmyk ? JCS_CMYK : JCS_EXT_BGR;
  const int nBits = bGray ? 8 : 24;
  // Checked before jpeg_start_decompress, so oversized dimensions are refused before libjpeg
  // allocates anything for the image.
  if (const int nError = CheckSize(c->image_width, c->image_height, nBits)) {
    r->m_nError = nError;
    return false;
  }
  jpeg_start_decompress(c);
  const int nComponents = bGray ? 1 : bCmyk ? 4 : 3;
  // The rows are written straight into a block of the stated width, so libjpeg must deliver
  // exactly that size and sample count.
  if (c->output_width != c->image_width || c->output_height != c->image_height ||
      c->output_components != nComponents)
    return false;
  CNewDib& dib = r->m_dib;
  if (const int nError = dib.Create(c->output_width, c->output_height, nBits)) {
    r->m_nError = nError;
    return false;
  }
  if (bGray)
    dib.SetGrayColors();
  // A density unit of 1 is dots per inch and 2 is dots per centimetre, which times 100 gives per
  // metre: 118 becomes 11800. Unit 0 states only an aspect ratio and sets no resolution.
  if (c->saw_JFIF_marker && c->density_unit == 1)
    dib.SetDpi(c->X_density, c->Y_density);
  else if (c->saw_JFIF_marker && c->density_unit == 2)
    dib.SetResolution(c->X_density * 100, c->Y_density * 100);
  if (bCmyk) {
    r->m_pCmyk = static_cast<std::uint8_t*>(std::malloc(4 * std::size_t{c->output_width}));
    if (!r->m_pCmyk) {
      r->m_nError = PIC_ERR_NO_MEMORY;
      return false;
    }
  }
  while (c->output_scanline < c->output_height) {
    const JDIMENSION y = c->output_scanline;
    JSAMPROW pRow = bCmyk ? r->m_pCmyk : dib.Row(y);
    if (jpeg_read_scanlines(c, &pRow, 1) != 1)
      return false;
    // A short file is refused at once rather than after filling the rest of a large image.
    if (r->m_error.m_bEof)
      break;
    if (!bCmyk)
      continue;
    // Adobe writes inverted CMYK: its bytes are already 255 minus the ink.
    const bool bInverted = c->saw_Adobe_marker;
    std::uint8_t* d = dib.Row(y);
    for (JDIMENSION x = 0; x < c->output_width; ++x, d += 3) {
      const std::uint8_t* s = r->m_pCmyk + 4 * x;
      // Both k and the channel terms are the light left after the ink. For inverted bytes {128,
      // 255, 255, 200}, red is Mul255(128, 200), which is 100, and green is Mul255(255, 200),
      // which is 200.
      const int k = bInverted ? s[3] : 255 - s[3];
      for (int i = 0; i < 3; ++i)
        d[2 - i] = Mul255(bInverted ? s[i] : 255 - s[i], k);
    }
  }
  // This also catches a file whose data ran out in its last rows, after every scan line had been
  // returned.
  if (r->m_error.m_bEof) {
    r->m_nError = PIC_ERR_TRUNCATED;
    return false;
  }
  return true;
}

// State is kept outside Encode for the same longjmp reason as in the reader. m_pOut is grown by
// libjpeg's memory destination and freed here.
struct CJpegWriter {
  jpeg_compress_struct m_cinfo{};
  CJpegError m_error;
  bool m_bCreated = false;
  unsigned char* m_pOut = nullptr;
  unsigned long m_nOut = 0;
  std::uint8_t* m_pRow = nullptr;
  // The only failure in Encode that sets no code of its own is the allocation of the palette row.
  int m_nError = PIC_ERR_NO_MEMORY;

  CJpegWriter() = default;
  CJpegWriter(const CJpegWriter&) = delete;
  CJpegWriter& operator=(const CJpegWriter&) = delete;
  ~CJpegWriter() {
    if (m_bCreated)
      jpeg_destroy_compress(&m_cinfo);
    std::free(m_pOut);
    std::free(m_pRow);
  }
};

bool Encode(CJpegWriter* w, const CDibView* v, int nQuality) {
  if (setjmp(w->m_error.m_jump)) {
    w->m_nError = ErrorOf(w->m_error);
    return false;
  }
  j_compress_ptr c = &w->m_cinfo;
  jpeg_create_compress(c);
  w->m_bCreated = true;
  jpeg_mem_dest(c, &w->m_pOut, &w->m_nOut);
  // An 8-bit block is written through its palette: as one gray sample when the palette is gray,
  // and otherwise expanded to three bytes.
  const bool bPalette = v->Bits() == 8;
  const bool bGray = bPalette && v->IsGray();
  c->image_width = static_cast<JDIMENSION>(v->Width());
  c->image_height = static_cast<JDIMENSION>(v->Height());
  c->input_components = bGray ? 1 : v->Bits() == 32 ? 4 : 3;
  // For 32 bits, the fourth byte of each pixel is ignored.
  c->in_color_space = bGray ? JCS_GRAYSCALE : v->Bits() == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, nQuality, TRUE);
  // A resolution of 11811 per metre divided by 39.3701 gives 300 dpi. The result is clamped to 1
  // to 65535 because the JFIF fields hold 16 bits.
  if (v->PpmX() > 0 && v->PpmY() > 0) {
    auto dpi = [](std::int32_t nPpm) {
      const int n = static_cast<int>(nPpm / 39.3701 + 0.5);
      return static_cast<UINT16>(n < 1 ? 1 : n > 65535 ? 65535 : n);
    };
    c->density_unit = 1;
    c->X_density = dpi(v->PpmX());
    c->Y_density = dpi(v->PpmY());
  }
  if (bPalette) {
    w->m_pRow = static_cast<std::uint8_t*>(std::malloc(3 * static_cast<std::size_t>(v->Width())));
    if (!w->m_pRow)
      return false;
  }
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    const std::uint8_t* s = v->Row(c->next_scanline);
    JSAMPROW pRow = const_cast<JSAMPROW>(s);
    if (bPalette) {
      pRow = w->m_pRow;
      for (int x = 0; x < v->Width(); ++x) {
        // Palette entries are B, G, R, the same order as JCS_EXT_BGR. In a gray palette every
        // channel is equal, so e[0] serves.
        const std::uint8_t* e = v->Color(s[x]);
        if (bGray) {
          pRow[x] = e[0];
        } else {
          pRow[3 * x] = e[0];
          pRow[3 * x + 1] = e[1];
          pRow[3 * x + 2] = e[2];
        }
      }
    }
    jpeg_write_scanlines(c, &pRow, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

HDIB DecodeJPG(const std::uint8_t* p, std::size_t n) {
  if (n < 3 || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF)
    return Fail(PIC_ERR_WRONG_TYPE);
  CJpegReader reader;
  reader.m_pData = p;
  reader.m_nSize = n;
  InitError(reader.m_error);
  reader.m_cinfo.err = &reader.m_error.m_mgr;
  if (!Decode(&reader))
    return Fail(reader.m_nError);
  CExifFacts exif;
  // Only the first APP1 block that starts with "Exif" and two zero bytes is read; the literal
  // supplies the second zero as its terminator.
  for (jpeg_saved_marker_ptr pMarker = reader.m_cinfo.marker_list; pMarker; pMarker = pMarker->next)
    if (pMarker->marker == JPEG_APP0 + 1 && pMarker->data_length >= 6 &&
        std::memcmp(pMarker->data, "Exif\0", 6) == 0) {
      exif = ReadExif(pMarker->data, pMarker->data_length);
      break;
    }
  if (const int nError = ApplyExif(reader.m_dib, exif))
    return Fail(nError);
  return reader.m_dib.Detach();
}

int EncodeJPG(const CDibView& view, COutBuffer& out, int nQuality) {
  if (view.Bits() != 8 && view.Bits() != 24 && view.Bits() != 32)
    return PIC_ERR_DEPTH;
  CJpegWriter writer;
  InitError(writer.m_error);
  writer.m_cinfo.err = &writer.m_error.m_mgr;
  if (!Encode(&writer, &view, nQuality))
    return writer.m_nError;
  // Nothing is appended unless the whole image was compressed.
  out.Append(writer.m_pOut, writer.m_nOut);
  return 1;
}

}  // namespace piclib

HDIB LoadJPG(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodeJPG); }

int SaveJPG(const char* pszFileName, HDIB hDib, int nQuality) {
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodeJPG, nQuality);
}
