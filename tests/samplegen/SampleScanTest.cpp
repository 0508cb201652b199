// The generator is only useful if its truth is the truth: these tests read the rendered
// pixels back without using the generator's geometry.

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/imageload/DibBlock.h"
#include "tools/samplegen/SampleScan.h"

namespace {

// Gray levels of a 24- or 8-bit scan, top row first.
struct CGray {
  int m_nWidth = 0, m_nHeight = 0;
  std::vector<int> m_levels;
  int At(int x, int y) const { return m_levels[static_cast<std::size_t>(y) * m_nWidth + x]; }
};

CGray ReadGray(CStampImage& image) {
  CGray gray;
  int nRowBytes = 0;
  const std::uint8_t* pBlock = image.Lock(&nRowBytes);
  gray.m_nWidth = image.GetWidth();
  gray.m_nHeight = image.GetHeight();
  const std::uint8_t* pBits = pBlock + 54 + 4 * image.GetColorCount();
  for (int y = 0; y < gray.m_nHeight; ++y) {
    const std::uint8_t* p = pBits + static_cast<std::size_t>(gray.m_nHeight - 1 - y) * nRowBytes;
    for (int x = 0; x < gray.m_nWidth; ++x)
      gray.m_levels.push_back(
          image.GetBitCount() == 8 ? p[x] : (p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3);
  }
  image.Unlock();
  return gray;
}

constexpr int STAMP = 60;  // the background is about 14, the paper about 229, the ink over 80
constexpr int DARK = 169;  // the design is at least 60 below the paper

// Per side (left, top, right, bottom) the pixel i steps in from the image border.
struct CWalk {
  const CGray& m_gray;
  int m_nSide;
  int Length() const { return m_nSide % 2 == 0 ? m_gray.m_nWidth : m_gray.m_nHeight; }
  int Along() const { return m_nSide % 2 == 0 ? m_gray.m_nHeight : m_gray.m_nWidth; }
  int At(int nAlong, int i) const {
    switch (m_nSide) {
      case 0:
        return m_gray.At(i, nAlong);
      case 1:
        return m_gray.At(nAlong, i);
      case 2:
        return m_gray.At(m_gray.m_nWidth - 1 - i, nAlong);
      default:
        return m_gray.At(nAlong, m_gray.m_nHeight - 1 - i);
    }
  }
};

// Over the middle half of a side: the deepest first pixel of the stamp (the hole bottoms) and
// the shallowest first dark pixel from there on (the design's extreme); returns their distance.
int MeasuredMargin(const CGray& gray, int nSide, int* pPaperDepth = nullptr) {
  const CWalk walk{gray, nSide};
  int nPaper = -1, nDesign = 1 << 30;
  for (int a = walk.Along() / 4; a < 3 * walk.Along() / 4; ++a) {
    int i = 0;
    while (i < walk.Length() / 2 && walk.At(a, i) < STAMP)
      ++i;
    nPaper = std::max(nPaper, i);
    while (i < walk.Length() / 2 && walk.At(a, i) > DARK)
      ++i;
    nDesign = std::min(nDesign, i);
  }
  if (pPaperDepth)
    *pPaperDepth = nPaper;
  return nDesign - nPaper;
}

CSampleSpec CleanSpec() {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  const double dMargins[4] = {1.6, 2.0, 2.4, 1.8};
  std::memcpy(spec.m_dMarginMm, dMargins, sizeof dMargins);
  return spec;
}

TEST(SampleScan, SameSeedSameScanOtherSeedOtherNoise) {
  CSampleSpec spec = CleanSpec();
  spec.m_dNoise = 4;
  spec.m_bTexture = true;
  spec.m_dBlur = 0.8;
  spec.m_dRotationDeg = 1.5;
  CStampImage a, b, c;
  CSampleTruth ta, tb, tc;
  ASSERT_TRUE(RenderSampleScan(spec, a, ta));
  ASSERT_TRUE(RenderSampleScan(spec, b, tb));
  spec.m_nSeed = 2;
  ASSERT_TRUE(RenderSampleScan(spec, c, tc));
  ASSERT_EQ(DibSize(a.GetBlock()), DibSize(b.GetBlock()));
  ASSERT_EQ(DibSize(a.GetBlock()), DibSize(c.GetBlock()));
  const std::size_t n = DibSize(a.GetBlock());
  EXPECT_EQ(0, std::memcmp(DibLock(a.GetBlock()), DibLock(b.GetBlock()), n));
  EXPECT_NE(0, std::memcmp(DibLock(a.GetBlock()), DibLock(c.GetBlock()), n));
  DibUnlock(a.GetBlock());
  DibUnlock(b.GetBlock());
  DibUnlock(c.GetBlock());
}

// What photographs add changes the pixels where it should and never the true margins; out of
// range it is refused.
TEST(SampleScan, PhotographKindsChangeThePixelsNotTheTruth) {
  CSampleSpec plain = CleanSpec();
  std::memcpy(plain.m_chEdge, "PIPI", 4);
  CStampImage base;
  CSampleTruth baseTruth;
  ASSERT_TRUE(RenderSampleScan(plain, base, baseTruth));
  const struct {
    const char* pszCase;
    void (*pEdit)(CSampleSpec&);
  } cases[] = {
      {"keystone", [](CSampleSpec& s) { s.m_dKeystone = 0.03; }},
      {"title beyond", [](CSampleSpec& s) { s.m_bTitleBeyond = true; }},
      {"shadow", [](CSampleSpec& s) { s.m_dShadowMm = 0.5; }},
      {"shadow on the top",
       [](CSampleSpec& s) {
         s.m_dShadowMm = 0.5;
         std::memcpy(s.m_chShadowSides, "T\0\0\0", 4);
       }},
      {"wood", [](CSampleSpec& s) { s.m_nBackgroundTexture = 1; }},
      {"cloth", [](CSampleSpec& s) { s.m_nBackgroundTexture = 2; }},
      {"cancellation", [](CSampleSpec& s) { s.m_bCancellation = true; }},
      {"cut skew", [](CSampleSpec& s) { s.m_dCutSkewDeg = 1.0; }},
      {"dark ink", [](CSampleSpec& s) { s.m_bDarkInk = true; }},
      {"padding bars", [](CSampleSpec& s) { s.m_dPaddingMm = 1.5; }},
  };
  const std::size_t n = DibSize(base.GetBlock());
  for (const auto& c : cases) {
    CSampleSpec spec = plain;
    c.pEdit(spec);
    CStampImage image;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, image, truth)) << c.pszCase;
    ASSERT_EQ(DibSize(image.GetBlock()), n) << c.pszCase;
    EXPECT_NE(0, std::memcmp(DibLock(image.GetBlock()), DibLock(base.GetBlock()), n)) << c.pszCase;
    DibUnlock(image.GetBlock());
    DibUnlock(base.GetBlock());
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(truth.m_dMarginPx[k], baseTruth.m_dMarginPx[k]) << c.pszCase << ", side " << k;
  }
  for (void (*pEdit)(CSampleSpec&) :
       {+[](CSampleSpec& s) { s.m_dKeystone = 0.5; }, +[](CSampleSpec& s) { s.m_dShadowMm = -1; },
        +[](CSampleSpec& s) {
          s.m_dShadowMm = 0.5;
          std::memcpy(s.m_chShadowSides, "LR\0\0", 4);
        },
        +[](CSampleSpec& s) {
          s.m_dShadowMm = 0.5;
          std::memcpy(s.m_chShadowSides, "BX\0\0", 4);
        },
        +[](CSampleSpec& s) { s.m_nBackgroundTexture = 3; },
        +[](CSampleSpec& s) { s.m_dPaddingMm = s.m_dBackgroundMm; },
        +[](CSampleSpec& s) { s.m_dCutSkewDeg = 10; },
        +[](CSampleSpec& s) { s.m_dBlindHoles = 1; }}) {
    CSampleSpec spec = plain;
    pEdit(spec);
    CStampImage image;
    CSampleTruth truth;
    EXPECT_FALSE(RenderSampleScan(spec, image, truth));
  }
}

