// HEIF files through libheif: HEIC from phones and AVIF, the primary image only, with the
// file's rotation, mirroring and crop applied as libheif applies them; the orientation told is
// the EXIF block's, which phones write beside them. Colour becomes 24 bits,
// colour with alpha 32 bits; samples deeper than 8 bits are scaled to 8. The resolution comes
// from the EXIF block, which HEIF keeps beside the image. Read only.

#include "image/imageload/PicLib.h"

#include <libheif/heif.h>

#include <cstdlib>
#include <cstring>

namespace piclib {
namespace {

bool IsBrand(const std::uint8_t* p, const char* const* ppszBrands) {
  for (; *ppszBrands; ++ppszBrands)
    if (std::memcmp(p, *ppszBrands, 4) == 0)
      return true;
  return false;
}

int ErrorOf(const heif_error& error) {
  if (error.subcode == heif_suberror_End_of_data)
    return PIC_ERR_TRUNCATED;
  if (error.subcode == heif_suberror_Security_limit_exceeded)
    return PIC_ERR_TOO_LARGE;
  switch (error.code) {
    case heif_error_Memory_allocation_error:
      return PIC_ERR_NO_MEMORY;
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
      return PIC_ERR_UNSUPPORTED;
    default:
      return PIC_ERR_CORRUPT;
  }
}

// The libheif objects of one read, released on every path.
struct CHeifRead {
  heif_context* m_pContext = nullptr;
  heif_image_handle* m_pHandle = nullptr;
  heif_image* m_pImage = nullptr;
  heif_decoding_options* m_pOptions = nullptr;

  CHeifRead() = default;
  CHeifRead(const CHeifRead&) = delete;
  CHeifRead& operator=(const CHeifRead&) = delete;
  ~CHeifRead() {
    heif_decoding_options_free(m_pOptions);
    if (m_pImage)
      heif_image_release(m_pImage);
    if (m_pHandle)
      heif_image_handle_release(m_pHandle);
    if (m_pContext)
      heif_context_free(m_pContext);
  }
};

// The first EXIF block of the image; HEIF puts the offset of its TIFF header before it.
CExifFacts ExifOf(const heif_image_handle* pHandle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(pHandle, "Exif", &id, 1) != 1)
    return CExifFacts();
  const std::size_t n = heif_image_handle_get_metadata_size(pHandle, id);
  if (n < 8 || n > kMaxBlock)
    return CExifFacts();
  auto* p = static_cast<std::uint8_t*>(std::malloc(n));
  CExifFacts facts;
  if (p && heif_image_handle_get_metadata(pHandle, id, p).code == heif_error_Ok) {
    const std::uint64_t nOffset = static_cast<std::uint64_t>(p[0]) << 24 | p[1] << 16 |
                                  p[2] << 8 | p[3];
    if (nOffset < n - 4)
      facts = ReadExif(p + 4 + nOffset, n - 4 - static_cast<std::size_t>(nOffset));
  }
  std::free(p);
  return facts;
}

int Decode(const std::uint8_t* p, std::size_t n, CHeifRead& r, CNewDib& dib) {
  r.m_pContext = heif_context_alloc();
  if (!r.m_pContext)
    return PIC_ERR_NO_MEMORY;
  heif_context_set_maximum_image_size_limit(r.m_pContext, static_cast<int>(kMaxSide));
  heif_error error = heif_context_read_from_memory_without_copy(r.m_pContext, p, n, nullptr);
  if (error.code != heif_error_Ok)
    return ErrorOf(error);
  error = heif_context_get_primary_image_handle(r.m_pContext, &r.m_pHandle);
  if (error.code != heif_error_Ok)
    return ErrorOf(error);
  // Refused before a pixel is decoded.
  const int w = heif_image_handle_get_width(r.m_pHandle);
  const int h = heif_image_handle_get_height(r.m_pHandle);
  const bool bAlpha = heif_image_handle_has_alpha_channel(r.m_pHandle) != 0;
  const int nBits = bAlpha ? 32 : 24;
  if (const int nError = CheckSize(w, h, nBits))
    return nError;

  r.m_pOptions = heif_decoding_options_alloc();
  if (!r.m_pOptions)
    return PIC_ERR_NO_MEMORY;
  r.m_pOptions->convert_hdr_to_8bit = 1;
  error = heif_decode_image(r.m_pHandle, &r.m_pImage, heif_colorspace_RGB,
                            bAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            r.m_pOptions);
  if (error.code != heif_error_Ok)
    return ErrorOf(error);
  int nStride = 0;
  const std::uint8_t* pPlane =
      heif_image_get_plane_readonly(r.m_pImage, heif_channel_interleaved, &nStride);
  const int nOutW = heif_image_get_width(r.m_pImage, heif_channel_interleaved);
  const int nOutH = heif_image_get_height(r.m_pImage, heif_channel_interleaved);
  const int nBytes = nBits / 8;
  if (!pPlane || nOutW <= 0 || nOutH <= 0 || nStride < nOutW * nBytes)
    return PIC_ERR_CORRUPT;
  if (const int nError = dib.Create(nOutW, nOutH, nBits))
    return nError;
  for (int y = 0; y < nOutH; ++y) {
    const std::uint8_t* s = pPlane + static_cast<std::size_t>(y) * static_cast<std::size_t>(nStride);
    std::uint8_t* d = dib.Row(y);
    for (int x = 0; x < nOutW; ++x, s += nBytes, d += nBytes) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (bAlpha)
        d[3] = s[3];
    }
  }

