/*
 * Checks how CMeasurement paints its fitted lines and points onto a stamp image. On 8-bit images,
 * palette indexes 254 and 255 carry the drawing: pixels already holding 254 end up as 252, and
 * pixels holding 255 end up as 253. The requested colour is written into the palette entry in
 * blue, green, red order. On 24-bit images the colour goes straight into the pixel bytes instead,
 * and null or empty images are left alone.
 */
#include "tests/engine/ImageMaker.h"
#include "tests/engine/LineMaker.h"
#include "engine/Measurement.h"

#include <gtest/gtest.h>

namespace {

using enginetest::MakeImage;
using enginetest::PixelBytes;
using enginetest::TableEntry;

// Builds a line through the given points and then overwrites its fit, so the drawn position
// follows dSlope and dIntercept, not the points.
std::unique_ptr<CFeatureLine> Line(ESide nSide, const std::vector<std::pair<int, int>>& points,
                                   double dSlope, double dIntercept) {
  auto pLine = std::make_unique<CFeatureLine>(MakeLine(nSide, points));
  pLine->m_dSlope = dSlope;
  pLine->m_dIntercept = dIntercept;
  return pLine;
}

// A left frame at column 3 with a point at (5, 1), a top margin at row 4 with a point at
// (2, 2), and a right perforation line with a point at (6, 5).
void Sample(CMeasurement& m) {
  m.m_pFrame[ESide::Left] = Line(ESide::Left, {{5, 1}}, 1e-6, 3.0);
  m.m_pMargin[ESide::Top] = Line(ESide::Top, {{2, 2}}, 1e-6, 4.0);
  m.m_pPerf[ESide::Right] = Line(ESide::Right, {{6, 5}}, 1e-6, 6.0);
}

TEST(Overlays, EightBitImagesUseTheTwoTopIndexes) {
  CStampImage image;
  MakeImage(image, 8, 6, 8);
  *PixelBytes(image, 0, 0) = 254;
  *PixelBytes(image, 1, 0) = 255;
  CMeasurement m;
  Sample(m);

  // Slope 1e-6 with intercept 3 keeps the left frame on column 3 for all six rows, and intercept 4
  // puts the top margin on row 4 across all eight columns; red 239 and green 132 land in entry 254
  // as bytes 0, 132, 239.
  m.DrawFeatureLines(&image, 239, 132, 0);
  EXPECT_EQ(*PixelBytes(image, 0, 0), 252);
  EXPECT_EQ(*PixelBytes(image, 1, 0), 255);
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(*PixelBytes(image, 3, y), 254) << y;
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(*PixelBytes(image, x, 4), 254) << x;
  EXPECT_EQ(*PixelBytes(image, 6, 0), 0);  // the perforation line is not drawn
  EXPECT_EQ(TableEntry(image, 254)[0], 0);
  EXPECT_EQ(TableEntry(image, 254)[1], 132);
  EXPECT_EQ(TableEntry(image, 254)[2], 239);

  // Points use index 255, so the pixel at (1, 0) that already held 255 moves to 253, while the
  // perforation point at (6, 5) waits for its own call.
  m.DrawFeaturePoints(&image, 255, 20, 0);
  EXPECT_EQ(*PixelBytes(image, 1, 0), 253);
  EXPECT_EQ(*PixelBytes(image, 5, 1), 255);
  EXPECT_EQ(*PixelBytes(image, 2, 2), 255);
  EXPECT_EQ(*PixelBytes(image, 6, 5), 0);
  EXPECT_EQ(TableEntry(image, 255)[1], 20);
  EXPECT_EQ(TableEntry(image, 255)[2], 255);

  // Perforation points share index 255, so this call rewrites that entry to blue 3 and red 1.
  m.DrawPerforationPoints(&image, 1, 2, 3);
  EXPECT_EQ(*PixelBytes(image, 6, 5), 255);
  EXPECT_EQ(TableEntry(image, 255)[0], 3);
  EXPECT_EQ(TableEntry(image, 255)[2], 1);
}

TEST(Overlays, TrueColourImagesGetTheColourInTheirPixels) {
  CStampImage image;
  MakeImage(image, 8, 6, 24);
  CMeasurement m;
  Sample(m);
  m.DrawFeaturePoints(&image, 255, 20, 0);
  const std::uint8_t* p = PixelBytes(image, 5, 1);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 255);
  // Only the point's own pixel is coloured; its neighbour at (4, 1) keeps 0.
  EXPECT_EQ(PixelBytes(image, 4, 1)[2], 0);
  EXPECT_EQ(PixelBytes(image, 6, 5)[2], 0);
  m.DrawPerforationPoints(&image, 255, 20, 0);
  EXPECT_EQ(PixelBytes(image, 6, 5)[2], 255);
}

TEST(Overlays, NothingToDrawOnChangesNothing) {
  CMeasurement m;
  Sample(m);
  // A null image and an image without pixels are both left untouched.
  m.DrawFeatureLines(nullptr, 1, 2, 3);
  CStampImage empty;
  m.DrawFeaturePoints(&empty, 1, 2, 3);
  m.DrawPerforationPoints(&empty, 1, 2, 3);
  EXPECT_FALSE(empty.HasPixels());

  // A measurement without lines draws nothing but still frees the indexes.
  CStampImage image;
  MakeImage(image, 4, 4, 8);
  *PixelBytes(image, 2, 2) = 254;
  CMeasurement().DrawFeatureLines(&image, 1, 2, 3);
  EXPECT_EQ(*PixelBytes(image, 2, 2), 252);
  EXPECT_EQ(*PixelBytes(image, 1, 1), 0);
}

}  // namespace
