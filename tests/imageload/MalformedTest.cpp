// Hostile files: truncated data, lying headers, run-length overruns, empty and absurd sizes,
// absurd palettes and unsupported variants each give their error code. Small valid files are
// made here and then broken one field at a time.

#include "image/imageload/ImageLoad.h"
#include "image/imageload/PicLib.h"
#include "tests/imageload/PhoneFiles.h"
#include "tests/imageload/PicTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

namespace {

using CBytes = std::vector<std::uint8_t>;

// Encodes the same 5 x 5 pattern at the given depth. A failed encoding gives an empty vector,
// which EachGivesItsErrorCode rejects with ASSERT_FALSE before decoding.
CBytes Encode(piclib::EncodeFn encode, int nBits) {
  CDibHolder dib(MakePatternDib(5, 5, nBits, 0, true));
  piclib::COutBuffer out;
  if (piclib::EncodeWith(dib.Get(), encode, 90, out) != 1)
    return {};
  return CBytes(out.Data(), out.Data() + out.Size());
}

// Little-endian, as BMP, PCX, TGA and this TIFF writer use. Put32(b, 18, 5) writes 05 00 00 00.
void Put16(CBytes& b, std::size_t i, unsigned v) {
  b[i] = static_cast<std::uint8_t>(v);
  b[i + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(CBytes& b, std::size_t i, unsigned v) {
  Put16(b, i, v);
  Put16(b, i + 2, v >> 16);
}
// Big-endian, for PNG, JPEG and HEIF fields.
void Put16BE(CBytes& b, std::size_t i, unsigned v) {
  b[i] = static_cast<std::uint8_t>(v >> 8);
  b[i + 1] = static_cast<std::uint8_t>(v);
}
void Put32BE(CBytes& b, std::size_t i, unsigned v) {
  Put16BE(b, i, v >> 16);
  Put16BE(b, i + 2, v);
}
// Keeps at most nKeep bytes. A larger nKeep returns the input unchanged.
CBytes Cut(CBytes b, std::size_t nKeep) {
  b.resize(nKeep < b.size() ? nKeep : b.size());
  return b;
}
// Returns the first match at or after nFrom, or b.size() when there is none.
std::size_t Find(const CBytes& b, std::initializer_list<std::uint8_t> pattern,
                 std::size_t nFrom = 0) {
  for (std::size_t i = nFrom; i + pattern.size() <= b.size(); ++i)
    if (std::equal(pattern.begin(), pattern.end(), b.begin() + static_cast<std::ptrdiff_t>(i)))
      return i;
  return b.size();
}

// 5 x 5 PNG, 8-bit RGB, written by ImageMagick.
const CBytes kPng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                     0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05,
                     0x08, 0x02, 0x00, 0x00, 0x00, 0x02, 0x0d, 0xb1, 0xb2, 0x00, 0x00, 0x00,
                     0x19, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xfc, 0xcf, 0x80, 0x02,
                     0x98, 0x18, 0x18, 0x18, 0x18, 0x19, 0x10, 0x82, 0x8c, 0x58, 0xe4, 0xf1,
                     0xf1, 0x01, 0xb9, 0x34, 0x03, 0x07, 0x27, 0x6d, 0x06, 0x8c, 0x00, 0x00,
                     0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The IHDR chunk's CRC, after a field of it was changed.
CBytes FixIhdr(CBytes b) {
  // CRC-32 as PNG defines it: reflected polynomial, all-ones start and final inversion. It runs
  // over bytes 12 to 28, the IHDR type and its 13 data bytes, and is stored big-endian at 29. This
  // way only the edited field, not the checksum, causes the error.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  Put32BE(b, 29, ~crc);
  return b;
}

// An uncompressed 5 x 5 BMP with a chosen depth, compression and pixel data.
CBytes Bmp(int nBits, int nCompression, const CBytes& data,
           std::initializer_list<unsigned> masks = {}) {
  // Depths up to 8 get a full table of 1 << nBits zeroed entries. Bmp(8, ...) puts the pixels at
  // 54 + 1024 = 1078, and Bmp(32, 3, ..., three masks) at 54 + 12 = 66.
  const unsigned nColors = nBits <= 8 ? 1u << nBits : 0;
  const unsigned nOffset = 54 + 4 * static_cast<unsigned>(masks.size()) + 4 * nColors;
  CBytes b(nOffset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, nOffset);
  // A 40-byte info header, 5 by 5, one plane. The other header fields stay zero.
  Put32(b, 14, 40);
  Put32(b, 18, 5);
  Put32(b, 22, 5);
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<unsigned>(nBits));
  Put32(b, 30, static_cast<unsigned>(nCompression));
  std::size_t i = 54;
  for (unsigned m : masks)
    Put32(b, (i += 4) - 4, m);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A TGA header for a 2 x 2 image of a type and depth, followed by data.
CBytes Tga(int nType, int nDepth, const CBytes& data, int nMapFirst = 0, int nMapLength = 0) {
  // Map entries are 3 bytes each, matching the 24-bit entry size set below, and every map byte is
  // 0x40.
  const std::size_t nMapBytes = static_cast<std::size_t>(nMapLength) * 3;
  CBytes b(18 + nMapBytes + data.size(), 0);
  // A map type is set only when a map length is given, so a zero-length call writes a header
  // without a colour map.
  b[1] = nMapLength ? 1 : 0;
  b[2] = static_cast<std::uint8_t>(nType);
  Put16(b, 3, static_cast<unsigned>(nMapFirst));
  Put16(b, 5, static_cast<unsigned>(nMapLength));
  b[7] = nMapLength ? 24 : 0;
  Put16(b, 12, 2);
  Put16(b, 14, 2);
  b[16] = static_cast<std::uint8_t>(nDepth);
  std::fill_n(b.begin() + 18, nMapBytes, std::uint8_t{0x40});
  std::copy(data.begin(), data.end(), b.begin() + 18 + static_cast<std::ptrdiff_t>(nMapBytes));
  return b;
}

// Takes b by value, so the shared base file stays untouched for the other cases.
CBytes Patched(CBytes b, const std::function<void(CBytes&)>& f) {
  f(b);
  return b;
}

// Sets a tag of the TIFF writer's directory; its entries are 12 bytes each.
CBytes TiffTag(CBytes b, unsigned nTag, unsigned nValue) {
  // Reads the directory offset from bytes 4 to 7 as little-endian. Each 12-byte entry holds tag,
  // type, count and value. Type 3 gets a 16-bit value, and other types a 32-bit one. Every entry
  // with the tag is changed; if the tag is absent, the bytes come back unchanged.
  const std::size_t nDir = b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::size_t>(b[7]) << 24;
  const unsigned nCount = b[nDir] | b[nDir + 1] << 8;
  for (unsigned i = 0; i < nCount; ++i) {
    const std::size_t e = nDir + 2 + 12 * i;
    if (static_cast<unsigned>(b[e] | b[e + 1] << 8) != nTag)
      continue;
    if ((b[e + 2] | b[e + 3] << 8) == 3)
      Put16(b, e + 8, nValue);
    else
      Put32(b, e + 8, nValue);
  }
  return b;
}

// m_make builds the bytes only when the case runs. m_nError is the code GetLastPicLibError must
// report afterwards.
struct CHostile {
  const char* m_pszName;
  int m_nType;
  std::function<CBytes()> m_make;
  int m_nError;
};

std::vector<CHostile> Cases() {
  // All base files come from the same 5 x 5 pattern, so each case differs from a valid file only
  // by its cut or patched field.
  const CBytes bmp = Encode(piclib::EncodeBMP, 8), gif = Encode(piclib::EncodeGIF, 8),
               jpg = Encode(piclib::EncodeJPG, 24), tif = Encode(piclib::EncodeTIF, 8),
               pcx = Encode(piclib::EncodePCX, 8), tga = Encode(piclib::EncodeTGA, 24);
  // Finds the image descriptor: separator 0x2C and a zero left position. From there, +5 is the
  // width, +10 the LZW minimum code size, +11 the first data sub-block's length, and +12 its data.
  const std::size_t nGifImage = Find(gif, {0x2C, 0, 0, 0, 0});
  // Finds the SOF0 marker. From it, +4 is the sample precision, +5 the height, and +7 the width,
  // all big-endian.
  const std::size_t nSof = Find(jpg, {0xFF, 0xC0});
  CDibHolder photo(MakePatternDib(5, 5, 24, 0, true));
  const CBytes webp = WebpBytes(photo.Get(), true), heic = HeifBytes(photo.Get(), false, false),
               avif = HeifBytes(photo.Get(), true, false);
  // HEIF's image size: the "ispe" property's width and height after its version and flags.
  const auto heifSize = [](CBytes b, unsigned nWidth, unsigned nHeight) {
    // Skips the 4-byte "ispe" type and 4 bytes of version and flags. Width and height follow as
    // big-endian 32-bit values.
    const std::size_t i = Find(b, {'i', 's', 'p', 'e'}) + 8;
    Put32BE(b, i, nWidth);
    Put32BE(b, i + 4, nHeight);
    return b;
  };
  return {
      {"BMP header cut", PIC_BMP, [=] { return Cut(bmp, 30); }, PIC_ERR_TRUNCATED},
      {"BMP rows cut", PIC_BMP, [=] { return Cut(bmp, bmp.size() - 9); }, PIC_ERR_TRUNCATED},
      {"BMP zero width", PIC_BMP, [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 18, 0); }); },
       PIC_ERR_CORRUPT},
      {"BMP negative width", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 18, -5u); }); }, PIC_ERR_CORRUPT},
      {"BMP zero height", PIC_BMP, [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 22, 0); }); },
       PIC_ERR_CORRUPT},
      {"BMP lowest height", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 22, 0x80000000u); }); }, PIC_ERR_CORRUPT},
      {"BMP 40000 wide", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 18, 40000); }); }, PIC_ERR_TOO_LARGE},
      {"BMP over 1 GiB", PIC_BMP,
       [=] {
         return Patched(bmp, [](CBytes& b) {
           Put32(b, 18, 32768);
           Put32(b, 22, 32768);
         });
       },
       PIC_ERR_TOO_LARGE},
      {"BMP 7 bits", PIC_BMP, [=] { return Patched(bmp, [](CBytes& b) { Put16(b, 28, 7); }); },
       PIC_ERR_CORRUPT},
      {"BMP 3 planes", PIC_BMP, [=] { return Patched(bmp, [](CBytes& b) { Put16(b, 26, 3); }); },
       PIC_ERR_CORRUPT},
      {"BMP compression 9", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 30, 9); }); }, PIC_ERR_UNSUPPORTED},
      {"BMP header size 200", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 14, 200); }); }, PIC_ERR_CORRUPT},
      {"BMP pixels past the end", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 10, 1u << 30); }); }, PIC_ERR_CORRUPT},
      {"BMP 100000 colours", PIC_BMP,
       [=] { return Patched(bmp, [](CBytes& b) { Put32(b, 46, 100000); }); }, PIC_ERR_CORRUPT},
      {"RLE8 run past the row", PIC_BMP,
       [] {
         // A run of 64 pixels of index 1 on a 5-pixel row, followed by the end-of-bitmap escape.
         return Bmp(8, 1, {64, 1, 0, 1});
       },
       PIC_ERR_CORRUPT},
      {"RLE8 copy past the row", PIC_BMP,
       [] { return Bmp(8, 1, Patched(CBytes(24), [](CBytes& b) { b[1] = 20; })); },
       PIC_ERR_CORRUPT},
      {"RLE8 delta past the row", PIC_BMP,
       [] {
         // A delta escape moving 100 pixels right before ending the bitmap.
         return Bmp(8, 1, {0, 2, 100, 0, 0, 1});
       },
       PIC_ERR_CORRUPT},
      {"RLE8 rows past the top", PIC_BMP,
       [] {
         // A delta of 9 rows up in an image 5 rows high.
         return Bmp(8, 1, {0, 2, 0, 9, 1, 1});
       },
       PIC_ERR_CORRUPT},
      {"RLE8 without its end", PIC_BMP,
       [] {
         // A run of 5 and an end-of-line escape, then the data stops without the end-of-bitmap
         // escape.
         return Bmp(8, 1, {5, 1, 0, 0});
       },
       PIC_ERR_TRUNCATED},
      {"RLE4 copy cut", PIC_BMP,
       [] {
         // An absolute copy of 5 four-bit pixels needs 3 data bytes, but only 1 follows.
         return Bmp(4, 2, {0, 5, 0x12});
       },
       PIC_ERR_TRUNCATED},
      {"RLE top-down", PIC_BMP,
       [] {
         // Height -5 makes the image top-down, which run-length data must not be.
         return Patched(Bmp(8, 1, {0, 1}), [](CBytes& b) { Put32(b, 22, -5u); });
       },
       PIC_ERR_CORRUPT},
      {"bit fields with a hole", PIC_BMP,
       [] {
         // The first mask, 0xF0F0, has a gap between its set bits.
         return Bmp(32, 3, CBytes(100), {0xF0F0, 0xF00000, 0xF});
       },
       PIC_ERR_CORRUPT},
      {"overlapping bit fields", PIC_BMP,
       [] {
         // 0x7C00 covers bits 10 to 14 and 0x7E0 covers bits 5 to 10, so both share bit 10.
         return Bmp(16, 3, CBytes(60), {0x7C00, 0x7E0, 0x1F});
       },
       PIC_ERR_CORRUPT},
      {"16-bit fields beyond 16 bits", PIC_BMP,
       [] {
         // 0x70000 sets bits 16 to 18, outside a 16-bit pixel.
         return Bmp(16, 3, CBytes(60), {0x70000, 0x7E0, 0x1F});
       },
       PIC_ERR_CORRUPT},
      {"embedded JPEG", PIC_BMP, [] { return Bmp(24, 4, CBytes(80)); }, PIC_ERR_UNSUPPORTED},

      {"GIF signature only", PIC_GIF, [=] { return Cut(gif, 6); }, PIC_ERR_TRUNCATED},
      {"GIF data cut", PIC_GIF, [=] { return Cut(gif, gif.size() - 8); }, PIC_ERR_TRUNCATED},
      {"GIF without image", PIC_GIF,
       [=] { return Patched(Cut(gif, nGifImage + 1), [](CBytes& b) { b.back() = ';'; }); },
       PIC_ERR_CORRUPT},
      {"GIF zero width", PIC_GIF,
       [=] { return Patched(gif, [=](CBytes& b) { Put16(b, nGifImage + 5, 0); }); },
       PIC_ERR_CORRUPT},
      {"GIF 40000 wide", PIC_GIF,
       [=] { return Patched(gif, [=](CBytes& b) { Put16(b, nGifImage + 5, 40000); }); },
       PIC_ERR_TOO_LARGE},
      {"GIF code size 12", PIC_GIF,
       [=] { return Patched(gif, [=](CBytes& b) { b[nGifImage + 10] = 12; }); }, PIC_ERR_CORRUPT},
      {"GIF garbage codes", PIC_GIF,
       [=] {
         // Fills the first LZW sub-block, with its length taken from +11, with 0xFF bytes, so only
         // the code stream is damaged.
         return Patched(gif, [=](CBytes& b) {
           for (int i = 0; i < b[nGifImage + 11]; ++i)
             b[nGifImage + 12 + i] = 0xFF;
         });
       },
       PIC_ERR_CORRUPT},

      {"PNG signature only", PIC_PNG, [] { return Cut(kPng, 8); }, PIC_ERR_TRUNCATED},
      {"PNG data cut", PIC_PNG, [] { return Cut(kPng, 50); }, PIC_ERR_TRUNCATED},
      {"PNG bad CRC", PIC_PNG, [] { return Patched(kPng, [](CBytes& b) { b[30] ^= 1; }); },
       PIC_ERR_CORRUPT},
      {"PNG 40000 wide", PIC_PNG,
       [] { return FixIhdr(Patched(kPng, [](CBytes& b) { Put32BE(b, 16, 40000); })); },
       PIC_ERR_TOO_LARGE},
      {"PNG zero height", PIC_PNG,
       [] { return FixIhdr(Patched(kPng, [](CBytes& b) { Put32BE(b, 20, 0); })); },
       PIC_ERR_CORRUPT},
      {"PNG 3 bits", PIC_PNG, [] { return FixIhdr(Patched(kPng, [](CBytes& b) { b[24] = 3; })); },
       PIC_ERR_CORRUPT},

      {"JPEG start only", PIC_JPG, [=] { return Cut(jpg, 3); }, PIC_ERR_TRUNCATED},
      {"JPEG cut in half", PIC_JPG, [=] { return Cut(jpg, jpg.size() / 2); }, PIC_ERR_TRUNCATED},
      {"JPEG 40000 x 40000", PIC_JPG,
       [=] {
         // Both 40000 values fit in 16 bits, so the frame header stays well formed and only the
         // size trips the limit.
         return Patched(jpg, [=](CBytes& b) {
           Put16BE(b, nSof + 5, 40000);
           Put16BE(b, nSof + 7, 40000);
         });
       },
       PIC_ERR_TOO_LARGE},
      {"JPEG zero height", PIC_JPG,
       [=] { return Patched(jpg, [=](CBytes& b) { Put16BE(b, nSof + 5, 0); }); }, PIC_ERR_CORRUPT},
      {"JPEG 12-bit samples", PIC_JPG,
       [=] { return Patched(jpg, [=](CBytes& b) { b[nSof + 4] = 12; }); }, PIC_ERR_UNSUPPORTED},
      {"JPEG garbage", PIC_JPG,
       [] {
         // A start-of-image marker and one marker prefix, then 0x5A filler with no valid segment.
         CBytes b(200, 0x5A);
         b[0] = 0xFF;
         b[1] = 0xD8;
         b[2] = 0xFF;
         return b;
       },
       PIC_ERR_CORRUPT},

      {"TIFF header only", PIC_TIF, [=] { return Cut(tif, 8); }, PIC_ERR_TRUNCATED},
      {"TIFF strips cut", PIC_TIF, [=] { return TiffTag(tif, 273, 100000); }, PIC_ERR_TRUNCATED},
      {"TIFF 40000 wide", PIC_TIF, [=] { return TiffTag(tif, 256, 40000); }, PIC_ERR_TOO_LARGE},
      {"TIFF zero width", PIC_TIF, [=] { return TiffTag(tif, 256, 0); }, PIC_ERR_CORRUPT},
      {"TIFF unknown compression", PIC_TIF, [=] { return TiffTag(tif, 259, 12345); },
       PIC_ERR_UNSUPPORTED},
      {"TIFF float samples", PIC_TIF, [=] { return TiffTag(TiffTag(tif, 339, 3), 258, 32); },
       PIC_ERR_UNSUPPORTED},

      {"PCX header cut", PIC_PCX, [=] { return Cut(pcx, 100); }, PIC_ERR_TRUNCATED},
      {"PCX data cut", PIC_PCX, [=] { return Cut(pcx, 131); }, PIC_ERR_TRUNCATED},
      {"PCX right edge left of left", PIC_PCX,
       [=] { return Patched(pcx, [](CBytes& b) { Put16(b, 4, 9); }); }, PIC_ERR_CORRUPT},
      {"PCX zero bytes per line", PIC_PCX,
       [=] { return Patched(pcx, [](CBytes& b) { Put16(b, 66, 0); }); }, PIC_ERR_CORRUPT},
      {"PCX 40000 wide", PIC_PCX,
       [=] {
         // The right edge and the bytes per line are changed together, so the header stays
         // consistent and only the size is too large.
         return Patched(pcx, [](CBytes& b) {
           Put16(b, 8, 39999);
           Put16(b, 66, 40000);
         });
       },
       PIC_ERR_TOO_LARGE},
      {"PCX 5 planes", PIC_PCX, [=] { return Patched(pcx, [](CBytes& b) { b[65] = 5; }); },
       PIC_ERR_UNSUPPORTED},
      {"PCX encoding 7", PIC_PCX, [=] { return Patched(pcx, [](CBytes& b) { b[2] = 7; }); },
       PIC_ERR_UNSUPPORTED},

      {"TGA header cut", PIC_TGA, [=] { return Cut(tga, 10); }, PIC_ERR_TRUNCATED},
      {"TGA pixels cut", PIC_TGA, [=] { return Cut(tga, 40); }, PIC_ERR_TRUNCATED},
      {"TGA zero width", PIC_TGA, [=] { return Patched(tga, [](CBytes& b) { Put16(b, 12, 0); }); },
       PIC_ERR_CORRUPT},
      {"TGA 13 bits", PIC_TGA, [=] { return Patched(tga, [](CBytes& b) { b[16] = 13; }); },
       PIC_ERR_CORRUPT},
      {"TGA 40000 wide", PIC_TGA,
       [=] { return Patched(tga, [](CBytes& b) { Put16(b, 12, 40000); }); }, PIC_ERR_TOO_LARGE},
      {"TGA run past the last pixel", PIC_TGA,
       [] {
         // In 0x84 the high bit marks a run and the low bits hold count - 1, so it repeats 5
         // pixels in a 2 x 2 image of 4.
         return Tga(10, 24, {0x84, 1, 2, 3});
       },
       PIC_ERR_CORRUPT},
      {"TGA run cut", PIC_TGA,
       [] {
         // Raw packet 0x01 carries 2 pixels, 6 bytes at 24 bits, but only 3 bytes follow.
         return Tga(10, 24, {0x01, 1, 2, 3});
       },
       PIC_ERR_TRUNCATED},
      {"TGA map beyond 256 entries", PIC_TGA,
       [] {
         // The map starts at entry 200 and has 100 entries, so it reaches entry 299.
         return Tga(1, 8, {0, 0, 0, 0}, 200, 100);
       },
       PIC_ERR_CORRUPT},
      {"TGA map cut", PIC_TGA,
       [] {
         // 256 entries of 3 bytes need 768 map bytes after the 18-byte header, but the file stops
         // at 300.
         return Cut(Tga(1, 8, {0, 0, 0, 0}, 0, 256), 300);
       },
       PIC_ERR_TRUNCATED},
      {"TGA Huffman", PIC_TGA, [] { return Tga(32, 8, CBytes(4)); }, PIC_ERR_UNSUPPORTED},

      {"WebP header cut", PIC_WEBP, [=] { return Cut(webp, 11); }, PIC_ERR_TRUNCATED},
      {"WebP data cut", PIC_WEBP, [=] { return Cut(webp, webp.size() - 6); }, PIC_ERR_TRUNCATED},
      {"WebP size past the end", PIC_WEBP,
       [=] { return Patched(webp, [](CBytes& b) { Put32(b, 4, 1u << 30); }); }, PIC_ERR_TRUNCATED},
      {"WebP 16384 x 16384 with alpha", PIC_WEBP,
       [=] { return Patched(webp, [](CBytes& b) { Put32(b, 21, 0x1FFFFFFF); }); },
       PIC_ERR_TOO_LARGE},
      {"WebP garbage", PIC_WEBP,
       [=] {
         // Bytes from 20 on are overwritten with 0x5A, leaving the leading container bytes in
         // place so the data itself is what gets refused.
         return Patched(webp, [](CBytes& b) { std::fill(b.begin() + 20, b.end(), std::uint8_t{0x5A}); });
       },
       PIC_ERR_CORRUPT},
      {"HEIC cut in half", PIC_HEIF, [=] { return Cut(heic, heic.size() / 2); }, PIC_ERR_TRUNCATED},
      {"HEIC 40000 wide", PIC_HEIF, [=] { return heifSize(heic, 40000, 5); }, PIC_ERR_TOO_LARGE},
      {"AVIF 30000 x 30000", PIC_AVIF, [=] { return heifSize(avif, 30000, 30000); },
       PIC_ERR_TOO_LARGE},
      {"AVIF brand only", PIC_AVIF, [=] { return Cut(avif, 32); }, PIC_ERR_TRUNCATED},
  };
}

