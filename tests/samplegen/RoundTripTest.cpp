// Generated scans through the measuring pass: the engine must find what the generator drew,
// and the bundled samples must be what their commands make.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "image/imageload/DibBlock.h"
#include "engine/MeasuringPass.h"
#include "tests/common/SampleRun.h"
#include "tools/samplegen/SampleScan.h"
#include "image/WorkingImage.h"

namespace {

// One measuring case. Edges and frames hold one letter per side; a tolerance of 0.0 still allows
// the half pixel added in the check.
struct CRoundTrip {
  const char* pszEdges;
  const char* pszFrames;
  double dRotationDeg;
  double dBlur;
  double dMarginTolerance;
};

TEST(SampleRoundTrip, MeasuringPassFindsTheTrueMarginsAndGauge) {
  const CRoundTrip cases[] = {
      {"PPPP", "SSSS", 0, 0, 0.0}, {"PPPP", "SSSS", 0, 0.8, 0.0}, {"IIII", "SSSS", 0.8, 0, 1.0},
      {"PIPI", "PSPS", 0, 0, 1.0}, {"PPPP", "FFFF", 0, 0, 1.0},   {"PPPP", "OOOO", 0, 0, 1.0},
      {"PPPP", "SNSN", 0, 0, 0.0},
  };
  for (const CRoundTrip& test : cases) {
    SCOPED_TRACE(testing::Message() << test.pszEdges << " " << test.pszFrames << " rotation "
                                    << test.dRotationDeg << " blur " << test.dBlur);
    CSampleSpec spec;
    spec.m_nDpi = 300;
    const double dMargins[4] = {1.6, 2.0, 2.4, 1.8};
    // The fields are fixed arrays of four, so four characters are copied with no terminator.
    std::memcpy(spec.m_dMarginMm, dMargins, sizeof dMargins);
    std::memcpy(spec.m_chEdge, test.pszEdges, 4);
    std::memcpy(spec.m_chFrame, test.pszFrames, 4);
    spec.m_dRotationDeg = test.dRotationDeg;
    spec.m_dBlur = test.dBlur;
    spec.m_dNoise = 2;
    spec.m_bTexture = true;
    CSampleRun run;
    ASSERT_TRUE(run.Prepare(spec));
    // Measures the prepared scan in place; the results are then read back through run.Frame,
    // run.Margin and run.Row.
    CMeasuringPass(run.working, run.bank, run.pMeasurement, run.pMeasured, run.pPerf).Measure();
    const CSampleTruth& truth = run.truth;

    // Signed: a frame found outside its margin line shows as a negative margin.
    const double dMargin[4] = {run.Frame(0).m_dPosition - run.Margin(0).m_dPosition,
                               run.Frame(1).m_dPosition - run.Margin(1).m_dPosition,
                               run.Margin(2).m_dPosition - run.Frame(2).m_dPosition,
                               run.Margin(3).m_dPosition - run.Frame(3).m_dPosition};
    // Row(i) may be null; an edge drawn as 'I' must have no row.
    const CPerfRow* rows[4] = {run.Row(0), run.Row(1), run.Row(2), run.Row(3)};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // Margins must match the drawn ones within the tolerance plus half a pixel.
      EXPECT_NEAR(truth.m_dMarginPx[i], dMargin[i], test.dMarginTolerance + 0.5);
      if (spec.m_chEdge[i] == 'I') {
        EXPECT_EQ(nullptr, rows[i]);
        continue;
      }
      ASSERT_NE(nullptr, rows[i]);
      // The measured pitch must match the drawn pitch within 0.2 pixel.
      EXPECT_NEAR(truth.m_dPitchPx[i], rows[i]->m_dPitch, 0.2);
    }
  }
}

