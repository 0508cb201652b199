// Renders generated scans with known gauges (quarters from 8 to 16, the two pairs of sides
// alike or compound, clean or torn holes, 300 to 2400 dpi, some as JPEG), measures each with
// both methods and prints, for each method and resolution, the share of perforated sides
// whose gauge lies within 0.05 and 0.1 of the truth and of scans whose notation is right.
#include "engine/FastMeasuringPass.h"
#include "engine/RobustMeasuringPass.h"
#include "grading/Units.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"
#include "image/imageload/ImageLoad.h"
#include "tools/samplegen/SampleScan.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

// DPIS cycles with i % 4 and EDGE_SETS with i % 6. FRAME_SETS is indexed by (i / 6 + i) % 6, so
// the frames shift by one in each run of six and meet different edges. For example, scan 7 gets
// PPPP edges, PPPP frames (index 8 % 6 = 2) and 2400 dpi.
const int DPIS[] = {300, 600, 1200, 2400};
const char* const EDGE_SETS[] = {"PPPP", "PPPP", "PPPP", "PIPI", "IPIP", "PPIP"};
const char* const FRAME_SETS[] = {"SSSS", "OOOO", "PPPP", "SOPF", "NNNN", "FFFF"};

// The spec depends on i alone, so --only N renders the same scan as number N of a full run.
CSampleSpec SpecOf(int i) {
  CSampleSpec spec;
  std::memcpy(spec.m_chEdge, EDGE_SETS[i % 6], 4);
  std::memcpy(spec.m_chFrame, FRAME_SETS[(i / 6 + i) % 6], 4);
  spec.m_nDpi = DPIS[i % 4];
  // Quarters from 8 to 16; every other scan compound.
  const double dVertical = 8 + 0.25 * ((i * 13) % 33);
  const double dHorizontal = i % 2 == 0 ? dVertical : 8 + 0.25 * ((i * 7 + 5) % 33);
  // Indices 0 and 2 take the vertical gauge and 1 and 3 the horizontal one.
  spec.m_dGauge[0] = spec.m_dGauge[2] = dVertical;
  spec.m_dGauge[1] = spec.m_dGauge[3] = dHorizontal;
  // Paper sizes range from 20 to 30 mm wide and 22 to 34 mm high.
  spec.m_dPaperWidthMm = 20 + (i * 5) % 11;
  spec.m_dPaperHeightMm = 22 + (i * 3) % 13;
  spec.m_dNoise = i % 3 == 1 ? 4 : 0;
  // (i * 37) % 21 - 10 runs from -10 to 10, so the rotation lies within ±1.5 degrees.
  spec.m_dRotationDeg = ((i * 37) % 21 - 10) * 0.15;
  spec.m_bRoughHoles = i % 4 == 1 || i % 4 == 2;
  spec.m_bTexture = i % 5 == 2;
  spec.m_bWhiteBackground = i % 7 == 5;
  spec.m_dBlur = i % 5 == 3 ? 0.8 : 0;
  spec.m_nSeed = static_cast<unsigned>(i + 1);
  return spec;
}