  // libheif applied the file's transformations; it does not say which, but a phone writes
  // the same orientation into the EXIF block beside them.
  const CExifFacts exif = ExifOf(r.m_pHandle);
  if (exif.m_dDpiX > 0 && exif.m_dDpiY > 0)
    dib.SetDpi(exif.m_dDpiX, exif.m_dDpiY);
  SetOrientation(exif.m_nOrientation >= 1 ? exif.m_nOrientation : 1);
  return 0;
}

// The file's top-level boxes must fit in it: libheif calls a cut file damaged, or reads what
// is there.
int CheckBoxes(const std::uint8_t* p, std::size_t n) {
  std::uint64_t i = 0;
  while (i < n) {
    if (n - i < 8)
      return PIC_ERR_TRUNCATED;
    std::uint64_t nBox = static_cast<std::uint64_t>(p[i]) << 24 | p[i + 1] << 16 |
                         p[i + 2] << 8 | p[i + 3];
    std::uint64_t nHeader = 8;
    if (nBox == 1) {
      if (n - i < 16)
        return PIC_ERR_TRUNCATED;
      nBox = 0;
      for (int k = 8; k < 16; ++k)
        nBox = nBox << 8 | p[i + k];
      nHeader = 16;
    } else if (nBox == 0) {
      nBox = n - i;  // to the end of the file
    }
    if (nBox < nHeader)
      return PIC_ERR_CORRUPT;
    if (nBox > n - i)
      return PIC_ERR_TRUNCATED;
    i += nBox;
  }
  return 0;
}

}  // namespace

int HeifTypeOf(const std::uint8_t* p, std::size_t n) {
  static const char* const kAvif[] = {"avif", "avis", nullptr};
  static const char* const kHeif[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                      "mif1", "msf1", "heif", nullptr};
  if (n < 16 || std::memcmp(p + 4, "ftyp", 4) != 0)
    return 0;
  const std::uint64_t nBox = static_cast<std::uint64_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  if (nBox < 16)
    return 0;
  // The major brand, then the compatible ones that the first bytes hold.
  const std::size_t nEnd = nBox < n ? static_cast<std::size_t>(nBox) : n;
  bool bHeif = IsBrand(p + 8, kHeif);
  if (IsBrand(p + 8, kAvif))
    return PIC_AVIF;
  for (std::size_t i = 16; i + 4 <= nEnd; i += 4) {
    if (IsBrand(p + i, kAvif))
      return PIC_AVIF;
    bHeif = bHeif || IsBrand(p + i, kHeif);
  }
  return bHeif ? PIC_HEIF : 0;
}

HDIB DecodeHEIF(const std::uint8_t* p, std::size_t n) {
  if (HeifTypeOf(p, n) == 0)
    return Fail(PIC_ERR_WRONG_TYPE);
  if (const int nError = CheckBoxes(p, n))
    return Fail(nError);
  CHeifRead read;
  CNewDib dib;
  if (const int nError = Decode(p, n, read, dib))
    return Fail(nError);
  return dib.Detach();
}

}  // namespace piclib

HDIB LoadHEIF(const char* pszFileName) {
  return piclib::LoadWith(pszFileName, piclib::DecodeHEIF);
}
