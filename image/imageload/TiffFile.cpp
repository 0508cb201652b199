// TIFF files through libtiff, first page only. Palette and bilevel files keep their depth
// (2 bits become 4), gray becomes 8 bits, RGB 24 bits and RGB with an extra sample 32 bits,
// 16-bit samples are scaled to 8, CMYK is converted to RGB; other layouts (YCbCr, separate
// planes, Lab ...) go through libtiff's RGBA interface. Rows are read as stored, and the
// picture is then turned upright by the file's orientation. The writer keeps every depth
// except 16 bits, which TIFF has no layout for and is written as 24-bit RGB.

#include "image/imageload/PicLib.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace piclib {
namespace {

// libtiff talks to memory: the file being read, or the buffer being written.
struct CTiffStream {
  // Input bytes and their length when reading; both stay empty when writing.
  const std::uint8_t* m_pIn = nullptr;
  std::uint64_t m_nIn = 0;
  // Set only when writing; then reads and sizes go to this buffer too, so libtiff can read back
  // what it has written.
  COutBuffer* m_pOut = nullptr;
  // One cursor shared by read, write and seek.
  std::uint64_t m_nPos = 0;
  bool m_bShort = false;  // a read met the end of the data
  int m_nError = 0;       // first error libtiff reported, as our code
};

// When writing, the size is whatever the output holds so far.
std::uint64_t StreamSize(const CTiffStream* s) { return s->m_pOut ? s->m_pOut->Size() : s->m_nIn; }

tmsize_t ReadProc(thandle_t h, void* pBuf, tmsize_t nSize) {
  auto* s = static_cast<CTiffStream*>(h);
  const std::uint8_t* pData = s->m_pOut ? s->m_pOut->Data() : s->m_pIn;
  const std::uint64_t nTotal = StreamSize(s);
  // A non-positive request returns 0 before any data is touched.
  if (nSize <= 0)
    return 0;
  std::uint64_t n = static_cast<std::uint64_t>(nSize);
  // A short read copies what remains and marks the stream: at 90 of 100 bytes, a request for 20
  // gives 10.
  if (s->m_nPos >= nTotal || n > nTotal - s->m_nPos) {
    s->m_bShort = true;
    n = s->m_nPos >= nTotal ? 0 : nTotal - s->m_nPos;
  }
  std::memcpy(pBuf, pData + s->m_nPos, n);
  s->m_nPos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t h, void* pBuf, tmsize_t nSize) {
  auto* s = static_cast<CTiffStream*>(h);
  // Writes are refused on a read stream.
  if (!s->m_pOut || nSize < 0)
    return 0;
  // WriteAt at the cursor lets libtiff seek back and overwrite bytes it has already written.
  s->m_pOut->WriteAt(s->m_nPos, pBuf, static_cast<std::size_t>(nSize));
  // A failed output buffer reports 0 bytes, which libtiff takes as a write error.
  if (s->m_pOut->Failed())
    return 0;
  s->m_nPos += static_cast<std::uint64_t>(nSize);
  return nSize;
}

toff_t SeekProc(thandle_t h, toff_t nOffset, int nWhence) {
  auto* s = static_cast<CTiffStream*>(h);
  std::uint64_t nBase = 0;
  // SEEK_SET keeps base 0, so the offset is absolute.
  if (nWhence == SEEK_CUR)
    nBase = s->m_nPos;
  else if (nWhence == SEEK_END)
    nBase = StreamSize(s);
  const std::uint64_t nNew = nBase + nOffset;
  // A sum smaller than its base has wrapped; anything beyond 4 * kMaxBlock is refused with -1.
  // Seeking past the end is allowed, and later reads there come up short.
  if (nNew < nBase || nNew > 4 * kMaxBlock)
    return static_cast<toff_t>(-1);
  s->m_nPos = nNew;
  return nNew;
}

// The memory belongs to the caller, so closing frees nothing.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return StreamSize(static_cast<CTiffStream*>(h)); }
// Returning 0 refuses mapping, so every read goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Turns a formatted libtiff message into one of our codes by substring match; the first matching
// rule wins, so order matters.
int Classify(const char* pszMessage) {
  static const struct {
    const char* m_psz;
    int m_nCode;
  } kRules[] = {
      {"Read error", PIC_ERR_TRUNCATED},
      {"Cannot read", PIC_ERR_TRUNCATED},
      {"Can not read", PIC_ERR_TRUNCATED},
      {"Seek error", PIC_ERR_TRUNCATED},
      {"EOF", PIC_ERR_TRUNCATED},
      {"not implemented", PIC_ERR_UNSUPPORTED},
      {"not configured", PIC_ERR_UNSUPPORTED},
      {"Sorry", PIC_ERR_UNSUPPORTED},
      {"exceeds limit", PIC_ERR_TOO_LARGE},
      {"emory", PIC_ERR_NO_MEMORY},
      {"allocate", PIC_ERR_NO_MEMORY},
  };
  for (const auto& rule : kRules)
    if (std::strstr(pszMessage, rule.m_psz))
      return rule.m_nCode;
  // Any message no rule matches counts as a corrupt file.
  return PIC_ERR_CORRUPT;
}

// Records the first error instead of printing it; returning 1 keeps libtiff's global
// handler quiet too.
int OnError(TIFF*, void* pUser, const char*, const char* pszFormat, va_list args) {
  // pUser is the stream that CTiffHandle registers with the handler.
  auto* s = static_cast<CTiffStream*>(pUser);
  if (s && s->m_nError == 0) {
    char sz[256];
    // Longer messages are cut to 255 characters before matching.
    std::vsnprintf(sz, sizeof sz, pszFormat, args);
    // Once a read has come up short, any later error is reported as truncation, whatever the
    // message says.
    s->m_nError = s->m_bShort ? PIC_ERR_TRUNCATED : Classify(sz);
  }
  return 1;
}

// Warnings are dropped.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Clears libtiff's process-wide handlers once, under call_once, so only the per-handle handlers
// report anything.
void QuietGlobalHandlers() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// An open TIFF over a stream, closed on every path.
class CTiffHandle {
public:
  // The stream must outlive the handle, since TIFFClose can still call its procs; both callers
  // declare the stream first.
  CTiffHandle(CTiffStream& stream, const char* pszMode) {
    QuietGlobalHandlers();
    TIFFOpenOptions* pOptions = TIFFOpenOptionsAlloc();
    // Without options the handle stays null and callers treat it as a failed open.
    if (!pOptions)
      return;
    // No single libtiff allocation may exceed kMaxFile.
    TIFFOpenOptionsSetMaxSingleMemAlloc(pOptions, static_cast<tmsize_t>(kMaxFile));
    TIFFOpenOptionsSetErrorHandlerExtR(pOptions, OnError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(pOptions, OnWarning, &stream);
    m_pTif = TIFFClientOpenExt("memory", pszMode, &stream, ReadProc, WriteProc, SeekProc, CloseProc,
                               SizeProc, MapProc, UnmapProc, pOptions);
    // The options are only needed during the open and are freed at once.
    TIFFOpenOptionsFree(pOptions);
  }
  ~CTiffHandle() {
    if (m_pTif)
      TIFFClose(m_pTif);
  }
  CTiffHandle(const CTiffHandle&) = delete;
  CTiffHandle& operator=(const CTiffHandle&) = delete;
  TIFF* Get() const { return m_pTif; }

private:
  TIFF* m_pTif = nullptr;
};

// malloc'd memory freed at scope end.
class CBuffer {
public:
  // Zero-filled; a request of 0 bytes still gets 1 so Get is non-null, and any request above
  // kMaxFile gives null, which callers report as no memory.
  explicit CBuffer(std::uint64_t nBytes)
      : m_p(nBytes <= kMaxFile ? static_cast<std::uint8_t*>(std::calloc(nBytes ? nBytes : 1, 1))
                               : nullptr) {}
  ~CBuffer() { std::free(m_p); }
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;
  std::uint8_t* Get() const { return m_p; }

private:
  std::uint8_t* m_p;
};

// A code recorded by OnError is preferred over the caller's default.
int StreamError(const CTiffStream& s, int nDefault) { return s.m_nError ? s.m_nError : nDefault; }

// Calls onRow(y, row) for every row of a file with contiguous samples, y counted in the
// file's own order; rows hold nRowBytes bytes. 0 or an error code.
template <typename F>
int ForEachRow(TIFF* tif, const CTiffStream& s, std::uint32_t w, std::uint32_t h, int nPixelBits,
               F emit) {
  // Packed row size: w=10 at 4 bits gives 5 bytes, at 1 bit 2 bytes.
  const std::uint64_t nRowBytes = (std::uint64_t{w} * nPixelBits + 7) / 8;
  // libtiff must agree, since every buffer below is sized from nRowBytes.
  if (TIFFScanlineSize64(tif) != nRowBytes)
    return PIC_ERR_CORRUPT;
  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) ||
        tw == 0 || th == 0)
      return PIC_ERR_CORRUPT;
    // Each tile column must start on a whole byte in the band: at 1 bit, a tile width of 16 works
    // and 12 does not.
    if ((std::uint64_t{tw} * nPixelBits) % 8 != 0)
      return PIC_ERR_UNSUPPORTED;
    const std::uint64_t nTileRow = TIFFTileRowSize64(tif), nTile = TIFFTileSize64(tif);
    const std::uint64_t nBandRows = th < h ? th : h;
    // A tile must hold th tile rows; the band holds one tile high of full image rows.
    if (nTile == 0 || nTileRow * th > nTile || nBandRows * nRowBytes > kMaxFile)
      return PIC_ERR_TOO_LARGE;
    CBuffer tile(nTile), band(nBandRows * nRowBytes);
    if (!tile.Get() || !band.Get())
      return PIC_ERR_NO_MEMORY;
    for (std::uint64_t ty = 0; ty < h; ty += th) {
      // The last band may be shorter than a tile.
      const std::uint32_t nRows = static_cast<std::uint32_t>(h - ty < th ? h - ty : th);
      for (std::uint64_t tx = 0; tx < w; tx += tw) {
        const ttile_t nTileIndex = TIFFComputeTile(tif, static_cast<std::uint32_t>(tx),
                                                   static_cast<std::uint32_t>(ty), 0, 0);
        if (TIFFReadEncodedTile(tif, nTileIndex, tile.Get(), static_cast<tmsize_t>(nTile)) < 0)
          return StreamError(s, PIC_ERR_CORRUPT);
        // Byte offset of the tile's first column in the band row.
        const std::uint64_t nAt = tx * nPixelBits / 8;
        // Tiles on the right edge are clipped: with 100-byte rows, an offset of 96 and 16-byte
        // tile rows, 4 bytes are copied.
        const std::uint64_t nBytes = nRowBytes - nAt < nTileRow ? nRowBytes - nAt : nTileRow;
        for (std::uint32_t r = 0; r < nRows; ++r)
          std::memcpy(band.Get() + r * nRowBytes + nAt, tile.Get() + r * nTileRow, nBytes);
      }
      // Rows are emitted only once every tile across the band has been copied in.
      for (std::uint32_t r = 0; r < nRows; ++r)
        emit(static_cast<std::uint32_t>(ty + r), band.Get() + r * nRowBytes);
    }
    return 0;
  }
  std::uint32_t nPerStrip = h;
  // A file without the tag reads as one strip; 0 or a count above h is also taken as the whole
  // image.
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &nPerStrip);
  if (nPerStrip == 0 || nPerStrip > h)
    nPerStrip = h;
  const std::uint64_t nStripBytes = nRowBytes * nPerStrip;
  if (nStripBytes > kMaxFile)
    return PIC_ERR_TOO_LARGE;
  CBuffer strip(nStripBytes);
  if (!strip.Get())
    return PIC_ERR_NO_MEMORY;
  for (std::uint32_t y = 0, nStrip = 0; y < h; y += nPerStrip, ++nStrip) {
    // The last strip may hold fewer rows.
    const std::uint32_t nRows = h - y < nPerStrip ? h - y : nPerStrip;
    const tmsize_t nWant = static_cast<tmsize_t>(nRowBytes * nRows);
    const tmsize_t nGot = TIFFReadEncodedStrip(tif, nStrip, strip.Get(), nWant);
    if (nGot < 0)
      return StreamError(s, PIC_ERR_CORRUPT);
    // A strip shorter than its rows is truncation unless libtiff reported something else.
    if (nGot < nWant)
      return StreamError(s, PIC_ERR_TRUNCATED);
    for (std::uint32_t r = 0; r < nRows; ++r)
      emit(y + r, strip.Get() + r * nRowBytes);
  }
  return 0;
}

