/*
 * Drives CPixelEditor over small in-memory images built by MakeImage and read back through CView.
 * It covers gray conversion at every depth, moving pixels off an index, drawing fitted lines and
 * marking points. Expected pixels and table entries are worked out by hand from the inputs. An
 * editor keeps the image's block locked while it exists. Its scope therefore ends, either as a
 * temporary or inside braces, before the test locks the image to inspect it.
 */
#include "tests/image/DibFixture.h"
#include "image/PixelEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

using namespace dibtest;

namespace {

struct CPoint {
  int m_nX, m_nY;
};

// Shaped like the engine's feature lines.
struct CLine {
  int m_nSide = 0;
  int m_nCount = 0;
  // MarkPoints colours m_nCount points from this caller-owned array.
  const CPoint* m_pPoints = nullptr;
  double m_dSlope = 0;
  double m_dIntercept = 0;
};

using PixelSet = std::set<std::pair<int, int>>;

// Pixels of an 8-bit image whose value is nValue.
PixelSet PixelsOf(CStampImage& image, int nValue) {
  // Positions are collected as (x, y) pairs, so expected sets can be written in any order. The
  // image is unlocked again before returning.
  PixelSet pixels;
  CView v{image.Lock()};
  for (int y = 0; y < v.Height(); ++y)
    for (int x = 0; x < v.Width(); ++x)
      if (v.At(x, y)[0] == nValue)
        pixels.insert({x, y});
  image.Unlock();
  return pixels;
}

}  // namespace

// Gray is the truncated mean of the three colour bytes, written back into all three: (10 + 20 +
// 31) / 3 = 20 and (255 + 255 + 254) / 3 = 254. At 32 bits the fourth byte is kept, and 16-bit
// pixels are treated as three 5-bit fields.
TEST(PixelEditor, ConvertToGrayAtEachDepth) {
  struct {
    int nBits;
    std::vector<std::uint8_t> pixel, expected;
  } const cases[] = {
      {24, {10, 20, 31}, {20, 20, 20}},
      {24, {255, 255, 254}, {254, 254, 254}},
      {24, {0, 0, 2}, {0, 0, 0}},
      {32, {10, 20, 31, 77}, {20, 20, 20, 77}},
      // 16 bits: red 31, green 0, blue 2 gives 11 in every field; bit 15 is cleared.
      {16, {0x02, 0x7C}, {0x6B, 0x2D}},
      {16, {0x02, 0xFC}, {0x6B, 0x2D}},
      {16, {0xFF, 0x7F}, {0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    CStampImage image;
    MakeImage(image, 3, 2, c.nBits);
    CView v{image.Lock()};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        std::copy(c.pixel.begin(), c.pixel.end(), v.At(x, y));
    // Padding after the last pixel of each row is not a pixel.
    const int nPixelBytes = 3 * c.nBits / 8, nStride = CStampImage::RowBytes(c.nBits, 3);
    // Padding bytes are set to 0xEE and must come through unchanged.
    for (int y = 0; y < 2; ++y)
      for (int i = nPixelBytes; i < nStride; ++i)
        v.Row(y)[i] = 0xEE;
    image.Unlock();

    CPixelEditor(&image).ConvertToGray();

    v = CView{image.Lock()};
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(std::vector<std::uint8_t>(v.At(x, y), v.At(x, y) + c.pixel.size()), c.expected)
            << c.nBits << " bits, pixel " << x << "," << y;
      for (int i = nPixelBytes; i < nStride; ++i)
        EXPECT_EQ(v.Row(y)[i], 0xEE);
    }
    image.Unlock();
  }
  // The value 11 in each of three 5-bit fields is 11 + 11 * 32 + 11 * 1024 = 11 * 1057, stored as
  // the little-endian bytes 0x6B, 0x2D.
  EXPECT_EQ(11 * 1057, 0x2D6B);
}

// At 8 bits each pixel takes the gray of its table entry, and the table becomes the identity ramp.
// Entry 7 (30, 60, 90) gives 60, and entry 60 (0, 0, 3) gives 1. Pixel 60 must therefore become 1,
// not keep the meaning of the rewritten entry 60.
TEST(PixelEditor, ConvertToGrayOfAnEightBitImageMakesPixelsTheirGrayLevel) {
  CStampImage image;
  MakeImage(image, 5, 5, 8);
  CView v{image.Lock()};
  std::uint8_t* e7 = v.Table(7);
  e7[0] = 30, e7[1] = 60, e7[2] = 90, e7[3] = 0x55;
  std::uint8_t* e60 = v.Table(60);
  e60[0] = 0, e60[1] = 0, e60[2] = 3, e60[3] = 0x66;  // gray 1: read before it is rewritten
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      v.At(x, y)[0] = 7;
  v.At(4, 4)[0] = 60;
  image.Unlock();

  CPixelEditor(&image).ConvertToGray();

  v = CView{image.Lock()};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(v.At(x, y)[0], x == 4 && y == 4 ? 1 : 60);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(v.Table(i)[0], i);
    EXPECT_EQ(v.Table(i)[1], i);
    EXPECT_EQ(v.Table(i)[2], i);
  }
  EXPECT_EQ(v.Table(7)[3], 0x55);  // reserved bytes stay
  EXPECT_EQ(v.Table(60)[3], 0x66);
  image.Unlock();
}