// The commands in samples/README.md, as specs: regenerating gives the committed pixels.
TEST(SampleRoundTrip, BundledSamplesAreWhatTheirCommandsMake) {
  struct CBundled {
    const char* pszFile;
    CSampleSpec spec;
  };
  // Four samples, each paired with the spec whose rendering must equal the committed file.
  CBundled samples[4];
  samples[0].pszFile = "sample.bmp";
  {
    CSampleSpec& s = samples[0].spec;
    s.m_nDpi = 300;
    const double d[4] = {1.6, 2.0, 2.4, 1.8};
    std::memcpy(s.m_dMarginMm, d, sizeof d);
    s.m_dNoise = 2;
    s.m_bTexture = true;
    s.m_dBlur = 0.5;
    // The seed fixes the noise, so the same spec renders the same pixels each time.
    s.m_nSeed = 1;
  }
  samples[1].pszFile = "imperforate.bmp";
  {
    CSampleSpec& s = samples[1].spec;
    s.m_nDpi = 200;
    std::memcpy(s.m_chEdge, "IIII", 4);
    const double d[4] = {2.4, 1.4, 1.2, 2.2};
    std::memcpy(s.m_dMarginMm, d, sizeof d);
    s.m_dRotationDeg = 0.8;
    s.m_dNoise = 2;
    s.m_bTexture = true;
    s.m_nSeed = 3;
  }
  samples[2].pszFile = "freeform.bmp";
  {
    CSampleSpec& s = samples[2].spec;
    s.m_nDpi = 250;
    std::memcpy(s.m_chFrame, "FFFF", 4);
    for (int i = 0; i < 4; ++i) {
      s.m_dGauge[i] = 14;
      s.m_dMarginMm[i] = 1.8;
    }
    s.m_dNoise = 2;
    s.m_bTexture = true;
    s.m_nSeed = 2;
  }
  samples[3].pszFile = "ornate-gray.bmp";
  {
    CSampleSpec& s = samples[3].spec;
    // The only sample at 8 bits, so the comparison below also covers a colour table.
    s.m_nBitCount = 8;
    s.m_nDpi = 250;
    std::memcpy(s.m_chFrame, "OOOO", 4);
    const double g[4] = {11.5, 12.5, 11.5, 12.5}, d[4] = {2.2, 1.5, 1.8, 2.0};
    std::memcpy(s.m_dGauge, g, sizeof g);
    std::memcpy(s.m_dMarginMm, d, sizeof d);
    s.m_dNoise = 2;
    s.m_nSeed = 4;
  }
  for (const CBundled& sample : samples) {
    SCOPED_TRACE(sample.pszFile);
    // CENTROVA_SAMPLES_DIR is the samples folder given at build time.
    const std::string strPath = std::string(CENTROVA_SAMPLES_DIR) + "/" + sample.pszFile;
    CStampImage file(strPath.c_str());
    ASSERT_TRUE(file.HasPixels()) << file.GetStatus();
    CStampImage made;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(sample.spec, made, truth));
    ASSERT_EQ(made.GetWidth(), file.GetWidth());
    ASSERT_EQ(made.GetHeight(), file.GetHeight());
    // These ASSERTs stop the sample before the byte comparison, so differing layouts never reach
    // memcmp.
    ASSERT_EQ(made.GetBitCount(), file.GetBitCount());
    // Headers may differ in fields a writer fills its own way; the colour table and pixels may not.
    const std::size_t nBytes = DibSize(made.GetBlock()) - 54;
    // Both blocks must have equal lengths after the 54 header bytes, so memcmp stays inside each
    // of them.
    ASSERT_EQ(nBytes, DibSize(file.GetBlock()) - 54);
    EXPECT_EQ(0, std::memcmp(DibLock(made.GetBlock()) + 54, DibLock(file.GetBlock()) + 54, nBytes));
    // Each block is unlocked once, matching the single DibLock call in the comparison above.
    DibUnlock(made.GetBlock());
    DibUnlock(file.GetBlock());
  }
}

}  // namespace