// Clean scans: the truth margin is the distance from the hole bottoms (or the cut) to the
// design's first dark pixel, on every side, for every kind of edge and frame.
TEST(SampleScan, TruthMarginsMatchTheRenderedPixels) {
  struct CCase {
    const char* pszEdges;
    const char* pszFrames;
    int nBitCount;
    int nDpi;
  };
  const CCase cases[] = {
      {"PPPP", "SSSS", 24, 300}, {"IIII", "SSSS", 24, 300}, {"PIPI", "SPSP", 8, 200},
      {"PPPP", "FFFF", 24, 300}, {"IPIP", "NSNS", 24, 150}, {"PPPP", "OOOO", 24, 300},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(std::string(test.pszEdges) + " " + test.pszFrames);
    CSampleSpec spec = CleanSpec();
    std::memcpy(spec.m_chEdge, test.pszEdges, 4);
    std::memcpy(spec.m_chFrame, test.pszFrames, 4);
    spec.m_nBitCount = test.nBitCount;
    spec.m_nDpi = test.nDpi;
    CStampImage image;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, image, truth));
    ASSERT_EQ(test.nBitCount, image.GetBitCount());
    ASSERT_EQ(truth.m_nWidth, image.GetWidth());
    const CGray gray = ReadGray(image);
    for (int nSide = 0; nSide < 4; ++nSide) {
      SCOPED_TRACE(nSide);
      int nPaperDepth = 0;
      const int nMargin = MeasuredMargin(gray, nSide, &nPaperDepth);
      const double dExpected = spec.m_chFrame[nSide] == 'N'
                                   ? 0.0
                                   : std::round(spec.m_dMarginMm[nSide] * spec.m_nDpi / 25.4);
      EXPECT_EQ(dExpected, truth.m_dMarginPx[nSide]);
      // An ornate frame's decorations reach out beyond the rule.
      EXPECT_NEAR(truth.m_dMarginPx[nSide] - truth.m_dOrnamentPx[nSide], nMargin,
                  spec.m_chFrame[nSide] == 'O' ? 1.0 : 0.0);
      const int nPaperEdge =
          nSide < 2 ? nPaperDepth : (nSide == 2 ? gray.m_nWidth : gray.m_nHeight) - 1 - nPaperDepth;
      EXPECT_EQ(truth.m_nPaperEdge[nSide], nPaperEdge);
    }
  }
}

