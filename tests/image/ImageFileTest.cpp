// Load and Save against a recording stand-in for the image library.

#include "tests/image/DibFixture.h"
#include "tests/image/FakeImageLoad.h"
#include "image/StampImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dibtest;

namespace {

// Every test starts from a default fake library, so file types, queued blocks and recorded calls
// never carry over. TearDown frees a block still queued in m_hNext that no read took.
class ImageFile : public ::testing::Test {
protected:
  void SetUp() override { g_fakeLibrary = CFakeLibrary(); }
  void TearDown() override { DibFree(g_fakeLibrary.m_hNext); }
  using Calls = std::vector<std::string>;
};

// An image that holds a scan loaded from "scan.bmp".
void LoadScan(CStampImage& image) {
  // Answers PIC_BMP and queues a 4 x 3, 8-bit block for the BMP reader. The recorded calls are
  // then cleared, so each test sees only the calls of its own step. ASSERT_TRUE here returns only
  // from this helper, not from the calling test.
  g_fakeLibrary.m_nFileType = PIC_BMP;
  g_fakeLibrary.m_hNext = MakeDib(4, 3, 8);
  ASSERT_TRUE(image.Load("scan.bmp"));
  g_fakeLibrary.m_calls.clear();
}

}  // namespace

// The last four characters decide, in either case, so ".bmp" alone is enough. ".jpeg", ".tiff", a
// trailing space, an extension before a slash, an empty name and nullptr all give -1. PNG gets no
// code here, even though type 7 has a reader.
TEST_F(ImageFile, TypeFromExtensionComparesTheLastFourCharacters) {
  struct {
    const char* pszName;
    int nType;
  } const cases[] = {
      {"scan.bmp", 1}, {"SCAN.BMP", 1}, {"a.gif", 2},      {"a.Pcx", 3},
      {"a.tga", 4},    {"a.JPG", 5},    {"b.tif", 6},      {".bmp", 1},
      {"a.jpeg", -1},  {"a.png", -1},   {"bmp", -1},       {"", -1},
      {"a.tiff", -1},  {"a.bmp ", -1},  {"dir.bmp/x", -1}, {nullptr, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CStampImage::TypeFromExtension(c.pszName), c.nType)
        << (c.pszName ? c.pszName : "null");
}

// With type -1 the extension picks the writer, and an explicit type overrides it, so type 1 writes
// BMP into "out.png". Unknown extensions and codes 0, 7 and -2 write nothing and return 0, keeping
// the scan's type and name. Status 12 is preset to show that Save leaves the status alone.
TEST_F(ImageFile, SaveChoosesTheWriterByCodeOrExtension) {
  struct {
    const char* pszName;
    int nType;
    const char* pszCall;  // nullptr: nothing written
  } const cases[] = {
      {"out.jpg", -1, "SaveJPG out.jpg"},
      {"out.BMP", -1, "SaveBMP out.BMP"},
      {"out.gif", -1, "SaveGIF out.gif"},
      {"out.pcx", -1, "SavePCX out.pcx"},
      {"out.tga", -1, "SaveTGA out.tga"},
      {"out.tif", -1, "SaveTIF out.tif"},
      {"out.png", -1, nullptr},
      {"out.png", 1, "SaveBMP out.png"},
      {"out.bmp", 0, nullptr},
      {"out.bmp", 7, nullptr},
      {"out.bmp", -2, nullptr},
  };
  for (const auto& c : cases) {
    CStampImage image;
    LoadScan(image);
    image.m_nStatus = 12;
    g_fakeLibrary.m_nWriterResult = -1007;
    const int nResult = image.Save(c.pszName, c.nType);
    const std::string strCase = std::string(c.pszName) + " " + std::to_string(c.nType);
    EXPECT_EQ(image.GetStatus(), 12) << strCase;
    if (!c.pszCall) {
      EXPECT_EQ(nResult, 0) << strCase;
      EXPECT_TRUE(g_fakeLibrary.m_calls.empty()) << strCase;
      EXPECT_EQ(image.GetFileType(), PIC_BMP) << strCase;
      EXPECT_STREQ(image.GetFileName(), "scan.bmp") << strCase;
      continue;
    }
    EXPECT_EQ(nResult, -1007) << strCase;  // the writer's result, unchanged
    EXPECT_EQ(g_fakeLibrary.m_calls, Calls{c.pszCall}) << strCase;
    // The writer receives the image's own block.
    EXPECT_EQ(g_fakeLibrary.m_hWritten, image.GetBlock()) << strCase;
    // The stored type is the extension's code when -1 was passed, otherwise the code passed in.
    EXPECT_EQ(image.GetFileType(),
              c.nType == -1 ? CStampImage::TypeFromExtension(c.pszName) : c.nType);
    EXPECT_STREQ(image.GetFileName(), c.pszName) << strCase;
  }
}

// Quality defaults to 50, and the JPEG writer receives whatever m_nJpegQuality holds at the time
// of the call.
TEST_F(ImageFile, SaveHandsTheJpegQualityToTheWriter) {
  CStampImage image;
  LoadScan(image);
  EXPECT_EQ(image.Save("out.jpg"), 1);
  EXPECT_EQ(g_fakeLibrary.m_nQuality, 50);
  image.m_nJpegQuality = 80;
  image.Save("out.jpg");
  EXPECT_EQ(g_fakeLibrary.m_nQuality, 80);
}

TEST_F(ImageFile, SaveUnderItsOwnName) {
  CStampImage image;
  LoadScan(image);
  // The name passed in points into the image itself, and Save then renames the image to that same
  // string. The recorded call and the resulting name must both still read scan.bmp.
  EXPECT_EQ(image.Save(image.GetFileName()), 1);
  EXPECT_EQ(g_fakeLibrary.m_calls, Calls{"SaveBMP scan.bmp"});
  EXPECT_STREQ(image.GetFileName(), "scan.bmp");
}

TEST_F(ImageFile, LoadCallsTheReaderOfTheFileType) {
  const char* const apszReaders[] = {"LoadBMP", "LoadGIF", "LoadPCX", "LoadTGA",
                                     "LoadJPG", "LoadTIF", "LoadPNG"};
  // Types 1 to 7 map in order to the readers listed above, and the fake is reset on each run. Load
  // asks FileType first, then calls exactly one reader, replaces the preset status 3 with IMG_OK
  // and leaves the block unlocked.
  for (int nType = 1; nType <= 7; ++nType) {
    g_fakeLibrary = CFakeLibrary();
    g_fakeLibrary.m_nFileType = nType;
    g_fakeLibrary.m_hNext = MakeDib(5, 2, 24);
    CStampImage image;
    image.m_nStatus = 3;
    ASSERT_TRUE(image.Load("in.file")) << nType;
    EXPECT_EQ(g_fakeLibrary.m_calls,
              (Calls{"FileType in.file", std::string(apszReaders[nType - 1]) + " in.file"}));
    EXPECT_EQ(image.GetFileType(), nType);
    EXPECT_EQ(image.GetStatus(), IMG_OK);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_STREQ(image.GetFileName(), "in.file");
    EXPECT_EQ(DibLockCount(image.GetBlock()), 0);
  }
}

TEST_F(ImageFile, UnrecognisedFileLeavesTheScanIntact) {
  // Codes 0, PIC_LAST + 1 and -1 are all unrecognised. Only FileType is called, the status becomes
  // IMG_UNKNOWN_TYPE and the new code is recorded. The block, its bytes, the 256-entry palette
  // built for the 8-bit screen and the old name all stay.
  for (int nType : {0, PIC_LAST + 1, -1}) {
    CStampImage image;
    LoadScan(image);
    CRecordingSurface screen;
    screen.m_nScreenBits = 8;
    image.BuildPalette(&screen);
    const HDIB hScan = image.GetBlock();
    const auto bytes = Bytes(hScan);
    g_fakeLibrary.m_nFileType = nType;
    EXPECT_FALSE(image.Load("notes.txt"));
    EXPECT_EQ(image.GetStatus(), IMG_UNKNOWN_TYPE);
    EXPECT_EQ(image.GetFileType(), nType);
    EXPECT_EQ(image.GetBlock(), hScan);
    EXPECT_EQ(Bytes(image.GetBlock()), bytes);
    EXPECT_EQ(image.GetPalette().size(), 256u);
    EXPECT_STREQ(image.GetFileName(), "scan.bmp");
    EXPECT_EQ(g_fakeLibrary.m_calls, Calls{"FileType notes.txt"});
  }
}

TEST_F(ImageFile, FailedReadLeavesAnEmptyImageWithTheLibrarysCode) {
  CStampImage image;
  LoadScan(image);
  // Nothing is queued, so the JPG reader fails and the library's error code becomes the status.
  // The old scan and its palette are dropped, but the new name is kept.
  g_fakeLibrary.m_nFileType = PIC_JPG;
  g_fakeLibrary.m_nError = PIC_ERR_TRUNCATED;
  EXPECT_FALSE(image.Load("broken.jpg"));
  EXPECT_FALSE(image.HasPixels());
  EXPECT_EQ(image.GetStatus(), PIC_ERR_TRUNCATED);
  EXPECT_STREQ(image.GetFileName(), "broken.jpg");
  EXPECT_TRUE(image.GetPalette().empty());
}

TEST_F(ImageFile, BlockShorterThanItsHeaderIsRefusedOnLoad) {
  CStampImage image;
  LoadScan(image);
  g_fakeLibrary.m_nFileType = PIC_BMP;
  // A 6 x 6, 24-bit block one byte short of what its header states is refused after reading, with
  // IMG_NO_PIXELS.
  g_fakeLibrary.m_hNext = ToBlock(DibBytes(6, 6, 24, 1, -1));
  EXPECT_FALSE(image.Load("short.bmp"));
  EXPECT_FALSE(image.HasPixels());
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  EXPECT_STREQ(image.GetFileName(), "short.bmp");
}

TEST_F(ImageFile, LoadWithASurfaceBuildsItsPaletteAndDraws) {
  g_fakeLibrary.m_nFileType = PIC_BMP;
  g_fakeLibrary.m_hNext = MakeDib(3, 3, 8);
  CRecordingSurface screen;
  screen.m_nScreenBits = 8;
  // The constructor gets the surface and a draw position of x 6, y -1. A -1 keeps the default 0,
  // so the single draw lands at (6, 0).
  CStampImage image("scan.bmp", &screen, 6, -1);
  EXPECT_TRUE(image.HasPixels());
  EXPECT_EQ(image.GetPalette().size(), 256u);
  ASSERT_EQ(screen.m_calls.size(), 1u);
  EXPECT_EQ(screen.m_calls[0].m_nX, 6);
  EXPECT_EQ(screen.m_calls[0].m_nY, 0);
  EXPECT_EQ(image.GetStatus(), IMG_OK);

  // Load returns true whatever the drawing left.
  g_fakeLibrary.m_hNext = MakeDib(3, 3, 8);
  // A surface that reports 0 rows drawn makes the draw fail with IMG_DRAW_ROWS, yet Load still
  // returns true.
  screen.m_nRows = 0;
  EXPECT_TRUE(image.Load("scan.bmp", &screen));
  EXPECT_EQ(image.GetStatus(), IMG_DRAW_ROWS);
}

TEST_F(ImageFile, ConstructorLoads) {
  g_fakeLibrary.m_nFileType = PIC_BMP;
  // Nothing is queued, so the read fails and PIC_ERR_OPEN becomes the status. The JPEG quality
  // still takes its default of 50.
  g_fakeLibrary.m_nError = PIC_ERR_OPEN;
  CStampImage missing("missing.bmp");
  EXPECT_FALSE(missing.HasPixels());
  EXPECT_EQ(missing.GetStatus(), PIC_ERR_OPEN);
  EXPECT_EQ(missing.m_nJpegQuality, 50);
}
