#include "tests/engine/ImageMaker.h"
#include "tests/common/SampleRun.h"
#include "engine/RobustMeasuringPass.h"
#include "engine/robust/Background.h"
#include "engine/robust/Departures.h"
#include "engine/robust/RobustLines.h"
#include "image/StampImage.h"
#include "image/imageload/ImageLoad.h"
#include "image/WorkingImage.h"
#include "tools/samplegen/SampleScan.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using CRun = CSampleRun;

std::unique_ptr<CRun> MeasureRobustly(const CSampleSpec& spec, bool bImages = true) {
  auto pRun = std::make_unique<CRun>();
  if (!pRun->Prepare(spec))
    return nullptr;
  CRobustMeasuringPass pass(pRun->working, pRun->pMeasurement, pRun->pMeasured, pRun->pPerf);
  if (!bImages)
    pass.MakeNoImages();
  EXPECT_EQ(pass.Measure(), 1);
  return pRun;
}

struct CCase {
  const char* pszEdges;
  const char* pszFrames;
  int nDpi;
  double dRotation;
  double dNoise;
  bool bLettering;
  bool bWhite;
};

CSampleSpec SpecOf(const CCase& c) {
  CSampleSpec spec;
  std::memcpy(spec.m_chEdge, c.pszEdges, 4);
  std::memcpy(spec.m_chFrame, c.pszFrames, 4);
  spec.m_nDpi = c.nDpi;
  spec.m_dRotationDeg = c.dRotation;
  spec.m_dNoise = c.dNoise;
  spec.m_bLettering = c.bLettering;
  spec.m_bWhiteBackground = c.bWhite;
  const double margins[4] = {1.5, 2.5, 3.0, 2.0};
  std::memcpy(spec.m_dMarginMm, margins, sizeof margins);
  return spec;
}

// Every frame code on some side, both edge kinds, rotation, noise, lettering in the margins
// (which pulls the standard pass's frames) and a white background (which defeats its edges).
const CCase CASES[] = {
    {"PPPP", "SSSS", 600, 0.0, 0, false, false}, {"PIPI", "OPFN", 600, 0.8, 3, true, false},
    {"IPIP", "NFOP", 300, -1.2, 0, true, false}, {"PPPP", "OOOO", 1200, 0.5, 4, true, true},
    {"IIII", "SOPS", 400, -0.6, 2, false, true}, {"PPIP", "PFSO", 300, 1.5, 0, true, true},
};

TEST(RobustPass, GeneratedScansGiveTheTrueMarginsGaugesAndCodesTheirLines) {
  for (const CCase& c : CASES) {
    const auto pRun = MeasureRobustly(SpecOf(c));
    ASSERT_TRUE(pRun);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(::testing::Message()
                   << c.pszEdges << "/" << c.pszFrames << " at " << c.nDpi << " dpi"
                   << (c.bWhite ? " on white" : "") << ", side " << k);
      EXPECT_TRUE(pRun->Margin(k).m_bFitDefined);
      EXPECT_TRUE(pRun->Frame(k).m_bFitDefined);
      EXPECT_NEAR(pRun->MarginPx(k), pRun->truth.m_dMarginPx[k], 1.0);
      if (c.pszEdges[k] == 'I') {
        EXPECT_EQ(pRun->Row(k), nullptr);
      } else {
        ASSERT_NE(pRun->Row(k), nullptr);
        // Rows come from the holes' centres: a twentieth, a tenth at 300 dpi.
        EXPECT_NEAR(pRun->Gauge(k), pRun->truth.m_dGauge[k], c.nDpi >= 600 ? 0.05 : 0.1);
      }
      if (c.pszFrames[k] == 'N') {
        EXPECT_EQ(pRun->Frame(k).m_dPosition, pRun->Margin(k).m_dPosition);
      }
      if (c.pszFrames[k] == 'F') {
        EXPECT_EQ(pRun->Frame(k).m_dSlope, pRun->Margin(k).m_dSlope);
        EXPECT_EQ(pRun->Frame(k).m_dCorrelation, -2.0);
      }
    }
    const char* const names[4] = {"Left Frame", "Top Frame", "Right Frame", "Bottom Frame"};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(pRun->Frame(k).m_strName, names[k]);
    ASSERT_TRUE(pRun->pMeasured && pRun->pPerf);
    EXPECT_EQ(pRun->pMeasured->GetWidth(), pRun->truth.m_nWidth);
  }
}