// The holes along a side are spaced as the gauge says: 2 cm / gauge at the scan's resolution.
TEST(SampleScan, HoleSpacingMatchesTheGauge) {
  struct CCase {
    int nDpi;
    double dGauge[4];
  };
  const CCase cases[] = {{300, {12, 12, 12, 12}}, {600, {10, 14, 11.5, 13}}, {200, {15, 9, 15, 9}}};
  for (const CCase& test : cases) {
    CSampleSpec spec = CleanSpec();
    spec.m_nDpi = test.nDpi;
    std::memcpy(spec.m_dGauge, test.dGauge, sizeof test.dGauge);
    CStampImage image;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, image, truth));
    const CGray gray = ReadGray(image);
    for (int nSide = 0; nSide < 4; ++nSide) {
      SCOPED_TRACE(testing::Message() << test.nDpi << " dpi, side " << nSide);
      int nPaperDepth = 0;
      MeasuredMargin(gray, nSide, &nPaperDepth);
      // Just outside the hole bottoms the line crosses every hole; between holes lie the teeth.
      const CWalk walk{gray, nSide};
      std::vector<double> centres;
      int nStart = -1;
      bool bPaperSeen = false;
      for (int a = 0; a < walk.Along(); ++a) {
        const bool bPaper = walk.At(a, nPaperDepth - 1) >= STAMP;
        if (bPaper) {
          if (nStart >= 0 && bPaperSeen)
            centres.push_back((nStart + a - 1) / 2.0);
          nStart = -1;
          bPaperSeen = true;
        } else if (nStart < 0) {
          nStart = a;
        }
      }
      ASSERT_GE(centres.size(), 5u);
      const double dPitch =
          (centres.back() - centres.front()) / static_cast<double>(centres.size() - 1);
      EXPECT_NEAR(truth.m_dPitchPx[nSide], dPitch, 0.2);
      EXPECT_NEAR(test.nDpi * (2 / 2.54) / dPitch, truth.m_dGauge[nSide], 0.1);
      EXPECT_EQ(test.dGauge[nSide], truth.m_dGauge[nSide]);
    }
  }
}