TEST(PixelEditor, ConvertToGrayOfPackedDepths) {
  // 4 bits: only the 16 colour-table entries turn gray.
  CStampImage four;
  MakeImage(four, 5, 2, 4);
  CView v{four.Lock()};
  for (int i = 0; i < 16; ++i) {
    v.Table(i)[0] = static_cast<std::uint8_t>(3 * i), v.Table(i)[1] = 0;
    v.Table(i)[2] = static_cast<std::uint8_t>(10 * i), v.Table(i)[3] = 9;
  }
  for (int x = 0; x < 5; ++x)
    v.SetIndex(x, 1, x + 3);
  const auto before = Bytes(four.GetBlock());
  four.Unlock();
  CPixelEditor(&four).ConvertToGray();
  const auto after = Bytes(four.GetBlock());
  v = CView{four.Lock()};
  for (int i = 0; i < 16; ++i) {
    // For example, i = 3 gives (9 + 0 + 30) / 3 = 13. The reserved byte 9 stays.
    const int nGray = (3 * i + 10 * i) / 3;
    EXPECT_EQ(std::vector<int>(v.Table(i), v.Table(i) + 4),
              (std::vector<int>{nGray, nGray, nGray, 9}))
        << i;
  }
  four.Unlock();
  const std::size_t nPixels = 54 + 16 * 4;
  // All bytes after the headers and the 16-entry table, that is the pixels, must be identical.
  EXPECT_TRUE(std::equal(before.begin() + nPixels, before.end(), after.begin() + nPixels));

  // 1 bit and depths without a gray form: nothing changes.
  for (int nBits : {1, 2}) {
    CStampImage image;
    auto bytes = DibBytes(9, 3, nBits);
    for (std::size_t i = 54; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 13);
    image.Attach(ToBlock(bytes));
    CPixelEditor(&image).ConvertToGray();
    EXPECT_EQ(Bytes(image.GetBlock()), bytes) << nBits;
  }
}

// Pixels equal to the index move to index - 2, so 255 becomes 253 and 254 becomes 252. Index 1 has
// no index - 2, and 256 matches no 8-bit pixel, so nothing moves. A 24-bit image of all 255 bytes
// is left alone.
TEST(PixelEditor, FreeIndexMovesPixelsTwoDown) {
  struct {
    int nIndex;
    std::vector<std::uint8_t> expected;  // of pixels 0, 1, 252, 253, 254, 255
  } const cases[] = {
      {255, {0, 1, 252, 253, 254, 253}},
      {254, {0, 1, 252, 253, 252, 255}},
      {1, {0, 1, 252, 253, 254, 255}},  // no index - 2 to move to
      {256, {0, 1, 252, 253, 254, 255}},
  };
  const std::uint8_t anPixels[] = {0, 1, 252, 253, 254, 255};
  for (const auto& c : cases) {
    CStampImage image;
    MakeImage(image, 6, 1, 8);
    CView v{image.Lock()};
    for (int x = 0; x < 6; ++x)
      v.At(x, 0)[0] = anPixels[x];
    image.Unlock();
    CPixelEditor(&image).FreeIndex(c.nIndex);
    v = CView{image.Lock()};
    EXPECT_EQ(std::vector<std::uint8_t>(v.At(0, 0), v.At(0, 0) + 6), c.expected) << c.nIndex;
    image.Unlock();
  }
  CStampImage colour;
  MakeImage(colour, 2, 2, 24);
  auto bytes = Bytes(colour.GetBlock());
  std::fill(bytes.begin() + 54, bytes.end(), 255);
  colour.Attach(ToBlock(bytes));
  CPixelEditor(&colour).FreeIndex(255);
  EXPECT_EQ(Bytes(colour.GetBlock()), bytes);
}

