// Pages of several stamps: every stamp found in reading order, none invented, and each graded
// from its cut-out exactly as that cut-out is graded as a file of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grading/PageGrader.h"
#include "image/DibHeader.h"
#include "image/imageload/ImageLoad.h"
#include "tests/common/SmallPage.h"
#include "tools/samplegen/SamplePage.h"

namespace {

// Every figure of a grading, exactly (hex floats), for comparing two gradings.
std::string Figures(const CScanGrading& grading) {
  if (!grading.m_bGraded || grading.m_pResult == nullptr)
    return "not graded: " + grading.m_strError;
  const CGradeResult& r = *grading.m_pResult;
  char sz[512];
  std::snprintf(sz, sizeof sz, "%s %d %d %d %d %d %d %d %d %d %a %a %a %a dpi %d",
                r.m_strGrade.c_str(), r.m_nHorzPercent, r.m_nVertPercent, r.m_nLeftRatio,
                r.m_nTopRatio, r.m_nRightRatio, r.m_nBottomRatio, r.m_nMarginAreaPercent,
                r.m_nStampWidth, r.m_nStampHeight, r.m_fMarginPx[ESide::Left],
                r.m_fMarginPx[ESide::Top], r.m_fMarginPx[ESide::Right],
                r.m_fMarginPx[ESide::Bottom], grading.m_nDpi);
  std::string str = sz;
  for (const CCheck& check : grading.m_checks)
    str += " | " + check.m_strMessage;
  return str;
}

CScanRequest RequestFor(const CSampleTruth& truth) {
  CScanRequest request;
  std::memcpy(request.m_chEdge, truth.m_chEdge, 4);
  std::memcpy(request.m_chFrame, truth.m_chFrame, 4);
  return request;
}

std::string TempPath(const std::string& strName) {
  return (std::filesystem::temp_directory_path() / ("centrova-page-" + strName)).string();
}

struct CPageCase {
  const char* pszName;
  bool bWhite;
  int nBitCount;
  double dGapMm;
};

TEST(PageGrader, FindsEveryStampInReadingOrderAndGradesItAsItsCutOut) {
  const CPageCase cases[] = {
      {"black colour", false, 24, 3}, {"white colour", true, 24, 4}, {"black gray", false, 8, 3}};
  for (const CPageCase& test : cases) {
    SCOPED_TRACE(test.pszName);
    CPageSpec spec = SmallPage(8);
    spec.m_bWhiteBackground = test.bWhite;
    spec.m_nBitCount = test.nBitCount;
    spec.m_dGapMm = test.dGapMm;
    auto pImage = std::make_unique<CStampImage>();
    std::vector<CPageStampTruth> truths;
    ASSERT_TRUE(RenderSamplePage(spec, *pImage, truths));
    CPage page = OpenPageImage("page.bmp", std::move(pImage), 0);
    ASSERT_FALSE(page.m_bWhole);
    ASSERT_EQ(truths.size(), page.StampCount());
    for (std::size_t i = 0; i < truths.size(); ++i) {
      SCOPED_TRACE(i);
      const CPageStamp& stamp = page.Stamp(i);
      const int* pTruth = truths[i].m_nBox;
      EXPECT_NEAR(pTruth[0], stamp.m_box.m_nX, 3);
      EXPECT_NEAR(pTruth[1], stamp.m_box.m_nY, 3);
      EXPECT_NEAR(pTruth[2], stamp.m_box.m_nWidth, 6);
      EXPECT_NEAR(pTruth[3], stamp.m_box.m_nHeight, 6);
      EXPECT_FALSE(stamp.m_bTouchesBorder);
      EXPECT_FALSE(stamp.m_bTouchesStamp);

      // The cut-out written as a lossless file and graded alone gives the same figures.
      CScanRequest request = RequestFor(truths[i].m_truth);
      auto pCut = TakeStampImage(page, i);
      ASSERT_NE(nullptr, pCut);
      EXPECT_EQ(test.nBitCount, pCut->GetBitCount());
      const std::string strFile = TempPath(std::to_string(i) + ".png");
      ASSERT_EQ(1, SavePNG(strFile.c_str(), pCut->GetBlock()));
      const auto pOnPage = GradeScanImage(request, std::move(pCut));
      request.m_strPath = strFile;
      const auto pAlone = GradeScan(request);
      std::filesystem::remove(strFile);
      EXPECT_EQ(Figures(*pOnPage), Figures(*pAlone));
      EXPECT_EQ(spec.m_nDpi, pOnPage->m_nDpi);

      // The margins are found as well as on the stamp's own scan.
      request.m_strPath.clear();
      auto pTile = std::make_unique<CStampImage>();
      CSampleTruth tileTruth;
      ASSERT_TRUE(RenderSampleScan(truths[i].m_spec, *pTile, tileTruth));
      const auto pSingle = GradeScanImage(request, std::move(pTile));
      for (const ESide side : kSides) {
        const double dTruth = truths[i].m_truth.m_dMarginPx[SideIndex(side)];
        EXPECT_LE(std::fabs(pOnPage->m_pResult->m_fMarginPx[side] - dTruth),
                  std::fabs(pSingle->m_pResult->m_fMarginPx[side] - dTruth) + 0.5)
            << "side " << SideIndex(side);
      }
    }
  }
}

// Paints a filled rectangle of the given gray into a 24-bit page (rows from the top).
void Paint(CStampImage& page, int x0, int y0, int nWidth, int nHeight, std::uint8_t nGray) {
  int nStride = 0;
  std::uint8_t* pBlock = page.Lock(&nStride);
  std::uint8_t* pBits = pBlock + DIB_HEADERS;
  for (int y = y0; y < y0 + nHeight; ++y)
    std::memset(pBits + static_cast<std::size_t>(page.GetHeight() - 1 - y) * nStride + 3 * x0,
                nGray, 3 * static_cast<std::size_t>(nWidth));
  page.Unlock();
}

TEST(PageGrader, DustIsIgnoredAndTouchingPiecesAreReported) {
  auto pImage = std::make_unique<CStampImage>();
  std::vector<CPageStampTruth> truths;
  ASSERT_TRUE(RenderSamplePage(SmallPage(4), *pImage, truths));
  const int nPage = pImage->GetWidth();
  // A speck, a fibre and a 7 mm scrap (200 dpi: 55 px) stay background.
  Paint(*pImage, nPage - 40, 10, 3, 3, 230);
  Paint(*pImage, 20, pImage->GetHeight() - 30, 200, 2, 230);
  Paint(*pImage, nPage - 80, pImage->GetHeight() - 80, 54, 70, 230);
  // A second piece of paper overlapping the first stamp's lower right corner, and a piece cut
  // by the page's left border.
  const int* pFirst = truths[0].m_nBox;
  Paint(*pImage, pFirst[0] + pFirst[2] - 20, pFirst[1] + pFirst[3] - 20, 120, 140, 225);
  Paint(*pImage, 0, pImage->GetHeight() - 300, 100, 150, 225);

  const CPage page = OpenPageImage("page.bmp", std::move(pImage), 0);
  ASSERT_EQ(5u, page.StampCount());
  EXPECT_TRUE(page.Stamp(0).m_bTouchesStamp);
  EXPECT_FALSE(StampRefusal(page.Stamp(0), false).empty());
  EXPECT_TRUE(StampRefusal(page.Stamp(0), true).empty());
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(page.Stamp(i).m_bTouchesStamp) << i;
    EXPECT_FALSE(page.Stamp(i).m_bTouchesBorder) << i;
  }
  EXPECT_TRUE(page.Stamp(4).m_bTouchesBorder);
  EXPECT_EQ(0, page.Stamp(4).m_box.m_nX);
}

