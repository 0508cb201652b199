// Writers, recognition by content, error codes and their texts.

#include "image/imageload/ImageLoad.h"
#include "image/imageload/PicLib.h"
#include "tests/imageload/PicTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A format's extension, type code, writer and reader, so the tests can walk all six formats alike.
struct CFormat {
  const char* m_pszExtension;
  int m_nType;
  int (*m_save)(const char*, HDIB);
  HDIB (*m_load)(const char*);
};

// Fits the writer signature kFormats needs, with JPEG at quality 100.
int SaveJpegBest(const char* psz, HDIB hDib) { return SaveJPG(psz, hDib, 100); }

const CFormat kFormats[] = {
    {"bmp", PIC_BMP, SaveBMP, LoadBMP},      {"gif", PIC_GIF, SaveGIF, LoadGIF},
    {"pcx", PIC_PCX, SavePCX, LoadPCX},      {"tga", PIC_TGA, SaveTGA, LoadTGA},
    {"jpg", PIC_JPG, SaveJpegBest, LoadJPG}, {"tif", PIC_TIF, SaveTIF, LoadTIF},
};

// Looks a type up in kFormats; an unknown type falls back to the first entry, BMP.
const CFormat& FormatOf(int nType) {
  for (const CFormat& f : kFormats)
    if (f.m_nType == nType)
      return f;
  return kFormats[0];
}

// What each writer does with each depth: the depth read back, or the error.
struct CWriteCase {
  int m_nType;
  int m_nBits;
  int m_nResult;     // 1 or an error code
  int m_nReadBits;   // depth of the file read back
  int m_nTolerance;  // largest channel difference after the round trip
};

// TIFF writes 16-bit blocks at 24 bits, and JPEG writes 32 as 24 without alpha. GIF and PCX refuse
// more than 8 bits, TGA and JPEG refuse 1 and 4, and JPEG also refuses 16. Only JPEG has a
// tolerance: 3 for gray, 16 for colour.
const CWriteCase kWriteCases[] = {
    {PIC_BMP, 1, 1, 1, 0},
    {PIC_BMP, 4, 1, 4, 0},
    {PIC_BMP, 8, 1, 8, 0},
    {PIC_BMP, 16, 1, 16, 0},
    {PIC_BMP, 24, 1, 24, 0},
    {PIC_BMP, 32, 1, 32, 0},
    {PIC_TIF, 1, 1, 1, 0},
    {PIC_TIF, 4, 1, 4, 0},
    {PIC_TIF, 8, 1, 8, 0},
    {PIC_TIF, 16, 1, 24, 0},
    {PIC_TIF, 24, 1, 24, 0},
    {PIC_TIF, 32, 1, 32, 0},
    {PIC_GIF, 1, 1, 1, 0},
    {PIC_GIF, 4, 1, 4, 0},
    {PIC_GIF, 8, 1, 8, 0},
    {PIC_GIF, 16, PIC_ERR_DEPTH, 0, 0},
    {PIC_GIF, 24, PIC_ERR_DEPTH, 0, 0},
    {PIC_GIF, 32, PIC_ERR_DEPTH, 0, 0},
    {PIC_PCX, 1, 1, 1, 0},
    {PIC_PCX, 4, 1, 4, 0},
    {PIC_PCX, 8, 1, 8, 0},
    {PIC_PCX, 16, PIC_ERR_DEPTH, 0, 0},
    {PIC_PCX, 24, PIC_ERR_DEPTH, 0, 0},
    {PIC_PCX, 32, PIC_ERR_DEPTH, 0, 0},
    {PIC_TGA, 1, PIC_ERR_DEPTH, 0, 0},
    {PIC_TGA, 4, PIC_ERR_DEPTH, 0, 0},
    {PIC_TGA, 8, 1, 8, 0},
    {PIC_TGA, 16, 1, 16, 0},
    {PIC_TGA, 24, 1, 24, 0},
    {PIC_TGA, 32, 1, 32, 0},
    {PIC_JPG, 1, PIC_ERR_DEPTH, 0, 0},
    {PIC_JPG, 4, PIC_ERR_DEPTH, 0, 0},
    {PIC_JPG, 8, 1, 8, 3},
    {PIC_JPG, 16, PIC_ERR_DEPTH, 0, 0},
    {PIC_JPG, 24, 1, 24, 16},
    {PIC_JPG, 32, 1, 24, 16},
};

