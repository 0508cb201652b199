// The BMP reader against the public BMP conformance files: good files match their reference
// renderings, bad files are refused with their error code or give only what is recoverable,
// questionable files load sensibly or are refused cleanly.

#include "image/imageload/ImageLoad.h"
#include "tests/imageload/PicTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Holds the suite's g (good), b (bad), q (questionable) and reference folders.
fs::path SuiteDir() { return fs::path(CENTROVA_SHARED_DIR) / "testdata" / "bmpsuite"; }

// Files whose reference rendering has another name than their own; "" when the rendering
// cannot be compared (a colour profile applied, a different picture).
const std::map<std::string, std::string> kReferenceOf = {
    {"pal1wb", "pal1"},
    {"pal4rle", "pal4"},
    {"pal8-0", "pal8"},
    {"pal8nonsquare", "pal8nonsquare-e"},
    {"pal8os2", "pal8"},
    {"pal8rle", "pal8"},
    {"pal8topdown", "pal8"},
    {"pal8v4", "pal8"},
    {"pal8v5", "pal8"},
    {"rgb16-565pal", "rgb16-565"},
    {"rgb16bfdef", "rgb16"},
    {"rgb24pal", "rgb24"},
    {"rgb32", "rgb24"},
    {"rgb32bf", "rgb24"},
    {"rgb32bfdef", "rgb24"},
    {"pal8os2-hs", "pal8"},
    {"pal8os2-sz", "pal8"},
    {"pal8os2sp", "pal8"},
    {"pal8os2v2", "pal8"},
    {"pal8os2v2-16", "pal8"},
    {"pal8os2v2-40sz", "pal8"},
    {"pal8os2v2-sz", "pal8"},
    {"pal8offs", "pal8"},
    {"pal8oversizepal", "pal8"},
    {"rgb24largepal", "rgb24"},
    {"rgb24lprof", "rgb24"},
    {"rgb24prof", "rgb24"},
    {"rgb24prof2", ""},
    {"rgb24rle24", ""},
    {"rgb32-111110", "rgb24"},
    {"rgb32-xbgr", "rgb24"},
    {"rgb32fakealpha", "rgb24"},
    {"rgb32h52", "rgb24"},
    {"rgb16faketrns", "rgb16"},
    {"rgba32-1", "rgba32"},
    {"rgba32-2", "rgba32"},
    {"rgba32abf", "rgba32"},
    {"rgba32h56", "rgba32"},
    {"pal4rlecut", "pal4rlecut-0"},
    {"pal4rletrns", "pal4rletrns-0"},
    {"pal8rlecut", "pal8rlecut-0"},
    {"pal8rletrns", "pal8rletrns-0"},
};

// Gives reference/<stem>.png, or the mapped name when the stem is listed. For example,
// pal8topdown.bmp gives reference/pal8.png. A stem mapped to "" gives an empty path, meaning no
// comparison.
fs::path ReferenceOf(const fs::path& bmp) {
  const std::string strStem = bmp.stem().string();
  const auto it = kReferenceOf.find(strStem);
  if (it != kReferenceOf.end() && it->second.empty())
    return {};
  return SuiteDir() / "reference" / ((it == kReferenceOf.end() ? strStem : it->second) + ".png");
}

// Decodes a file and compares it with its reference; returns the largest channel difference.
int DifferenceFromReference(const fs::path& bmp, HDIB hDib) {
  // A reference that does not load gives -2, which fails the nDiff >= 0 check in
  // GoodFilesMatchTheirReference.
  CDibHolder ref(LoadPNG(ReferenceOf(bmp).c_str()));
  if (!ref)
    return -2;
  // Alpha is compared only when both the decoded image and the reference are 32-bit. Otherwise
  // only the colour channels count.
  const bool bAlpha = InfoOf(hDib).m_nBits == 32 && InfoOf(ref.Get()).m_nBits == 32;
  return MaxDifference(ToRgba(hDib, bAlpha), ToRgba(ref.Get(), bAlpha), bAlpha);
}

class BmpSuite : public ::testing::Test {
protected:
  void SetUp() override {
    // The suite is optional test data, so its absence skips every test instead of failing it.
    if (!fs::is_directory(SuiteDir()))
      GTEST_SKIP() << "no BMP suite at " << SuiteDir();
  }
};

// Channels narrower than 8 bits may round differently from the reference by one step.
constexpr int kTolerance = 1;

TEST_F(BmpSuite, GoodFilesMatchTheirReference) {
  int nFiles = 0;
  for (const auto& entry : fs::directory_iterator(SuiteDir() / "g")) {
    const fs::path& path = entry.path();
    SCOPED_TRACE(path.filename().string());
    CDibHolder dib(LoadBMP(path.c_str()));
    ASSERT_TRUE(dib) << PicLibErrorText(GetLastPicLibError());
    // An empty string from LayoutProblem means the block has the expected layout.
    EXPECT_EQ(LayoutProblem(dib.Get()), "");
    const int nDiff = DifferenceFromReference(path, dib.Get());
    EXPECT_GE(nDiff, 0);
    EXPECT_LE(nDiff, kTolerance);
    ++nFiles;
  }
  // Fails if the folder yields 20 files or fewer, so a misplaced or mostly empty suite cannot pass
  // unnoticed.
  EXPECT_GT(nFiles, 20);
}

