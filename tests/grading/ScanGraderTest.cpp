// The scan document: loading, the resolution rule, one measurement regraded with the placed
// lines on a full copy, and the snapshots every front end reads.

#include "grading/ScanDocument.h"

#include "engine/PixelGrid.h"
#include "grading/Units.h"
#include "image/imageload/ImageLoad.h"
#include "tools/samplegen/SampleScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A 1 x 1 24-bit image whose header says the given pixels per metre.
bool MakeImage(CStampImage& image, std::int32_t nPelsPerMetre) {
  // The block holds the headers plus four bytes: a BMP row is padded to a multiple of four bytes,
  // so the single 24-bit pixel's three bytes take one whole four-byte row.
  HDIB hDib = DibAlloc(DIB_HEADERS + 4);
  std::uint8_t* p = DibLock(hDib);
  // Each pair is a byte offset into the block and the 32-bit value stored there. The resolution is
  // written at two offsets.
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
  // Offsets 26 and 28 are the fields dibtest::CView reads as planes and bits per pixel: here one
  // plane of 24 bits.
  p[26] = 1;
  p[28] = 24;
  DibUnlock(hDib);
  // Attach's result is the test's check that the block was accepted as an image.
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
  // An empty image has no header to read and also gives 0.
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
    // The given and default values are set after Open, yet the next snapshot reflects them, so the
    // rule is applied again when they change.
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
    // The scan goes to a file so both GradeScan and CScanDocument::Open read it by path. Save
    // reports success as 1.
    ASSERT_EQ(scan.Save(m_strPath.c_str(), -1), 1);
  }
  std::string m_strPath;
};

TEST_F(ScanPipeline, GradeScanIsTheDocumentsSnapshot) {
  CScanRequest request;
  request.m_strPath = m_strPath;
  // GradeScan takes the request's path through opening, measuring and grading in one call.
  const auto pWhole = GradeScan(request);
  ASSERT_TRUE(pWhole->m_bGraded) << pWhole->m_strError;
  // Without the keep flag the scan goes once it has served.
  EXPECT_EQ(pWhole->m_pSourceImage, nullptr);
  EXPECT_EQ(pWhole->m_pWorkingImage, nullptr);

  CScanDocument document;
  ASSERT_TRUE(document.Open(m_strPath));
  EXPECT_FALSE(document.Snapshot()->m_bGraded) << "opened, not measured";
  EXPECT_EQ(document.Snapshot()->m_pReport, nullptr);
  // Open leaves measuring undone: until Measure runs, the snapshot has no report.
  ASSERT_TRUE(document.Measure());
  // Held as a shared pointer, this snapshot keeps the state read here even if the document moves
  // on.
  const auto pSteps = document.Snapshot();
  ASSERT_NE(pSteps->m_pReport, nullptr);
  EXPECT_EQ(pSteps->m_nWidth, pWhole->m_nWidth);
  EXPECT_EQ(pSteps->m_nDpi, pWhole->m_nDpi);
  const CGradeReport& a = *pSteps->m_pReport;
  const CGradeReport& b = *pWhole->m_pReport;
  // Pointers to members let one loop compare each report text of the two runs. An empty grade in
  // both runs would still pass, hence the separate check below.
  for (const auto pText :
       {&CGradeReport::m_strHorzPercent, &CGradeReport::m_strVertPercent, &CGradeReport::m_strGrade,
        &CGradeReport::m_strGradeText, &CGradeReport::m_strLeftRatio, &CGradeReport::m_strEdgeRatio,
        &CGradeReport::m_strDesignWidth})
    EXPECT_EQ(a.*pText, b.*pText);
  EXPECT_FALSE(a.m_strGrade.empty());
  for (const ESide side : kSides)
    EXPECT_EQ(pSteps->m_pGauge->m_strGauge[side], pWhole->m_pGauge->m_strGauge[side]) << side;
  // Unlike GradeScan without the keep flag, the document keeps its working image, at the scan's
  // width.
  ASSERT_NE(pSteps->m_pWorkingImage, nullptr);
  EXPECT_EQ(pSteps->m_pWorkingImage->GetWidth(), pSteps->m_nWidth);
}