// A colourful table, so that a writer that loses it is caught.
void PaintColorTable(HDIB hDib, int nColors) {
  // Entry i gets the values i*37, 255-i and i*101, each wrapped to a byte: entry 7's first value
  // is 259 mod 256 = 3.
  for (int i = 0; i < nColors; ++i)
    SetDibColor(hDib, i, static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                static_cast<std::uint8_t>(i * 101));
}

// A copy of the whole block, header and pixels, for checking that a writer leaves it untouched.
std::vector<std::uint8_t> BlockBytes(HDIB hDib) {
  const std::uint8_t* p = DibLock(hDib);
  std::vector<std::uint8_t> bytes(p, p + DibSize(hDib));
  DibUnlock(hDib);
  return bytes;
}

// For each depth of each format, the write either succeeds and reads back at the listed depth
// within tolerance, or returns the listed error and leaves no file behind.
TEST(PicWriters, EachDepthRoundTripsOrIsRefusedWithoutAFile) {
  CTempDir dir;
  for (const CWriteCase& c : kWriteCases) {
    const CFormat& f = FormatOf(c.m_nType);
    SCOPED_TRACE(std::string(f.m_pszExtension) + " " + std::to_string(c.m_nBits) + " bits");
    // 300 dpi; JPEG gets a smooth picture and a gray table (its colour is subsampled).
    const bool bJpeg = c.m_nType == PIC_JPG;
    // 23 pixels wide, so rows need padding at every depth but 32: at 24 bits, 69 bytes round up to
    // 72.
    CDibHolder dib(MakePatternDib(23, 7, c.m_nBits, 11811, bJpeg));
    // Palette depths get a colourful table of 2^bits entries; JPEG keeps its gray one.
    if (c.m_nBits <= 8 && !bJpeg)
      PaintColorTable(dib.Get(), 1 << c.m_nBits);
    const std::vector<std::uint8_t> before = BlockBytes(dib.Get());
    const std::string strPath = dir.File(std::string("out.") + f.m_pszExtension);
    // Removes any earlier file so that the emptiness check after a refusal sees only this write.
    fs::remove(strPath);

    EXPECT_EQ(f.m_save(strPath.c_str(), dib.Get()), c.m_nResult);
    EXPECT_EQ(BlockBytes(dib.Get()), before) << "the writer changed the block";
    // The writer must undo every lock it took on the block.
    EXPECT_EQ(DibLockCount(dib.Get()), 0);
    if (c.m_nResult != 1) {
      EXPECT_EQ(GetLastPicLibError(), c.m_nResult);
      EXPECT_TRUE(fs::is_empty(dir.Path())) << "a refused write left a file";
      continue;
    }
    EXPECT_EQ(FileType(strPath.c_str()), c.m_nType);
    CDibHolder back(f.m_load(strPath.c_str()));
    ASSERT_TRUE(back) << PicLibErrorText(GetLastPicLibError());
    EXPECT_EQ(LayoutProblem(back.Get()), "");
    EXPECT_EQ(InfoOf(back.Get()).m_nBits, c.m_nReadBits);
    // Alpha is compared only where both sides are 32-bit; a 32-bit block written as JPEG is
    // compared on colour alone.
    const bool bAlpha = c.m_nBits == 32 && c.m_nReadBits == 32;
    EXPECT_LE(MaxDifference(ToRgba(back.Get(), bAlpha), ToRgba(dib.Get(), bAlpha), bAlpha),
              c.m_nTolerance);
    // GIF and TGA hold no resolution.
    const bool bResolution = c.m_nType != PIC_GIF && c.m_nType != PIC_TGA;
    // The 11811 written must come back within 1 pixel per metre.
    EXPECT_NEAR(InfoOf(back.Get()).m_nPpmX, bResolution ? 11811 : 0, 1);
    fs::remove(strPath);
  }
}