// Gauges in quarters, compound, with torn holes, turned and noisy: each side to a twentieth
// (a tenth at 300 dpi) with an uncertainty that covers the error, from every whole hole.
TEST(RobustPass, GaugesToATwentiethFromEveryWholeHole) {
  const struct {
    int nDpi;
    double dHorizontal, dVertical;  // top and bottom, left and right
    bool bRough;
    double dRotation, dNoise;
  } cases[] = {
      {300, 14, 14, false, 0.0, 0},        {300, 8.75, 15.5, true, -1.1, 4},
      {600, 13.25, 12.5, true, 0.7, 3},    {600, 16, 8, false, 1.4, 0},
      {1200, 10.75, 11.25, true, -0.4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nDpi << " dpi, " << c.dHorizontal << " x " << c.dVertical
                                      << (c.bRough ? ", torn" : ""));
    CSampleSpec spec;
    spec.m_nDpi = c.nDpi;
    spec.m_bRoughHoles = c.bRough;
    spec.m_dRotationDeg = c.dRotation;
    spec.m_dNoise = c.dNoise;
    const double gauges[4] = {c.dVertical, c.dHorizontal, c.dVertical, c.dHorizontal};
    std::memcpy(spec.m_dGauge, gauges, sizeof gauges);
    const auto pRun = MeasureRobustly(spec);
    ASSERT_TRUE(pRun);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(kSides[k]);
      const CPerfRow* pRow = pRun->Row(k);
      ASSERT_NE(pRow, nullptr);
      ASSERT_TRUE(pRow->IsFitted());
      const double dError = std::fabs(pRun->Gauge(k) - gauges[k]);
      EXPECT_LE(dError, c.nDpi >= 600 ? 0.05 : 0.1);
      const double dUncertainty = pRun->pMeasurement->GetPerfGaugeUncertainty(kSides[k], c.nDpi);
      EXPECT_GT(dUncertainty, 0.0);
      EXPECT_LT(dUncertainty, 0.025);
      EXPECT_LE(dError, 3 * dUncertainty);
      // The holes between the corners: the side's length over the pitch, less the two cut
      // at the corners at most.
      const double dLength =
          (k % 2 == 0 ? spec.m_dPaperHeightMm : spec.m_dPaperWidthMm) / 25.4 * c.nDpi;
      EXPECT_GE(pRow->m_nGaps + 1, std::floor(dLength / pRow->m_dPitch) - 2);
      EXPECT_EQ(pRow->m_nDropped, 0);
    }
  }
}

// What photographs and collections add: a keystoned photograph leans each side its own way,
// lettering and an emblem above a picture without a rule bound the design, textured tables
// and nearly black designs on black. Margins at the middle of each side stay true.
TEST(RobustPass, PhotographsAndPicturesWithoutARuleGiveTheTrueMargins) {
  const struct {
    const char* pszCase;
    const char* pszEdges;
    const char* pszFrames;
    int nDpi;
    void (*pEdit)(CSampleSpec&);
  } cases[] = {
      {"keystone widening downwards", "PPPP", "SSSS", 1200,
       [](CSampleSpec& s) { s.m_dKeystone = 0.03; }},
      {"keystone narrowing downwards, cut", "IIII", "SOSO", 600,
       [](CSampleSpec& s) { s.m_dKeystone = -0.03; }},
      {"title above the picture", "PPPP", "SSSS", 600,
       [](CSampleSpec& s) { s.m_bTitleBeyond = true; }},
      {"title above the picture, rotated", "PIPI", "SSSS", 1200,
       [](CSampleSpec& s) {
         s.m_bTitleBeyond = true;
         s.m_dRotationDeg = 0.8;
       }},
      {"wood table", "PPPP", "SOPF", 600, [](CSampleSpec& s) { s.m_nBackgroundTexture = 1; }},
      {"cloth table", "PIPI", "SSSS", 300, [](CSampleSpec& s) { s.m_nBackgroundTexture = 2; }},
      {"dark design into the holes", "PPPP", "NNNN", 600,
       [](CSampleSpec& s) { s.m_bDarkInk = true; }},
      {"white padding bars beside the stamp", "PIPI", "SOPF", 300,
       [](CSampleSpec& s) { s.m_dPaddingMm = 1.5; }},
  };
  for (const auto& c : cases) {
    CSampleSpec spec;
    std::memcpy(spec.m_chEdge, c.pszEdges, 4);
    std::memcpy(spec.m_chFrame, c.pszFrames, 4);
    spec.m_nDpi = c.nDpi;
    spec.m_dNoise = 2;
    const double margins[4] = {1.5, 2.5, 3.0, 2.0};
    std::memcpy(spec.m_dMarginMm, margins, sizeof margins);
    c.pEdit(spec);
    const auto pRun = MeasureRobustly(spec);
    ASSERT_TRUE(pRun) << c.pszCase;
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(pRun->Margin(k).m_bFitDefined && pRun->Frame(k).m_bFitDefined)
          << c.pszCase << ", side " << k;
      EXPECT_NEAR(pRun->MarginPx(k), pRun->truth.m_dMarginPx[k], 1.0)
          << c.pszCase << ", side " << k;
    }
  }
}

