/*
 * Checks CStampImage on blocks built in memory: row and table sizes, the header checks that accept
 * or refuse a block, drawing and palettes against a recording surface, deep copies and
 * nearest-neighbour resizing. The assertions rely on a 14-byte file header, then a 40-byte info
 * header, then the colour table, then rows padded to four bytes. Header fields are poked at fixed
 * offsets: width 18, height 22, planes 26, image size 34 and colours used 46. Many cases end on
 * DibLockCount, so every lock an operation takes, failing ones included, must be released.
 */
#include "tests/image/DibFixture.h"
#include "image/PixelEditor.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace dibtest;

namespace {

// Sets the name field directly, so a name can be given without loading a file.
void SetFileName(CStampImage& image, const char* psz) { image.m_strFileName = psz; }

}  // namespace

// Rows round bits * width up to whole 32-bit words. For example, 1 x 33 = 33 bits needs 8 bytes, 4
// x 9 = 36 bits needs 8, 24 x 4 = 96 bits needs 12, and width 0 gives 0.
TEST(StampImage, RowBytesPadsToFourBytes) {
  struct {
    int nBits, nWidth, nExpected;
  } const cases[] = {
      {24, 1, 4}, {1, 9, 4},  {4, 3, 4}, {8, 5, 8}, {16, 3, 8},  {32, 3, 12},
      {1, 32, 4}, {1, 33, 8}, {8, 0, 0}, {2, 5, 8}, {24, 4, 12}, {4, 9, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CStampImage::RowBytes(c.nBits, c.nWidth), c.nExpected)
        << c.nBits << " bits, width " << c.nWidth;
}

// Up to 8 bits the table holds (1 << bits) * planes entries, with 0 planes counting as 1, so 8
// bits on 2 planes gives 512. Above 8 bits there is no table. The colours-used field is set to 5
// and must have no effect.
TEST(StampImage, ColourCountComesFromDepthAndPlanesNotFromColoursUsed) {
  struct {
    int nBits, nPlanes, nColors;
  } const cases[] = {{1, 1, 2},  {4, 1, 16}, {8, 1, 256}, {8, 2, 512}, {16, 1, 0},
                     {24, 1, 0}, {32, 1, 0}, {24, 3, 0},  {8, 0, 256}};
  for (const auto& c : cases) {
    auto bytes = DibBytes(3, 2, c.nBits, c.nPlanes);
    Put32(bytes.data() + 46, 5);  // colours used, ignored
    CStampImage image;
    ASSERT_TRUE(image.Attach(ToBlock(bytes))) << c.nBits << "/" << c.nPlanes;
    EXPECT_EQ(image.GetColorCount(), c.nColors) << c.nBits << "/" << c.nPlanes;
    EXPECT_EQ(image.GetPaletteBytes(), c.nBits <= 8 ? 4 * c.nColors : 0);

    CRecordingSurface surface;
    ASSERT_TRUE(image.Draw(&surface));
    std::uint8_t* pBlock = image.Lock();
    // Draw hands the surface the info header right after the 14-byte file header, and the pixels
    // right after the 54 header bytes and the table.
    EXPECT_EQ(surface.m_calls[0].m_pInfo, pBlock + 14);
    EXPECT_EQ(surface.m_calls[0].m_pBits, pBlock + 54 + image.GetPaletteBytes());
    image.Unlock();
  }
}

// Blocks whose header claims more than they hold are refused before anyone reads them.
TEST(StampImage, BlockThatDoesNotHoldItsHeaderIsRefused) {
  struct {
    const char* pszCase;
    int nSlack;
    std::function<void(std::uint8_t*)> edit;
    bool bValid;
  } const cases[] = {
      {"exact size", 0, [](std::uint8_t*) {}, true},
      {"spare bytes", 7, [](std::uint8_t*) {}, true},
      {"one byte short", -1, [](std::uint8_t*) {}, false},
      {"more rows than held", 0, [](std::uint8_t* p) { Put32(p + 22, 4); }, false},
      {"wider than held", 0, [](std::uint8_t* p) { Put32(p + 18, 9); }, false},
      {"zero width", 0, [](std::uint8_t* p) { Put32(p + 18, 0); }, false},
      {"top-down rows", 0, [](std::uint8_t* p) { Put32(p + 22, static_cast<std::uint32_t>(-3)); },
       false},
      {"huge height", 0, [](std::uint8_t* p) { Put32(p + 22, 0x7FFFFFFF); }, false},
      {"planes overflow the colour count", 0, [](std::uint8_t* p) { Put16(p + 26, 30); }, false},
      {"more planes than the table holds", 0, [](std::uint8_t* p) { Put16(p + 26, 2); }, false},
  };
  for (const auto& c : cases) {
    // A 3 x 3, 8-bit block with nSlack extra bytes, or missing bytes when nSlack is negative. A
    // negative height is refused, and so is a planes count whose table no longer fits: 2 planes
    // need 512 entries (2048 bytes) where the block holds 1024.
    auto bytes = DibBytes(3, 3, 8, 1, c.nSlack);
    c.edit(bytes.data());
    HDIB h = ToBlock(bytes);
    EXPECT_EQ(CStampImage::IsValidBlock(h), c.bValid) << c.pszCase;
    CStampImage image;
    EXPECT_EQ(image.Attach(h), c.bValid) << c.pszCase;
    EXPECT_EQ(image.HasPixels(), c.bValid) << c.pszCase;
    // A refused block leaves the image with no pixels, status IMG_NO_PIXELS, and a Lock that
    // returns nullptr.
    if (!c.bValid) {
      EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS) << c.pszCase;
      EXPECT_EQ(image.Lock(), nullptr) << c.pszCase;
    }
  }
  // 40 bytes cannot hold both headers, and 53 bytes is one short of the 54 needed. A null handle
  // is refused as well.
  HDIB hShort = DibAlloc(40);
  EXPECT_FALSE(CStampImage::IsValidBlock(hShort));
  DibFree(hShort);
  CStampImage image;
  EXPECT_FALSE(image.Attach(DibAlloc(53)));
  EXPECT_FALSE(image.Attach(nullptr));
}

