// The live regrade while the collector drags a line: one drag step on a measured 10-megapixel
// scan (the same scan as the measuring-pass benchmark's "10"): the hand-placed lines put in a
// copy of the measurement, the grading, the gauge's design size and the form's texts.

#include "engine/FastMeasuringPass.h"
#include "grading/GradeReport.h"
#include "grading/HandLines.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"
#include "tools/samplegen/SampleScan.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct CMeasuredScan {
  std::unique_ptr<CMeasurement> m_pMeasurement;
  std::unique_ptr<CGaugeReport> m_pGauge;
  int m_nWidth = 0, m_nHeight = 0;
};

// 24 x 28 mm paper with a 3 mm border at 2515 dpi: 10 megapixels.
const CMeasuredScan& Scan() {
  static CMeasuredScan s_scan = [] {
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
    CStampImage image, working;
    CSampleTruth truth;
    if (!RenderSampleScan(spec, image, truth) || !MakeWorkingImage(image, working)) {
      std::fprintf(stderr, "cannot render the scan\n");
      std::exit(1);
    }
    CMeasuredScan scan;
    scan.m_nWidth = truth.m_nWidth;
    scan.m_nHeight = truth.m_nHeight;
    scan.m_pMeasurement = std::make_unique<CMeasurement>();
    const CKernelBank bank;
    std::unique_ptr<CStampImage> pMeasured, pPerf;
    CFastMeasuringPass pass(working, bank, scan.m_pMeasurement, pMeasured, pPerf);
    pass.Measure();
    scan.m_pGauge = std::make_unique<CGaugeReport>(*scan.m_pMeasurement, spec.m_nDpi);
    return scan;
  }();
  return s_scan;
}

void BM_RegradeDragStep(benchmark::State& state) {
  const CMeasuredScan& scan = Scan();
  const CMeasurement& measured = *scan.m_pMeasurement;
  // Two lines already placed; the left frame is the one being dragged.
  CHandLines lines;
  lines.At(ESide::Bottom, ELineKind::Edge) =
      EndsOfLine(*measured.m_pMargin[ESide::Bottom], scan.m_nWidth, scan.m_nHeight);
  const CHandLine start =
      EndsOfLine(*measured.m_pFrame[ESide::Left], scan.m_nWidth, scan.m_nHeight);
  int nStep = 0;
  for (auto _ : state) {
    CHandLine moved = start;
    const double dShift = 0.37 * (nStep++ % 50);
    moved.m_dFromX += dShift;
    moved.m_dToX += dShift;
    lines.At(ESide::Left, ELineKind::Frame) = moved;
    const CRegrade regrade = RegradeWithHandLines(measured, *scan.m_pGauge, lines);
    const CGradeReport report(*regrade.m_pResult);
    const std::string strNames = lines.Names();
    benchmark::DoNotOptimize(report.m_strGradeText.data());
    benchmark::DoNotOptimize(strNames.data());
  }
  state.counters["megapixels"] = scan.m_nWidth * static_cast<double>(scan.m_nHeight) / 1e6;
  state.counters["points"] = measured.m_pFrame[ESide::Left]->m_nCount;
}

}  // namespace

BENCHMARK(BM_RegradeDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