// Torn holes change the scan between the hole bottoms and the tips of the teeth only, on
// every side, and leave the truth as it was.
TEST(SampleScan, TornHolesChangeOnlyTheHoles) {
  CSampleSpec spec = CleanSpec();
  spec.m_nDpi = 600;
  const double gauges[4] = {14, 12.5, 14, 12.5};
  std::memcpy(spec.m_dGauge, gauges, sizeof gauges);
  CStampImage clean, torn;
  CSampleTruth cleanTruth, tornTruth;
  ASSERT_TRUE(RenderSampleScan(spec, clean, cleanTruth));
  spec.m_bRoughHoles = true;
  ASSERT_TRUE(RenderSampleScan(spec, torn, tornTruth));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cleanTruth.m_dGauge[i], tornTruth.m_dGauge[i]);
    EXPECT_EQ(cleanTruth.m_nPaperEdge[i], tornTruth.m_nPaperEdge[i]);
  }
  const CGray a = ReadGray(clean), b = ReadGray(torn);
  ASSERT_EQ(a.m_nWidth, b.m_nWidth);
  ASSERT_EQ(a.m_nHeight, b.m_nHeight);
  // How far outside the hole bottoms a pixel lies, on the side it is nearest.
  const int* pEdge = cleanTruth.m_nPaperEdge;
  std::vector<int> changedPerSide(4, 0);
  for (int y = 0; y < a.m_nHeight; ++y)
    for (int x = 0; x < a.m_nWidth; ++x) {
      if (a.At(x, y) == b.At(x, y))
        continue;
      const int outside[4] = {pEdge[0] - x, pEdge[1] - y, x - pEdge[2], y - pEdge[3]};
      const int nSide = static_cast<int>(std::max_element(outside, outside + 4) - outside);
      const double dRadius = 0.275 * cleanTruth.m_dPitchPx[nSide];
      EXPECT_GT(outside[nSide], 0) << x << ", " << y;
      EXPECT_LE(outside[nSide], dRadius + 1) << x << ", " << y;
      ++changedPerSide[static_cast<std::size_t>(nSide)];
    }
  for (int nSide = 0; nSide < 4; ++nSide)
    EXPECT_GT(changedPerSide[static_cast<std::size_t>(nSide)], 100) << nSide;
}

// The shadow is a band on the named sides only, darkest beside the paper and fading to the
// background at its width.
TEST(SampleScan, ShadowFadesOutwardsOnItsSides) {
  struct CCase {
    const char* pszSides;
    bool bShadowed[4];  // left, top, right, bottom
  };
  const CCase cases[] = {{"RB", {false, false, true, true}},
                         {"T", {false, true, false, false}},
                         {"LT", {true, true, false, false}}};
  for (const CCase& c : cases) {
    CSampleSpec spec = CleanSpec();
    std::memcpy(spec.m_chEdge, "IIII", 4);
    spec.m_bWhiteBackground = true;
    spec.m_dShadowMm = 1.0;  // 12 px at 300 dpi
    std::memset(spec.m_chShadowSides, 0, 4);
    std::memcpy(spec.m_chShadowSides, c.pszSides, std::strlen(c.pszSides));
    CStampImage image;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, image, truth));
    const CGray gray = ReadGray(image);
    for (int nSide = 0; nSide < 4; ++nSide) {
      // Outward from the paper edge at the middle of the side.
      const int nOut = nSide < 2 ? -1 : 1;
      const int nAlong = nSide % 2 == 0 ? gray.m_nHeight / 2 : gray.m_nWidth / 2;
      auto at = [&](int d) {
        const int n = truth.m_nPaperEdge[nSide] + nOut * d;
        return nSide % 2 == 0 ? gray.At(n, nAlong) : gray.At(nAlong, n);
      };
      SCOPED_TRACE(::testing::Message() << c.pszSides << ", side " << nSide);
      EXPECT_NEAR(at(0), 229, 3);  // the paper itself keeps its level
      EXPECT_GE(at(16), 247);      // beyond the shadow's width, background
      if (c.bShadowed[nSide]) {
        EXPECT_LT(at(1), 180);
        EXPECT_LT(at(1), at(6));
        EXPECT_LT(at(6), at(11));
      } else {
        EXPECT_GE(at(1), 247);
      }
    }
  }
}