TEST(PageGrader, ReadingOrderFollowsDriftingRowsOfMixedHeights) {
  // 100 dpi: the least stamp is 32 px. Boxes x, y, width, height in reading order; the first
  // row drops to the right, in the second the middle stamp stands highest.
  const CStampBox boxes[] = {{20, 20, 80, 100},  {120, 28, 60, 60}, {200, 36, 90, 120},
                             {310, 44, 70, 80},  {30, 190, 70, 90}, {130, 180, 80, 80},
                             {240, 200, 60, 100}};
  CStampImage page;
  std::vector<CPageStampTruth> truths;
  CPageSpec spec = SmallPage(1);
  spec.m_nDpi = 100;
  ASSERT_TRUE(RenderSamplePage(spec, page, truths));
  ASSERT_TRUE(page.Resize(420, 330));
  Paint(page, 0, 0, page.GetWidth(), page.GetHeight(), 12);
  // Painted from the last, so that the order found is not the order drawn.
  for (int i = 6; i >= 0; --i)
    Paint(page, boxes[i].m_nX, boxes[i].m_nY, boxes[i].m_nWidth, boxes[i].m_nHeight, 220);
  const CPageLayout layout = FindPageStamps(page, 100);
  ASSERT_EQ(7u, layout.m_stamps.size());
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(boxes[i], layout.m_stamps[i].m_box) << i;
}

TEST(PageGrader, AScanOfOneStampIsTheWholeScan) {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  auto pImage = std::make_unique<CStampImage>();
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, *pImage, truth));
  const int nWidth = pImage->GetWidth(), nHeight = pImage->GetHeight();
  CPage page = OpenPageImage("one.bmp", std::move(pImage), 0);
  ASSERT_TRUE(page.m_bWhole);
  ASSERT_EQ(1u, page.StampCount());
  EXPECT_EQ((CStampBox{0, 0, nWidth, nHeight}), page.Stamp(0).m_cut);
  EXPECT_NEAR(truth.m_nPaperEdge[0], page.Stamp(0).m_box.m_nX, 12);
  const auto pStamp = TakeStampImage(page, 0);
  ASSERT_NE(nullptr, pStamp);
  EXPECT_EQ(nWidth, pStamp->GetWidth());
}

TEST(PageGrader, PngCutOutsKeepPixelsDepthAndResolution) {
  for (const int nBitCount : {8, 24}) {
    SCOPED_TRACE(nBitCount);
    CSampleSpec spec;
    spec.m_nDpi = 150;
    spec.m_nBitCount = nBitCount;
    spec.m_dNoise = 3;
    CStampImage image;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, image, truth));
    const std::string strFile = TempPath("roundtrip.png");
    ASSERT_EQ(1, SavePNG(strFile.c_str(), image.GetBlock()));
    CStampImage back;
    ASSERT_TRUE(back.Load(strFile.c_str()));
    std::filesystem::remove(strFile);
    ASSERT_EQ(nBitCount, back.GetBitCount());
    EXPECT_EQ(150, ImageDpi(back));
    const CDibLock a(image.GetBlock()), b(back.GetBlock());
    const std::size_t nHeaders = DIB_HEADERS + 4 * static_cast<std::size_t>(image.GetColorCount());
    const std::size_t nBytes =
        static_cast<std::size_t>(CStampImage::RowBytes(nBitCount, image.GetWidth())) *
        image.GetHeight();
    EXPECT_EQ(0, std::memcmp(a.Block() + nHeaders, b.Block() + nHeaders, nBytes));
  }
}

}  // namespace