TEST_F(ScanPipeline, KeepingTheScanKeepsItsWorkingImageForTheCertificate) {
  CScanRequest request;
  request.m_strPath = m_strPath;
  // With m_bKeepScan, both images stay in the returned grading, at the scan's own width and
  // height.
  request.m_bKeepScan = true;
  const auto pGrading = GradeScan(request);
  ASSERT_TRUE(pGrading->m_bGraded);
  ASSERT_NE(pGrading->m_pSourceImage, nullptr);
  ASSERT_NE(pGrading->m_pWorkingImage, nullptr);
  EXPECT_EQ(pGrading->m_pSourceImage->GetWidth(), pGrading->m_nWidth);
  EXPECT_EQ(pGrading->m_pWorkingImage->GetHeight(), pGrading->m_nHeight);
}

// A measured document of the pipeline's scan.
class ScanDocument : public ScanPipeline {
protected:
  void SetUp() override {
    // The base renders and saves the sample scan first. The document then opens and measures it,
    // and m_pMeasured holds that first snapshot for the tests to compare against.
    ScanPipeline::SetUp();
    ASSERT_TRUE(m_document.Open(m_strPath));
    ASSERT_TRUE(m_document.Measure());
    m_pMeasured = m_document.Snapshot();
    ASSERT_TRUE(m_pMeasured->m_bGraded);
  }
  // The measured line of a side moved across by d pixels, as the collector drags it.
  CHandLine Moved(ESide side, ELineKind kind, double d) const {
    // Measured returns the document's current measurement. The line taken is the frame or the
    // margin of the side asked for.
    const CMeasurement& m = *m_document.Measured();
    const CFeatureLine& line = kind == ELineKind::Frame ? *m.m_pFrame[side] : *m.m_pMargin[side];
    // EndsOfLine turns the fitted line into two ends within the image's width and height.
    CHandLine ends = EndsOfLine(line, m_pMeasured->m_nWidth, m_pMeasured->m_nHeight);
    // Where IsVerticalSide holds, the ends move in x, otherwise in y. Both ends move by d, so the
    // line shifts without turning.
    double* pAcross[2] = {IsVerticalSide(side) ? &ends.m_dFromX : &ends.m_dFromY,
                          IsVerticalSide(side) ? &ends.m_dToX : &ends.m_dToY};
    *pAcross[0] += d;
    *pAcross[1] += d;
    return ends;
  }
  static bool HasCheck(const CScanGrading& g, const char* pszCode, ESide side) {
    // A check counts only if it carries a line and that line belongs to the side asked for. Checks
    // without a line never match.
    return std::any_of(g.m_checks.begin(), g.m_checks.end(), [&](const CCheck& check) {
      return check.m_strCode == pszCode && check.m_line && check.m_line->m_side == side;
    });
  }

  CScanDocument m_document;
  std::shared_ptr<const CScanGrading> m_pMeasured;
};

TEST_F(ScanDocument, APlacedLineReachesEveryFigureAndKeepsTheGauge) {
  int nChanges = 0;
  // The callback counts notifications: one SetHandLines call must raise exactly one.
  m_document.SetChanged([&] { ++nChanges; });
  CHandLines lines;
  // The left frame moves 12 pixels in +x, away from the left edge, so the left margin must grow by
  // 12.
  lines.At(ESide::Left, ELineKind::Frame) = Moved(ESide::Left, ELineKind::Frame, 12);
  m_document.SetHandLines(lines);
  EXPECT_EQ(nChanges, 1);
  const auto pPlaced = m_document.Snapshot();

  // The margin grew by the 12 pixels, in pixels, millimetres and the texts.
  const CMetricSizes before = MetricSizes(*m_pMeasured->m_pResult, m_pMeasured->m_nDpi);
  const CMetricSizes after = MetricSizes(*pPlaced->m_pResult, pPlaced->m_nDpi);
  // Worked: a margin of m pixels becomes m + 12, within 0.01, since MetricSizes keeps pixels to
  // hundredths.
  EXPECT_NEAR(after.m_dMarginPx[ESide::Left] - before.m_dMarginPx[ESide::Left], 12, 0.01);
  // 300 is the sample's resolution set in SetUp.
  EXPECT_NEAR(after.m_dMarginMm[ESide::Left],
              PixelsToMillimetres(after.m_dMarginPx[ESide::Left], 300), 1e-9);
  // Moving one frame must change the horizontal percentage text, so the report is rebuilt from the
  // placed line.
  EXPECT_NE(pPlaced->m_pReport->m_strHorzPercent, m_pMeasured->m_pReport->m_strHorzPercent);
  EXPECT_EQ(pPlaced->m_handLines, lines);
  // m_bPlaced marks a frame taken from a hand line rather than from the fit.
  EXPECT_TRUE(pPlaced->m_pMeasurement->m_pFrame[ESide::Left]->m_bPlaced);

  // The perforation rows are the measured ones: every side keeps its gauge.
  for (const ESide side : kSides) {
    EXPECT_NE(pPlaced->m_pGauge->m_strGauge[side], "SE") << side;
    EXPECT_EQ(pPlaced->m_pGauge->m_strGauge[side], m_pMeasured->m_pGauge->m_strGauge[side]) << side;
    // Every side still has its perforation row after the regrade.
    ASSERT_NE(pPlaced->m_pMeasurement->m_pPerfRow[side], nullptr) << side;
  }
  // A published snapshot never changes.
  EXPECT_FALSE(m_pMeasured->m_pMeasurement->m_pFrame[ESide::Left]->m_bPlaced);
  EXPECT_TRUE(m_pMeasured->m_handLines.IsEmpty());
  // Measured still reports the unplaced frame, so hand lines never alter the measurement they were
  // placed over.
  EXPECT_FALSE(m_document.Measured()->m_pFrame[ESide::Left]->m_bPlaced);
}

