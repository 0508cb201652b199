#include "grading/ScanGrader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 1 x 1 24-bit image whose header says the given pixels per metre.
bool MakeImage(CStampImage& image, std::int32_t nPelsPerMetre) {
  HDIB hDib = DibAlloc(DIB_HEADERS + 4);
  std::uint8_t* p = DibLock(hDib);
  const std::int32_t kFields[][2] = {
      {2, DIB_HEADERS + 4}, {10, DIB_HEADERS},  {14, 40}, {18, 1}, {22, 1},
      {38, nPelsPerMetre},  {42, nPelsPerMetre}};
  p[0] = 'B';
  p[1] = 'M';
  // Written byte by byte, little-endian, as a file holds it: the case also holds on a
  // big-endian machine.
  for (const auto& field : kFields)
    for (int i = 0; i < 4; ++i)
      p[field[0] + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(field[1]) >> (8 * i));
  p[26] = 1;
  p[28] = 24;
  DibUnlock(hDib);
  return image.Attach(hDib);
}

TEST(ImageDpi, FromPixelsPerMetreRoundedToWholeDpi) {
  const struct {
    std::int32_t nPelsPerMetre;
    int nDpi;
  } kCases[] = {{11811, 300},    {15748, 400}, {23622, 600}, {2835, 72}, {39, 1},
                {393701, 10000}, {393740, 0},  {19, 0},      {0, 0},     {-11811, 0}};
  for (const auto& c : kCases) {
    CStampImage image;
    ASSERT_TRUE(MakeImage(image, c.nPelsPerMetre));
    EXPECT_EQ(ImageDpi(image), c.nDpi) << c.nPelsPerMetre;
  }
  EXPECT_EQ(ImageDpi(CStampImage()), 0);
}

}  // namespace
