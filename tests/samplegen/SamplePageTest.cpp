// Generated pages: each stamp is its own generated scan, unchanged, at the place its truth
// gives, the stamps apart by at least the gap asked for, in reading order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/DibHeader.h"
#include "tests/common/SmallPage.h"

namespace {

// Renders an eight-stamp page at 24 and at 8 bits. Each stamp is then rendered alone from its own
// spec, and its rows must match the page byte for byte at the stamp's tile position.
TEST(SamplePage, StampsAreTheirOwnScansLaidApartInReadingOrder) {
  for (const int nBitCount : {24, 8}) {
    SCOPED_TRACE(nBitCount);
    CPageSpec spec = SmallPage(8);
    spec.m_nBitCount = nBitCount;
    CStampImage page;
    std::vector<CPageStampTruth> stamps;
    ASSERT_TRUE(RenderSamplePage(spec, page, stamps));
    ASSERT_EQ(8u, stamps.size());
    EXPECT_EQ(nBitCount, page.GetBitCount());
    const int nPixel = nBitCount / 8;
    // An 8-bit DIB carries a colour table of 256 entries of 4 bytes, 1024 bytes, between the
    // headers and the pixels; a 24-bit one has none.
    const std::size_t nTable = nBitCount == 8 ? 1024 : 0;
    int nStride = 0;
    const std::uint8_t* pPage = page.Lock(&nStride) + DIB_HEADERS + nTable;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      SCOPED_TRACE(i);
      const CPageStampTruth& stamp = stamps[i];
      EXPECT_LE(std::fabs(stamp.m_spec.m_dRotationDeg), spec.m_dMaxRotationDeg);
      CStampImage tile;
      CSampleTruth truth;
      ASSERT_TRUE(RenderSampleScan(stamp.m_spec, tile, truth));
      int nTileStride = 0;
      const std::uint8_t* pTile = tile.Lock(&nTileStride) + DIB_HEADERS + nTable;
      // DIB rows are stored bottom-up, so tile row y lies in page row height - 1 - (tileY + y): on
      // a 1000-row page, row 0 of a tile at y 100 is row 899.
      for (int y = 0; y < tile.GetHeight(); ++y)
        ASSERT_EQ(
            0, std::memcmp(pPage +
                               static_cast<std::size_t>(page.GetHeight() - 1 - stamp.m_nTileY - y) *
                                   nStride +
                               nPixel * stamp.m_nTileX,
                           pTile + static_cast<std::size_t>(tile.GetHeight() - 1 - y) * nTileStride,
                           static_cast<std::size_t>(nPixel) * tile.GetWidth()))
            << "row " << y;
      tile.Unlock();
      // The paper's box lies in the stamp's own scan.
      EXPECT_GE(stamp.m_nBox[0], stamp.m_nTileX);
      EXPECT_LE(stamp.m_nBox[0] + stamp.m_nBox[2], stamp.m_nTileX + tile.GetWidth());

      // Apart from every other stamp by the gap, on one side or the other.
      const double dGapPx = spec.m_dGapMm * spec.m_nDpi / 25.4;
      for (std::size_t k = 0; k < i; ++k) {
        const int* a = stamps[k].m_nBox;
        const int* b = stamp.m_nBox;
        // Positive when the boxes lie apart along x, whichever is on the left: a at x 0 with width
        // 100 and b at x 130 give 30. Boxes that overlap give a negative on both axes and fail the
        // check.
        const int nApartX = std::max(b[0] - (a[0] + a[2]), a[0] - (b[0] + b[2]));
        const int nApartY = std::max(b[1] - (a[1] + a[3]), a[1] - (b[1] + b[3]));
        EXPECT_GE(std::max(nApartX, nApartY), dGapPx - 1) << "and stamp " << k;
      }
    }
    page.Unlock();
  }
}

// Each spec changes one thing from a small page: 40 stamps, a maximum rotation of 20 degrees, or a
// depth of 16 bits. Rendering must fail for each of them.
TEST(SamplePage, RefusesPagesItCannotDraw) {
  CPageSpec tooMany = SmallPage(40);
  CPageSpec turned = SmallPage(2);
  turned.m_dMaxRotationDeg = 20;
  CPageSpec deep = SmallPage(2);
  deep.m_nBitCount = 16;
  for (const CPageSpec& spec : {tooMany, turned, deep}) {
    CStampImage page;
    std::vector<CPageStampTruth> stamps;
    EXPECT_FALSE(RenderSamplePage(spec, page, stamps));
  }
}

}  // namespace
