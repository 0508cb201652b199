// GIF files through giflib: the first image of the file, interlaced or not, as 1, 4 or 8 bits
// with its colour map. The writer takes the palette depths.

#include "image/imageload/PicLib.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>

namespace piclib {
namespace {

// The in-memory input giflib reads through ReadFn. m_nPos is the next byte to hand out.
struct CGifSource {
  const std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
  std::size_t m_nPos = 0;
  bool m_bShort = false;  // a read met the end of the data
};

// Copies up to nWant bytes and returns how many. A read past the end is cut short and flags
// m_bShort, so the error giflib then reports becomes truncation.
int ReadFn(GifFileType* gif, GifByteType* pOut, int nWant) {
  auto* s = static_cast<CGifSource*>(gif->UserData);
  if (nWant <= 0)
    return 0;
  std::size_t n = static_cast<std::size_t>(nWant);
  if (n > s->m_nSize - s->m_nPos) {
    n = s->m_nSize - s->m_nPos;
    s->m_bShort = true;
  }
  std::memcpy(pOut, s->m_pData + s->m_nPos, n);
  s->m_nPos += n;
  return static_cast<int>(n);
}

// Appends to the output buffer. Returning 0 when the buffer has failed hands giflib a short write.
int WriteFn(GifFileType* gif, const GifByteType* pData, int nBytes) {
  auto* out = static_cast<COutBuffer*>(gif->UserData);
  if (nBytes < 0)
    return 0;
  out->Append(pData, static_cast<std::size_t>(nBytes));
  return out->Failed() ? 0 : nBytes;
}

// giflib also reports some corrupt fields as read failures, so the end of the data decides.
int ErrorOf(int nGifError, const CGifSource* pSource = nullptr) {
  // A short read takes precedence over giflib's own code.
  if (pSource && pSource->m_bShort)
    return PIC_ERR_TRUNCATED;
  switch (nGifError) {
    case D_GIF_ERR_NOT_ENOUGH_MEM:
    case E_GIF_ERR_NOT_ENOUGH_MEM:
      return PIC_ERR_NO_MEMORY;
    case E_GIF_ERR_WRITE_FAILED:
      return PIC_ERR_WRITE;
    default:
      return PIC_ERR_CORRUPT;
  }
}

// Owns the giflib handle and the index buffer, so each early return from DecodeGIF and DecodeImage
// closes the one and frees the other.
class CGifReader {
public:
  explicit CGifReader(GifFileType* gif) : m_gif(gif) {}
  ~CGifReader() {
    int nError = 0;
    if (m_gif)
      DGifCloseFile(m_gif, &nError);
    std::free(m_pIndices);
  }
  CGifReader(const CGifReader&) = delete;
  CGifReader& operator=(const CGifReader&) = delete;

  GifFileType* m_gif;
  std::uint8_t* m_pIndices = nullptr;
};

// Decodes the image whose descriptor was just read. 0 or an error code.
int DecodeImage(CGifReader& r, CNewDib& dib) {
  // Reads every line into one byte per pixel, then picks the shallowest depth that fits and packs
  // the indices into the block.
  GifFileType* gif = r.m_gif;
  const GifImageDesc& desc = gif->Image;
  const int w = desc.Width, h = desc.Height;
  if (const int nError = CheckSize(w, h, 8))
    return nError;
  r.m_pIndices = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h));
  if (!r.m_pIndices)
    return PIC_ERR_NO_MEMORY;
  // Interlaced rows arrive in four passes: rows 0, 8, 16 and so on, then 4, 12, then 2, 6, 10,
  // then every odd row. Each is stored at its final position.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int nPasses = desc.Interlace ? 4 : 1;
  for (int nPass = 0; nPass < nPasses; ++nPass) {
    const int nFirst = desc.Interlace ? kStart[nPass] : 0,
              nStep = desc.Interlace ? kStep[nPass] : 1;
    for (int y = nFirst; y < h; y += nStep) {
      if (DGifGetLine(gif, r.m_pIndices + static_cast<std::size_t>(y) * w, w) == GIF_ERROR)
        return ErrorOf(gif->Error, static_cast<const CGifSource*>(gif->UserData));
    }
  }
  // The image's own colour map takes precedence over the screen's.
  const ColorMapObject* pMap = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  const int nMapColors = pMap && pMap->Colors ? pMap->ColorCount : 0;
  int nMaxIndex = 0;
  for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
    if (r.m_pIndices[i] > nMaxIndex)
      nMaxIndex = r.m_pIndices[i];
  // Deep enough for the map and for every index the pixels use.
  const int nNeeded = nMapColors > nMaxIndex + 1 ? nMapColors : nMaxIndex + 1;
  // Example: a map of 4 colours with indices up to 3 gives 4 bits. A map of 16 whose pixels use
  // index 20 gives 8.
  const int nBits = nNeeded <= 2 ? 1 : nNeeded <= 16 ? 4 : 8;
  if (const int nError = dib.Create(w, h, nBits))
    return nError;
  // Without a map, the block gets gray colours.
  if (nMapColors == 0)
    dib.SetGrayColors();
  for (int i = 0; i < nMapColors && i < ColorCount(nBits); ++i)
    dib.SetColor(i, pMap->Colors[i].Red, pMap->Colors[i].Green, pMap->Colors[i].Blue);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = r.m_pIndices + static_cast<std::size_t>(y) * w;
    std::uint8_t* d = dib.Row(y);
    for (int x = 0; x < w; ++x) {
      if (nBits == 8)
        d[x] = s[x];
      else if (nBits == 4)
        d[x / 2] |= static_cast<std::uint8_t>(s[x] << (x & 1 ? 0 : 4));
      else
        d[x / 8] |= static_cast<std::uint8_t>(s[x] << (7 - x % 8));
    }
  }
  return 0;
}

}  // namespace

