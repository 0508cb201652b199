/*
 * Runs CMeasuringPass end to end on rendered sample scans and on degenerate images, comparing its
 * lines, perforation rows and images against the generator's truth and against each other. CRun
 * adds to CSampleRun a way to build a pass over the run's working image, kernel bank, measurement
 * and output images, so Measure's results land in the run where the tests read them. MeasureSample
 * prepares a run from a spec and measures it once; other tests set up the working image and
 * measurement themselves. The tests also check that measuring twice repeats bit for bit, that a
 * measurement copies deeply, and that Measure rebuilds its output images.
 */
#include "tests/engine/ImageMaker.h"
#include "tests/common/SampleRun.h"
#include "engine/MeasuringPass.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Code order left, top, right, bottom, as in the generator and in the measurement's codes.
const char* const SIDE_NAMES[4] = {"left", "top", "right", "bottom"};

struct CRun : CSampleRun {
  // A new pass is built on each call. The measurement and images that Measure creates or replaces
  // show up in the run afterwards, as later tests check.
  CMeasuringPass Pass() { return CMeasuringPass(working, bank, pMeasurement, pMeasured, pPerf); }
};

// Renders the sample, turns it gray and measures it with the sample's own codes.
std::unique_ptr<CRun> MeasureSample(const CSampleSpec& spec) {
  auto pRun = std::make_unique<CRun>();
  // A spec that cannot be prepared gives null, which every caller stops on with ASSERT_TRUE.
  if (!pRun->Prepare(spec))
    return nullptr;
  // Measure returns 1 in every test here, even on images with nothing to find.
  EXPECT_EQ(pRun->Pass().Measure(), 1);
  return pRun;
}

CSampleSpec Spec(const char* pszEdges, const char* pszFrames) {
  CSampleSpec spec;
  // Exactly four code characters are copied, one per side, in the order of SIDE_NAMES.
  std::memcpy(spec.m_chEdge, pszEdges, 4);
  std::memcpy(spec.m_chFrame, pszFrames, 4);
  return spec;
}

TEST(MeasuringPass, CleanStraightFramesGiveTheTrueMarginsAndGauges) {
  std::vector<CSampleSpec> specs;
  // The specs vary margins and gauges per side, resolution, noise with a fixed seed and 8-bit
  // depth, and they mix perforated and 'I' edges.
  specs.push_back(Spec("PPPP", "SSSS"));
  CSampleSpec uneven = Spec("PPPP", "SSSS");
  const double margins[4] = {1.5, 2.5, 3.0, 2.0};
  const double gauges[4] = {10, 12.5, 14, 11};
  std::memcpy(uneven.m_dMarginMm, margins, sizeof margins);
  std::memcpy(uneven.m_dGauge, gauges, sizeof gauges);
  specs.push_back(uneven);
  CSampleSpec low = Spec("PIPI", "SSSS");
  low.m_nDpi = 300;
  low.m_dNoise = 3;
  low.m_nSeed = 7;
  specs.push_back(low);
  CSampleSpec gray = Spec("IPIP", "SSSS");
  gray.m_nBitCount = 8;
  gray.m_nDpi = 400;
  specs.push_back(gray);

  for (const CSampleSpec& spec : specs) {
    const auto pRun = MeasureSample(spec);
    ASSERT_TRUE(pRun);
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(::testing::Message() << SIDE_NAMES[c] << " at " << spec.m_nDpi << " dpi, edges "
                                        << std::string(spec.m_chEdge, 4));
      EXPECT_TRUE(pRun->Margin(c).m_bFitDefined);
      EXPECT_TRUE(pRun->Frame(c).m_bFitDefined);
      // MarginPx, which is 0 when the frame repeats the margin ('N' below), must fall within one
      // pixel of the truth whatever the edge code.
      EXPECT_NEAR(pRun->MarginPx(c), pRun->truth.m_dMarginPx[c], 1.0);
      // An 'I' edge gets no perforation row; any other code must give a row whose gauge is within
      // 0.1 of the truth.
      if (spec.m_chEdge[c] == 'I') {
        EXPECT_EQ(pRun->Row(c), nullptr);
      } else {
        ASSERT_NE(pRun->Row(c), nullptr);
        EXPECT_NEAR(pRun->Gauge(c), pRun->truth.m_dGauge[c], 0.1);
      }
    }
  }
}

