/*
 * Builds image files byte by byte for the loader's tests: EXIF blocks in either byte order,
 * spliced into JPEG and PNG files, and WebP, HEIC and AVIF files encoded from a pixel block with
 * libwebp and libheif. The encoders and StoredForOrientation read blocks through CBlock, which
 * treats a block as a 54-byte header laid out like a BMP file's, followed by bottom-up rows. Each
 * of them unlocks a block once its pixels are copied. StoredForOrientation turns an upright block
 * into the pixels a file would store under an EXIF orientation, so a test can pair those pixels
 * with that orientation and expect the upright picture back. Failures show as an empty byte
 * vector.
 */
#include "tests/imageload/PhoneFiles.h"

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <cstring>

namespace {

// Geometry of a locked block; m_pBase points at its header, and the pixel rows start 54 bytes in.
struct CBlock {
  int m_nWidth = 0, m_nHeight = 0, m_nBits = 0;
  std::size_t m_nStride = 0;
  std::uint8_t* m_pBase = nullptr;
  // Rows are stored bottom-up, so top-down row y lies at stored row height-1-y: with a height of
  // 17, y=0 is stored row 16.
  const std::uint8_t* Row(int y) const {
    return m_pBase + 54 + static_cast<std::size_t>(m_nHeight - 1 - y) * m_nStride;
  }
  std::uint8_t* Row(int y) {
    return m_pBase + 54 + static_cast<std::size_t>(m_nHeight - 1 - y) * m_nStride;
  }
};

// Little-endian 32-bit read; the top byte is widened first so that shifting it by 24 doesn't go
// through a signed int.
std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A true-colour block's geometry; the caller unlocks.
CBlock Open(HDIB hDib) {
  // Width, height and bit count are read from header offsets 18, 22 and 28.
  CBlock b;
  b.m_pBase = DibLock(hDib);
  b.m_nWidth = static_cast<int>(Get32(b.m_pBase + 18));
  b.m_nHeight = static_cast<int>(Get32(b.m_pBase + 22));
  b.m_nBits = b.m_pBase[28];
  // Rows are padded to a multiple of 4 bytes: 29 pixels at 24 bits is 696 bits, (696+31)/32*4 = 88
  // bytes, one more than the 87 the pixels use.
  b.m_nStride = (static_cast<std::size_t>(b.m_nWidth) * b.m_nBits + 31) / 32 * 4;
  return b;
}

// Overwrites nBytes bytes at nAt, most significant first, so b must already reach nAt+nBytes;
// 0x1234 in 2 bytes becomes 12 34.
void PutBE(CFileBytes& b, std::size_t nAt, std::uint32_t v, int nBytes) {
  for (int i = 0; i < nBytes; ++i)
    b[nAt + i] = static_cast<std::uint8_t>(v >> (8 * (nBytes - 1 - i)));
}

// Appends a value of n bytes in the block's byte order.
void Put(CFileBytes& b, std::uint32_t v, int nBytes, bool bBigEndian) {
  // With v=42 and 2 bytes this appends 2A 00 in little-endian order and 00 2A in big-endian order.
  for (int i = 0; i < nBytes; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * (bBigEndian ? nBytes - 1 - i : i))));
}

