// The scan document: one measurement, placed lines on a full copy of it, and snapshots that
// carry every figure, check and detail of what the user gave.

#include "grading/ScanDocument.h"

#include "grading/Units.h"
#include "tools/samplegen/SampleScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

class ScanDocument : public ::testing::Test {
protected:
  // Runs once: a 300 dpi sample with left and right margins of 1.5 and 2.5 mm is rendered and
  // saved as BMP; only the path is kept, and each test opens it afresh.
  static void SetUpTestSuite() {
    CSampleSpec spec;
    spec.m_nDpi = 300;
    spec.m_dMarginMm[0] = 1.5;
    spec.m_dMarginMm[2] = 2.5;
    CStampImage scan;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
    s_strPath = ::testing::TempDir() + "/scan-document.bmp";
    ASSERT_EQ(scan.Save(s_strPath.c_str(), -1), 1);
  }
  // Open comes before Measure; the first snapshot is kept as the untouched baseline that placed
  // lines are compared with.
  void SetUp() override {
    ASSERT_TRUE(m_document.Open(s_strPath));
    ASSERT_TRUE(m_document.Measure());
    m_pMeasured = m_document.Snapshot();
    ASSERT_TRUE(m_pMeasured->m_bGraded);
  }
  // The measured line of a side moved across by d pixels, as the collector drags it.
  CHandLine Moved(ESide side, ELineKind kind, double d) const {
    const CMeasurement& m = *m_document.Measured();
    const CFeatureLine& line = kind == ELineKind::Frame ? *m.m_pFrame[side] : *m.m_pMargin[side];
    CHandLine ends = EndsOfLine(line, m_pMeasured->m_nWidth, m_pMeasured->m_nHeight);
    double* pAcross[2] = {IsVerticalSide(side) ? &ends.m_dFromX : &ends.m_dFromY,
                          IsVerticalSide(side) ? &ends.m_dToX : &ends.m_dToY};
    *pAcross[0] += d;
    *pAcross[1] += d;
    return ends;
  }
  // Only a check with that code and a line on that side counts; a check with the code but no line,
  // or with a line on another side, does not.
  static bool HasCheck(const CScanGrading& g, const char* pszCode, ESide side) {
    return std::any_of(g.m_checks.begin(), g.m_checks.end(), [&](const CCheck& check) {
      return check.m_strCode == pszCode && check.m_line && check.m_line->m_side == side;
    });
  }

  static std::string s_strPath;
  CScanDocument m_document;
  std::shared_ptr<const CScanGrading> m_pMeasured;
};
std::string ScanDocument::s_strPath;

TEST_F(ScanDocument, APlacedLineReachesEveryFigureAndKeepsTheGauge) {
  // The change callback must fire exactly once for one SetHandLines call.
  int nChanges = 0;
  m_document.SetChanged([&] { ++nChanges; });
  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Frame) = Moved(ESide::Left, ELineKind::Frame, 12);
  m_document.SetHandLines(lines);
  EXPECT_EQ(nChanges, 1);
  const auto pPlaced = m_document.Snapshot();

  // The margin grew by the 12 pixels, in pixels, millimetres and the texts.
  const CMetricSizes before = MetricSizes(*m_pMeasured->m_pResult, m_pMeasured->m_nDpi);
  const CMetricSizes after = MetricSizes(*pPlaced->m_pResult, pPlaced->m_nDpi);
  EXPECT_NEAR(after.m_dMarginPx[ESide::Left] - before.m_dMarginPx[ESide::Left], 12, 0.01);
  EXPECT_NEAR(after.m_dMarginMm[ESide::Left],
              PixelsToMillimetres(after.m_dMarginPx[ESide::Left], 300), 1e-9);
  // The horizontal percentage text depends on the left margin, so moving that margin must change
  // the report.
  EXPECT_NE(pPlaced->m_pReport->m_strHorzPercent, m_pMeasured->m_pReport->m_strHorzPercent);
  EXPECT_EQ(pPlaced->m_handLines, lines);
  // The snapshot keeps the hand lines and flags the left frame as placed.
  EXPECT_TRUE(pPlaced->m_pMeasurement->m_pFrame[ESide::Left]->m_bPlaced);

  // The perforation rows are the measured ones: every side keeps its gauge.
  for (const ESide side : kSides) {
    // Placing a frame leaves the perforation rows alone: each side keeps a row and the same gauge
    // text.
    EXPECT_NE(pPlaced->m_pGauge->m_strGauge[side], "SE") << side;
    EXPECT_EQ(pPlaced->m_pGauge->m_strGauge[side], m_pMeasured->m_pGauge->m_strGauge[side]) << side;
    ASSERT_NE(pPlaced->m_pMeasurement->m_pPerfRow[side], nullptr) << side;
  }
  // A published snapshot never changes.
  EXPECT_FALSE(m_pMeasured->m_pMeasurement->m_pFrame[ESide::Left]->m_bPlaced);
  EXPECT_TRUE(m_pMeasured->m_handLines.IsEmpty());
  EXPECT_FALSE(m_document.Measured()->m_pFrame[ESide::Left]->m_bPlaced);
}

