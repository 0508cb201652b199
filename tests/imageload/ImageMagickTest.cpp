// The readers against files written by an independent program: ImageMagick writes each
// format at each depth, and our decoding must match its own decoding of the same file.

#include "image/imageload/ImageLoad.h"
#include "tests/imageload/PicTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One case is one file that ImageMagick writes from the shared source. Its fields say how our
// reader must detect and decode that file.
struct CCase {
  const char* m_pszFile;     // output name; the prefix before ':' chooses ImageMagick's coder
  const char* m_pszOptions;  // convert options between the source and the output
  int m_nType;               // what FileType must say
  int m_nBits;               // depth our reader must deliver
  int m_nTolerance;          // largest channel difference from ImageMagick's decoding
  bool m_bAlpha;             // compare the fourth channel too
};

// Delivered depth can differ from the written one. RGB565 BMP comes back as 24 bits, 16-bit gray
// and RGB samples as 8 per channel, and 2-bit PNG as 4 bits. Nonzero tolerances cover lossy coders
// and 16-to-8-bit rounding.
const CCase kCases[] = {
    {"BMP3:bilevel.bmp", "-monochrome -compress none", PIC_BMP, 1, 0, false},
    {"BMP3:pal16.bmp", "+dither -colors 16 -compress none", PIC_BMP, 4, 0, false},
    {"BMP3:pal256.bmp", "+dither -colors 200 -compress none", PIC_BMP, 8, 0, false},
    {"BMP3:rle8.bmp", "+dither -colors 200 -compress RLE", PIC_BMP, 8, 0, false},
    {"BMP:rgb555.bmp", "-define bmp:subtype=RGB555", PIC_BMP, 16, 1, false},
    {"BMP:rgb565.bmp", "-define bmp:subtype=RGB565", PIC_BMP, 24, 1, false},
    {"BMP3:rgb.bmp", "-type truecolor", PIC_BMP, 24, 0, false},
    {"BMP:rgba.bmp", "-alpha set -channel A -fx 0.5+0.4*u +channel", PIC_BMP, 32, 0, true},
    {"GIF:two.gif", "+dither -colors 2", PIC_GIF, 1, 0, false},
    {"GIF:sixteen.gif", "+dither -colors 16", PIC_GIF, 4, 0, false},
    {"GIF:many.gif", "+dither -colors 200", PIC_GIF, 8, 0, false},
    {"GIF:interlaced.gif", "+dither -colors 200 -interlace GIF", PIC_GIF, 8, 0, false},
    {"PCX:pal256.pcx", "+dither -colors 200 -type palette", PIC_PCX, 8, 0, false},
    {"PCX:rgb.pcx", "-type truecolor", PIC_PCX, 24, 0, false},
    // ImageMagick writes rows in the order its orientation tag says; both orders are tested.
    {"TGA:mapped.tga", "+dither -colors 200 -type palette", PIC_TGA, 8, 0, false},
    {"TGA:topdown.tga", "-orient TopLeft -type truecolor", PIC_TGA, 24, 0, false},
    {"TGA:gray.tga", "-type grayscale", PIC_TGA, 8, 0, false},
    {"TGA:rgb.tga", "-type truecolor", PIC_TGA, 24, 0, false},
    {"TGA:rle.tga", "-type truecolor -compress RLE", PIC_TGA, 24, 0, false},
    {"TGA:rgba.tga", "-alpha set -channel A -fx 0.5+0.4*u +channel", PIC_TGA, 32, 0, true},
    {"JPEG:gray.jpeg", "-type grayscale", PIC_JPG, 8, 1, false},
    {"JPEG:rgb.jpeg", "-type truecolor", PIC_JPG, 24, 1, false},
    {"JPEG:progressive.jpg", "-type truecolor -interlace plane", PIC_JPG, 24, 1, false},
    {"JPEG:cmyk.jpg", "-colorspace cmyk", PIC_JPG, 24, 1, false},
    {"TIFF:bilevel.tiff", "-monochrome -depth 1", PIC_TIF, 1, 0, false},
    {"TIFF:group4.tif", "-monochrome -compress group4", PIC_TIF, 1, 0, false},
    // ImageMagick rounds some 16-bit colour-map entries down.
    {"TIFF:pal16.tif", "+dither -colors 16 -type palette", PIC_TIF, 4, 1, false},
    {"TIFF:pal256.tif", "+dither -colors 200 -type palette", PIC_TIF, 8, 1, false},
    {"TIFF:gray.tif", "-type grayscale", PIC_TIF, 8, 0, false},
    {"TIFF:gray16.tif", "-type grayscale -depth 16", PIC_TIF, 8, 1, false},
    {"TIFF:rgb.tif", "-type truecolor", PIC_TIF, 24, 0, false},
    {"TIFF:rgb16.tif", "-type truecolor -depth 16", PIC_TIF, 24, 1, false},
    {"TIFF:rgba.tif", "-alpha set -channel A -fx 0.5+0.4*u +channel", PIC_TIF, 32, 0, true},
    {"TIFF:cmyk.tif", "-colorspace cmyk", PIC_TIF, 24, 1, false},
    {"TIFF:tiled.tif", "-type truecolor -define tiff:tile-geometry=16x16", PIC_TIF, 24, 0, false},
    {"TIFF:planes.tif", "-type truecolor -interlace plane", PIC_TIF, 24, 0, false},
    {"TIFF:jpeg.tif", "-type truecolor -compress jpeg", PIC_TIF, 24, 2, false},
    {"TIFF:bottomup.tif", "-orient BottomLeft +dither -colors 16 -type palette", PIC_TIF, 4, 1,
     false},
    {"TIFF:bottomplanes.tif", "-orient BottomLeft -type truecolor -interlace plane", PIC_TIF, 24, 0,
     false},
    {"PNG8:bilevel.png", "+dither -colors 2 -define png:bit-depth=1", PIC_PNG, 1, 0, false},
    {"PNG8:four.png", "+dither -colors 4 -define png:bit-depth=2", PIC_PNG, 4, 0, false},
    {"PNG8:sixteen.png", "+dither -colors 16 -define png:bit-depth=4", PIC_PNG, 4, 0, false},
    {"PNG8:many.png", "+dither -colors 200", PIC_PNG, 8, 0, false},
    {"PNG:gray.png", "-type grayscale", PIC_PNG, 8, 0, false},
    {"PNG:gray16.png", "-type grayscale -depth 16", PIC_PNG, 8, 1, false},
    {"PNG24:rgb.png", "-type truecolor", PIC_PNG, 24, 0, false},
    {"PNG48:rgb16.png", "-type truecolor", PIC_PNG, 24, 1, false},
    {"PNG32:rgba.png", "-alpha set -channel A -fx 0.5+0.4*u +channel", PIC_PNG, 32, 0, true},
    {"PNG24:interlaced.png", "-type truecolor -interlace PNG", PIC_PNG, 24, 0, false},
};