// Unpunched holes leave paper where holes were, on the top row only; a postmark's ink darkens
// paper, design and the light background beyond the paper.
TEST(SampleScan, BlindHolesAndPostmarksChangeWhatTheySay) {
  CSampleSpec spec = CleanSpec();
  spec.m_nDpi = 300;
  spec.m_bWhiteBackground = true;
  CStampImage plain, blind, inked;
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, plain, truth));
  CSampleSpec blindSpec = spec;
  blindSpec.m_dBlindHoles = 0.5;
  ASSERT_TRUE(RenderSampleScan(blindSpec, blind, truth));
  CSampleSpec inkedSpec = spec;
  inkedSpec.m_bCancellation = true;
  ASSERT_TRUE(RenderSampleScan(inkedSpec, inked, truth));
  const CGray a = ReadGray(plain), b = ReadGray(blind), c = ReadGray(inked);
  const int* pEdge = truth.m_nPaperEdge;
  int nBlind = 0, nInkedBeyond = 0;
  for (int y = 0; y < a.m_nHeight; ++y)
    for (int x = 0; x < a.m_nWidth; ++x) {
      if (a.At(x, y) != b.At(x, y)) {
        // Paper instead of background, above the top hole bottoms.
        EXPECT_LT(y, pEdge[1]) << x << ", " << y;
        EXPECT_LT(b.At(x, y), a.At(x, y)) << x << ", " << y;
        ++nBlind;
      }
      const bool bBeyond = x < pEdge[0] - 20 || y < pEdge[1] - 20 || x > pEdge[2] + 20;
      if (c.At(x, y) != a.At(x, y)) {
        EXPECT_LT(c.At(x, y), a.At(x, y)) << x << ", " << y;
        nInkedBeyond += bBeyond ? 1 : 0;
      }
    }
  EXPECT_GT(nBlind, 100);
  EXPECT_GT(nInkedBeyond, 100);
}

TEST(SampleScan, TruthFileHoldsTheFigures) {
  CStampImage image;
  CSampleTruth truth;
  CSampleSpec spec = CleanSpec();
  spec.m_chEdge[1] = 'I';
  ASSERT_TRUE(RenderSampleScan(spec, image, truth));
  const std::string strPath = testing::TempDir() + "samplegen_truth.json";
  ASSERT_TRUE(WriteTruthFile(strPath.c_str(), truth));
  std::ifstream file(strPath);
  std::stringstream text;
  text << file.rdbuf();
  std::remove(strPath.c_str());
  char szExpected[128];
  std::snprintf(szExpected, sizeof szExpected, "\"margin_px\": [%.3f, %.3f, %.3f, %.3f]",
                truth.m_dMarginPx[0], truth.m_dMarginPx[1], truth.m_dMarginPx[2],
                truth.m_dMarginPx[3]);
  EXPECT_NE(std::string::npos, text.str().find(szExpected));
  EXPECT_NE(std::string::npos, text.str().find("\"gauge\": [12.000, 0.000, 12.000, 12.000]"));
  EXPECT_NE(std::string::npos, text.str().find("\"edges\": \"PIPP\""));
}

TEST(SampleScan, RejectsSpecsItCannotDraw) {
  struct CCase {
    const char* pszName;
    void (*pChange)(CSampleSpec&);
  };
  const CCase cases[] = {
      {"margins leave no design", [](CSampleSpec& s) { s.m_dMarginMm[0] = s.m_dMarginMm[2] = 11; }},
      {"unknown edge code", [](CSampleSpec& s) { s.m_chEdge[2] = 'X'; }},
      {"unknown frame code", [](CSampleSpec& s) { s.m_chFrame[3] = 'Q'; }},
      {"gauge zero", [](CSampleSpec& s) { s.m_dGauge[1] = 0; }},
      {"gauge not a number", [](CSampleSpec& s) { s.m_dGauge[1] = std::nan(""); }},
      {"negative margin", [](CSampleSpec& s) { s.m_dMarginMm[1] = -1; }},
      {"resolution too low", [](CSampleSpec& s) { s.m_nDpi = 10; }},
      {"depth without a writer", [](CSampleSpec& s) { s.m_nBitCount = 16; }},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.pszName);
    CSampleSpec spec = CleanSpec();
    test.pChange(spec);
    CStampImage image;
    CSampleTruth truth;
    EXPECT_FALSE(RenderSampleScan(spec, image, truth));
    EXPECT_FALSE(image.HasPixels());
  }
}

}  // namespace