// 8-bit samples pass through; 16-bit ones are reduced by Scale.
std::uint8_t Sample8(const std::uint8_t* pRow, std::uint64_t i, int nBits) {
  if (nBits == 8)
    return pRow[i];
  std::uint16_t v;
  std::memcpy(&v, pRow + 2 * i, 2);  // libtiff hands samples over in host order
  return Scale(v, 16);
}

// One sample of 1 to 16 bits from a packed row.
std::uint32_t SampleBits(const std::uint8_t* pRow, std::uint64_t i, int nBits) {
  if (nBits == 16) {
    std::uint16_t v;
    std::memcpy(&v, pRow + 2 * i, 2);
    return v;
  }
  if (nBits == 8)
    return pRow[i];
  // Samples are packed from the high bit down: at 2 bits, i=5 starts at bit 10, so byte 1 shifted
  // right by 4 and masked with 3.
  const std::uint64_t nBit = i * nBits;
  return (pRow[nBit / 8] >> (8 - nBits - nBit % 8)) & ((1u << nBits) - 1);
}

// Defaults stand in for absent tags; m_nPhoto is always set by Decode before use.
struct CTiffInfo {
  std::uint32_t m_nWidth = 0, m_nHeight = 0;
  std::uint16_t m_nSamples = 1, m_nBits = 1, m_nPhoto = 0, m_nPlanar = 1, m_nFormat = 1;
  std::uint16_t m_nInkSet = INKSET_CMYK;
  std::uint16_t m_nOrientation = ORIENTATION_TOPLEFT;
};