TEST(StampImage, BlockPlacedOrEditedBehindTheImageIsNotLocked) {
  // A block set directly: ReadHeader finds it short and leaves no geometry to index with.
  CStampImage placed;
  // Assigning m_hDib directly skips Attach's check, so ReadHeader itself must refuse a block four
  // bytes short. It then leaves width and height at 0 and takes no lock.
  placed.m_hDib = ToBlock(DibBytes(4, 4, 24, 1, -4));
  placed.ReadHeader();
  EXPECT_EQ(placed.GetStatus(), IMG_NO_PIXELS);
  EXPECT_EQ(placed.GetWidth(), 0);
  EXPECT_EQ(placed.GetHeight(), 0);
  EXPECT_EQ(placed.Lock(), nullptr);
  EXPECT_EQ(DibLockCount(placed.GetBlock()), 0);

  // A header rewritten after loading no longer matches the image's fields.
  CStampImage edited;
  MakeImage(edited, 4, 4, 8);
  std::uint8_t* p = edited.Lock();
  // The width is rewritten from 4 to 3 after loading. Lock compares the header with the stored
  // fields and returns nullptr, and Draw, Resize and the editor then fail without leaving a lock
  // behind.
  Put32(p + 18, 3);
  edited.Unlock();
  EXPECT_EQ(edited.Lock(), nullptr);
  EXPECT_EQ(edited.GetStatus(), IMG_NO_PIXELS);
  CRecordingSurface surface;
  EXPECT_FALSE(edited.Draw(&surface));
  EXPECT_TRUE(surface.m_calls.empty());
  EXPECT_FALSE(edited.Resize(2, 2));
  CPixelEditor editor(&edited);
  editor.ConvertToGray();
  EXPECT_EQ(DibLockCount(edited.GetBlock()), 0);
}

TEST(StampImage, EmptyImageFailsWithNoPixels) {
  CStampImage image;
  CRecordingSurface surface;
  int nRowBytes = -1;
  EXPECT_EQ(image.Lock(&nRowBytes), nullptr);
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  // The status is reset to 0 before each call, so each call is seen setting IMG_NO_PIXELS itself.
  image.m_nStatus = 0;
  EXPECT_FALSE(image.Draw(&surface, 3, 4));
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  EXPECT_EQ(image.GetDrawX(), 3);  // the position is stored before the check
  image.m_nStatus = 0;
  EXPECT_FALSE(image.Realize(&surface));
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  image.m_nStatus = 0;
  EXPECT_FALSE(image.Resize(2, 2));
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  image.ReadHeader();
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  image.m_nStatus = 0;
  image.BuildPalette();
  EXPECT_EQ(image.GetStatus(), IMG_NO_PIXELS);
  EXPECT_TRUE(surface.m_calls.empty());
  EXPECT_TRUE(surface.m_palettes.empty());
}