// The expected sets match adding 0.5 to slope * t + intercept and truncating toward zero. Here t
// is the row for left/right lines and the column for top/bottom ones. So 10.4 gives 10, -0.6 gives
// 0, -1.6 gives -1 (off the image) and 11.5 gives 12, past column 11. At slope 0.5, columns 0 to 4
// give rows 0, 1, 1, 2, 2.
TEST(PixelEditor, FittedLineColoursOnePixelPerRowOrColumn) {
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  struct {
    const char* pszCase;
    int nSide;
    double dSlope, dIntercept;
    PixelSet expected;
  } const cases[] = {
      {"left, 10.4", 0, 0.0, 10.4, {{10, 0}, {10, 1}, {10, 2}}},
      {"right, -0.6", 1, 0.0, -0.6, {{0, 0}, {0, 1}, {0, 2}}},
      {"left, -1.6", 0, 0.0, -1.6, {}},
      {"left, 11.5 is past the last column", 0, 0.0, 11.5, {}},
      {"left, steep", 0, 5.0, 0.0, {{0, 0}, {5, 1}, {10, 2}}},
      {"top, slope 0.5", 2, 0.5, 0.0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // -0.3 truncates to row 0: values down to -1.5 still land on the image.
      {"bottom, descending", 3, -1.0, 2.2, {{0, 2}, {1, 1}, {2, 0}, {3, 0}}},
      {"top, NaN", 2, 0.0, dNaN, {}},
      {"left, infinite slope", 0, dInf, 0.0, {}},
      {"left, -infinite", 0, 0.0, -dInf, {}},
      {"top, beyond int", 2, 1e300, 0.0, {{0, 0}}},
      {"left, below int", 0, 0.0, -3e9, {}},
      {"left, just beyond int", 0, 0.0, 2147483647.6, {}},
  };
  for (const auto& c : cases) {
    CStampImage image;
    MakeImage(image, 12, 3, 8);
    {
      // The braces end the editor, and its lock, before PixelsOf locks the image.
      CPixelEditor editor(&image);
      editor.DrawFittedLine(c.nSide == 0 || c.nSide == 1, c.dSlope, c.dIntercept, 1, 2, 3);
    }
    EXPECT_EQ(PixelsOf(image, 254), c.expected) << c.pszCase;
    CView v{image.Lock()};
    // Drawn pixels use index 254, whose entry is stored blue first, so the arguments 1, 2, 3 read
    // back as 3, 2, 1.
    EXPECT_EQ(std::vector<int>(v.Table(254), v.Table(254) + 3), (std::vector<int>{3, 2, 1}));
    image.Unlock();
  }
}

// The colour is 0xFF, 0x80, 0x0F as red, green, blue. At 8 bits the pixel becomes index 255, and
// at 24 and 32 bits blue comes first, with the fourth byte kept. At 16 bits each colour keeps its
// top five bits: 31 << 10 | 16 << 5 | 1 = 0x7E01. Only (1, 2) lies inside the 3 x 3 image, so the
// other points, INT_MIN included, are skipped.
TEST(PixelEditor, MarksColourThePointsInTheImageDepth) {
  struct {
    int nBits;
    std::vector<std::uint8_t> before, expected;
  } const cases[] = {
      {8, {7}, {255}},
      {24, {1, 1, 1}, {0x0F, 0x80, 0xFF}},
      {32, {1, 1, 1, 77}, {0x0F, 0x80, 0xFF, 77}},
      // 5 bits each: red 31, green 16, blue 1; bit 15 clear.
      {16, {0xFF, 0xFF}, {0x01, 0x7E}},
  };
  for (const auto& c : cases) {
    CStampImage image;
    MakeImage(image, 3, 3, c.nBits);
    CView v{image.Lock()};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        std::copy(c.before.begin(), c.before.end(), v.At(x, y));
    image.Unlock();
    const CPoint points[] = {{1, 2}, {-1, 0}, {3, 0}, {0, 3}, {0, -1}, {-2147483647 - 1, 5}};
    CPixelEditor(&image).MarkPoints(CLine{0, 6, points, 0, 0}, 0xFF, 0x80, 0x0F);
    v = CView{image.Lock()};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(std::vector<std::uint8_t>(v.At(x, y), v.At(x, y) + c.before.size()),
                  x == 1 && y == 2 ? c.expected : c.before)
            << c.nBits << " bits at " << x << "," << y;
    image.Unlock();
  }
  // At 1 and 4 bits, marking changes no byte, the table included.
  for (int nBits : {1, 4}) {
    CStampImage image;
    MakeImage(image, 3, 3, nBits);
    const auto bytes = Bytes(image.GetBlock());
    const CPoint point{1, 1};
    CPixelEditor(&image).MarkPoints(CLine{0, 1, &point, 0, 0}, 9, 9, 9);
    EXPECT_EQ(Bytes(image.GetBlock()), bytes) << nBits;
  }
}

TEST(PixelEditor, MarkingSetsEntry255EvenWithoutPoints) {
  CStampImage image;
  MakeImage(image, 2, 2, 8);
  // A line with no points still sets table entry 255 to the colour (blue first, reserved byte 0)
  // and colours no pixel.
  CPixelEditor(&image).MarkPoints(CLine{}, 10, 20, 30);
  CView v{image.Lock()};
  EXPECT_EQ(std::vector<int>(v.Table(255), v.Table(255) + 4), (std::vector<int>{30, 20, 10, 0}));
  EXPECT_EQ(v.At(0, 0)[0], 0);
  image.Unlock();
}

TEST(PixelEditor, EditorOverAnEmptyImageDoesNothing) {
  CStampImage image;
  const CPoint point{0, 0};
  // None of the four operations may act on an image without pixels, and an editor over nullptr
  // must also do nothing.
  CPixelEditor editor(&image);
  editor.ConvertToGray();
  editor.FreeIndex(255);
  editor.MarkPoints(CLine{0, 1, &point, 0, 0}, 1, 2, 3);
  editor.DrawFittedLine(true, 0, 0, 1, 2, 3);
  EXPECT_FALSE(image.HasPixels());
  CPixelEditor none(nullptr);
  none.ConvertToGray();
}