// Maps a type code to the path-based loader. Unknown codes give nullptr, which
// ResolutionReachesTheHeader checks before calling.
HDIB (*LoaderOf(int nType))(const char*) {
  switch (nType) {
    case PIC_BMP:
      return LoadBMP;
    case PIC_GIF:
      return LoadGIF;
    case PIC_PCX:
      return LoadPCX;
    case PIC_TGA:
      return LoadTGA;
    case PIC_JPG:
      return LoadJPG;
    case PIC_TIF:
      return LoadTIF;
    case PIC_PNG:
      return LoadPNG;
    default:
      return nullptr;
  }
}

// Drops the coder prefix: "BMP3:rgb.bmp" gives "rgb.bmp". Without a ':', find returns npos, npos +
// 1 wraps to 0, and the whole string is kept.
std::string NameOf(const char* pszSpec) {
  const std::string str = pszSpec;
  return str.substr(str.find(':') + 1);
}

class ImageMagick : public ::testing::Test {
protected:
  // Runs once for the whole suite. When convert is missing it returns before creating s_pDir, and
  // SetUp then skips every test before s_pDir is used.
  static void SetUpTestSuite() {
    if (!HaveConvert())
      return;
    s_pDir = new CTempDir;
    const std::string strSource = s_pDir->File("source.png");
    // A plasma with a fixed seed: many colours, smooth enough for JPEG.
    s_bReady = RunCommand("convert -seed 7 -size 37x23 plasma:red-blue -depth 8 " + strSource);
  }
  // Deleting the temporary directory object once all tests have run. s_pDir is reset to nullptr
  // afterwards.
  static void TearDownTestSuite() {
    delete s_pDir;
    s_pDir = nullptr;
  }
  void SetUp() override {
    if (!HaveConvert())
      GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Fails each test if the shared source could not be written, instead of letting it read
    // missing files.
    ASSERT_TRUE(s_bReady);
  }