// One perforated and one imperforate pair of sides, with every frame code but 'S' on some side.
const char* const MIXED_CODES[][2] = {{"IPIP", "OPFN"}, {"PIPI", "NFOP"}};

TEST(MeasuringPass, EveryFrameCodeShapesItsFrameLine) {
  for (const auto& codes : MIXED_CODES) {
    const auto pRun = MeasureSample(Spec(codes[0], codes[1]));
    ASSERT_TRUE(pRun);
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(::testing::Message() << SIDE_NAMES[c] << " frame " << codes[1][c]);
      const CFeatureLine& margin = pRun->Margin(c);
      const CFeatureLine& frame = pRun->Frame(c);
      switch (codes[1][c]) {
        // 'N' places no frame of its own: the frame repeats the margin line, which leaves a width
        // of 0.
        case 'N':
          EXPECT_EQ(frame.m_dPosition, margin.m_dPosition);
          EXPECT_EQ(frame.m_dSlope, margin.m_dSlope);
          EXPECT_EQ(frame.m_nCount, margin.m_nCount);
          EXPECT_EQ(pRun->MarginPx(c), 0.0);
          break;
        // 'O' keeps the margin's slope, yet its line was not placed by the free-form search, whose
        // lines carry correlation -2.
        case 'O':
          EXPECT_EQ(frame.m_dSlope, margin.m_dSlope);
          EXPECT_NE(frame.m_dCorrelation, -2.0);
          // The ornaments beyond the rule pull the frame's mean outwards.
          EXPECT_NEAR(pRun->MarginPx(c), pRun->truth.m_dMarginPx[c],
                      1.0 + pRun->truth.m_dOrnamentPx[c]);
          break;
        // 'F' is the free-form search: it takes the margin's slope, has no spread and correlation
        // -2, and finds the design before reaching its limit.
        case 'F':
          EXPECT_EQ(frame.m_dSlope, margin.m_dSlope);
          EXPECT_EQ(frame.m_dSpread, 0.0);
          EXPECT_EQ(frame.m_dCorrelation, -2.0);
          EXPECT_FALSE(frame.m_bSearchLimited);
          EXPECT_NEAR(pRun->MarginPx(c), pRun->truth.m_dMarginPx[c], 1.0);
          break;
        case 'P':
          // The rule breaks off and the picture starts further in: the outer side is kept.
          EXPECT_NEAR(pRun->MarginPx(c), pRun->truth.m_dMarginPx[c], 3.0);
          break;
      }
      const char* const names[4] = {"Left Frame", "Top Frame", "Right Frame", "Bottom Frame"};
      EXPECT_EQ(frame.m_strName, names[c]);
      // Whatever the code, each frame carries its side's name and a defined fit.
      EXPECT_TRUE(frame.m_bFitDefined);
    }
  }
}

TEST(MeasuringPass, ImperforateSidesKeepTheRawScanAndHaveNoRow) {
  for (const auto& codes : MIXED_CODES) {
    const auto pRun = MeasureSample(Spec(codes[0], codes[1]));
    ASSERT_TRUE(pRun);
    const CPixelGrid grid(pRun->working);
    // Kernels and sides are listed in code order, so index c matches the edge code it is read
    // with.
    const CKernel* kernels[4] = {pRun->bank.m_pEdgeLeft.get(), pRun->bank.m_pEdgeTop.get(),
                                 pRun->bank.m_pEdgeRight.get(), pRun->bank.m_pEdgeBottom.get()};
    const ESide sides[4] = {ESide::Left, ESide::Top, ESide::Right, ESide::Bottom};
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(SIDE_NAMES[c]);
      if (codes[0][c] != 'I') {
        ASSERT_NE(pRun->Row(c), nullptr);
        EXPECT_NEAR(pRun->Gauge(c), pRun->truth.m_dGauge[c], 0.1);
        continue;
      }
      EXPECT_EQ(pRun->Row(c), nullptr);
      // The scan is rerun on the same working grid; an 'I' side's perforation line must equal it
      // point for point, which shows the pass filtered nothing there.
      const auto pRaw = pRun->Pass().ScanLine(grid, *kernels[c], sides[c], 1.0f);
      const CFeatureLine& perf = pRun->Perf(c);
      ASSERT_EQ(perf.m_nCount, pRaw->m_nCount);
      for (int i = 0; i < perf.m_nCount; ++i) {
        EXPECT_EQ(perf.m_pPoints[i].m_nX, pRaw->m_pPoints[i].m_nX);
        EXPECT_EQ(perf.m_pPoints[i].m_nY, pRaw->m_pPoints[i].m_nY);
      }
      // A 'P' frame is allowed 3 px, as in the frame-code test, because its rule breaks off.
      EXPECT_NEAR(pRun->MarginPx(c), pRun->truth.m_dMarginPx[c], codes[1][c] == 'P' ? 3.0 : 1.0);
    }
  }
}