// A frame rule alone close to the holes, 4 to 6 px inside their bottoms, with ordinary margins
// on the other sides: the rule is found, not taken for paper or for a hole's rim.
TEST(RobustPass, AFrameRuleAFewPixelsInsideTheHoleBottomsIsFound) {
  const struct {
    int nDpi;
    double dTopMm;
    double dRotation;
  } cases[] = {
      {300, 0.35, 0.0}, {300, 0.4, -0.6}, {600, 0.2, 0.0}, {600, 0.25, 0.9}, {1200, 0.12, 0.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nDpi << " dpi, top " << c.dTopMm << " mm");
    CSampleSpec spec;
    spec.m_nDpi = c.nDpi;
    spec.m_dRotationDeg = c.dRotation;
    spec.m_dNoise = 2;
    const double margins[4] = {2.0, c.dTopMm, 1.5, 2.5};
    std::memcpy(spec.m_dMarginMm, margins, sizeof margins);
    const auto pRun = MeasureRobustly(spec);
    ASSERT_TRUE(pRun);
    ASSERT_GE(pRun->truth.m_dMarginPx[1], 4.0);
    ASSERT_LE(pRun->truth.m_dMarginPx[1], 6.0);
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(pRun->Margin(k).m_bFitDefined && pRun->Frame(k).m_bFitDefined) << "side " << k;
      EXPECT_NEAR(pRun->MarginPx(k), pRun->truth.m_dMarginPx[k], 1.0) << "side " << k;
    }
  }
}

// Most of the top row's holes left unpunched: where some show along the middle the edge sits
// on their bottoms, where none do it can only follow the tips; either way the side is in doubt,
// and a row with every hole punched is not.
TEST(RobustPass, HolesShowingOnlyInPlacesPutTheEdgeInDoubt) {
  const struct {
    int nDpi;
    double dBlind;
    bool bTrue;    // the top margin comes out true
    bool bHidden;  // the top side is in doubt
  } cases[] = {{600, 0.0, true, false}, {300, 0.7, true, true},   {600, 0.7, true, true},
               {1200, 0.7, true, true}, {300, 0.92, false, true}, {600, 0.92, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nDpi << " dpi, " << c.dBlind << " unpunched");
    CSampleSpec spec;
    spec.m_nDpi = c.nDpi;
    spec.m_dNoise = 2;
    spec.m_dBlindHoles = c.dBlind;
    const double margins[4] = {1.5, 2.5, 3.0, 2.0};
    std::memcpy(spec.m_dMarginMm, margins, sizeof margins);
    const auto pRun = MeasureRobustly(spec);
    ASSERT_TRUE(pRun);
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(pRun->Margin(k).m_bFitDefined && pRun->Frame(k).m_bFitDefined) << "side " << k;
      EXPECT_EQ(pRun->pMeasurement->m_bHolesHidden[kSides[k]], k == 1 && c.bHidden) << "side " << k;
      if (k != 1 || c.bTrue) {
        EXPECT_NEAR(pRun->MarginPx(k), pRun->truth.m_dMarginPx[k], 1.0) << "side " << k;
      }
    }
  }
}