// An 8-bit gray-table block must come back 8-bit from every writer, exact except for JPEG's 2.
TEST(PicWriters, GrayTablesStayGray) {
  CTempDir dir;
  for (int nType : {PIC_BMP, PIC_GIF, PIC_PCX, PIC_TGA, PIC_JPG, PIC_TIF}) {
    const CFormat& f = FormatOf(nType);
    SCOPED_TRACE(f.m_pszExtension);
    CDibHolder dib(MakePatternDib(9, 4, 8, 0, true));
    const std::string strPath = dir.File(std::string("gray.") + f.m_pszExtension);
    ASSERT_EQ(f.m_save(strPath.c_str(), dib.Get()), 1);
    CDibHolder back(f.m_load(strPath.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(InfoOf(back.Get()).m_nBits, 8);
    EXPECT_LE(MaxDifference(ToRgba(back.Get()), ToRgba(dib.Get())), nType == PIC_JPG ? 2 : 0);
  }
}

TEST(PicWriters, BadBlocksAreRefused) {
  CTempDir dir;
  const std::string strPath = dir.File("out.bmp");
  CDibHolder good(MakePatternDib(5, 5, 24));
  // Header claims more rows than the block holds.
  CDibHolder tall(MakePatternDib(5, 5, 24));
  // Byte 22 is the low byte of the height, now 50 against the 5 rows the block holds.
  DibLock(tall.Get())[22] = 50;
  DibUnlock(tall.Get());
  CDibHolder planes(MakePatternDib(5, 5, 8));
  // Byte 26 is the planes field, set to 3.
  DibLock(planes.Get())[26] = 3;
  DibUnlock(planes.Get());
  // 20 bytes, too short for the 54-byte header.
  CDibHolder tiny(DibAlloc(20));
  // A null handle and each malformed block must be refused by every writer with PIC_ERR_NO_IMAGE,
  // which is also recorded as the last error.
  for (HDIB hDib : {static_cast<HDIB>(nullptr), tall.Get(), planes.Get(), tiny.Get()}) {
    for (const CFormat& f : kFormats) {
      EXPECT_EQ(f.m_save(strPath.c_str(), hDib), PIC_ERR_NO_IMAGE);
      EXPECT_EQ(GetLastPicLibError(), PIC_ERR_NO_IMAGE);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  // A path inside a directory that doesn't exist fails with PIC_ERR_WRITE and leaves nothing
  // behind, not even the directory.
  EXPECT_EQ(SaveJPG(dir.File("deep/x.jpg").c_str(), good.Get(), 50), PIC_ERR_WRITE);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// A refused rewrite keeps the existing file byte for byte.
TEST(PicWriters, AFailedWriteLeavesTheOldFileAlone) {
  CTempDir dir;
  const std::string strPath = dir.File("keep.gif");
  CDibHolder pal(MakePatternDib(5, 5, 8)), rgb(MakePatternDib(5, 5, 24));
  ASSERT_EQ(SaveGIF(strPath.c_str(), pal.Get()), 1);
  const std::vector<std::uint8_t> before = ReadBytes(strPath);
  EXPECT_EQ(SaveGIF(strPath.c_str(), rgb.Get()), PIC_ERR_DEPTH);
  EXPECT_EQ(ReadBytes(strPath), before);
  // Exactly one entry: no temporary or partial file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Files with wrong, other-case or missing extensions are typed and read by content; after that,
// text, an empty file, a missing file, a directory and a null name must all be unknown.
TEST(PicFileType, ContentDecidesNotTheName) {
  CTempDir dir;
  CDibHolder dib(MakePatternDib(6, 3, 8));
  const struct {
    const char* m_pszName;
    int m_nType;
  } kCases[] = {
      {"scan.jpeg", PIC_JPG}, {"scan.tiff", PIC_TIF}, {"noextension", PIC_BMP},
      {"lies.jpg", PIC_GIF},  {"x.PCX", PIC_PCX},     {"y", PIC_TGA},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_pszName);
    const std::string strPath = dir.File(c.m_pszName);
    ASSERT_EQ(FormatOf(c.m_nType).m_save(strPath.c_str(), dib.Get()), 1);
    EXPECT_EQ(FileType(strPath.c_str()), c.m_nType);
    CDibHolder back(FormatOf(c.m_nType).m_load(strPath.c_str()));
    EXPECT_TRUE(back);
  }
  WriteBytes(dir.Path() / "text.bmp", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(dir.Path() / "empty.bmp", {});
  for (const char* psz : {"text.bmp", "empty.bmp", "missing.bmp", "."}) {
    SCOPED_TRACE(psz);
    EXPECT_EQ(FileType(dir.File(psz).c_str()), PIC_UNKNOWN);
  }
  EXPECT_EQ(FileType(nullptr), PIC_UNKNOWN);
}

TEST(PicErrors, ReadersReportWhyTheyFailed) {
  CTempDir dir;
  WriteBytes(dir.Path() / "empty", {});
  WriteBytes(dir.Path() / "short.bmp", {'B', 'M', 0, 0});
  // A missing file, and for TIFF a directory path, fail to open.
  EXPECT_EQ(LoadBMP(dir.File("missing").c_str()), nullptr);
  EXPECT_EQ(GetLastPicLibError(), PIC_ERR_OPEN);
  EXPECT_EQ(LoadTIF(dir.Path().c_str()), nullptr);
  EXPECT_EQ(GetLastPicLibError(), PIC_ERR_OPEN);
  // "BM" with two more bytes is read as a BMP that ends early; the PNG reader refuses it as
  // another type.
  EXPECT_EQ(LoadBMP(dir.File("short.bmp").c_str()), nullptr);
  EXPECT_EQ(GetLastPicLibError(), PIC_ERR_TRUNCATED);
  EXPECT_EQ(LoadPNG(dir.File("short.bmp").c_str()), nullptr);
  EXPECT_EQ(GetLastPicLibError(), PIC_ERR_WRONG_TYPE);
  // Each reader must fail an empty file with a negative code, whichever one it picks.
  for (auto load : {LoadBMP, LoadGIF, LoadPCX, LoadTGA, LoadJPG, LoadTIF, LoadPNG}) {
    EXPECT_EQ(load(dir.File("empty").c_str()), nullptr);
    EXPECT_LT(GetLastPicLibError(), 0);
  }
  // A success clears the last error.
  CDibHolder dib(MakePatternDib(3, 3, 24));
  ASSERT_EQ(SaveBMP(dir.File("ok.bmp").c_str(), dib.Get()), 1);
  CDibHolder back(LoadBMP(dir.File("ok.bmp").c_str()));
  // After a successful read, the error left by the earlier failures is gone.
  EXPECT_EQ(GetLastPicLibError(), PIC_ERR_NONE);
}

TEST(PicErrors, EachCodeHasItsOwnText) {
  // The negative numbers listed beside the named codes are checked as given.
  const int kCodes[] = {PIC_ERR_OPEN,
                        PIC_ERR_TRUNCATED,
                        PIC_ERR_CORRUPT,
                        PIC_ERR_UNSUPPORTED,
                        PIC_ERR_TOO_LARGE,
                        PIC_ERR_NO_MEMORY,
                        PIC_ERR_WRITE,
                        PIC_ERR_DEPTH,
                        PIC_ERR_NO_IMAGE,
                        PIC_ERR_WRONG_TYPE,
                        -50,
                        -51,
                        -200,
                        -201,
                        -202,
                        -204};
  std::set<std::string> texts;
  for (int nCode : kCodes) {
    const std::string str = PicLibErrorText(nCode);
    // Each text must differ from the text an unlisted code gets, and from every other listed
    // code's.
    EXPECT_NE(str, PicLibErrorText(12345)) << nCode;
    EXPECT_TRUE(texts.insert(str).second) << "shared text: " << str;
  }
}

TEST(PicErrors, TheLastErrorBelongsToItsThread) {
  CTempDir dir;
  WriteBytes(dir.Path() / "short.bmp", {'B', 'M', 0, 0});
  // Each thread loads 200 times and keeps its flag true only while every load fails with its own
  // expected code, so the other thread's errors must never show through.
  auto worker = [&](const std::string& strPath, int nExpected, bool* pOk) {
    *pOk = true;
    for (int i = 0; i < 200; ++i) {
      HDIB hDib = LoadBMP(strPath.c_str());
      *pOk = *pOk && !hDib && GetLastPicLibError() == nExpected;
    }
  };
  bool bOk1 = false, bOk2 = false;
  // The two threads fail with different codes at the same time; each writes only its own flag,
  // which is read after join.
  std::thread t1(worker, dir.File("short.bmp"), PIC_ERR_TRUNCATED, &bOk1);
  std::thread t2(worker, dir.File("missing.bmp"), PIC_ERR_OPEN, &bOk2);
  t1.join();
  t2.join();
  EXPECT_TRUE(bOk1);
  EXPECT_TRUE(bOk2);
}

}  // namespace