// Bit for bit, NaN equal to NaN.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares every field the pass sets, with the floating-point fields compared through Same, so NaN
// fields compare equal and 0.0 and -0.0 count as different.
void ExpectSameLine(const CFeatureLine& a, const CFeatureLine& b) {
  SCOPED_TRACE(a.m_strName);
  EXPECT_EQ(a.m_strName, b.m_strName);
  EXPECT_EQ(a.m_side, b.m_side);
  EXPECT_EQ(a.m_nTolerance, b.m_nTolerance);
  // This is an ASSERT so that a count mismatch stops before the loop indexes past the shorter
  // point array.
  ASSERT_EQ(a.m_nCount, b.m_nCount);
  for (int i = 0; i < a.m_nCount; ++i) {
    EXPECT_EQ(a.m_pPoints[i].m_nX, b.m_pPoints[i].m_nX);
    EXPECT_EQ(a.m_pPoints[i].m_nY, b.m_pPoints[i].m_nY);
  }
  EXPECT_EQ(a.m_nMinX, b.m_nMinX);
  EXPECT_EQ(a.m_nMaxX, b.m_nMaxX);
  EXPECT_EQ(a.m_nMinY, b.m_nMinY);
  EXPECT_EQ(a.m_nMaxY, b.m_nMaxY);
  EXPECT_TRUE(Same(a.m_dPosition, b.m_dPosition));
  EXPECT_TRUE(Same(a.m_dSlope, b.m_dSlope));
  EXPECT_TRUE(Same(a.m_dIntercept, b.m_dIntercept));
  EXPECT_TRUE(Same(a.m_dSpread, b.m_dSpread));
  EXPECT_TRUE(Same(a.m_dCorrelation, b.m_dCorrelation));
  EXPECT_EQ(a.m_bFitDefined, b.m_bFitDefined);
}

// The twelve lines of a measurement, in slot order.
std::vector<const CFeatureLine*> Lines(const CMeasurement& m) {
  // Slot order is margins, then frames, then perforation lines, each as left, right, top, bottom,
  // which differs from the code order.
  return {m.m_pMargin[ESide::Left].get(), m.m_pMargin[ESide::Right].get(),
          m.m_pMargin[ESide::Top].get(),  m.m_pMargin[ESide::Bottom].get(),
          m.m_pFrame[ESide::Left].get(),  m.m_pFrame[ESide::Right].get(),
          m.m_pFrame[ESide::Top].get(),   m.m_pFrame[ESide::Bottom].get(),
          m.m_pPerf[ESide::Left].get(),   m.m_pPerf[ESide::Right].get(),
          m.m_pPerf[ESide::Top].get(),    m.m_pPerf[ESide::Bottom].get()};
}

TEST(MeasuringPass, MeasuringTwiceGivesTheSameLines) {
  CSampleSpec spec = Spec("PPIP", "FSOP");
  spec.m_dRotationDeg = 1.5;
  spec.m_dNoise = 4;
  spec.m_bTexture = true;
  spec.m_dBlur = 0.7;
  const auto pRun = MeasureSample(spec);
  ASSERT_TRUE(pRun);
  // Only deep copies are compared afterwards, so the check holds whether the second Measure
  // rebuilds the lines or rewrites them in place.
  const std::vector<const CFeatureLine*> before = Lines(*pRun->pMeasurement);
  std::vector<std::unique_ptr<CFeatureLine>> copies;
  for (const CFeatureLine* pLine : before) {
    copies.push_back(std::make_unique<CFeatureLine>(*pLine));
    // Name and tolerance are set again on each copy, so the comparison sees their values from
    // before whatever the copy constructor carries.
    copies.back()->m_strName = pLine->m_strName;
    copies.back()->m_nTolerance = pLine->m_nTolerance;
  }
  // Index 2 is the right side's 'I' edge, which has no row; its slot is never compared.
  const double pitches[4] = {pRun->Row(0)->m_dPitch, pRun->Row(1)->m_dPitch, 0,
                             pRun->Row(3)->m_dPitch};

  EXPECT_EQ(pRun->Pass().Measure(), 1);
  const std::vector<const CFeatureLine*> after = Lines(*pRun->pMeasurement);
  for (std::size_t i = 0; i < after.size(); ++i)
    ExpectSameLine(*copies[i], *after[i]);
  for (int c : {0, 1, 3})
    EXPECT_TRUE(Same(pRun->Row(c)->m_dPitch, pitches[c]));
  EXPECT_EQ(pRun->Row(2), nullptr);
}