TEST(StampImage, DrawKeepsItsPositionAndChecksTheRows) {
  CStampImage image;
  MakeImage(image, 5, 3, 24);
  CRecordingSurface surface;
  struct {
    int x, y, nDrawnX, nDrawnY;
  } const steps[] = {
      {-1, -1, 0, 0}, {10, 20, 10, 20}, {-1, -1, 10, 20}, {5, -1, 5, 20}, {-1, 7, 5, 7}};
  // A coordinate of -1 keeps the last value used, which starts at 0. So (5, -1) after (10, 20)
  // draws at (5, 20), and (-1, 7) then draws at (5, 7).
  for (const auto& s : steps) {
    ASSERT_TRUE(image.Draw(&surface, s.x, s.y));
    EXPECT_EQ(surface.m_calls.back().m_nX, s.nDrawnX);
    EXPECT_EQ(surface.m_calls.back().m_nY, s.nDrawnY);
    EXPECT_EQ(image.GetStatus(), IMG_OK);
  }
  // The surface reports 2 rows drawn for a 3-row image, so Draw fails with IMG_DRAW_ROWS. A null
  // surface fails too.
  surface.m_nRows = 2;
  EXPECT_FALSE(image.Draw(&surface));
  EXPECT_EQ(image.GetStatus(), IMG_DRAW_ROWS);
  EXPECT_FALSE(image.Draw(nullptr));
  EXPECT_EQ(image.GetStatus(), IMG_DRAW_ROWS);
  EXPECT_EQ(DibLockCount(image.GetBlock()), 0);
}

// A palette is built only when the image has a table (8 bits or fewer) and the screen has fewer
// than 16 bits, with one entry per table entry. Only on such screens does the status become
// IMG_OK; otherwise 99 stays. Realize succeeds in every case, but passes a palette to the screen
// only when one exists.
TEST(StampImage, PaletteIsBuiltOnlyForPaletteScreens) {
  struct {
    int nBits, nScreenBits;
    std::size_t nEntries;
  } const cases[] = {{8, 8, 256}, {8, 15, 256}, {8, 16, 0}, {8, 24, 0}, {4, 8, 16},
                     {1, 4, 2},   {24, 8, 0},   {16, 8, 0}, {32, 15, 0}};
  for (const auto& c : cases) {
    auto bytes = DibBytes(2, 2, c.nBits);
    if (c.nBits <= 8) {
      bytes[54 + 4 * 1 + 0] = 11;  // entry 1: blue 11, green 22, red 33
      bytes[54 + 4 * 1 + 1] = 22;
      bytes[54 + 4 * 1 + 2] = 33;
    }
    CStampImage image;
    ASSERT_TRUE(image.Attach(ToBlock(bytes)));
    CRecordingSurface screen;
    screen.m_nScreenBits = c.nScreenBits;
    image.m_nStatus = 99;
    image.BuildPalette(&screen);
    const std::string strCase =
        std::to_string(c.nBits) + " bits on " + std::to_string(c.nScreenBits);
    ASSERT_EQ(image.GetPalette().size(), c.nEntries) << strCase;
    EXPECT_EQ(image.GetStatus(), c.nScreenBits < 16 ? IMG_OK : 99) << strCase;
    if (c.nEntries) {
      const CPaletteEntry& e = image.GetPalette()[1];
      EXPECT_EQ(e.m_nRed, 33);
      EXPECT_EQ(e.m_nGreen, 22);
      EXPECT_EQ(e.m_nBlue, 11);
      EXPECT_EQ(e.m_nFlags, 0);
    }
    EXPECT_TRUE(image.Realize(&screen));
    EXPECT_EQ(image.GetStatus(), IMG_OK);
    EXPECT_EQ(screen.m_palettes.size(), c.nEntries ? 1u : 0u) << strCase;
    EXPECT_EQ(DibLockCount(image.GetBlock()), 0);
  }
  // Without a screen the screen counts as true colour.
  CStampImage image;
  MakeImage(image, 2, 2, 8);
  image.BuildPalette(nullptr);
  EXPECT_TRUE(image.GetPalette().empty());
}

