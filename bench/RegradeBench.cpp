// The live regrade while the collector drags a line: one drag step on a measured 10-megapixel
// scan (the same scan as the measuring-pass benchmark's "10"): the scan document puts the
// hand-placed lines in a full copy of the measurement and publishes a new snapshot (grading,
// gauge, texts and checks), and the form's collector texts are read from it.

#include "grading/ScanDocument.h"
#include "grading/Units.h"
#include "image/StampImage.h"
#include "tools/samplegen/SampleScan.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// 24 x 28 mm paper with a 3 mm border at 2515 dpi: 10 megapixels, opened and measured once.
CScanDocument& Document() {
  static CScanDocument s_document;
  static const bool s_bMeasured = [] {
    CSampleSpec spec;
    spec.m_dPaperWidthMm = 24;
    spec.m_dPaperHeightMm = 28;
    spec.m_dBackgroundMm = 3;
    spec.m_nDpi = 2515;
    const double dMargins[4] = {2.0, 1.6, 2.4, 1.8};
    std::memcpy(spec.m_dMarginMm, dMargins, sizeof dMargins);
    spec.m_dNoise = 3;
    spec.m_bTexture = true;
    spec.m_dBlur = 0.7;
    spec.m_nSeed = 7;
    auto pImage = std::make_shared<CStampImage>();
    CSampleTruth truth;
    if (!RenderSampleScan(spec, *pImage, truth) || !s_document.Open(pImage, "10 MP") ||
        !s_document.Measure()) {
      std::fprintf(stderr, "cannot render the scan\n");
      std::exit(1);
    }
    s_document.SetGivenDpi(spec.m_nDpi);
    return true;
  }();
  (void)s_bMeasured;
  return s_document;
}

void BM_RegradeDragStep(benchmark::State& state) {
  CScanDocument& document = Document();
  const CMeasurement& measured = *document.Measured();
  const int nWidth = document.Snapshot()->m_nWidth, nHeight = document.Snapshot()->m_nHeight;
  // Two lines already placed; the left frame is the one being dragged.
  CHandLines lines;
  lines.At(ESide::Bottom, ELineKind::Edge) =
      EndsOfLine(*measured.m_pMargin[ESide::Bottom], nWidth, nHeight);
  const CHandLine start = EndsOfLine(*measured.m_pFrame[ESide::Left], nWidth, nHeight);
  int nStep = 0;
  for (auto _ : state) {
    CHandLine moved = start;
    const double dShift = 0.37 * (1 + nStep++ % 50);
    moved.m_dFromX += dShift;
    moved.m_dToX += dShift;
    lines.At(ESide::Left, ELineKind::Frame) = moved;
    document.SetHandLines(lines);
    const std::shared_ptr<const CScanGrading> pSnapshot = document.Snapshot();
    const CCollectorTexts texts = CollectorTexts(*pSnapshot->m_pResult, *pSnapshot->m_pMeasurement,
                                                 {pSnapshot->m_nDpi, pSnapshot->m_dpiSource});
    const std::string strNames = pSnapshot->m_handLines.Names();
    benchmark::DoNotOptimize(pSnapshot->m_pReport->m_strGradeText.data());
    benchmark::DoNotOptimize(texts.m_strNotation.data());
    benchmark::DoNotOptimize(strNames.data());
  }
  state.counters["megapixels"] = nWidth * static_cast<double>(nHeight) / 1e6;
  state.counters["points"] = measured.m_pFrame[ESide::Left]->m_nCount;
}

// The part of a step that reads the image: the checks of the moved lines against the 10 MP
// working image.
void BM_RegradeChecks(benchmark::State& state) {
  CScanDocument& document = Document();
  const std::shared_ptr<const CScanGrading> pSnapshot = document.Snapshot();
  for (auto _ : state) {
    const std::vector<CCheck> checks =
        CheckMeasurement(*pSnapshot->m_pMeasurement, pSnapshot->m_pWorkingImage.get(),
                         pSnapshot->m_nDpi, pSnapshot->m_dpiSource);
    benchmark::DoNotOptimize(checks.data());
  }
}

}  // namespace

BENCHMARK(BM_RegradeChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegradeDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