// A postmark over the top right corner: a date stamp and wavy bars, across the edges and frames
// and onto the background. Every margin comes out true, or the side's line is in doubt (an edge
// measured on less than half its length, a frame that moved without the ink, or design beyond
// a picture's edge kept as the other candidate); the sides named come out true.
TEST(RobustPass, CancellationInkIsNeitherEdgeNorFrameOrItsSideIsInDoubt) {
  const struct {
    const char* pszCase;
    const char* pszEdges;
    const char* pszFrames;
    int nDpi;
    double dRotation;
    int nBackgroundTexture;
    const char* pszTrue;  // sides that must come out true: l t r b
    double dNoise = 2;
    bool bJpeg = false;
    unsigned nSeed = 1;
    std::array<double, 4> margins = {1.5, 2.5, 3.0, 2.0};
    std::array<double, 4> gauges = {12, 12, 12, 12};
    bool bLettering = false;
  } cases[] = {
      {"ruled frames", "PPPP", "SSSS", 600, 0.0, 0, "ltrb"},
      {"partial frames, turned", "PPPP", "PPPP", 600, 0.75, 0, "lrb"},
      {"free-form on wood, cut", "IIII", "OPFN", 300, -0.9, 1, "ltrb"},
      {"free-form on wood", "PPPP", "FFFF", 600, 0.45, 1, "lrb"},
      {"ornate, cut sides", "PIPI", "OOOO", 600, 0.3, 0, "ltrb"},
      {"partial frames, coarse", "PPIP", "PPPP", 300, -0.75, 0, "lrb"},
      // Ink across most stretches of the top edge: the teeth tips keep its slope.
      {"partial frames, turned, fine", "PPPP", "PPPP", 1200, 0.75, 0, "ltrb"},
      // Only two stretches clear of the ink, both a little inside the hole bottoms.
      {"partial frames, turned, fine, JPEG",
       "PPPP",
       "PPPP",
       1200,
       0.75,
       0,
       "ltrb",
       0,
       true,
       61,
       {1.0, 2.25, 1.25, 2.5},
       {10, 11, 12, 13}},
      // Ink a little thicker than the tolerance in most clear stretches of the top edge.
      {"ornate, coarse, lettered",
       "PPIP",
       "OOOO",
       300,
       -0.45,
       0,
       "ltrb",
       4,
       false,
       50,
       {1.75, 3.0, 2.0, 1.0},
       {14, 10, 11, 12},
       true},
  };
  const std::string strJpeg =
      (std::filesystem::temp_directory_path() / "centrova-robust-cancel.jpg").string();
  const char kNames[] = "ltrb";
  for (const auto& c : cases) {
    CSampleSpec spec;
    std::memcpy(spec.m_chEdge, c.pszEdges, 4);
    std::memcpy(spec.m_chFrame, c.pszFrames, 4);
    spec.m_nDpi = c.nDpi;
    spec.m_dRotationDeg = c.dRotation;
    spec.m_nBackgroundTexture = c.nBackgroundTexture;
    spec.m_dNoise = c.dNoise;
    spec.m_nSeed = c.nSeed;
    spec.m_bCancellation = true;
    spec.m_bLettering = c.bLettering;
    std::copy(c.margins.begin(), c.margins.end(), spec.m_dMarginMm);
    std::copy(c.gauges.begin(), c.gauges.end(), spec.m_dGauge);
    auto pRun = std::make_unique<CRun>();
    CStampImage scan;
    ASSERT_TRUE(RenderSampleScan(spec, scan, pRun->truth)) << c.pszCase;
    if (c.bJpeg) {
      scan.m_nJpegQuality = 85;
      ASSERT_EQ(scan.Save(strJpeg.c_str(), PIC_JPG), 1);
      ASSERT_TRUE(scan.Load(strJpeg.c_str()));
    }
    ASSERT_TRUE(MakeWorkingImage(scan, pRun->working));
    pRun->pMeasurement = std::make_unique<CMeasurement>();
    std::memcpy(pRun->pMeasurement->m_chEdge, spec.m_chEdge, 4);
    std::memcpy(pRun->pMeasurement->m_chFrame, spec.m_chFrame, 4);
    CRobustMeasuringPass pass(pRun->working, pRun->pMeasurement, pRun->pMeasured, pRun->pPerf);
    ASSERT_EQ(pass.Measure(), 1);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(::testing::Message() << c.pszCase << ", side " << kNames[k]);
      ASSERT_TRUE(pRun->Margin(k).m_bFitDefined && pRun->Frame(k).m_bFitDefined);
      const CMeasurement::CInkFinding& ink = pRun->pMeasurement->m_inkFinding[kSides[k]];
      const bool bDoubted = ink.m_dEdgeShare >= 0.5 || ink.m_frameWithInk.has_value() ||
                            pRun->pMeasurement->m_frameFinding[kSides[k]].m_otherPosition;
      const double dError = std::fabs(pRun->MarginPx(k) - pRun->truth.m_dMarginPx[k]);
      if (std::strchr(c.pszTrue, kNames[k]) != nullptr)
        EXPECT_LE(dError, 1.0);
      else
        EXPECT_TRUE(dError <= 1.0 || bDoubted) << "error " << dError;
    }
  }
  std::filesystem::remove(strJpeg);
}

