/*
 * Checks that a CPixelGrid built from a CStampImage holds one gray level per pixel, indexed
 * [row][column] in picture coordinates, for each depth the image maker writes. Each test makes a
 * tiny all-zero image, sets one pixel's bytes or one colour-table entry, builds the grid and reads
 * cells back. An image with no pixels gives an empty grid, and building a grid leaves no lock
 * held.
 */
#include "tests/engine/ImageMaker.h"
#include "engine/PixelGrid.h"

#include <gtest/gtest.h>

namespace {

using enginetest::MakeImage;
using enginetest::PixelBytes;
using enginetest::TableEntry;

TEST(PixelGridFromImage, ReadsTheGrayLevelOfEachDepth) {
  const struct {
    int nBits;
    std::vector<std::uint8_t> bytes;  // of pixel (1, 2)
    int nExpected;
  } cases[] = {
      {8, {77}, 77},               // the index itself
      {24, {10, 20, 30}, 30},      // red
      {32, {10, 20, 30, 40}, 10},  // blue
      {16, {0x00, 0x7C}, 255},     // 5-bit level 31, widened to 8 bits
      {16, {0x00, 0x04}, 8},       // level 1
      {16, {0x00, 0x40}, 132},     // level 16
      {16, {0xFF, 0x03}, 0},       // green and blue only
  };
  for (const auto& c : cases) {
    CStampImage image;
    MakeImage(image, 3, 4, c.nBits);
    std::memcpy(PixelBytes(image, 1, 2), c.bytes.data(), c.bytes.size());
    const CPixelGrid grid(image);
    // The grid takes its rows from the height (4) and its columns from the width (3), so pixel (1,
    // 2) lands in cell [2][1].
    ASSERT_EQ(grid.m_nRows, 4);
    ASSERT_EQ(grid.m_nCols, 3);
    EXPECT_EQ(grid.m_ppCells[2][1], c.nExpected) << c.nBits << " bits";
    EXPECT_EQ(grid.m_ppCells[1][1], 0);
    EXPECT_EQ(grid.m_ppCells[2][0], 0);
  }
}

TEST(PixelGridFromImage, PaletteDepthsReadTheEntrysRed) {
  CStampImage four;
  MakeImage(four, 3, 2, 4);
  *PixelBytes(four, 0, 1) = 0x5A;  // pixels 0 and 1 of the bottom row: 5 and 10
  TableEntry(four, 10)[2] = 99;
  const CPixelGrid grid4(four);
  // Pixel index 5 still reads MakeImage's gray entry, 255 * 5 / 15 = 85.
  EXPECT_EQ(grid4.m_ppCells[1][0], 5 * 17);
  EXPECT_EQ(grid4.m_ppCells[1][1], 99);
  EXPECT_EQ(grid4.m_ppCells[0][0], 0);

  CStampImage one;
  MakeImage(one, 10, 1, 1);
  *PixelBytes(one, 0, 0) = 0x41;  // columns 1 and 7 set
  const CPixelGrid grid1(one);
  EXPECT_EQ(grid1.m_ppCells[0][1], 255);
  EXPECT_EQ(grid1.m_ppCells[0][7], 255);
  EXPECT_EQ(grid1.m_ppCells[0][0], 0);
}

TEST(PixelGridFromImage, AnImageWithoutPixelsGivesAnEmptyGrid) {
  CStampImage empty;
  const CPixelGrid grid(empty);
  EXPECT_EQ(grid.m_nRows, 0);
  EXPECT_EQ(grid.m_nCols, 0);
}

TEST(PixelGridFromImage, LeavesTheImageUnlocked) {
  CStampImage image;
  MakeImage(image, 3, 3, 24);
  { const CPixelGrid grid(image); }
  // The inner braces destroy the grid first, so the count covers both its construction and its
  // destruction.
  EXPECT_EQ(DibLockCount(image.GetBlock()), 0);
}

}  // namespace