// Skips extension records and all their sub-blocks until the first image descriptor and decodes
// only that image. Any other record before it, such as the trailer, is corrupt.
HDIB DecodeGIF(const std::uint8_t* p, std::size_t n) {
  if (n < 6 || (std::memcmp(p, "GIF87a", 6) != 0 && std::memcmp(p, "GIF89a", 6) != 0))
    return Fail(PIC_ERR_WRONG_TYPE);
  // The source is declared before the reader, so it outlives the giflib handle that reads from it.
  CGifSource source{p, n, 0};
  int nOpenError = 0;
  CGifReader reader(DGifOpen(&source, ReadFn, &nOpenError));
  if (!reader.m_gif)
    return Fail(ErrorOf(nOpenError, &source));
  GifFileType* gif = reader.m_gif;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR)
      return Fail(ErrorOf(gif->Error, &source));
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR)
        return Fail(ErrorOf(gif->Error, &source));
      CNewDib dib;
      if (const int nError = DecodeImage(reader, dib))
        return Fail(nError);
      return dib.Detach();
    }
    if (type != EXTENSION_RECORD_TYPE)
      return Fail(PIC_ERR_CORRUPT);  // ends without an image
    int nCode = 0;
    GifByteType* pExtension = nullptr;
    if (DGifGetExtension(gif, &nCode, &pExtension) == GIF_ERROR)
      return Fail(ErrorOf(gif->Error, &source));
    while (pExtension) {
      if (DGifGetExtensionNext(gif, &pExtension) == GIF_ERROR)
        return Fail(ErrorOf(gif->Error, &source));
    }
  }
}

// Accepts 1, 4 and 8 bits only. Writes a screen descriptor with the view's colour map and one
// non-interlaced image, unpacking each row to one index per byte. Returns 1 or an error code.
int EncodeGIF(const CDibView& view, COutBuffer& out, int) {
  const int nBits = view.Bits(), w = view.Width(), h = view.Height();
  if (nBits != 1 && nBits != 4 && nBits != 8)
    return PIC_ERR_DEPTH;
  ColorMapObject* pMap = GifMakeMapObject(view.Colors(), nullptr);
  auto* pRow = static_cast<GifPixelType*>(std::malloc(static_cast<std::size_t>(w)));
  int nError = 0;
  GifFileType* gif = pMap && pRow ? EGifOpen(&out, WriteFn, &nError) : nullptr;
  int nResult = 1;
  if (!gif) {
    nResult = nError ? ErrorOf(nError) : PIC_ERR_NO_MEMORY;
  } else {
    for (int i = 0; i < view.Colors(); ++i) {
      const std::uint8_t* c = view.Color(i);
      // View entries are blue, green, red; giflib takes red, green, blue.
      pMap->Colors[i] = GifColorType{c[2], c[1], c[0]};
    }
    bool bOk = EGifPutScreenDesc(gif, w, h, nBits, 0, pMap) != GIF_ERROR &&
               EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    for (int y = 0; bOk && y < h; ++y) {
      const std::uint8_t* s = view.Row(y);
      for (int x = 0; x < w; ++x)
        pRow[x] = nBits == 8   ? s[x]
                  : nBits == 4 ? static_cast<GifPixelType>(x & 1 ? s[x / 2] & 15 : s[x / 2] >> 4)
                               : static_cast<GifPixelType>(s[x / 8] >> (7 - x % 8) & 1);
      bOk = EGifPutLine(gif, pRow, w) != GIF_ERROR;
    }
    if (!bOk)
      nResult = ErrorOf(gif->Error);
    // The file is closed even after a failed write. A close error replaces only a success.
    int nCloseError = 0;
    if (EGifCloseFile(gif, &nCloseError) == GIF_ERROR && nResult == 1)
      nResult = ErrorOf(nCloseError);
  }
  GifFreeMapObject(pMap);
  std::free(pRow);
  return nResult;
}

}  // namespace piclib

HDIB LoadGIF(const char* pszFileName) { return piclib::LoadWith(pszFileName, piclib::DecodeGIF); }

int SaveGIF(const char* pszFileName, HDIB hDib) {
  return piclib::SaveWith(pszFileName, hDib, piclib::EncodeGIF, 0);
}