// A measurement is a value: its copy holds every line with its name, points and fit, and every
// perforation row, apart from the original.
TEST(Measurement, ACopyHoldsEveryLineAndRow) {
  const auto pRun = MeasureSample(Spec("PPIP", "SSSS"));
  ASSERT_TRUE(pRun);
  const CMeasurement& measured = *pRun->pMeasurement;
  CMeasurement copy;
  // Copy assignment into a default measurement; the distinct line pointers checked below show the
  // lines were duplicated rather than shared.
  copy = measured;
  const std::vector<const CFeatureLine*> original = Lines(measured);
  const std::vector<const CFeatureLine*> copied = Lines(copy);
  for (std::size_t i = 0; i < original.size(); ++i) {
    EXPECT_NE(copied[i], original[i]);
    ExpectSameLine(*original[i], *copied[i]);
  }
  for (const ESide side : kSides) {
    const CPerfRow* pRow = measured.m_pPerfRow[side].get();
    ASSERT_EQ(copy.m_pPerfRow[side] == nullptr, pRow == nullptr) << side;
    if (pRow == nullptr)
      continue;
    // The row must be a separate object that holds the same centres and returns the same value
    // from GetPerfGauge.
    EXPECT_NE(copy.m_pPerfRow[side].get(), pRow);
    EXPECT_EQ(copy.m_pPerfRow[side]->m_dCentres, pRow->m_dCentres) << side;
    EXPECT_EQ(copy.GetPerfGauge(side, 600), measured.GetPerfGauge(side, 600)) << side;
  }
  EXPECT_EQ(std::string(copy.m_chEdge, 4), "PPIP");
}

TEST(MeasuringPass, CreatesTheMeasurementWithDefaultCodesAndNamesEveryLine) {
  CRun run;
  CStampImage scan;
  CSampleSpec spec = Spec("IIII", "NNNN");  // the pass must not use the sample's codes
  ASSERT_TRUE(RenderSampleScan(spec, scan, run.truth));
  ASSERT_TRUE(MakeWorkingImage(scan, run.working));
  // No measurement is set on the run beforehand, so the one checked below is what Measure created,
  // with its default codes.
  EXPECT_EQ(run.Pass().Measure(), 1);
  ASSERT_TRUE(run.pMeasurement);
  EXPECT_EQ(std::string(run.pMeasurement->m_chEdge, 4), "PPPP");
  EXPECT_EQ(std::string(run.pMeasurement->m_chFrame, 4), "SSSS");
  const char* const names[12] = {"Left Margin", "Right Margin", "Top Margin", "Bottom Margin",
                                 "Left Frame",  "Right Frame",  "Top Frame",  "Bottom Frame",
                                 "Left Perf",   "Right Perf",   "Top Perf",   "Bottom Perf"};
  const std::vector<const CFeatureLine*> lines = Lines(*run.pMeasurement);
  // Sides repeat every four slots in the order Lines uses, hence i % 4.
  const ESide order[4] = {ESide::Left, ESide::Right, ESide::Top, ESide::Bottom};
  for (int i = 0; i < 12; ++i) {
    ASSERT_NE(lines[i], nullptr);
    EXPECT_EQ(lines[i]->m_strName, names[i]);
    EXPECT_EQ(lines[i]->m_side, order[i % 4]);
  }
  // The default 'P' edges give every side a row, even though the rendered sample's own codes say
  // 'I'.
  for (int c = 0; c < 4; ++c)
    EXPECT_NE(run.Row(c), nullptr);
}