TEST(PicHostileFiles, EachGivesItsErrorCode) {
  for (const CHostile& c : Cases()) {
    SCOPED_TRACE(c.m_pszName);
    const CBytes bytes = c.m_make();
    ASSERT_FALSE(bytes.empty());
    HDIB hDib = piclib::DecoderOf(c.m_nType)(bytes.data(), bytes.size());
    // Every case must be refused. DibFree still releases any block a reader returned despite the
    // expectation.
    EXPECT_EQ(hDib, nullptr);
    EXPECT_EQ(GetLastPicLibError(), c.m_nError) << PicLibErrorText(GetLastPicLibError());
    DibFree(hDib);
  }
}

TEST(PicHostileFiles, ReadersRefuseOtherFormats) {
  const CBytes bmp = Encode(piclib::EncodeBMP, 24), gif = Encode(piclib::EncodeGIF, 8);
  // Each listed reader is given a BMP and must report the wrong type, not corrupt data.
  for (int nType : {PIC_GIF, PIC_PCX, PIC_JPG, PIC_TIF, PIC_PNG, PIC_WEBP, PIC_HEIF}) {
    EXPECT_EQ(piclib::DecoderOf(nType)(bmp.data(), bmp.size()), nullptr);
    EXPECT_EQ(GetLastPicLibError(), PIC_ERR_WRONG_TYPE) << nType;
  }
  // The reverse check: the BMP reader is given a GIF.
  EXPECT_EQ(piclib::DecoderOf(PIC_BMP)(gif.data(), gif.size()), nullptr);
  EXPECT_EQ(GetLastPicLibError(), PIC_ERR_WRONG_TYPE);
}

}  // namespace
