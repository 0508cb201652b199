#include "grading/ScanDocument.h"

#include "engine/PixelGrid.h"
#include "image/imageload/ImageLoad.h"
#include "tools/samplegen/SampleScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST(ScanDpi, GivenElseTheFilesElseTheDefault) {
  const struct {
    std::int32_t nPelsPerMetre;  // of the scan
    int nGiven, nDefault;
    int nDpi;
    EDpiSource source;
  } kCases[] = {
      {11811, 600, DEFAULT_SCAN_DPI, 600, EDpiSource::Given},
      {11811, 10000, DEFAULT_SCAN_DPI, 10000, EDpiSource::Given},
      {11811, 0, DEFAULT_SCAN_DPI, 300, EDpiSource::File},
      {15748, 10001, DEFAULT_SCAN_DPI, 400, EDpiSource::File},
      {15748, -5, DEFAULT_SCAN_DPI, 400, EDpiSource::File},
      {0, 0, DEFAULT_SCAN_DPI, DEFAULT_SCAN_DPI, EDpiSource::Default},
      {0, 0, 1200, 1200, EDpiSource::Default},
  };
  for (const auto& c : kCases) {
    auto pImage = std::make_shared<CStampImage>();
    ASSERT_TRUE(MakeImage(*pImage, c.nPelsPerMetre));
    CScanDocument document;
    ASSERT_TRUE(document.Open(pImage, "scan.bmp"));
    document.SetGivenDpi(c.nGiven);
    document.SetDefaultDpi(c.nDefault);
    EXPECT_EQ(document.Snapshot()->m_nDpi, c.nDpi) << c.nPelsPerMetre << " " << c.nGiven;
    EXPECT_EQ(document.Snapshot()->m_dpiSource, c.source) << c.nPelsPerMetre << " " << c.nGiven;
  }
}

class ScanPipeline : public ::testing::Test {
protected:
  void SetUp() override {
    CSampleSpec spec;
    spec.m_nDpi = 300;
    spec.m_dMarginMm[0] = 1.5;
    spec.m_dMarginMm[2] = 2.5;
    CStampImage scan;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
    m_strPath = ::testing::TempDir() + "/scan-pipeline.bmp";
    ASSERT_EQ(scan.Save(m_strPath.c_str(), -1), 1);
  }
  std::string m_strPath;
};

TEST_F(ScanPipeline, GradeScanIsTheDocumentsSnapshot) {
  CScanRequest request;
  request.m_strPath = m_strPath;
  const auto pWhole = GradeScan(request);
  ASSERT_TRUE(pWhole->m_bGraded) << pWhole->m_strError;
  // Without the keep flag the scan goes once it has served.
  EXPECT_EQ(pWhole->m_pSourceImage, nullptr);
  EXPECT_EQ(pWhole->m_pWorkingImage, nullptr);

  CScanDocument document;
  ASSERT_TRUE(document.Open(m_strPath));
  EXPECT_FALSE(document.Snapshot()->m_bGraded) << "opened, not measured";
  EXPECT_EQ(document.Snapshot()->m_pReport, nullptr);
  ASSERT_TRUE(document.Measure());
  const auto pSteps = document.Snapshot();
  ASSERT_NE(pSteps->m_pReport, nullptr);
  EXPECT_EQ(pSteps->m_nWidth, pWhole->m_nWidth);
  EXPECT_EQ(pSteps->m_nDpi, pWhole->m_nDpi);
  const CGradeReport& a = *pSteps->m_pReport;
  const CGradeReport& b = *pWhole->m_pReport;
  for (const auto pText :
       {&CGradeReport::m_strHorzPercent, &CGradeReport::m_strVertPercent, &CGradeReport::m_strGrade,
        &CGradeReport::m_strGradeText, &CGradeReport::m_strLeftRatio, &CGradeReport::m_strEdgeRatio,
        &CGradeReport::m_strDesignWidth})
    EXPECT_EQ(a.*pText, b.*pText);
  EXPECT_FALSE(a.m_strGrade.empty());
  for (const ESide side : kSides)
    EXPECT_EQ(pSteps->m_pGauge->m_strGauge[side], pWhole->m_pGauge->m_strGauge[side]) << side;
  ASSERT_NE(pSteps->m_pWorkingImage, nullptr);
  EXPECT_EQ(pSteps->m_pWorkingImage->GetWidth(), pSteps->m_nWidth);
}

TEST_F(ScanPipeline, KeepingTheScanKeepsItsWorkingImageForTheCertificate) {
  CScanRequest request;
  request.m_strPath = m_strPath;
  request.m_bKeepScan = true;
  const auto pGrading = GradeScan(request);
  ASSERT_TRUE(pGrading->m_bGraded);
  ASSERT_NE(pGrading->m_pSourceImage, nullptr);
  ASSERT_NE(pGrading->m_pWorkingImage, nullptr);
  EXPECT_EQ(pGrading->m_pSourceImage->GetWidth(), pGrading->m_nWidth);
  EXPECT_EQ(pGrading->m_pWorkingImage->GetHeight(), pGrading->m_nHeight);
}

TEST(ScanPipelineFailure, AnUnreadableScanLeavesTheDocumentClosedWithTheLibrarysReason) {
  CScanDocument document;
  const std::string strPath = ::testing::TempDir() + "/no-such-scan.bmp";
  const CResult<void> opened = document.Open(strPath);
  EXPECT_FALSE(opened);
  const auto pSnapshot = document.Snapshot();
  EXPECT_EQ(pSnapshot->m_strPath, strPath);
  EXPECT_NE(pSnapshot->m_nStatus, 0);
  EXPECT_EQ(pSnapshot->m_strError, PicLibErrorText(pSnapshot->m_nStatus));
  EXPECT_EQ(opened.Message(), pSnapshot->m_strError);
  EXPECT_EQ(pSnapshot->m_pSourceImage, nullptr);
  // Nothing to measure or grade.
  EXPECT_FALSE(document.IsOpen());
  EXPECT_FALSE(document.Measure());
  EXPECT_EQ(document.Snapshot()->m_pResult, nullptr);
  EXPECT_FALSE(document.Snapshot()->m_bGraded);
}

}  // namespace
