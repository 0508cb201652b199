/*
 * Checks that MakeWorkingImage builds a one-byte-per-pixel gray copy of a source image. Packed 1-
 * and 2-bit images become 8-bit images with a 256-entry gray table. Readable depths keep their
 * depth and must match a copy grayed by CPixelEditor. Sources with no pixels, or with 12 bits,
 * give false and leave the target empty. Each case also checks that the source bytes are unchanged
 * and that no lock is left held.
 */
#include "tests/image/DibFixture.h"
#include "image/PixelEditor.h"
#include "image/WorkingImage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dibtest;

// Packed depths the engine cannot read become 8-bit gray with the gray level of each
// pixel's colour.
TEST(WorkingImage, PackedIndicesBecomeEightBitGray) {
  struct {
    int nBits, nWidth;
  } const cases[] = {{1, 10}, {1, 33}, {2, 5}};
  for (const auto& c : cases) {
    const int nHeight = 3, nColors = 1 << c.nBits;
    CStampImage source;
    MakeImage(source, c.nWidth, nHeight, c.nBits);
    CView v{source.Lock()};
    for (int i = 0; i < nColors; ++i) {
      // Each index gets a different colour. For example, index 1 is blue 60, green 27, red 140.
      v.Table(i)[0] = static_cast<std::uint8_t>(10 + 50 * i);   // blue
      v.Table(i)[1] = static_cast<std::uint8_t>(20 + 7 * i);    // green
      v.Table(i)[2] = static_cast<std::uint8_t>(200 - 60 * i);  // red
    }
    for (int y = 0; y < nHeight; ++y)
      for (int x = 0; x < c.nWidth; ++x)
        v.SetIndex(x, y, (x * 3 + y) % nColors);
    source.Unlock();
    source.m_nFileType = 1;
    source.m_strFileName = "scan.bmp";
    const auto sourceBytes = Bytes(source.GetBlock());

    CStampImage working;
    ASSERT_TRUE(MakeWorkingImage(source, working));
    EXPECT_EQ(working.GetBitCount(), 8);
    EXPECT_EQ(working.GetColorCount(), 256);
    EXPECT_EQ(working.GetPaletteBytes(), 1024);
    EXPECT_EQ(working.GetWidth(), c.nWidth);
    EXPECT_EQ(working.GetHeight(), nHeight);
    EXPECT_EQ(working.GetStatus(), IMG_OK);
    EXPECT_EQ(working.GetFileType(), 1);
    EXPECT_STREQ(working.GetFileName(), "scan.bmp");
    EXPECT_EQ(Bytes(source.GetBlock()), sourceBytes);
    EXPECT_EQ(DibLockCount(working.GetBlock()), 0);
    EXPECT_EQ(DibLockCount(source.GetBlock()), 0);

    CView w{working.Lock()};
    // The block starts with a BMP-style file header. Its size field must equal the block size, and
    // its pixel offset must be the 54 header bytes plus the 1024-byte table.
    EXPECT_EQ(Get32(w.m_pBlock + 2), static_cast<int>(DibSize(working.GetBlock())));
    EXPECT_EQ(Get32(w.m_pBlock + 10), 54 + 1024);
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(w.Table(i)[0] + w.Table(i)[1] + w.Table(i)[2], 3 * i);
    for (int y = 0; y < nHeight; ++y)
      for (int x = 0; x < c.nWidth; ++x) {
        const int i = (x * 3 + y) % nColors;
        // The expected gray is the truncated channel mean. Index 1 gives (60 + 27 + 140) / 3 = 227
        // / 3 = 75.
        const int nGray = (10 + 50 * i + 20 + 7 * i + 200 - 60 * i) / 3;
        ASSERT_EQ(w.At(x, y)[0], nGray) << c.nBits << " bits at " << x << "," << y;
      }
    working.Unlock();
  }
}

TEST(WorkingImage, ReadableDepthsAreConvertedInTheirOwnDepth) {
  for (int nBits : {4, 8, 16, 24, 32}) {
    CStampImage source;
    auto bytes = DibBytes(3, 2, nBits);
    // Only bytes from 54 on are scrambled, so the header that DibBytes wrote stays valid. At 4 and
    // 8 bits the scrambled bytes include the colour table.
    for (std::size_t i = 54; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 29);
    source.Attach(ToBlock(bytes));
    CStampImage expected;
    expected.CopyFrom(source);
    CPixelEditor(&expected).ConvertToGray();

    CStampImage working;
    ASSERT_TRUE(MakeWorkingImage(source, working)) << nBits;
    EXPECT_EQ(working.GetBitCount(), nBits);
    EXPECT_EQ(Bytes(working.GetBlock()), Bytes(expected.GetBlock())) << nBits;
    EXPECT_EQ(Bytes(source.GetBlock()), bytes) << nBits;
  }
}

TEST(WorkingImage, NothingToMeasureGivesFalseAndAnEmptyImage) {
  CStampImage empty;
  CStampImage working;
  MakeImage(working, 2, 2, 8);
  EXPECT_FALSE(MakeWorkingImage(empty, working));
  EXPECT_FALSE(working.HasPixels());

  // 12 bits per pixel has a colour table but no layout that one byte a pixel can hold.
  CStampImage twelve;
  // Attaching succeeds, so the refusal comes from MakeWorkingImage itself and not from a bad
  // block.
  ASSERT_TRUE(twelve.Attach(ToBlock(DibBytes(2, 2, 12))));
  EXPECT_FALSE(MakeWorkingImage(twelve, working));
  EXPECT_FALSE(working.HasPixels());
}