int DecodeIndexed(TIFF* tif, const CTiffStream& s, const CTiffInfo& t, CNewDib& dib) {
  const int nBits = t.m_nBits;
  const bool bPalette = t.m_nPhoto == PHOTOMETRIC_PALETTE;
  const bool bWhite = t.m_nPhoto == PHOTOMETRIC_MINISWHITE;
  // Palettes above 8 bits are refused rather than sent to the RGBA path.
  if (bPalette && nBits > 8)
    return PIC_ERR_UNSUPPORTED;
  // 1-bit stays 1 bit, 2- and 4-bit palettes become 4, 8-bit palettes stay 8, and gray of 2 to 16
  // bits becomes 8.
  const int nOut = nBits == 1 ? 1 : bPalette ? (nBits == 8 ? 8 : 4) : 8;
  if (const int nError = dib.Create(t.m_nWidth, t.m_nHeight, nOut))
    return nError;
  if (bPalette) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
      return PIC_ERR_CORRUPT;
    // The map has 2 to the depth entries: 4 at 2 bits, 256 at 8.
    const int nEntries = 1 << nBits;
    // Some writers store 8-bit colour maps; 16-bit ones have values above 255.
    bool bWide = false;
    for (int i = 0; i < nEntries; ++i)
      bWide = bWide || r[i] > 255 || g[i] > 255 || b[i] > 255;
    // 16-bit values are scaled down, 8-bit ones taken as they are.
    auto value = [bWide](std::uint16_t v) {
      return bWide ? Scale(v, 16) : static_cast<std::uint8_t>(v);
    };
    for (int i = 0; i < nEntries; ++i)
      dib.SetColor(i, value(r[i]), value(g[i]), value(b[i]));
  } else if (nOut == 1) {
    // Min-is-white bilevel keeps its bits and swaps the table: index 0 is white.
    dib.SetColor(bWhite ? 1 : 0, 0, 0, 0);
    dib.SetColor(bWhite ? 0 : 1, 255, 255, 255);
  } else {
    dib.SetGrayColors();
  }
  const std::uint32_t w = t.m_nWidth;
  auto convert = [&](std::uint32_t y, const std::uint8_t* pIn) {
    std::uint8_t* pOut = dib.Row(y);
    if (nOut == nBits) {
      std::memcpy(pOut, pIn, (std::uint64_t{w} * nBits + 7) / 8);
    } else if (nOut == 4) {
      for (std::uint32_t x = 0; x < w; ++x)
        pOut[x / 2] |= static_cast<std::uint8_t>(SampleBits(pIn, x, nBits) << (x & 1 ? 0 : 4));
    } else {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t v = Scale(SampleBits(pIn, x, nBits), nBits);
        // Min-is-white gray is inverted after scaling: a 4-bit 0 becomes 255.
        pOut[x] = bWhite ? static_cast<std::uint8_t>(255 - v) : v;
      }
    }
  };
  return ForEachRow(tif, s, w, t.m_nHeight, nBits, convert);
}

