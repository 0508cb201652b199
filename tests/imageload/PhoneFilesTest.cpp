// WebP, HEIC and AVIF read by content; pictures stored turned or mirrored (EXIF in JPEG, PNG and
// WebP, TIFF's own orientation, HEIF's rotation and mirroring) delivered upright; the EXIF
// resolution where the file's header has none.

#include "image/imageload/ImageLoad.h"
#include "image/imageload/PicLib.h"
#include "tests/imageload/PhoneFiles.h"
#include "tests/imageload/PicTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The bytes of a block as one of the library's own writers writes it.
CFileBytes Written(HDIB hDib, int (*save)(const char*, HDIB)) {
  // Writes the block to a file in a temporary directory with the given writer and reads the bytes
  // back; a writer result other than 1 gives an empty vector.
  CTempDir dir;
  const std::string strFile = dir.File("written");
  if (save(strFile.c_str(), hDib) != 1)
    return {};
  return ReadBytes(strFile);
}

// JPEG at quality 100, which keeps round-trip differences small.
int SaveJpegBest(const char* psz, HDIB hDib) { return SaveJPG(psz, hDib, 100); }

// The TIFF writer's orientation tag (274) set to another value.
CFileBytes WithTiffOrientation(CFileBytes b, int nOrientation) {
  // The first directory's offset is read little-endian, so the file must be in that byte order;
  // only that first directory is searched.
  const std::size_t nDir = b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::size_t>(b[7]) << 24;
  const unsigned nCount = b[nDir] | b[nDir + 1] << 8;
  for (unsigned i = 0; i < nCount; ++i) {
    const std::size_t e = nDir + 2 + 12 * i;
    // Tag 274 is a SHORT; in little-endian order its value's low byte is the first byte of the
    // 4-byte field at entry offset 8, and 1 to 8 fit in it. Without such a tag the bytes come back
    // unchanged.
    if ((b[e] | b[e + 1] << 8) == 274)
      b[e + 8] = static_cast<std::uint8_t>(nOrientation);
  }
  return b;
}

CDibInfo Decoded(const CFileBytes& file, CDibHolder& dib) {
  // An empty file gives a null block without consulting a decoder; otherwise the decoder is chosen
  // by the bytes' content type alone, with no file name involved.
  dib.Reset(file.empty() ? nullptr : piclib::DecoderOf(piclib::TypeOf(file.data(), file.size(), file.size()))(file.data(), file.size()));
  // A failed decode yields a default CDibInfo.
  return dib ? InfoOf(dib.Get()) : CDibInfo();
}

// One way of storing turned pixels along with their orientation, and how close the upright result
// must be.
struct CStoredFormat {
  const char* m_pszName;
  // The file that stores these pixels with this orientation.
  std::function<CFileBytes(HDIB hStored, int nOrientation)> m_make;
  int m_nTolerance;  // largest channel difference after the round trip
};

// PNG gets a big-endian EXIF block and the others little-endian, so both byte orders are read.
// HEIC and AVIF carry the orientation twice, as the HEIF transform and in EXIF. Tolerances are 12
// for JPEG, 2 for the lossless HEIF encoders and 0 for the rest.
std::vector<CStoredFormat> StoredFormats() {
  return {
      {"JPEG",
       [](HDIB h, int n) { return WithJpegExif(Written(h, SaveJpegBest), ExifBlock(n, 0)); }, 12},
      {"PNG", [](HDIB h, int n) { return WithPngExif(Written(h, SavePNG), ExifBlock(n, 0, true)); },
       0},
      {"TIFF", [](HDIB h, int n) { return WithTiffOrientation(Written(h, SaveTIF), n); }, 0},
      {"WebP", [](HDIB h, int n) { return WebpBytes(h, true, ExifBlock(n, 0)); }, 0},
      {"HEIC", [](HDIB h, int n) { return HeifBytes(h, false, true, n, ExifBlock(n, 0)); }, 2},
      {"AVIF", [](HDIB h, int n) { return HeifBytes(h, true, true, n, ExifBlock(n, 0)); }, 2},
  };
}