  // One convert run writes every case, another decodes them all: starting ImageMagick once
  // per file would take most of the test's time.
  static bool WriteAndDecodeCases() {
    // -respect-parentheses keeps each case's options inside its own parenthesised group, so one
    // case's settings do not leak into the next.
    std::string strWrite = "convert " + s_pDir->File("source.png") + " -respect-parentheses";
    std::string strDecode = "convert";
    for (const CCase& c : kCases) {
      const std::string strSpec = c.m_pszFile;
      const std::string strPath = s_pDir->File(NameOf(c.m_pszFile));
      // Each group clones the source, applies the case's options, and writes through the case's
      // coder prefix to the bare output name. It then deletes the clone, so the next group starts
      // from the source again.
      strWrite += std::string(" \\( +clone ") + c.m_pszOptions + " -write " +
                  strSpec.substr(0, strSpec.find(':') + 1) + strPath + " +delete \\)";
      strDecode += " " + strPath;
    }
    // The write run ends in null: so no extra file is produced. The decode run reads the files in
    // kCases order, and +adjoin with %d numbers its outputs from 0, so decoded-i.rgba is
    // ImageMagick's decoding of kCases[i].
    return RunCommand(strWrite + " null:") &&
           RunCommand(strDecode +
                      " -auto-orient -depth 8 +adjoin rgba:" + s_pDir->File("decoded-%d.rgba"));
  }

  // ImageMagick's own decoding of case i, as 8-bit RGBA.
  static CRgba Decoded(std::size_t i) {
    // 37 x 23 is the source size from SetUpTestSuite. Orientation options in the cases do not
    // change it, because decoding runs with -auto-orient.
    CRgba img;
    img.m_nWidth = 37;
    img.m_nHeight = 23;
    img.m_pixels = ReadBytes(s_pDir->File("decoded-" + std::to_string(i) + ".rgba"));
    // A correct file is 4 * 37 * 23 = 3404 bytes. Any other size clears the pixels, so a short or
    // missing decoding is not compared as partial data.
    if (img.m_pixels.size() != 4u * 37 * 23)
      img.m_pixels.clear();
    return img;
  }
  // ImageMagick's decoding of any file.
  static CRgba DecodedFile(const std::string& strFile) {
    const std::string strRaw = s_pDir->File("file.rgba");
    CRgba img;
    // The path is quoted for the shell, so a name with brackets such as "pages.tif[0]" reaches
    // convert intact. A failed run returns an image with no size or pixels.
    if (!RunCommand("convert '" + strFile + "' -auto-orient -depth 8 rgba:" + strRaw))
      return img;
    img.m_nWidth = 37;
    img.m_nHeight = 23;
    img.m_pixels = ReadBytes(strRaw);
    if (img.m_pixels.size() != 4u * 37 * 23)
      img.m_pixels.clear();
    return img;
  }