// RGB, gray with extra samples and CMYK, 8 or 16 bits, contiguous samples.
int DecodeDirect(TIFF* tif, const CTiffStream& s, const CTiffInfo& t, CNewDib& dib) {
  const int nSamples = t.m_nSamples, nBits = t.m_nBits;
  const bool bCmyk = t.m_nPhoto == PHOTOMETRIC_SEPARATED;
  const bool bGray = t.m_nPhoto == PHOTOMETRIC_MINISBLACK || t.m_nPhoto == PHOTOMETRIC_MINISWHITE;
  const bool bWhite = t.m_nPhoto == PHOTOMETRIC_MINISWHITE;
  const int nColorSamples = bCmyk ? 4 : bGray ? 1 : 3;
  // A sample beyond the colour ones, as in RGBA or gray with alpha, gives 32 bits and only the
  // first extra is kept; CMYK never has alpha.
  const int nOut = nSamples > nColorSamples && !bCmyk ? 32 : 24;
  if (const int nError = dib.Create(t.m_nWidth, t.m_nHeight, nOut))
    return nError;
  const std::uint32_t w = t.m_nWidth;
  auto convert = [&](std::uint32_t y, const std::uint8_t* pIn) {
    std::uint8_t* d = dib.Row(y);
    for (std::uint64_t x = 0, i = 0; x < w; ++x, i += nSamples, d += nOut / 8) {
      if (bCmyk) {
        const int k = 255 - Sample8(pIn, i + 3, nBits);
        for (int c = 0; c < 3; ++c) {
          const int nInk = 255 - Sample8(pIn, i + c, nBits);
          // Ink and black multiply: C=0, M=255, Y=0, K=0 gives red 255, green 0 and blue 255.
          // Output is blue, green, red, hence 2 - c.
          d[2 - c] = static_cast<std::uint8_t>((nInk * k + 127) / 255);
        }
      } else if (bGray) {
        const std::uint8_t v = Sample8(pIn, i, nBits);
        d[0] = d[1] = d[2] = bWhite ? static_cast<std::uint8_t>(255 - v) : v;
      } else {
        d[0] = Sample8(pIn, i + 2, nBits);
        d[1] = Sample8(pIn, i + 1, nBits);
        d[2] = Sample8(pIn, i, nBits);
      }
      if (nOut == 32)
        d[3] = Sample8(pIn, i + nColorSamples, nBits);
    }
  };
  // Rows hold every sample of a pixel, so the pixel size is samples times bits.
  return ForEachRow(tif, s, w, t.m_nHeight, nSamples * nBits, convert);
}

