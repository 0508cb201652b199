#include "grading/ScanGrader.h"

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
    CScanGrading grading;
    grading.m_pSourceImage = std::make_unique<CStampImage>();
    ASSERT_TRUE(MakeImage(*grading.m_pSourceImage, c.nPelsPerMetre));
    SetScanDpi(grading, c.nGiven, c.nDefault);
    EXPECT_EQ(grading.m_nDpi, c.nDpi) << c.nPelsPerMetre << " " << c.nGiven;
    EXPECT_EQ(grading.m_dpiSource, c.source) << c.nPelsPerMetre << " " << c.nGiven;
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

TEST_F(ScanPipeline, StepsByHandGiveWhatGradeScanGives) {
  CScanRequest request;
  request.m_strPath = m_strPath;
  const auto pWhole = GradeScan(request);
  ASSERT_TRUE(pWhole->m_bGraded) << pWhole->m_strError;
  // Without the keep flags the images go once they have served.
  EXPECT_EQ(pWhole->m_pSourceImage, nullptr);
  EXPECT_EQ(pWhole->m_pWorkingImage, nullptr);
  EXPECT_EQ(pWhole->m_pMeasuredImage, nullptr);

  CScanGrading steps;
  ASSERT_TRUE(LoadScanImage(steps, m_strPath));
  ASSERT_TRUE(MakeScanWorkingImage(steps));
  SetScanDpi(steps, 0);
  ASSERT_TRUE(MeasureScan(steps, CKernelBank()));
  GradeScanMeasurement(steps);
  ReportScanGrade(steps);
  ASSERT_NE(steps.m_pReport, nullptr);
  EXPECT_EQ(steps.m_nWidth, pWhole->m_nWidth);
  EXPECT_EQ(steps.m_nDpi, pWhole->m_nDpi);
  const CGradeReport& a = *steps.m_pReport;
  const CGradeReport& b = *pWhole->m_pReport;
  for (const auto pText :
       {&CGradeReport::m_strHorzPercent, &CGradeReport::m_strVertPercent, &CGradeReport::m_strGrade,
        &CGradeReport::m_strGradeText, &CGradeReport::m_strLeftRatio, &CGradeReport::m_strEdgeRatio,
        &CGradeReport::m_strDesignWidth})
    EXPECT_EQ(a.*pText, b.*pText);
  EXPECT_FALSE(a.m_strGrade.empty());
  for (const ESide side : kSides)
    EXPECT_EQ(steps.m_pGauge->m_strGauge[side], pWhole->m_pGauge->m_strGauge[side]) << side;
  // The scan and its working image stay with their steps' record.
  ASSERT_NE(steps.m_pWorkingImage, nullptr);
  EXPECT_EQ(steps.m_pWorkingImage->GetWidth(), steps.m_nWidth);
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

TEST_F(ScanPipeline, RegradingAChangedMeasurementNeedsNoNewPass) {
  CScanRequest request;
  request.m_strPath = m_strPath;
  auto pGrading = GradeScan(request);
  ASSERT_TRUE(pGrading->m_bGraded);
  const std::string strBefore = pGrading->m_pReport->m_strLeftRatio;
  const CMeasurement* pMeasurement = pGrading->m_pMeasurement.get();

  // A hand-placed left frame line, 20 pixels further in.
  CFeatureLine* pFrame = pGrading->m_pMeasurement->m_pFrame[ESide::Left].get();
  ASSERT_NE(pFrame, nullptr);
  pFrame->m_dPosition += 20;
  pFrame->m_dIntercept += 20;
  GradeScanMeasurement(*pGrading);
  ReportScanGrade(*pGrading);
  EXPECT_EQ(pGrading->m_pMeasurement.get(), pMeasurement);
  EXPECT_NE(pGrading->m_pReport->m_strLeftRatio, strBefore);
  const CGradeReport fresh(CGradeResult(*pGrading->m_pMeasurement));
  EXPECT_EQ(pGrading->m_pReport->m_strLeftRatio, fresh.m_strLeftRatio);
  EXPECT_EQ(pGrading->m_pReport->m_strGradeText, fresh.m_strGradeText);
}

TEST(ScanPipelineFailure, AnUnreadableScanStopsThePipelineWithTheLibrarysReason) {
  CScanGrading grading;
  EXPECT_FALSE(LoadScanImage(grading, ::testing::TempDir() + "/no-such-scan.bmp"));
  EXPECT_EQ(grading.m_pSourceImage, nullptr);
  EXPECT_NE(grading.m_nStatus, 0);
  EXPECT_EQ(grading.m_strError, PicLibErrorText(grading.m_nStatus));
  // Later steps have nothing to work on and say so or do nothing.
  EXPECT_FALSE(MakeScanWorkingImage(grading));
  EXPECT_FALSE(MeasureScan(grading, CKernelBank()));
  GradeScanMeasurement(grading);
  ReportScanGrade(grading);
  EXPECT_EQ(grading.m_pResult, nullptr);
  EXPECT_EQ(grading.m_pReport, nullptr);
  EXPECT_FALSE(grading.m_bGraded);
}

}  // namespace