// White backgrounds, without and with the paper's shadow on one side or two, lossless and
// through JPEG: the edges lie on the paper, not on the shadow's outer side or in it.
TEST(RobustPass, ShadowsOnWhiteStayOutsideTheEdges) {
  const struct {
    const char* pszEdges;
    const char* pszFrames;
    int nDpi;
    const char* pszShadow;  // sides, none without a shadow
    double dShadowMm;
    bool bJpeg;
  } cases[] = {
      {"PPPP", "SSSS", 300, "", 0, false},     {"IIII", "SOPS", 300, "", 0, true},
      {"PIPI", "SSSS", 300, "RB", 0.5, false}, {"IIII", "SOPF", 300, "B", 0.8, true},
      {"PPPP", "OPSS", 300, "LT", 0.4, true},  {"PPIP", "SSOS", 1200, "R", 1.0, false},
      {"IPIP", "FFFF", 1200, "RB", 0.6, true},
  };
  const std::string strJpeg =
      (std::filesystem::temp_directory_path() / "centrova-robust-shadow.jpg").string();
  for (const auto& c : cases) {
    CSampleSpec spec;
    std::memcpy(spec.m_chEdge, c.pszEdges, 4);
    std::memcpy(spec.m_chFrame, c.pszFrames, 4);
    spec.m_nDpi = c.nDpi;
    spec.m_dNoise = 3;
    spec.m_dRotationDeg = 0.4;
    spec.m_bWhiteBackground = true;
    spec.m_dShadowMm = c.dShadowMm;
    std::memset(spec.m_chShadowSides, 0, 4);
    std::memcpy(spec.m_chShadowSides, c.pszShadow, std::strlen(c.pszShadow));
    const double margins[4] = {1.5, 2.5, 3.0, 2.0};
    std::memcpy(spec.m_dMarginMm, margins, sizeof margins);
    CSampleRun run;
    CStampImage scan;
    ASSERT_TRUE(RenderSampleScan(spec, scan, run.truth)) << c.pszEdges << "/" << c.pszFrames;
    if (c.bJpeg) {
      scan.m_nJpegQuality = 85;
      ASSERT_EQ(scan.Save(strJpeg.c_str(), PIC_JPG), 1);
      ASSERT_TRUE(scan.Load(strJpeg.c_str()));
    }
    ASSERT_TRUE(MakeWorkingImage(scan, run.working));
    run.pMeasurement = std::make_unique<CMeasurement>();
    std::memcpy(run.pMeasurement->m_chEdge, spec.m_chEdge, 4);
    std::memcpy(run.pMeasurement->m_chFrame, spec.m_chFrame, 4);
    CRobustMeasuringPass pass(run.working, run.pMeasurement, run.pMeasured, run.pPerf);
    ASSERT_EQ(pass.Measure(), 1);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(run.MarginPx(k), run.truth.m_dMarginPx[k], 1.0)
          << c.pszEdges << "/" << c.pszFrames << " at " << c.nDpi << " dpi, shadow '" << c.pszShadow
          << "'" << (c.bJpeg ? " through JPEG" : "") << ", side " << k;
  }
  std::filesystem::remove(strJpeg);
}