// Everything else libtiff can turn into RGBA, a band of rows at a time.
int DecodeRgba(TIFF* tif, const CTiffStream& s, const CTiffInfo& t, CNewDib& dib) {
  char szMessage[1024];
  // Layouts that libtiff's RGBA interface cannot render are refused here.
  if (!TIFFRGBAImageOK(tif, szMessage))
    return PIC_ERR_UNSUPPORTED;
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 0, szMessage))
    return StreamError(s, PIC_ERR_UNSUPPORTED);
  // Bands are read as stored, like the other paths: the picture is turned afterwards.
  img.req_orientation = t.m_nOrientation;
  // The alpha flag of the RGBA image decides between 32 and 24 bits.
  const int nOut = img.alpha ? 32 : 24;
  int nError = dib.Create(t.m_nWidth, t.m_nHeight, nOut);
  constexpr std::uint32_t kBand = 64;
  // One band of 64 rows, 4 bytes per pixel.
  CBuffer raster(std::uint64_t{4} * t.m_nWidth * kBand);
  if (!nError && !raster.Get())
    nError = PIC_ERR_NO_MEMORY;
  auto* pRaster = reinterpret_cast<std::uint32_t*>(raster.Get());
  for (std::uint32_t y = 0; !nError && y < t.m_nHeight; y += kBand) {
    const std::uint32_t nRows = t.m_nHeight - y < kBand ? t.m_nHeight - y : kBand;
    img.row_offset = static_cast<int>(y);
    img.col_offset = 0;
    // Each call fills nRows rows starting at row_offset.
    if (!TIFFRGBAImageGet(&img, pRaster, t.m_nWidth, nRows)) {
      nError = StreamError(s, PIC_ERR_CORRUPT);
      break;
    }
    for (std::uint32_t r = 0; r < nRows; ++r) {
      std::uint8_t* d = dib.Row(y + r);
      const std::uint32_t* pIn = pRaster + std::uint64_t{r} * t.m_nWidth;
      for (std::uint32_t x = 0; x < t.m_nWidth; ++x, d += nOut / 8) {
        // The raster packs each pixel as bytes that the TIFFGet macros pick out; the block wants
        // blue, green, red.
        d[0] = static_cast<std::uint8_t>(TIFFGetB(pIn[x]));
        d[1] = static_cast<std::uint8_t>(TIFFGetG(pIn[x]));
        d[2] = static_cast<std::uint8_t>(TIFFGetR(pIn[x]));
        if (nOut == 32)
          d[3] = static_cast<std::uint8_t>(TIFFGetA(pIn[x]));
      }
    }
  }
  // Ended on every path once Begin has succeeded, including errors in Create or the raster.
  TIFFRGBAImageEnd(&img);
  return nError;
}