  static CTempDir* s_pDir;
  static bool s_bReady;
};

// Shared by all tests of the fixture. They stay null and false when convert is absent.
CTempDir* ImageMagick::s_pDir = nullptr;
bool ImageMagick::s_bReady = false;

TEST_F(ImageMagick, ReadersMatchItsDecodingAtEachDepth) {
  // All cases are written and decoded in one go before any is checked, so a failure here stops the
  // test before any per-case check.
  ASSERT_TRUE(WriteAndDecodeCases());
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const CCase& c = kCases[i];
    const std::string strPath = s_pDir->File(NameOf(c.m_pszFile));
    SCOPED_TRACE(std::string(c.m_pszFile) + " " + c.m_pszOptions);
    // The detected type must agree with the coder that wrote the file, independent of the loader
    // used next.
    EXPECT_EQ(FileType(strPath.c_str()), c.m_nType);
    CDibHolder dib(LoaderOf(c.m_nType)(strPath.c_str()));
    ASSERT_TRUE(dib) << PicLibErrorText(GetLastPicLibError());
    EXPECT_EQ(LayoutProblem(dib.Get()), "");
    EXPECT_EQ(InfoOf(dib.Get()).m_nBits, c.m_nBits);
    // Decoded(i) is indexed by position, so the loop index must follow the kCases order used by
    // WriteAndDecodeCases.
    const int nDiff = MaxDifference(ToRgba(dib.Get(), c.m_bAlpha), Decoded(i), c.m_bAlpha);
    EXPECT_GE(nDiff, 0);
    EXPECT_LE(nDiff, c.m_nTolerance);
  }
}

TEST_F(ImageMagick, MultiPageTiffGivesItsFirstPage) {
  // The TIFF gets two pages: the source, and the source negated. A reader that took the second
  // page would differ everywhere.
  const std::string strSource = s_pDir->File("source.png"), strPath = s_pDir->File("pages.tif");
  ASSERT_TRUE(RunCommand("convert " + strSource + " -type truecolor \\( " + strSource +
                         " -negate \\) " + strPath));
  CDibHolder dib(LoadTIF(strPath.c_str()));
  ASSERT_TRUE(dib);
  // "[0]" makes ImageMagick read only the first page. The match must be exact.
  EXPECT_EQ(MaxDifference(ToRgba(dib.Get()), DecodedFile(strPath + "[0]")), 0);
}

TEST_F(ImageMagick, ResolutionReachesTheHeader) {
  // 300 dpi is 11811 pixels per metre.
  const char* kFiles[] = {"res.bmp", "res.tif", "res.jpg", "res.png", "res.pcx"};
  std::string strCommand =
      "convert " + s_pDir->File("source.png") + " -units PixelsPerInch -density 300";
  for (const char* psz : kFiles)
    strCommand += " -write " + s_pDir->File(psz);
  ASSERT_TRUE(RunCommand(strCommand + " null:"));
  for (const char* psz : kFiles) {
    const std::string strPath = s_pDir->File(psz);
    SCOPED_TRACE(psz);
    // The loader is chosen from FileType's result, so a misdetected file fails ASSERT_NE instead
    // of being read by the wrong reader.
    const auto load = LoaderOf(FileType(strPath.c_str()));
    ASSERT_NE(load, nullptr);
    CDibHolder dib(load(strPath.c_str()));
    ASSERT_TRUE(dib);
    // 300 / 0.0254 is 11811.02. The tolerance of 1 allows for formats that store dots per inch or
    // round when converting to pixels per metre.
    EXPECT_NEAR(InfoOf(dib.Get()).m_nPpmX, 11811, 1);
    EXPECT_NEAR(InfoOf(dib.Get()).m_nPpmY, 11811, 1);
  }
}

}  // namespace