TEST_F(ScanDocument, ChecksReadThePlacedLines) {
  // Precondition: the measured scan raises no frame-outside check on the left, so a check raised
  // below comes from the placed line.
  ASSERT_FALSE(HasCheck(*m_pMeasured, CHECK_FRAME_OUTSIDE, ESide::Left));
  const double dMargin = m_pMeasured->m_pResult->m_fMarginPx[ESide::Left];
  const struct {
    const char* pszCase;
    CHandLines lines;
    const char* pszCode;
    bool bRaised;
  } kCases[] = {
      {"frame beyond its edge",
       [&] {
         CHandLines l;
         // Moving the frame left by the whole margin plus 8 puts it 8 pixels beyond the edge; with
         // a margin of 18 pixels, for example, it moves 26.
         l.At(ESide::Left, ELineKind::Frame) = Moved(ESide::Left, ELineKind::Frame, -dMargin - 8);
         return l;
       }(),
       CHECK_FRAME_OUTSIDE, true},
      {"straight frame drawn by the collector",
       [&] {
         CHandLines l;
         // A near-vertical line from (60, 10) to (61, 300): a straight line with two ends, so
         // neither the spread check nor the few-points check may count it against the frame.
         l.At(ESide::Left, ELineKind::Frame) = CHandLine{60, 10, 61, 300};
         return l;
       }(),
       CHECK_FRAME_SPREAD, false},
      {"the same frame has two ends, not few points",
       [&] {
         CHandLines l;
         l.At(ESide::Left, ELineKind::Frame) = CHandLine{60, 10, 61, 300};
         return l;
       }(),
       CHECK_FEW_POINTS, false},
  };
  for (const auto& c : kCases) {
    // The same document takes each case's lines in turn and is graded again through a fresh
    // snapshot.
    m_document.SetHandLines(c.lines);
    EXPECT_EQ(HasCheck(*m_document.Snapshot(), c.pszCode, ESide::Left), c.bRaised) << c.pszCase;
  }
}

TEST_F(ScanDocument, ACorrectionsFileMergesUnderWhatTheUserGave) {
  // The corrections file sits beside the scan; it is written in its own block so the stream is
  // closed before the document reads it.
  const std::string strFile = ::testing::TempDir() + "/scan-document.bmp.centrova.json";
  {
    std::ofstream file(strFile);
    // The file gives edges PPPI, frames SSSO, 600 dpi, a left frame line and stamp details.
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
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCase);
    CScanSettings settings;
    std::copy_n("IPPP", 4, settings.m_codes.m_chEdge);
    std::copy_n("SOSS", 4, settings.m_codes.m_chFrame);
    settings.m_bEdgesGiven = c.bEdgesGiven;
    settings.m_bFramesGiven = c.bFramesGiven;
    settings.m_nGivenDpi = c.nGivenDpi;
    CScanDocument document;
    // Every case follows the same order: settings first, then the file is opened and the
    // corrections applied, and only then is the scan measured.
    document.SetSettings(settings);
    ASSERT_TRUE(document.Open(s_strPath));
    ASSERT_TRUE(document.ApplyCorrections(strFile)) << strFile;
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
    // 60.5 is the mean of the line's two x ends, 60 and 61.
    EXPECT_DOUBLE_EQ(p->m_pMeasurement->m_pFrame[ESide::Left]->m_dPosition, 60.5);
  }
  std::remove(strFile.c_str());
}