TEST(MeasuringPass, ImagesAreFreshCopiesOfTheWorkingImage) {
  const auto pRun = MeasureSample(Spec("PPPP", "SSSS"));
  ASSERT_TRUE(pRun);
  auto bytes = [](const CStampImage& image) {
    const HDIB h = image.GetBlock();
    const std::uint8_t* p = DibLock(h);
    std::vector<std::uint8_t> v(p, p + DibSize(h));
    DibUnlock(h);
    return v;
  };
  const std::vector<std::uint8_t> working = bytes(pRun->working);
  // Drawing feature lines on the measured image makes it differ from the working image, so equal
  // bytes after Measure show it was rebuilt rather than kept.
  pRun->pMeasurement->DrawFeatureLines(pRun->pMeasured.get(), 239, 132, 0);
  ASSERT_NE(bytes(*pRun->pMeasured), working);
  const CStampImage* pOldMeasured = pRun->pMeasured.get();
  pRun->Pass().Measure();
  EXPECT_NE(pRun->pMeasured.get(), pOldMeasured);
  EXPECT_EQ(bytes(*pRun->pMeasured), working);
  EXPECT_EQ(bytes(*pRun->pPerf), working);
}

TEST(MeasuringPass, FreeFormSearchLeavesOtherFramesAlone) {
  const auto pRun = MeasureSample(Spec("PPPP", "SFSS"));
  ASSERT_TRUE(pRun);
  CMeasuringPass pass = pRun->Pass();
  // Calling PrepareLines and then FindFreeFormFrames on their own limits what changes to the
  // free-form step.
  pass.PrepareLines();
  CMeasurement& m = *pRun->pMeasurement;
  const CFeatureLine* pLeft = m.m_pFrame[ESide::Left].get();
  const CFeatureLine* pTop = m.m_pFrame[ESide::Top].get();
  // A copy is kept because an unchanged pointer alone would not show unchanged contents.
  const CFeatureLine leftBefore(*pLeft);
  pass.FindFreeFormFrames();
  EXPECT_EQ(m.m_pFrame[ESide::Left].get(), pLeft);
  // Only the 'F' side, top in "SFSS", gets a new frame line, which the search places with
  // correlation -2.
  EXPECT_NE(m.m_pFrame[ESide::Top].get(), pTop);
  EXPECT_EQ(m.m_pFrame[ESide::Top]->m_dCorrelation, -2.0);
  CFeatureLine leftAfter(*m.m_pFrame[ESide::Left]);
  ExpectSameLine(leftBefore, leftAfter);
}

// Images on which nothing, or not enough, can be found: the pass completes and says which
// fits are undefined.
TEST(MeasuringPass, ImagesWithoutAStampMeasureWithoutFault) {
  struct CCase {
    const char* pszName;
    int nWidth, nHeight, nBits, nGray;
  };
  const CCase cases[] = {
      {"no pixels", 0, 0, 0, 0},
      {"1 x 1", 1, 1, 8, 200},
      {"3 x 2", 3, 2, 24, 0},
      {"black", 40, 30, 8, 0},
  };
  const char* const frameCodes[] = {"SSSS", "FFFF", "OOOO", "PPPP", "NNNN"};
  for (const CCase& c : cases)
    for (const char* pszFrames : frameCodes) {
      SCOPED_TRACE(::testing::Message() << c.pszName << " " << pszFrames);
      CRun run;
      // The "no pixels" case skips MakeImage, so run.working stays as constructed.
      if (c.nWidth > 0) {
        enginetest::MakeImage(run.working, c.nWidth, c.nHeight, c.nBits);
        // Every byte of each pixel gets the gray level; for the 8-bit and 24-bit cases that fills
        // the whole pixel.
        for (int y = 0; y < c.nHeight; ++y)
          for (int x = 0; x < c.nWidth; ++x)
            std::memset(enginetest::PixelBytes(run.working, x, y), c.nGray,
                        static_cast<std::size_t>(c.nBits / 8));
      }
      // The measurement is created before measuring so the frame codes take effect; the edge codes
      // stay as a new CMeasurement has them.
      run.pMeasurement = std::make_unique<CMeasurement>();
      std::memcpy(run.pMeasurement->m_chFrame, pszFrames, 4);
      EXPECT_EQ(run.Pass().Measure(), 1);
      for (const CFeatureLine* pLine : Lines(*run.pMeasurement)) {
        ASSERT_NE(pLine, nullptr);
        EXPECT_EQ(pLine->m_nCount, 0);
        EXPECT_FALSE(pLine->m_bFitDefined);
      }
      for (int c4 = 0; c4 < 4; ++c4) {
        // A row exists for every side even here; only its pitch of 0 shows that nothing was
        // measured.
        ASSERT_NE(run.Row(c4), nullptr);
        EXPECT_EQ(run.Row(c4)->m_dPitch, 0.0);
      }
    }
}