// CopyFrom gives the copy its own block with the same bytes and carries over every field, the name
// as a separate string. It also builds a 256-entry palette even though no screen is given.
TEST(StampImage, CopyIsDeepAndCarriesTheFields) {
  CStampImage source;
  MakeImage(source, 3, 2, 8);
  SetFileName(source, "scan.bmp");
  source.m_nFileType = 1;
  source.m_nDrawX = 4;
  source.m_nDrawY = 5;
  source.m_nJpegQuality = 70;
  source.m_nStatus = -7;
  CView(source.Lock()).At(1, 1)[0] = 9;
  source.Unlock();

  CStampImage copy;
  MakeImage(copy, 6, 6, 24);
  copy.CopyFrom(source);
  ASSERT_TRUE(copy.HasPixels());
  EXPECT_NE(copy.GetBlock(), source.GetBlock());
  EXPECT_EQ(Bytes(copy.GetBlock()), Bytes(source.GetBlock()));
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.GetHeight(), 2);
  EXPECT_EQ(copy.GetBitCount(), 8);
  EXPECT_EQ(copy.GetColorCount(), 256);
  EXPECT_EQ(copy.GetPaletteBytes(), 1024);
  EXPECT_EQ(copy.m_nPlanes, 1);
  EXPECT_EQ(copy.GetFileType(), 1);
  EXPECT_EQ(copy.GetDrawX(), 4);
  EXPECT_EQ(copy.GetDrawY(), 5);
  EXPECT_EQ(copy.m_nJpegQuality, 70);
  EXPECT_EQ(copy.GetStatus(), -7);
  EXPECT_EQ(copy.GetPalette().size(), 256u);  // whatever the screen
  ASSERT_NE(copy.GetFileName(), nullptr);
  EXPECT_STREQ(copy.GetFileName(), "scan.bmp");
  EXPECT_NE(copy.GetFileName(), source.GetFileName());

  // Writing 200 into the copy must leave the source's pixel at 9, so the two blocks are not
  // shared.
  CView(copy.Lock()).At(1, 1)[0] = 200;
  copy.Unlock();
  EXPECT_EQ(CView(source.Lock()).At(1, 1)[0], 9);
  source.Unlock();
  EXPECT_EQ(DibLockCount(source.GetBlock()), 0);
  EXPECT_EQ(DibLockCount(copy.GetBlock()), 0);

  copy.CopyFrom(copy);  // copying onto itself keeps the image
  EXPECT_TRUE(copy.HasPixels());

  CStampImage empty;
  // Copying from an empty image clears the pixels and the palette, and GetFileName then returns
  // nullptr.
  copy.CopyFrom(empty);
  EXPECT_FALSE(copy.HasPixels());
  EXPECT_EQ(copy.GetFileName(), nullptr);
  EXPECT_TRUE(copy.GetPalette().empty());
}

TEST(StampImage, ResizeToTheSameSizeKeepsTheBlock) {
  CStampImage image;
  MakeImage(image, 4, 3, 24);
  const HDIB hBefore = image.GetBlock();
  const auto bytes = Bytes(hBefore);
  image.m_nStatus = 5;
  // Resizing to the same size keeps the block handle, its bytes and status 5.
  EXPECT_TRUE(image.Resize(4, 3));
  EXPECT_EQ(image.GetBlock(), hBefore);
  EXPECT_EQ(Bytes(image.GetBlock()), bytes);
  EXPECT_EQ(image.GetStatus(), 5);
}