// libheif's write callback: appends the bytes it is given to the CFileBytes passed as the user
// pointer and always reports success.
heif_error WriteHeif(heif_context*, const void* pData, std::size_t nSize, void* pUser) {
  auto* pOut = static_cast<CFileBytes*>(pUser);
  const auto* p = static_cast<const std::uint8_t*>(pData);
  pOut->insert(pOut->end(), p, p + nSize);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

// Writes the TIFF header ("II" or "MM", 42, first directory at offset 8), one directory whose
// entries are in rising tag order, a zero next-directory offset, then the resolution rationals.
// With both arguments 0 the result is a 14-byte block with an empty directory.
CFileBytes ExifBlock(int nOrientation, int nDpi, bool bBigEndian) {
  const int nEntries = (nOrientation ? 1 : 0) + (nDpi ? 3 : 0);
  CFileBytes b;
  b.push_back(bBigEndian ? 'M' : 'I');
  b.push_back(bBigEndian ? 'M' : 'I');
  Put(b, 42, 2, bBigEndian);
  Put(b, 8, 4, bBigEndian);
  Put(b, static_cast<std::uint32_t>(nEntries), 2, bBigEndian);
  // The rationals follow the directory: 8 + 2 + 12 entries + 4 for the next directory.
  const std::uint32_t nValues = 8 + 2 + 12 * static_cast<std::uint32_t>(nEntries) + 4;
  // Each entry is tag, type, count 1 and a 4-byte field; a SHORT (type 3) fills the field's first
  // 2 bytes with 2 zero bytes after, and other types fill all 4.
  auto entry = [&](std::uint32_t nTag, std::uint32_t nType, std::uint32_t nValue) {
    Put(b, nTag, 2, bBigEndian);
    Put(b, nType, 2, bBigEndian);
    Put(b, 1, 4, bBigEndian);
    if (nType == 3) {
      Put(b, nValue, 2, bBigEndian);
      Put(b, 0, 2, bBigEndian);
    } else {
      Put(b, nValue, 4, bBigEndian);
    }
  };
  // Orientation is tag 0x112, a SHORT.
  if (nOrientation)
    entry(0x112, 3, static_cast<std::uint32_t>(nOrientation));
  if (nDpi) {
    // XResolution and YResolution are RATIONALs, so their fields hold offsets: with no orientation
    // there are 3 entries, nValues = 8+2+36+4 = 50, X at 50 and Y at 58.
    entry(0x11A, 5, nValues);
    entry(0x11B, 5, nValues + 8);
    // Resolution unit 2 means inches, so the rationals are dots per inch.
    entry(0x128, 3, 2);
  }
  Put(b, 0, 4, bBigEndian);
  // X then Y, each nDpi/1, at the offsets given to the entries; nothing is appended when nDpi is
  // 0.
  for (int i = 0; nDpi && i < 2; ++i) {
    Put(b, static_cast<std::uint32_t>(nDpi), 4, bBigEndian);
    Put(b, 1, 4, bBigEndian);
  }
  return b;
}

CFileBytes WithJpegExif(const CFileBytes& jpeg, const CFileBytes& exif) {
  // APP1 marker, a 2-byte length filled in below, and the six-byte "Exif" header ending in two
  // zero bytes.
  CFileBytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), exif.begin(), exif.end());
  // The length counts itself and what follows but not the marker: a 14-byte block gives a 24-byte
  // segment and a length of 22. It is 16 bits wide.
  PutBE(segment, 2, static_cast<std::uint32_t>(segment.size() - 2), 2);
  // The segment goes right after the 2-byte start-of-image marker, so jpeg must hold at least
  // those 2 bytes.
  CFileBytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