TEST_F(ScanDocument, ChecksReadThePlacedLines) {
  // The measured scan must start without this check, or raising it in the first case would prove
  // nothing.
  ASSERT_FALSE(HasCheck(*m_pMeasured, CHECK_FRAME_OUTSIDE, ESide::Left));
  // Worked: moving the frame by -(margin + 8) puts it 8 pixels beyond the left edge, which must
  // raise the outside check.
  const double dMargin = m_pMeasured->m_pResult->m_fMarginPx[ESide::Left];
  // A straight frame the collector drew: two ends, nothing to spread about or to count.
  const CHandLine drawn{60, 10, 61, 300};
  const struct {
    const char* pszCase;
    CHandLine line;
    const char* pszCode;
    bool bRaised;
  } kCases[] = {
      {"frame beyond its edge", Moved(ESide::Left, ELineKind::Frame, -dMargin - 8),
       CHECK_FRAME_OUTSIDE, true},
      {"drawn frame, spread", drawn, CHECK_FRAME_SPREAD, false},
      {"drawn frame, few points", drawn, CHECK_FEW_POINTS, false},
  };
  // Each pass replaces all hand lines with only this case's left frame, so the cases do not add
  // up.
  for (const auto& c : kCases) {
    CHandLines lines;
    lines.At(ESide::Left, ELineKind::Frame) = c.line;
    m_document.SetHandLines(lines);
    EXPECT_EQ(HasCheck(*m_document.Snapshot(), c.pszCode, ESide::Left), c.bRaised) << c.pszCase;
  }
}