// Top-left aligned nearest neighbour: destination (i, j) takes source row i*H/newH,
// column j*W/newW.
TEST(StampImage, ResizeSamplesNearestNeighbourAtEveryDepth) {
  // Pixels get distinct values so that a wrong source pixel shows. At packed depths n * 37 / 7 is
  // taken modulo the index range: n = 3 gives 15, which stays 15 at 4 bits and becomes 1 at 1 bit.
  // The sizes include an enlargement (13 x 7) and single rows and columns.
  for (int nBits : {1, 4, 8, 16, 24, 32}) {
    const int W = 10, H = 4;
    CStampImage image;
    MakeImage(image, W, H, nBits);
    {
      CView v{image.Lock()};
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int n = y * W + x;
          if (nBits < 8)
            v.SetIndex(x, y, n * 37 / 7 % (1 << nBits));
          else
            for (int b = 0; b < nBits / 8; ++b)
              v.At(x, y)[b] = static_cast<std::uint8_t>(n + 50 * b);
        }
      image.Unlock();
    }
    // Kept so the resized block's 14-byte file header can be compared with the source's.
    const auto table = Bytes(image.GetBlock());
    struct {
      int nWidth, nHeight;
    } const sizes[] = {{5, 2}, {2, 1}, {10, 1}, {13, 7}, {1, 4}, {3, 3}};
    for (const auto& s : sizes) {
      CStampImage resized;
      resized.CopyFrom(image);
      ASSERT_TRUE(resized.Resize(s.nWidth, s.nHeight));
      EXPECT_EQ(resized.GetStatus(), IMG_OK);
      EXPECT_EQ(resized.GetWidth(), s.nWidth);
      EXPECT_EQ(resized.GetHeight(), s.nHeight);
      EXPECT_EQ(DibLockCount(resized.GetBlock()), 0);
      CView src{image.Lock()}, dst{resized.Lock()};
      EXPECT_EQ(dst.Width(), s.nWidth);
      EXPECT_EQ(dst.Height(), s.nHeight);
      const int nStride = CStampImage::RowBytes(nBits, s.nWidth);
      // The image-size field and the block length must follow the new stride. For example, 13
      // pixels at 24 bits is 39 bytes, padded to 40.
      EXPECT_EQ(Get32(dst.m_pBlock + 34), nStride * s.nHeight);
      EXPECT_EQ(DibSize(resized.GetBlock()),
                static_cast<std::size_t>(54 + 4 * resized.GetColorCount() + nStride * s.nHeight));
      EXPECT_EQ(0, std::memcmp(dst.m_pBlock, table.data(), 14));  // file header unchanged
      EXPECT_EQ(0, std::memcmp(dst.Table(0), src.Table(0), 4 * image.GetColorCount()));
      for (int i = 0; i < s.nHeight; ++i)
        for (int j = 0; j < s.nWidth; ++j) {
          // Source indices are truncated quotients. For 10 x 4 resized to 3 x 3, j = 2 takes
          // column 20 / 3 = 6 and i = 2 takes row 8 / 3 = 2.
          const int sy = i * H / s.nHeight, sx = j * W / s.nWidth;
          if (nBits < 8)
            ASSERT_EQ(dst.Index(j, i), src.Index(sx, sy))
                << nBits << " bits to " << s.nWidth << "x" << s.nHeight << " at " << j << "," << i;
          else
            ASSERT_EQ(0, std::memcmp(dst.At(j, i), src.At(sx, sy), nBits / 8))
                << nBits << " bits to " << s.nWidth << "x" << s.nHeight << " at " << j << "," << i;
        }
      image.Unlock();
      resized.Unlock();
    }
  }
}

TEST(StampImage, ResizeExamples) {
  // 4 x 2 to 2 x 1 keeps source pixels (0, 0) and (2, 0) of the top row.
  CStampImage image;
  MakeImage(image, 4, 2, 8);
  CView v{image.Lock()};
  for (int x = 0; x < 4; ++x) {
    v.At(x, 0)[0] = static_cast<std::uint8_t>(10 + x);
    v.At(x, 1)[0] = static_cast<std::uint8_t>(20 + x);
  }
  image.Unlock();
  ASSERT_TRUE(image.Resize(2, 1));
  CView r{image.Lock()};
  EXPECT_EQ(r.At(0, 0)[0], 10);
  EXPECT_EQ(r.At(1, 0)[0], 12);
  image.Unlock();

  // A 1-bit row of width 10 resized to 5 takes columns 0, 2, 4, 6, 8.
  CStampImage bits;
  MakeImage(bits, 10, 1, 1);
  CView b{bits.Lock()};
  const int anRow[10] = {1, 0, 0, 1, 1, 1, 1, 0, 0, 1};
  for (int x = 0; x < 10; ++x)
    b.SetIndex(x, 0, anRow[x]);
  bits.Unlock();
  ASSERT_TRUE(bits.Resize(5, 1));
  CView rb{bits.Lock()};
  // Column j comes from column 2j, since j * 10 / 5 = 2j.
  for (int j = 0; j < 5; ++j)
    EXPECT_EQ(rb.Index(j, 0), anRow[2 * j]) << j;
  EXPECT_EQ(rb.Row(0)[0] & 0x07, 0);  // bits past the last pixel stay clear
  bits.Unlock();
}