CFileBytes WithPngExif(const CFileBytes& png, const CFileBytes& exif) {
  // A PNG chunk is a 4-byte big-endian data length, the 4-byte type, the data and a CRC-32.
  CFileBytes chunk(8, 0);
  PutBE(chunk, 0, static_cast<std::uint32_t>(exif.size()), 4);
  std::memcpy(chunk.data() + 4, "eXIf", 4);
  chunk.insert(chunk.end(), exif.begin(), exif.end());
  // The CRC covers the type and the data, not the length field.
  const uLong nCrc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  chunk.resize(chunk.size() + 4);
  PutBE(chunk, chunk.size() - 4, static_cast<std::uint32_t>(nCrc), 4);
  // After the header chunk, which is first and 25 bytes long after the signature.
  CFileBytes out(png.begin(), png.begin() + 33);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

CFileBytes WebpBytes(HDIB hDib, bool bLossless, const CFileBytes& exif) {
  // Only 32-bit blocks go to the BGRA encoders; every other depth is handed to the BGR ones.
  const CBlock b = Open(hDib);
  const int nBytes = b.m_nBits / 8;
  // The encoder reads rows from the top.
  CFileBytes pixels;
  // Rows are copied without their padding, so the buffer's stride is exactly width*nBytes, and the
  // block is unlocked before encoding starts.
  for (int y = 0; y < b.m_nHeight; ++y)
    pixels.insert(pixels.end(), b.Row(y), b.Row(y) + nBytes * b.m_nWidth);
  DibUnlock(hDib);
  std::uint8_t* pOut = nullptr;
  const int nStride = nBytes * b.m_nWidth;
  // The encoders take the block's own blue-first byte order; a returned size of 0 on failure gives
  // an empty file.
  std::size_t nOut =
      nBytes == 4
          ? (bLossless ? WebPEncodeLosslessBGRA(pixels.data(), b.m_nWidth, b.m_nHeight, nStride, &pOut)
                       : WebPEncodeBGRA(pixels.data(), b.m_nWidth, b.m_nHeight, nStride, 90, &pOut))
          : (bLossless ? WebPEncodeLosslessBGR(pixels.data(), b.m_nWidth, b.m_nHeight, nStride, &pOut)
                       : WebPEncodeBGR(pixels.data(), b.m_nWidth, b.m_nHeight, nStride, 90, &pOut));
  CFileBytes file(pOut, pOut + nOut);
  WebPFree(pOut);
  // Without EXIF, or with nothing encoded, the encoder's file is returned as it is.
  if (exif.empty() || file.empty())
    return file;
  const WebPData image = {file.data(), file.size()};
  // The 1 asks the mux to copy the data, here and in WebPMuxSetChunk, so file and exif need not
  // outlive the mux.
  WebPMux* pMux = WebPMuxCreate(&image, 1);
  const WebPData chunk = {exif.data(), exif.size()};
  WebPData assembled = {nullptr, 0};
  CFileBytes withExif;
  // If any mux step fails, withExif stays empty and the empty result reports the failure.
  if (pMux && WebPMuxSetChunk(pMux, "EXIF", &chunk, 1) == WEBP_MUX_OK &&
      WebPMuxAssemble(pMux, &assembled) == WEBP_MUX_OK)
    withExif.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(pMux);
  return withExif;
}

CFileBytes HeifBytes(HDIB hDib, bool bAvif, bool bLossless, int nOrientation,
                     const CFileBytes& exif) {
  const CBlock b = Open(hDib);
  heif_image* pImage = nullptr;
  // An 8-bit interleaved RGB image, 3 bytes per pixel.
  heif_image_create(b.m_nWidth, b.m_nHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                    &pImage);
  heif_image_add_plane(pImage, heif_channel_interleaved, b.m_nWidth, b.m_nHeight, 8);
  int nStride = 0;
  // libheif's row stride may be wider than 3*width, so rows are indexed by it.
  std::uint8_t* pPlane = heif_image_get_plane(pImage, heif_channel_interleaved, &nStride);
  // The block's blue-green-red bytes are reversed into RGB: c=0 takes byte 2. Only 3 bytes per
  // pixel are read, so a 24-bit block is expected.
  for (int y = 0; y < b.m_nHeight; ++y)
    for (int x = 0; x < b.m_nWidth; ++x)
      for (int c = 0; c < 3; ++c)
        pPlane[y * nStride + 3 * x + c] = b.Row(y)[3 * x + 2 - c];
  DibUnlock(hDib);

  heif_context* pContext = heif_context_alloc();
  heif_encoder* pEncoder = nullptr;
  // AVIF encodes with AV1, HEIC with HEVC.
  heif_context_get_encoder_for_format(pContext, bAvif ? heif_compression_AV1 : heif_compression_HEVC,
                                      &pEncoder);
  heif_encoding_options* pOptions = heif_encoding_options_alloc();
  heif_color_profile_nclx* pNclx = heif_nclx_color_profile_alloc();
  // Lossless also asks for 4:4:4 chroma and writes the channels with the identity (GBR) matrix at
  // full range, so neither colour conversion nor subsampling stands between the block and the
  // file.
  if (bLossless) {
    heif_encoder_set_lossless(pEncoder, 1);
    heif_encoder_set_parameter(pEncoder, "chroma", "444");
    pNclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    pNclx->full_range_flag = 1;
    pOptions->output_nclx_profile = pNclx;
  } else {
    heif_encoder_set_lossy_quality(pEncoder, 90);
  }
  // libheif's orientation enum uses the EXIF numbering 1 to 8, so the number passes through
  // unchanged.
  pOptions->image_orientation = static_cast<heif_orientation>(nOrientation);
  heif_image_handle* pHandle = nullptr;
  CFileBytes file;
  heif_error error = heif_context_encode_image(pContext, pImage, pEncoder, pOptions, &pHandle);
  if (error.code == heif_error_Ok && !exif.empty()) {
    // The EXIF block gets the same six-byte "Exif" prefix as the JPEG segment.
    CFileBytes block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), exif.begin(), exif.end());
    error = heif_context_add_exif_metadata(pContext, pHandle, block.data(),
                                           static_cast<int>(block.size()));
  }
  // Writer API version 1; the output vector goes in as the user pointer WriteHeif casts back.
  heif_writer writer = {1, WriteHeif};
  // An encoding or metadata error skips writing and leaves file empty.
  if (error.code == heif_error_Ok)
    heif_context_write(pContext, &writer, &file);
  // Every libheif object is released whatever the outcome.
  heif_image_handle_release(pHandle);
  heif_nclx_color_profile_free(pNclx);
  heif_encoding_options_free(pOptions);
  heif_encoder_release(pEncoder);
  heif_context_free(pContext);
  heif_image_release(pImage);
  return file;
}