TEST_F(ScanDocument, ACorrectionsFileMergesUnderWhatTheUserGave) {
  // The corrections file sits beside the scan, named after it. The test writes it here and removes
  // it at the end.
  const std::string strFile = ::testing::TempDir() + "/scan-pipeline.bmp.centrova.json";
  {
    std::ofstream file(strFile);
    file << R"({"format": "centrova-corrections", "version": 1, "edges": "PPPI",
      "frames": "SSSO", "dpi": 600,
      "lines": {"left_frame": {"from": [60, 10], "to": [61, 300]}},
      "stamp": {"country": "Ruritania", "catalogue": "12a", "note": "thin"}})";
  }
  const struct {
    const char* pszCase;
    bool bEdgesGiven, bFramesGiven;
    int nGivenDpi;
    const char *pszEdges, *pszFrames;
    int nDpi;
  } kCases[] = {
      {"nothing given", false, false, 0, "PPPI", "SSSO", 600},
      {"codes and resolution given", true, true, 450, "IPPP", "SOSS", 450},
  };
  // Worked: with nothing given, the file's PPPI, SSSO and 600 dpi apply. When the settings mark
  // codes and a resolution of 450 as given, IPPP, SOSS and 450 win over the file. In both cases
  // the source is Given, since the file's value also counts as given.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCase);
    CScanSettings settings;
    // The settings' codes are filled in for both cases. Only the flags decide whether they are
    // used.
    std::copy_n("IPPP", 4, settings.m_codes.m_chEdge);
    std::copy_n("SOSS", 4, settings.m_codes.m_chFrame);
    settings.m_bEdgesGiven = c.bEdgesGiven;
    settings.m_bFramesGiven = c.bFramesGiven;
    settings.m_nGivenDpi = c.nGivenDpi;
    CScanDocument document;
    document.SetSettings(settings);
    ASSERT_TRUE(document.Open(m_strPath));
    // The file is parsed on its own, and the parsed corrections go to the document together with
    // their path.
    const CResult<CCorrections> read = ReadCorrections(strFile);
    ASSERT_TRUE(read) << read.Message();
    ASSERT_TRUE(document.ApplyCorrections(read.Value(), strFile)) << strFile;
    // Applying corrections leaves nothing to undo.
    EXPECT_FALSE(document.CanUndo());
    // Measure runs after the corrections, so their codes, resolution and hand lines all shape this
    // measurement.
    ASSERT_TRUE(document.Measure());
    const auto p = document.Snapshot();
    EXPECT_EQ(std::string(p->m_pMeasurement->m_chEdge, 4), c.pszEdges);
    EXPECT_EQ(std::string(p->m_pMeasurement->m_chFrame, 4), c.pszFrames);
    EXPECT_EQ(p->m_nDpi, c.nDpi);
    EXPECT_EQ(p->m_dpiSource, EDpiSource::Given);
    EXPECT_EQ(p->m_details.m_strCountry, "Ruritania");
    EXPECT_EQ(p->m_details.m_strNote, "thin");
    EXPECT_EQ(p->m_strCorrections, strFile);
    EXPECT_EQ(p->m_handLines.Names(), "left frame");
    // Worked: the file's left frame runs from x 60 to x 61, and the placed frame's position is
    // their mean, 60.5.
    EXPECT_DOUBLE_EQ(p->m_pMeasurement->m_pFrame[ESide::Left]->m_dPosition, 60.5);
  }
  // Removed so that a later run finds no corrections file beside the scan.
  std::remove(strFile.c_str());
}

TEST_F(ScanDocument, AnImageInMemoryGradesAsItsFile) {
  auto pImage = std::make_shared<CStampImage>();
  ASSERT_TRUE(pImage->Load(m_strPath.c_str()));
  CScanDocument document;
  // The name is stored as the path but never read, since the image is already loaded.
  ASSERT_TRUE(document.Open(pImage, "cut-out 1"));
  ASSERT_TRUE(document.Measure());
  const auto p = document.Snapshot();
  EXPECT_EQ(p->m_strPath, "cut-out 1");
  // The snapshot shares the very image passed in.
  EXPECT_EQ(p->m_pSourceImage, pImage);
  // Grading from memory must match grading from the file in resolution, grade text and gauges.
  EXPECT_EQ(p->m_nDpi, m_pMeasured->m_nDpi);
  EXPECT_EQ(p->m_pReport->m_strGradeText, m_pMeasured->m_pReport->m_strGradeText);
  for (const ESide side : kSides)
    EXPECT_EQ(p->m_pGauge->m_strGauge[side], m_pMeasured->m_pGauge->m_strGauge[side]) << side;
}

TEST(ScanPipelineFailure, AnUnreadableScanLeavesTheDocumentClosedWithTheLibrarysReason) {
  CScanDocument document;
  const std::string strPath = ::testing::TempDir() + "/no-such-scan.bmp";
  // The path is under the temp directory but is never written, so the load fails.
  const CResult<void> opened = document.Open(strPath);
  EXPECT_FALSE(opened);
  const auto pSnapshot = document.Snapshot();
  EXPECT_EQ(pSnapshot->m_strPath, strPath);
  EXPECT_NE(pSnapshot->m_nStatus, 0);
  // The error text is the image library's own message for the status code.
  EXPECT_EQ(pSnapshot->m_strError, PicLibErrorText(pSnapshot->m_nStatus));
  EXPECT_EQ(opened.Message(), pSnapshot->m_strError);
  EXPECT_EQ(pSnapshot->m_pSourceImage, nullptr);
  // Nothing to measure or grade.
  EXPECT_FALSE(document.IsOpen());
  // A document that failed to open refuses to measure and publishes no result.
  EXPECT_FALSE(document.Measure());
  EXPECT_EQ(document.Snapshot()->m_pResult, nullptr);
  EXPECT_FALSE(document.Snapshot()->m_bGraded);
}

}  // namespace