// Tallied per method and resolution. nSides counts perforated sides only. dWorst is the largest
// gauge error, with a non-finite error counted as 99.
struct CTally {
  int nSides = 0, nWithin005 = 0, nWithin01 = 0, nScans = 0, nNotation = 0;
  double dWorst = 0;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Both measuring methods' gauges over generated scans with known gauges",
               "centrova-evalgauge");
  int nCount = 48;
  bool bVerbose = false;
  int nOnly = -1;
  app.add_option("--count", nCount, "Number of scans")->capture_default_str();
  app.add_option("--only", nOnly, "Measure only the scan of this number");
  app.add_flag("--verbose", bVerbose, "One line per scan and method");
  CLI11_PARSE(app, argc, argv);

  // One file is reused by every JPEG scan and removed after the loop.
  const std::string strJpeg =
      (std::filesystem::temp_directory_path() / "centrova-evalgauge.jpg").string();
  const char* const names[2] = {"standard", "robust"};
  // Keyed by dpi in a std::map, so the summary lists resolutions in ascending order.
  std::map<int, CTally> tallies[2];
  for (int i = 0; i < nCount; ++i) {
    if (nOnly >= 0 && i != nOnly)
      continue;
    const CSampleSpec spec = SpecOf(i);
    CStampImage scan;
    CSampleTruth truth;
    // Unlike a failed measurement, a render failure ends the whole run.
    if (!RenderSampleScan(spec, scan, truth)) {
      std::fprintf(stderr, "scan %d cannot be rendered\n", i);
      return 1;
    }
    // Every third scan is saved and reloaded as JPEG at quality 85, so the measurement sees
    // compression artefacts.
    const bool bJpeg = i % 3 == 0;
    if (bJpeg) {
      scan.m_nJpegQuality = 85;
      if (scan.Save(strJpeg.c_str(), PIC_JPG) != 1 || !scan.Load(strJpeg.c_str())) {
        std::fprintf(stderr, "%s: cannot write or read\n", strJpeg.c_str());
        return 1;
      }
    }
    CStampImage working;
    if (!MakeWorkingImage(scan, working))
      return 1;
    CSideArray<bool> perforated;
    CSideArray<double> trueGauges;
    for (const ESide side : kSides) {
      perforated[side] = spec.m_chEdge[SideIndex(side)] == 'P';
      trueGauges[side] = truth.m_dGauge[SideIndex(side)];
    }
    // The expected notation comes from the true gauges and from the edge codes alone.
    const std::string strExpected = PerforationNotation(perforated, trueGauges);
    for (int k = 0; k < 2; ++k) {
      // Each method gets a fresh measurement holding the spec's codes and reads the same working
      // image.
      auto pM = std::make_unique<CMeasurement>();
      std::memcpy(pM->m_chEdge, spec.m_chEdge, 4);
      std::memcpy(pM->m_chFrame, spec.m_chFrame, 4);
      std::unique_ptr<CStampImage> pMeasured, pPerf;
      if (k == 0) {
        const CKernelBank bank;
        CFastMeasuringPass(working, bank, pM, pMeasured, pPerf).Measure();
      } else {
        CRobustMeasuringPass(working, pM, pMeasured, pPerf).Measure();
      }
      CTally& t = tallies[k][spec.m_nDpi];
      std::string strSides;
      for (const ESide side : kSides) {
        if (!perforated[side])
          continue;
        const double dGauge = pM->GetPerfGauge(side, spec.m_nDpi);
        const double dError = std::fabs(dGauge - trueGauges[side]);
        ++t.nSides;
        t.nWithin005 += dError <= 0.05 ? 1 : 0;
        t.nWithin01 += dError <= 0.1 ? 1 : 0;
        // A NaN or infinite error fails both within tests, since those comparisons are false, and
        // shows as 99 here.
        t.dWorst = std::max(t.dWorst, std::isfinite(dError) ? dError : 99.0);
        const CPerfRow* pRow = pM->m_pPerfRow[side].get();
        char sz[96];
        // Each entry shows side, measured/true ± uncertainty, then (holes-dropped), with -1 for
        // both when the side has no row; snprintf cuts it to 95 characters.
        std::snprintf(sz, sizeof sz, " %s %.3f/%.2f±%.3f(%d-%d)", SideName(side), dGauge,
                      trueGauges[side], pM->GetPerfGaugeUncertainty(side, spec.m_nDpi),
                      pRow != nullptr ? pRow->m_nHoles : -1,
                      pRow != nullptr ? pRow->m_nDropped : -1);
        strSides += sz;
      }
      const std::string strNotation = PerforationNotation(*pM, spec.m_nDpi);
      ++t.nScans;
      // The notation is right only as an exact string match.
      t.nNotation += strNotation == strExpected ? 1 : 0;
      if (bVerbose)
        std::printf("%3d %-8s %4d dpi %.4s %s%s%s |%s | %s%s\n", i, names[k], spec.m_nDpi,
                    spec.m_chEdge, bJpeg ? "jpeg " : "", spec.m_bRoughHoles ? "rough " : "",
                    spec.m_dNoise > 0 ? "noise" : "", strSides.c_str(), strNotation.c_str(),
                    strNotation == strExpected ? "" : ("   expected " + strExpected).c_str());
    }
  }
  std::remove(strJpeg.c_str());
  // max(1, nSides) keeps a resolution with no perforated side at 0 %. For example, 45 of 48 sides
  // prints 93.8 %.
  for (int k = 0; k < 2; ++k)
    for (const auto& [nDpi, t] : tallies[k])
      std::printf(
          "%-9s %4d dpi: sides within 0.05 %5.1f %% (%d of %d), within 0.1 %5.1f %%, worst "
          "%.3f; notation right %d of %d\n",
          names[k], nDpi, 100.0 * t.nWithin005 / std::max(1, t.nSides), t.nWithin005, t.nSides,
          100.0 * t.nWithin01 / std::max(1, t.nSides), t.dWorst, t.nNotation, t.nScans);
  return 0;
}