// Flat bars at the border are padding only where the background beyond them is what the
// other sides' borders show; a flat background up to a straight edge of a tight crop is not.
TEST(RobustPass, PaddingBarsAreToldFromAFlatBackground) {
  const struct {
    const char* pszCase;
    int nBar;       // white bars this wide at the left and right borders
    int nPaperTop;  // paper rows [nPaperTop, 40 - nPaperTop), columns [20, 40)
    bool bBars;
  } cases[] = {
      {"padded", 4, 10, true},
      {"tight crop without bars", 0, 0, false},
      {"not padded", 0, 10, false},
  };
  for (const auto& c : cases) {
    CStampImage image;
    enginetest::MakeImage(image, 60, 40, 8);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool bPaper = x >= 20 && x < 40 && y >= c.nPaperTop && y < 40 - c.nPaperTop;
        *enginetest::PixelBytes(image, x, y) = x < c.nBar || x >= 60 - c.nBar ? 255
                                               : bPaper                       ? 200
                                                                              : 20;
      }
    const fastpass::CGrayLevels gray(image);
    const CSideArray<int> bars = robust::PaddingBars(gray);
    SCOPED_TRACE(c.pszCase);
    EXPECT_EQ(bars[ESide::Left] > 0, c.bBars);
    EXPECT_EQ(bars[ESide::Right] > 0, c.bBars);
    EXPECT_EQ(bars[ESide::Top], 0);
    EXPECT_EQ(bars[ESide::Bottom], 0);
    CStampImage covered;
    EXPECT_EQ(robust::CoverPaddingBars(image, covered), c.bBars);
    if (c.bBars) {
      // The bars hold the background now, and the paper is untouched.
      EXPECT_EQ(*enginetest::PixelBytes(covered, 0, 5), 20);
      EXPECT_EQ(*enginetest::PixelBytes(covered, 59, 35), 20);
      EXPECT_EQ(*enginetest::PixelBytes(covered, 20, 20), 200);
    }
  }
}

TEST(RobustPass, SameScanGivesTheSameFiguresBitForBit) {
  const CSampleSpec spec = SpecOf(CASES[1]);
  const auto pA = MeasureRobustly(spec);
  // For its figures alone the pass makes no images.
  const auto pB = MeasureRobustly(spec, false);
  ASSERT_TRUE(pA && pB);
  EXPECT_NE(pA->pMeasured, nullptr);
  EXPECT_EQ(pB->pMeasured, nullptr);
  EXPECT_EQ(pB->pPerf, nullptr);
  for (int k = 0; k < 4; ++k) {
    for (int nKind = 0; nKind < 2; ++nKind) {
      const CFeatureLine& a = nKind == 0 ? pA->Margin(k) : pA->Frame(k);
      const CFeatureLine& b = nKind == 0 ? pB->Margin(k) : pB->Frame(k);
      EXPECT_EQ(std::memcmp(&a.m_dPosition, &b.m_dPosition, sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(&a.m_dSlope, &b.m_dSlope, sizeof(double)), 0);
      ASSERT_EQ(a.m_nCount, b.m_nCount);
    }
  }
}

// A scan line read once gives the view's sums of three at every place, the end lines (whose
// three are clamped) included, for images read in place with one and with three bytes a pixel.
TEST(RobustPass, ScanLineSumsAreTheViewsSums) {
  for (const int nBits : {8, 24}) {
    CStampImage image;
    enginetest::MakeImage(image, 7, 5, nBits);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        std::memset(enginetest::PixelBytes(image, x, y), (37 * x + 11 * y * y) % 256, nBits / 8);
    const fastpass::CGrayLevels gray(image);
    ASSERT_EQ(gray.m_nStep, nBits / 8);
    for (const ESide side : kSides) {
      const robust::CSideView view(gray, side);
      for (int a = 0; a < view.m_nLines; ++a) {
        const robust::CSideView::CScanLine line = view.Line(a);
        for (int x = 0; x < view.m_nAcross; ++x)
          EXPECT_EQ(line.Sum3(x), view.Sum3(a, x))
              << nBits << " bits, side " << SideIndex(side) << ", " << a << ", " << x;
      }
    }
  }
}

// The rows walked once for many scan lines, and the chunks read along the rows, give each scan
// line's own first departure: on images of every depth read in place, narrow and wide (several
// blocks of lines), with dark and light marks at random depths, thresholds from none to beyond
// every departure, with and without a second departing place to hold.
TEST(RobustPass, AllFirstDeparturesAreEachScanLinesOwn) {
  std::mt19937 random(7);
  for (const int nBits : {8, 24, 32})
    for (const int nWidth : {3, 4, 70, 200}) {
      const int nHeight = 41;
      CStampImage image;
      enginetest::MakeImage(image, nWidth, nHeight, nBits);
      for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
          const int nMark = static_cast<int>(random() % 100);
          const int nGray = nMark < 3 ? 250 : nMark < 6 ? 0 : 60 + static_cast<int>(random() % 9);
          std::memset(enginetest::PixelBytes(image, x, y), nGray, nBits / 8);
        }
      const fastpass::CGrayLevels gray(image);
      ASSERT_EQ(gray.m_nStep, nBits / 8);
      for (const ESide side : kSides) {
        const robust::CSideView view(gray, side);
        for (const bool bHold : {false, true})
          for (const int nThreshold3 : {0, 12, 60, 200, 800}) {
            auto departs = [&](int a, int x) {
              return std::abs(view.Sum3(a, x) - 3 * 64) >= nThreshold3;
            };
            std::vector<robust::CHit> plain;
            for (int a = 0; a < view.m_nLines; ++a)
              for (int x = view.Outermost(); view.BeforeMiddle(x); x += view.m_nInward)
                if (departs(a, x) && (!bHold || departs(a, x + view.m_nInward))) {
                  plain.push_back({a, x});
                  break;
                }
            const std::vector<robust::CHit> fast =
                robust::AllFirstDepartures(view, 3 * 64, nThreshold3, bHold);
            ASSERT_EQ(fast.size(), plain.size()) << nBits << " bits, " << nWidth << " wide";
            for (std::size_t i = 0; i < plain.size(); ++i) {
              EXPECT_EQ(fast[i].nAlong, plain[i].nAlong);
              EXPECT_EQ(fast[i].nAcross, plain[i].nAcross)
                  << nBits << " bits, " << nWidth << " wide, side " << SideIndex(side)
                  << ", threshold " << nThreshold3 << (bHold ? ", held" : "") << ", line "
                  << plain[i].nAlong;
            }
          }
      }
    }
}