int Decode(TIFF* tif, CTiffStream& s, CNewDib& dib, std::uint16_t& nOrientation) {
  CTiffInfo t;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.m_nWidth) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.m_nHeight))
    return PIC_ERR_CORRUPT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.m_nSamples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.m_nBits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.m_nPlanar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.m_nFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &t.m_nInkSet);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t.m_nOrientation);
  // Values outside 1 to 8 are treated as top-left.
  if (t.m_nOrientation < ORIENTATION_TOPLEFT || t.m_nOrientation > ORIENTATION_LEFTBOT)
    t.m_nOrientation = ORIENTATION_TOPLEFT;
  // Passed out before any failure below, so the caller always gets a valid value.
  nOrientation = t.m_nOrientation;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.m_nPhoto))
    t.m_nPhoto = t.m_nSamples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  if (t.m_nSamples == 0 || t.m_nBits == 0)
    return PIC_ERR_CORRUPT;

  // Refused before any decoding; the depth decides the rest when the block is made.
  if (const int nError = CheckSize(t.m_nWidth, t.m_nHeight, 1))
    return nError;
  std::uint16_t nCompression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &nCompression);
  if (nCompression == COMPRESSION_JPEG && t.m_nPhoto == PHOTOMETRIC_YCBCR &&
      t.m_nPlanar == PLANARCONFIG_CONTIG && t.m_nBits == 8) {
    // libjpeg converts to RGB while it decodes.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // From here the JPEG YCbCr file is treated as RGB and takes the direct path.
    t.m_nPhoto = PHOTOMETRIC_RGB;
  }
  const bool bUint = t.m_nFormat == SAMPLEFORMAT_UINT;
  const bool bContig = t.m_nPlanar == PLANARCONFIG_CONTIG || t.m_nSamples == 1;
  const bool bGray = t.m_nPhoto == PHOTOMETRIC_MINISBLACK || t.m_nPhoto == PHOTOMETRIC_MINISWHITE;
  const bool bBitsOk =
      t.m_nBits == 1 || t.m_nBits == 2 || t.m_nBits == 4 || t.m_nBits == 8 || t.m_nBits == 16;
  // Dispatch order: single-sample gray and palette first, then contiguous 8- or 16-bit RGB, CMYK
  // and gray with extra samples, then the RGBA interface for all the rest, such as float or
  // separate-plane data.
  if (bUint && bBitsOk && t.m_nSamples == 1 && (bGray || t.m_nPhoto == PHOTOMETRIC_PALETTE))
    return DecodeIndexed(tif, s, t, dib);
  const bool bWide = t.m_nBits == 8 || t.m_nBits == 16;
  const bool bRgb = t.m_nPhoto == PHOTOMETRIC_RGB && t.m_nSamples >= 3;
  const bool bCmyk =
      t.m_nPhoto == PHOTOMETRIC_SEPARATED && t.m_nInkSet == INKSET_CMYK && t.m_nSamples >= 4;
  if (bUint && bWide && bContig && (bRgb || bCmyk || (bGray && t.m_nSamples >= 2)))
    return DecodeDirect(tif, s, t, dib);
  return DecodeRgba(tif, s, t, dib);
}

}  // namespace