TEST(StampImage, ResizeToASizeNoHeaderCanStateFailsAndKeepsTheImage) {
  struct {
    int nWidth, nHeight;
  } const sizes[] = {{0, 3},          {3, 0},         {-2, 3},        {3, -1},
                     {0x7FFFFFFF, 2}, {600000000, 2}, {2, 0x7FFFFFFF}};
  // Zero or negative sizes, and sizes whose row or image byte counts the header cannot state, fail
  // with IMG_NO_MEMORY. For example, 600000000 pixels of 4 bytes need 2.4e9 bytes per row. The old
  // block and its geometry stay.
  for (const auto& s : sizes) {
    CStampImage image;
    MakeImage(image, 3, 3, 32);
    const HDIB hBefore = image.GetBlock();
    EXPECT_FALSE(image.Resize(s.nWidth, s.nHeight)) << s.nWidth << "x" << s.nHeight;
    EXPECT_EQ(image.GetStatus(), IMG_NO_MEMORY);
    EXPECT_EQ(image.GetBlock(), hBefore);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(DibLockCount(hBefore), 0);
  }
}

// i * H overflows 32 bits here; the rows must still be those of the exact quotient.
TEST(StampImage, ResizeOfATallImageDoesNotOverflowTheRowIndex) {
  // The last row, i = 45999, gives i * H = 2299950000, above 2^31 - 1. The expected source row is
  // therefore computed in 64 bits: 49998.
  const int H = 50000, nNewHeight = 46000;
  CStampImage image;
  MakeImage(image, 1, H, 8);
  CView v{image.Lock()};
  for (int y = 0; y < H; ++y)
    v.At(0, y)[0] = static_cast<std::uint8_t>(y % 251);
  image.Unlock();
  ASSERT_TRUE(image.Resize(2, nNewHeight));
  CView r{image.Lock()};
  for (int i = 0; i < nNewHeight; ++i) {
    const auto nSourceRow = static_cast<int>(static_cast<long long>(i) * H / nNewHeight);
    ASSERT_EQ(r.At(0, i)[0], nSourceRow % 251) << "row " << i;
    ASSERT_EQ(r.At(1, i)[0], nSourceRow % 251) << "row " << i;
  }
  image.Unlock();
}

// Every operation ends the locks it takes, also when it fails.
TEST(StampImage, EveryOperationLeavesTheBlockUnlocked) {
  // The 8-bit screen makes the palette paths run, and shortRows reports a single row drawn, so
  // Draw on it fails.
  CRecordingSurface palette;
  palette.m_nScreenBits = 8;
  CRecordingSurface shortRows;
  shortRows.m_nRows = 1;
  struct {
    const char* pszCase;
    std::function<void(CStampImage&)> run;
  } const cases[] = {
      {"ReadHeader", [](CStampImage& i) { i.ReadHeader(); }},
      {"BuildPalette", [&](CStampImage& i) { i.BuildPalette(&palette); }},
      {"Draw", [&](CStampImage& i) { i.Draw(&palette); }},
      {"Draw short", [&](CStampImage& i) { i.Draw(&shortRows); }},
      {"Realize", [&](CStampImage& i) { i.Realize(&palette); }},
      {"Lock/Unlock",
       [](CStampImage& i) {
         i.Lock();
         i.Unlock();
       }},
      {"CopyFrom",
       [](CStampImage& i) {
         CStampImage c;
         c.CopyFrom(i);
         EXPECT_EQ(DibLockCount(c.GetBlock()), 0);
       }},
      {"Resize", [](CStampImage& i) { i.Resize(7, 2); }},
      {"Resize too big", [](CStampImage& i) { i.Resize(0x7FFFFFFF, 9); }},
      {"Editor",
       [](CStampImage& i) {
         CPixelEditor e(&i);
         // The editor holds the block locked while it exists. The lock is released when e goes out
         // of scope at the end of the lambda.
         EXPECT_EQ(DibLockCount(i.GetBlock()), 1);
         e.ConvertToGray();
         e.FreeIndex(255);
         e.DrawFittedLine(true, 0.0, 1.0, 1, 2, 3);
       }},
      {"Working image",
       [](CStampImage& i) {
         CStampImage w;
         MakeWorkingImage(i, w);
         EXPECT_EQ(DibLockCount(w.GetBlock()), 0);
       }},
  };
  // Depths 1, 8 and 24 cover packed, indexed and true-colour blocks. Each case gets a fresh 3 x 3
  // image and must end with no lock outstanding.
  for (int nBits : {1, 8, 24}) {
    for (const auto& c : cases) {
      CStampImage image;
      MakeImage(image, 3, 3, nBits);
      c.run(image);
      EXPECT_EQ(DibLockCount(image.GetBlock()), 0) << c.pszCase << ", " << nBits << " bits";
    }
  }
}