HDIB StoredForOrientation(HDIB hUpright, int nOrientation) {
  const CBlock up = Open(hUpright);
  // Orientations 5 to 8 transpose the picture, so the stored block has width and height swapped.
  const bool bSideways = nOrientation >= 5;
  const int nWidth = bSideways ? up.m_nHeight : up.m_nWidth;
  const int nHeight = bSideways ? up.m_nWidth : up.m_nHeight;
  const int nBytes = up.m_nBits / 8;
  const std::size_t nStride = (static_cast<std::size_t>(nWidth) * up.m_nBits + 31) / 32 * 4;
  HDIB hStored = DibAlloc(54 + nStride * nHeight);
  CBlock s{nWidth, nHeight, up.m_nBits, nStride, DibLock(hStored)};
  // The header is copied whole, then its width and height are rewritten little-endian; every other
  // field, resolution included, stays as the upright's.
  std::memcpy(s.m_pBase, up.m_pBase, 54);
  for (int i = 0; i < 4; ++i) {
    s.m_pBase[18 + i] = static_cast<std::uint8_t>(nWidth >> (8 * i));
    s.m_pBase[22 + i] = static_cast<std::uint8_t>(nHeight >> (8 * i));
  }
  // Where the stored first row and first column lie in the upright picture, per orientation.
  static const char kRow0[] = " TTBBLRRL", kColumn0[] = " LRRLTTBB";
  // For each stored pixel (r, c) the tables pick its upright source. Orientation 3 reads 'B' and
  // 'R', so y = H-1-r and x = W-1-c, a half turn. Orientation 6 reads 'R' and 'T', a sideways
  // case: stored row r is upright column W-1-r read from the top, so the 17x29 block stored from a
  // 29x17 upright takes its pixel (0,0) from upright column 28, row 0.
  for (int r = 0; r < nHeight; ++r)
    for (int c = 0; c < nWidth; ++c) {
      int x = 0, y = 0;
      if (!bSideways) {
        y = kRow0[nOrientation] == 'T' ? r : up.m_nHeight - 1 - r;
        x = kColumn0[nOrientation] == 'L' ? c : up.m_nWidth - 1 - c;
      } else {
        x = kRow0[nOrientation] == 'L' ? r : up.m_nWidth - 1 - r;
        y = kColumn0[nOrientation] == 'T' ? c : up.m_nHeight - 1 - c;
      }
      std::memcpy(s.Row(r) + nBytes * c, up.Row(y) + nBytes * x, static_cast<std::size_t>(nBytes));
    }
  // Both blocks are unlocked before the stored one is returned.
  DibUnlock(hStored);
  DibUnlock(hUpright);
  return hStored;
}