HDIB DecodeTIF(const std::uint8_t* p, std::size_t n) {
  // Both byte orders are accepted: "II" and "MM".
  if (n < 4 || !(std::memcmp(p, "II", 2) == 0 || std::memcmp(p, "MM", 2) == 0))
    return Fail(PIC_ERR_WRONG_TYPE);
  CTiffStream stream;
  stream.m_pIn = p;
  stream.m_nIn = n;
  CNewDib dib;
  int nError = 0;
  {
    // "r" reads; "m" keeps libtiff from trying to map the data.
    CTiffHandle tif(stream, "rm");
    if (!tif.Get())
      return Fail(StreamError(stream, PIC_ERR_CORRUPT));
    std::uint16_t nOrientation = ORIENTATION_TOPLEFT;
    nError = Decode(tif.Get(), stream, dib, nOrientation);
    if (!nError) {
      float fResX = 0, fResY = 0;
      std::uint16_t nUnit = RESUNIT_INCH;
      TIFFGetFieldDefaulted(tif.Get(), TIFFTAG_RESOLUTIONUNIT, &nUnit);
      if (TIFFGetField(tif.Get(), TIFFTAG_XRESOLUTION, &fResX) &&
          TIFFGetField(tif.Get(), TIFFTAG_YRESOLUTION, &fResY) && nUnit != RESUNIT_NONE) {
        // Centimetre resolutions become per inch: 118 per cm gives about 300.
        const double dScale = nUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        dib.SetDpi(fResX * dScale, fResY * dScale);
      }
      // The resolution first: it changes axes with the picture.
      nError = dib.Turn(nOrientation);
      SetOrientation(nOrientation);
    }
  }
  if (nError)
    return Fail(nError);
  return dib.Detach();
}