TEST_F(BmpSuite, GoodFilesKeepTheirDepthAndResolution) {
  // The table records the depth the reader delivers, not always the file's own depth. rgb16-565
  // and rgb32bf come back as 24 bits, while rgb32 and rgb32bfdef stay 32.
  const struct {
    const char* m_psz;
    int m_nBits;
  } kCases[] = {
      {"pal1.bmp", 1},       {"pal4.bmp", 4},    {"pal4rle.bmp", 4}, {"pal8.bmp", 8},
      {"pal8rle.bmp", 8},    {"pal8os2.bmp", 8}, {"rgb16.bmp", 16},  {"rgb16bfdef.bmp", 16},
      {"rgb16-565.bmp", 24}, {"rgb24.bmp", 24},  {"rgb32.bmp", 32},  {"rgb32bfdef.bmp", 32},
      {"rgb32bf.bmp", 24},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_psz);
    CDibHolder dib(LoadBMP((SuiteDir() / "g" / c.m_psz).c_str()));
    ASSERT_TRUE(dib);
    EXPECT_EQ(InfoOf(dib.Get()).m_nBits, c.m_nBits);
  }
  CDibHolder dib(LoadBMP((SuiteDir() / "g" / "pal8nonsquare.bmp").c_str()));
  ASSERT_TRUE(dib);
  // 2835 by 1417 pixels per metre is a 2:1 ratio, so both resolution fields must be carried
  // through separately.
  EXPECT_EQ(InfoOf(dib.Get()).m_nPpmX, 2835);
  EXPECT_EQ(InfoOf(dib.Get()).m_nPpmY, 1417);
}

// Each bad file maps to its expected error code. A code of 0 means the file must load what can be
// recovered, in a valid layout.
TEST_F(BmpSuite, BadFilesAreRefusedOrRecovered) {
  // 0: loads what is recoverable.
  const std::map<std::string, int> kExpected = {
      {"badbitcount.bmp", PIC_ERR_CORRUPT},
      {"badbitssize.bmp", 0},
      {"baddens1.bmp", 0},
      {"baddens2.bmp", 0},
      {"badfilesize.bmp", 0},
      {"badheadersize.bmp", PIC_ERR_CORRUPT},
      {"badpalettesize.bmp", PIC_ERR_CORRUPT},
      {"badplanes.bmp", PIC_ERR_CORRUPT},
      {"badrle.bmp", PIC_ERR_CORRUPT},
      {"badrle4.bmp", PIC_ERR_CORRUPT},
      {"badrle4bis.bmp", PIC_ERR_CORRUPT},
      {"badrle4ter.bmp", PIC_ERR_CORRUPT},
      {"badrlebis.bmp", PIC_ERR_CORRUPT},
      {"badrleter.bmp", PIC_ERR_CORRUPT},
      {"badwidth.bmp", PIC_ERR_CORRUPT},
      {"pal8badindex.bmp", 0},
      {"reallybig.bmp", PIC_ERR_TOO_LARGE},
      {"rgb16-880.bmp", 0},
      {"rletopdown.bmp", PIC_ERR_CORRUPT},
      {"shortfile.bmp", PIC_ERR_TRUNCATED},
  };
  for (const auto& entry : fs::directory_iterator(SuiteDir() / "b")) {
    const std::string strName = entry.path().filename().string();
    SCOPED_TRACE(strName);
    CDibHolder dib(LoadBMP(entry.path().c_str()));
    const auto it = kExpected.find(strName);
    // Every file in b must be listed, so a newly added suite file fails until it is classified.
    ASSERT_NE(it, kExpected.end()) << "new file in the suite";
    // A loaded block counts as code 0, so a file expected to be refused fails here if it loads,
    // and the reverse also fails.
    EXPECT_EQ(dib ? 0 : GetLastPicLibError(), it->second);
    if (dib) {
      EXPECT_EQ(LayoutProblem(dib.Get()), "");
    }
  }
}

TEST_F(BmpSuite, QuestionableFilesLoadSensiblyOrAreRefusedCleanly) {
  // Only these variants may be refused, each with its stated code. Every other questionable file
  // must load.
  const std::map<std::string, int> kRefused = {
      {"pal1huffmsb.bmp", PIC_ERR_UNSUPPORTED},
      {"rgb24jpeg.bmp", PIC_ERR_UNSUPPORTED},
      {"rgb24png.bmp", PIC_ERR_UNSUPPORTED},
      {"rgba64.bmp", PIC_ERR_UNSUPPORTED},
  };
  for (const auto& entry : fs::directory_iterator(SuiteDir() / "q")) {
    const fs::path& path = entry.path();
    SCOPED_TRACE(path.filename().string());
    CDibHolder dib(LoadBMP(path.c_str()));
    const auto it = kRefused.find(path.filename().string());
    if (it != kRefused.end()) {
      EXPECT_FALSE(dib);
      EXPECT_EQ(GetLastPicLibError(), it->second);
      continue;
    }
    ASSERT_TRUE(dib) << PicLibErrorText(GetLastPicLibError());
    EXPECT_EQ(LayoutProblem(dib.Get()), "");
    // Comparison happens only when ReferenceOf gives a path and that file exists.
    if (const fs::path ref = ReferenceOf(path); !ref.empty() && fs::exists(ref)) {
      EXPECT_LE(DifferenceFromReference(path, dib.Get()), kTolerance);
    }
  }
}

}  // namespace