TEST_F(ScanDocument, AnImageInMemoryGradesAsItsFile) {
  // The image is loaded from the same BMP and opened from memory under a name, which the snapshot
  // reports as its path, together with the very same image object.
  auto pImage = std::make_shared<CStampImage>();
  ASSERT_TRUE(pImage->Load(s_strPath.c_str()));
  CScanDocument document;
  ASSERT_TRUE(document.Open(pImage, "cut-out 1"));
  ASSERT_TRUE(document.Measure());
  const auto p = document.Snapshot();
  EXPECT_EQ(p->m_strPath, "cut-out 1");
  EXPECT_EQ(p->m_pSourceImage, pImage);
  // The pixels are the same, so the dpi, grade text and gauges must match those of the file opened
  // in SetUp.
  EXPECT_EQ(p->m_nDpi, m_pMeasured->m_nDpi);
  EXPECT_EQ(p->m_pReport->m_strGradeText, m_pMeasured->m_pReport->m_strGradeText);
  for (const ESide side : kSides)
    EXPECT_EQ(p->m_pGauge->m_strGauge[side], m_pMeasured->m_pGauge->m_strGauge[side]) << side;
}

TEST(Measurement, ACopyHoldsEveryLineAndRow) {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  auto pScan = std::make_shared<CStampImage>();
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, *pScan, truth));
  CScanDocument document;
  ASSERT_TRUE(document.Open(pScan, "scan"));
  ASSERT_TRUE(document.Measure());
  const CMeasurement& measured = *document.Measured();
  CMeasurement copy;
  // The copy is default-constructed and then assigned, so the copy assignment itself is what is
  // tested.
  copy = measured;
  using CLines = CSideArray<std::unique_ptr<CFeatureLine>>;
  for (const ESide side : kSides) {
    // Member pointers walk the margin, frame and perforation line arrays in turn.
    for (CLines CMeasurement::*pLines :
         {&CMeasurement::m_pMargin, &CMeasurement::m_pFrame, &CMeasurement::m_pPerf}) {
      const CFeatureLine& a = *(measured.*pLines)[side];
      const CFeatureLine& b = *(copy.*pLines)[side];
      // Different addresses with equal contents: each line in the copy is a separate object, not
      // shared with the original.
      EXPECT_NE(&a, &b);
      EXPECT_EQ(a.m_strName, b.m_strName);
      EXPECT_EQ(a.m_nTolerance, b.m_nTolerance);
      ASSERT_EQ(a.m_nCount, b.m_nCount);
      for (int i = 0; i < a.m_nCount; ++i) {
        EXPECT_EQ(a.m_pPoints[i].m_nX, b.m_pPoints[i].m_nX);
        EXPECT_EQ(a.m_pPoints[i].m_nY, b.m_pPoints[i].m_nY);
      }
      EXPECT_EQ(a.m_dPosition, b.m_dPosition);
      EXPECT_EQ(a.m_dSlope, b.m_dSlope);
    }
    // The perforation rows are copied too, down to pitch, centres and the gauge they give.
    ASSERT_NE(copy.m_pPerfRow[side], nullptr);
    EXPECT_EQ(copy.m_pPerfRow[side]->m_dPitch, measured.m_pPerfRow[side]->m_dPitch);
    EXPECT_EQ(copy.m_pPerfRow[side]->m_dCentres, measured.m_pPerfRow[side]->m_dCentres);
    EXPECT_EQ(copy.GetPerfGauge(side, 300), measured.GetPerfGauge(side, 300));
  }
}

}  // namespace