int EncodeTIF(const CDibView& v, COutBuffer& out, int) {
  const int nBits = v.Bits();
  const int w = v.Width(), h = v.Height();
  // Bilevel black-and-white and the gray ramp are written as gray, other tables as palettes.
  std::uint16_t nPhoto = PHOTOMETRIC_RGB;
  if (nBits == 1 || nBits == 8) {
    const std::uint8_t* c0 = v.Color(0);
    const std::uint8_t* c1 = v.Color(1);
    const bool bBlackWhite = nBits == 1 && v.IsGrayRamp();
    const bool bWhiteBlack = nBits == 1 && c0[0] == 255 && c0[1] == 255 && c0[2] == 255 &&
                             c1[0] == 0 && c1[1] == 0 && c1[2] == 0;
    // A 1-bit gray ramp or an 8-bit one is written as min-is-black, a 1-bit table of white then
    // black as min-is-white, and any other table as a palette; 4 bits are always a palette.
    nPhoto = bBlackWhite || (nBits == 8 && v.IsGrayRamp()) ? PHOTOMETRIC_MINISBLACK
             : bWhiteBlack                                 ? PHOTOMETRIC_MINISWHITE
                                                           : PHOTOMETRIC_PALETTE;
  } else if (nBits == 4) {
    nPhoto = PHOTOMETRIC_PALETTE;
  }
  // 16 and 24 bits become three 8-bit samples, and 32 bits four.
  const int nSamples = nBits <= 8 ? 1 : nBits == 32 ? 4 : 3;
  const int nSampleBits = nBits <= 8 ? nBits : 8;
  // w=10 at 16 bits gives 30 bytes, because the pixels are widened to 24-bit RGB.
  const std::uint64_t nRowBytes =
      (std::uint64_t{static_cast<std::uint32_t>(w)} * nSamples * nSampleBits + 7) / 8;

  CTiffStream stream;
  stream.m_pOut = &out;
  CTiffHandle tif(stream, "w");
  TIFF* t = tif.Get();
  if (!t)
    return StreamError(stream, PIC_ERR_NO_MEMORY);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, nSamples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, nSampleBits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, nPhoto);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (nBits == 32) {
    // The fourth byte is kept, but it is not claimed to be alpha.
    const std::uint16_t nExtra = EXTRASAMPLE_UNSPECIFIED;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &nExtra);
  }
  if (v.PpmX() > 0 && v.PpmY() > 0) {
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // PpmX is per metre, and a metre is 39.3701 inches: 2835 per metre gives about 72 dpi.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(v.PpmX() / 39.3701));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(v.PpmY() / 39.3701));
  }
  if (nPhoto == PHOTOMETRIC_PALETTE) {
    // Always 256 entries; entries beyond Colors() stay zero.
    std::uint16_t map[3][256] = {};
    for (int i = 0; i < v.Colors(); ++i)
      for (int c = 0; c < 3; ++c)
        map[c][i] = static_cast<std::uint16_t>(v.Color(i)[2 - c] * 257);
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
  }
  // libtiff picks the strip height for this row size.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

  CBuffer row(nRowBytes);
  if (!row.Get())
    return PIC_ERR_NO_MEMORY;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = v.Row(y);
    std::uint8_t* d = row.Get();
    if (nBits <= 8) {
      std::memcpy(d, s, nRowBytes);
    } else {
      for (int x = 0; x < w; ++x, d += nSamples) {
        if (nBits == 16) {
          const std::uint32_t p = Get16(s + 2 * x);
          // 5-5-5 pixels, red highest, are expanded to 8 bits per channel.
          d[0] = Scale(p >> 10 & 31, 5);
          d[1] = Scale(p >> 5 & 31, 5);
          d[2] = Scale(p & 31, 5);
        } else {
          const std::uint8_t* px = s + x * (nBits / 8);
          // The block stores blue, green, red; TIFF wants red first.
          d[0] = px[2];
          d[1] = px[1];
          d[2] = px[0];
          if (nBits == 32)
            d[3] = px[3];
        }
      }
    }
    // Rows go in top to bottom, in order, as a compressed file needs.
    if (TIFFWriteScanline(t, row.Get(), static_cast<std::uint32_t>(y), 0) < 0)
      return StreamError(stream, PIC_ERR_NO_MEMORY);
  }
  // Writes the tags and strips; without this call the output holds no usable directory.
  if (!TIFFWriteDirectory(t))
    return StreamError(stream, PIC_ERR_NO_MEMORY);
  // The output buffer can fail even when libtiff reported nothing.
  return out.Failed() ? PIC_ERR_NO_MEMORY : 1;
}

}  // namespace piclib

HDIB LoadTIF(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodeTIF); }

int SaveTIF(const char* pszFileName, HDIB hDib) {
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodeTIF, 0);
}