TEST(PhoneFiles, EachStoredOrientationIsReadUpright) {
  // Wider than high and smooth, so that JPEG keeps it close and a wrong turn shows.
  CDibHolder upright(MakePatternDib(29, 17, 24, 0, true));
  // The expected pixels come from the upright block, before any turning.
  const CRgba want = ToRgba(upright.Get());
  for (const CStoredFormat& format : StoredFormats())
    for (int nOrientation = 1; nOrientation <= 8; ++nOrientation) {
      SCOPED_TRACE(std::string(format.m_pszName) + " orientation " + std::to_string(nOrientation));
      // Turning the upright by the orientation gives the pixels a file stores; the reader must
      // apply the orientation, give back 29x17 and the upright pixels, and report the orientation
      // it found.
      CDibHolder stored(StoredForOrientation(upright.Get(), nOrientation));
      CDibHolder read;
      const CDibInfo info = Decoded(format.m_make(stored.Get(), nOrientation), read);
      ASSERT_TRUE(read) << PicLibErrorText(GetLastPicLibError());
      EXPECT_EQ(LayoutProblem(read.Get()), "");
      EXPECT_EQ(info.m_nWidth, 29);
      EXPECT_EQ(info.m_nHeight, 17);
      EXPECT_LE(MaxDifference(ToRgba(read.Get()), want), format.m_nTolerance);
      EXPECT_EQ(GetLastPicLibOrientation(), nOrientation);
    }
}

// Files without EXIF: each must be typed by content and decode at the expected depth within
// tolerance, and must report no resolution and orientation 1.
TEST(PhoneFiles, WebpHeicAndAvifGiveTheirPixels) {
  CDibHolder noisy(MakePatternDib(23, 19, 24));
  CDibHolder smooth(MakePatternDib(48, 40, 24, 0, true));
  CDibHolder alpha(MakePatternDib(13, 11, 32));
  // Noisy blocks go to the lossless encoders and smooth ones to the lossy, matching tolerances of
  // 0, 2 and 16; the 32-bit block checks that lossless WebP keeps alpha.
  const struct {
    const char* m_pszName;
    HDIB m_hDib;
    CFileBytes m_file;
    int m_nType;
    int m_nBits;
    int m_nTolerance;
  } kCases[] = {
      {"lossless WebP", noisy.Get(), WebpBytes(noisy.Get(), true), PIC_WEBP, 24, 0},
      {"lossless WebP with alpha", alpha.Get(), WebpBytes(alpha.Get(), true), PIC_WEBP, 32, 0},
      {"lossy WebP", smooth.Get(), WebpBytes(smooth.Get(), false), PIC_WEBP, 24, 16},
      {"lossless HEIC", noisy.Get(), HeifBytes(noisy.Get(), false, true), PIC_HEIF, 24, 2},
      {"lossy HEIC", smooth.Get(), HeifBytes(smooth.Get(), false, false), PIC_HEIF, 24, 16},
      {"lossless AVIF", noisy.Get(), HeifBytes(noisy.Get(), true, true), PIC_AVIF, 24, 2},
      {"lossy AVIF", smooth.Get(), HeifBytes(smooth.Get(), true, false), PIC_AVIF, 24, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_pszName);
    ASSERT_FALSE(c.m_file.empty());
    EXPECT_EQ(piclib::TypeOf(c.m_file.data(), c.m_file.size(), c.m_file.size()), c.m_nType);
    CDibHolder read;
    const CDibInfo info = Decoded(c.m_file, read);
    ASSERT_TRUE(read) << PicLibErrorText(GetLastPicLibError());
    EXPECT_EQ(LayoutProblem(read.Get()), "");
    EXPECT_EQ(info.m_nBits, c.m_nBits);
    // Alpha is compared only in the 32-bit case.
    const bool bAlpha = c.m_nBits == 32;
    EXPECT_LE(MaxDifference(ToRgba(read.Get(), bAlpha), ToRgba(c.m_hDib, bAlpha), bAlpha),
              c.m_nTolerance);
    EXPECT_EQ(info.m_nPpmX, 0);
    EXPECT_EQ(GetLastPicLibOrientation(), 1);
  }
}