TEST(RobustPass, ImagesWithoutAStampGiveUndefinedLinesNotACrash) {
  const int sizes[][2] = {{1, 1}, {2, 50}, {40, 30}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
    CStampImage blank;
    enginetest::MakeImage(blank, size[0], size[1], 8);
    std::unique_ptr<CMeasurement> pM;
    std::unique_ptr<CStampImage> pMeasured, pPerf;
    CRobustMeasuringPass pass(blank, pM, pMeasured, pPerf);
    EXPECT_EQ(pass.Measure(), 1);
    ASSERT_TRUE(pM);
    for (const ESide side : kSides) {
      ASSERT_TRUE(pM->m_pMargin[side] && pM->m_pFrame[side] && pM->m_pPerf[side]);
      EXPECT_FALSE(pM->m_pMargin[side]->m_bFitDefined);
      EXPECT_FALSE(pM->m_pFrame[side]->m_bFitDefined);
    }
    char chEdge[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(DetectEdgeCodes(blank, chEdge));
    EXPECT_EQ(chEdge[0], 'x');
  }
}

TEST(RobustPass, EdgeCodesAreReadFromTheOutline) {
  const char* const edges[] = {"PPPP", "IIII", "PIPI", "IPPI"};
  const int dpis[] = {300, 600, 1200};
  for (const char* pszEdges : edges)
    for (const int nDpi : dpis) {
      SCOPED_TRACE(::testing::Message() << pszEdges << " at " << nDpi << " dpi");
      CSampleSpec spec;
      std::memcpy(spec.m_chEdge, pszEdges, 4);
      spec.m_nDpi = nDpi;
      spec.m_dRotationDeg = 0.7;
      spec.m_dNoise = 3;
      CStampImage scan, working;
      CSampleTruth truth;
      ASSERT_TRUE(RenderSampleScan(spec, scan, truth) && MakeWorkingImage(scan, working));
      char chEdge[4] = {};
      ASSERT_TRUE(DetectEdgeCodes(working, chEdge));
      EXPECT_EQ(std::string(chEdge, 4), pszEdges);
    }
}

}  // namespace