TEST(MeasuringPass, AWhiteImageFindsOnlyItsUnfilteredLastRowAndColumn) {
  // The last row and column keep their gray levels through the filters: the right and
  // bottom scans start on them and find a point on every scan line.
  CRun run;
  enginetest::MakeImage(run.working, 40, 30, 8);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      *enginetest::PixelBytes(run.working, x, y) = 255;
  run.pMeasurement = std::make_unique<CMeasurement>();
  std::memcpy(run.pMeasurement->m_chFrame, "FFFF", 4);
  EXPECT_EQ(run.Pass().Measure(), 1);
  EXPECT_EQ(run.pMeasurement->m_pMargin[ESide::Left]->m_nCount, 0);
  EXPECT_FALSE(run.pMeasurement->m_pMargin[ESide::Left]->m_bFitDefined);
  ASSERT_GT(run.pMeasurement->m_pMargin[ESide::Right]->m_nCount, 0);
  // The right scan's first point lies on the last column, x = 39 of a 40-pixel-wide image.
  EXPECT_EQ(run.pMeasurement->m_pMargin[ESide::Right]->m_pPoints[0].m_nX, 39);
  // Any line with a defined fit must have at least two points; the other lines may be empty or
  // hold a single point.
  for (const CFeatureLine* pLine : Lines(*run.pMeasurement))
    EXPECT_TRUE(pLine->m_nCount >= 2 || !pLine->m_bFitDefined) << pLine->m_strName;
}

TEST(MeasuringPass, AStampWithoutADesignMeasuresWithoutFault) {
  // Paper only: the frames find nothing, the free-form search runs to its limit.
  CSampleSpec spec = Spec("IIII", "SFOF");
  spec.m_dPaperWidthMm = 8;
  spec.m_dPaperHeightMm = 9;
  spec.m_dMarginMm[0] = spec.m_dMarginMm[2] = 0.2;
  CRun run;
  CStampImage scan;
  ASSERT_TRUE(RenderSampleScan(spec, scan, run.truth));
  ASSERT_TRUE(MakeWorkingImage(scan, run.working));
  // Paint the design over with paper.
  CPixelGrid probe(run.working);
  // The paper level is read two pixels inside the paper's top-left corner; m_nPaperEdge holds
  // left, top, right and bottom in code order.
  const int nPaper = probe.m_ppCells[run.truth.m_nPaperEdge[1] + 2][run.truth.m_nPaperEdge[0] + 2];
  for (int y = run.truth.m_nPaperEdge[1]; y <= run.truth.m_nPaperEdge[3]; ++y)
    for (int x = run.truth.m_nPaperEdge[0]; x <= run.truth.m_nPaperEdge[2]; ++x)
      std::memset(enginetest::PixelBytes(run.working, x, y), nPaper, 3);
  run.pMeasurement = std::make_unique<CMeasurement>();
  std::memcpy(run.pMeasurement->m_chEdge, spec.m_chEdge, 4);
  std::memcpy(run.pMeasurement->m_chFrame, spec.m_chFrame, 4);
  EXPECT_EQ(run.Pass().Measure(), 1);
  // Frames 1 and 3 are 'F': with no design the search runs to its limit, yet the top frame still
  // has a defined fit, as in the design-free free-form case.
  EXPECT_TRUE(run.Frame(1).m_bSearchLimited);
  EXPECT_TRUE(run.Frame(3).m_bSearchLimited);
  EXPECT_TRUE(run.Frame(1).m_bFitDefined);
  // Frame 0 is 'S' and frame 2 is 'O'; with nothing to find, neither gets a defined fit, and the
  // 'S' frame gets no points at all.
  EXPECT_EQ(run.Frame(0).m_nCount, 0);
  EXPECT_FALSE(run.Frame(0).m_bFitDefined);
  EXPECT_FALSE(run.Frame(2).m_bFitDefined);
}

}  // namespace