// The names don't match the contents: a .jpg holding WebP, a .png holding HEIC and a .heic holding
// AVIF must each be typed by content.
TEST(PhoneFiles, RecognisedByContentWhateverTheName) {
  CDibHolder dib(MakePatternDib(9, 7, 24));
  CTempDir dir;
  const struct {
    const char* m_pszName;
    CFileBytes m_file;
    int m_nType;
  } kCases[] = {{"listing.jpg", WebpBytes(dib.Get(), true), PIC_WEBP},
                {"photo.png", HeifBytes(dib.Get(), false, false), PIC_HEIF},
                {"photo.heic", HeifBytes(dib.Get(), true, false), PIC_AVIF}};
  for (const auto& c : kCases) {
    WriteBytes(dir.Path() / c.m_pszName, c.m_file);
    EXPECT_EQ(FileType(dir.File(c.m_pszName).c_str()), c.m_nType) << c.m_pszName;
  }
}

// The resolution is the file header's where it has one, else the EXIF block's; turned with the
// picture.
TEST(PhoneFiles, ExifResolutionWhereTheHeaderHasNone) {
  // plain has no resolution; at300's 11811 pixels per metre is 300 dpi (300 / 0.0254 m).
  CDibHolder plain(MakePatternDib(12, 8, 24, 0, true));
  CDibHolder at300(MakePatternDib(12, 8, 24, 11811, true));
  CDibHolder wide(MakePatternDib(12, 8, 24, 0, true));
  {
    // 600 dpi across and 300 down, stored lying on its side.
    std::uint8_t* p = DibLock(wide.Get());
    // Offsets 38 and 42 hold the horizontal and vertical resolution in pixels per metre: 600 /
    // 0.0254 rounds to 23622.
    piclib::Put32(p + 38, 23622);
    piclib::Put32(p + 42, 11811);
    DibUnlock(wide.Get());
  }
  // EXIF's 600 dpi gives 23622 where the header has none, while at300's header wins with 11811. A
  // camera's 72 dpi gives 2835 (72 / 0.0254 = 2834.6, rounded). The sideways files swap wide's
  // 23622 across and 11811 down, because orientations 8 and 6 turn the picture a quarter.
  const struct {
    const char* m_pszName;
    CFileBytes m_file;
    int m_nPpmX, m_nPpmY;
  } kCases[] = {
      {"JPEG without density", WithJpegExif(Written(plain.Get(), SaveJpegBest), ExifBlock(0, 600)),
       23622, 23622},
      {"JPEG with density", WithJpegExif(Written(at300.Get(), SaveJpegBest), ExifBlock(0, 600)),
       11811, 11811},
      {"PNG without pHYs", WithPngExif(Written(plain.Get(), SavePNG), ExifBlock(0, 600)), 23622,
       23622},
      {"PNG with pHYs", WithPngExif(Written(at300.Get(), SavePNG), ExifBlock(0, 600)), 11811, 11811},
      {"WebP", WebpBytes(plain.Get(), true, ExifBlock(0, 600, true)), 23622, 23622},
      {"HEIC", HeifBytes(plain.Get(), false, false, 1, ExifBlock(0, 600)), 23622, 23622},
      {"a camera's", WithJpegExif(Written(plain.Get(), SaveJpegBest), ExifBlock(6, 72)), 2835,
       2835},
      {"TIFF on its side", WithTiffOrientation(Written(wide.Get(), SaveTIF), 8), 11811, 23622},
      {"JPEG on its side", WithJpegExif(Written(wide.Get(), SaveJpegBest), ExifBlock(6, 0)), 11811,
       23622},
  };
  // Each file must decode and report the expected resolutions on both axes.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_pszName);
    CDibHolder read;
    const CDibInfo info = Decoded(c.m_file, read);
    ASSERT_TRUE(read) << PicLibErrorText(GetLastPicLibError());
    EXPECT_EQ(info.m_nPpmX, c.m_nPpmX);
    EXPECT_EQ(info.m_nPpmY, c.m_nPpmY);
  }
}

}  // namespace
