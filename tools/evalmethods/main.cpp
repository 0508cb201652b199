// Renders a set of generated scans over every edge and frame code, 300 to 2400 dpi, with JPEG,
// noise, rotation, lettering, white backgrounds and shadows, keystone, lettering above a
// picture without a rule, wood and cloth backgrounds, cancellations, skewed cuts and dark
// designs, measures each with both methods and
// prints, for each method, the share of margins within 1 pixel of the truth and of grade
// words equal to the truth's, and how many scans with a wrong margin raised no check on it.
#include "engine/Measure.h"
#include "engine/PixelGrid.h"
#include "grading/GradeResult.h"
#include "grading/ScanDocument.h"
#include "grading/ScanGrader.h"
#include "image/StampImage.h"
#include "image/imageload/ImageLoad.h"
#include "image/WorkingImage.h"
#include "tools/samplegen/SampleScan.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const EDGE_SETS[] = {"PPPP", "IIII", "PIPI", "IPIP", "PPIP"};
const char* const FRAME_SETS[] = {"SSSS", "OOOO", "PPPP", "FFFF", "NNNN",
                                  "SOPF", "OPFN", "PFNS", "FNSO", "NSOP"};
const int DPIS[] = {300, 600, 1200, 2400};

CSampleSpec SpecOf(int i) {
  CSampleSpec spec;
  std::memcpy(spec.m_chEdge, EDGE_SETS[i % 5], 4);
  std::memcpy(spec.m_chFrame, FRAME_SETS[(i / 5 + 3 * (i % 5)) % 10], 4);
  spec.m_nDpi = DPIS[(i / 2) % 4];
  spec.m_dNoise = i % 2 == 1 ? 4 : 0;
  spec.m_dRotationDeg = ((i * 37) % 21 - 10) * 0.15;
  spec.m_bLettering = i % 4 == 1 || i % 4 == 2;
  spec.m_bWhiteBackground = i % 6 == 5;
  spec.m_bTexture = i % 5 == 2;
  spec.m_dBlur = i % 7 == 3 ? 0.8 : 0;
  for (int c = 0; c < 4; ++c) {
    spec.m_dMarginMm[c] = 1.0 + ((i * 3 + c * 5) % 9) * 0.25;
    spec.m_dGauge[c] = 10 + (i + c) % 5;
  }
  spec.m_nSeed = static_cast<unsigned>(i + 1);
  // What photographs and collections add.
  spec.m_dKeystone = i % 8 == 6 ? (i % 16 == 6 ? 0.03 : -0.03) : 0;
  spec.m_bTitleBeyond = i % 10 == 4;
  spec.m_dShadowMm = spec.m_bWhiteBackground && i % 4 == 3 ? 0.4 + 0.3 * (i / 12 % 3) : 0;
  const char* const shadowSides[] = {"RB", "B", "R", "LT"};
  std::memcpy(spec.m_chShadowSides, shadowSides[i / 12 % 4], 2);
  spec.m_nBackgroundTexture = spec.m_bWhiteBackground ? 0 : i % 9 == 7 ? 1 : i % 9 == 8 ? 2 : 0;
  spec.m_bCancellation = i % 11 == 5;
  spec.m_dCutSkewDeg = i % 7 == 1 ? 0.8 : 0;
  spec.m_bDarkInk = std::memcmp(spec.m_chFrame, "NNNN", 4) == 0 && i % 2 == 0;
  return spec;
}

// A measurement whose lines lie at the true margins, for the true grade word.
std::unique_ptr<CMeasurement> TruthMeasurement(const CSampleTruth& truth) {
  auto pM = std::make_unique<CMeasurement>();
  const CPixelGrid empty(0, 0);
  const double dFar = 100000;
  // Code order left, top, right, bottom; paper edges at 0 and dFar.
  const ESide sides[4] = {ESide::Left, ESide::Top, ESide::Right, ESide::Bottom};
  for (int c = 0; c < 4; ++c) {
    const ESide side = sides[c];
    const bool bNear = c < 2;
    auto line = [&](double dPosition) {
      auto p =
          std::make_unique<CFeatureLine>(empty, IsVerticalSide(side) ? ESide::Left : ESide::Top);
      p->m_dPosition = dPosition;
      p->m_bFitDefined = true;
      return p;
    };
    pM->m_pMargin[side] = line(bNear ? 0 : dFar);
    pM->m_pFrame[side] = line(bNear ? truth.m_dMarginPx[c] : dFar - truth.m_dMarginPx[c]);
  }
  return pM;
}

struct CTally {
  int nMargins = 0, nWithin = 0, nScans = 0, nGradeRight = 0;
  // Scans with a margin more than 1 px off and no check on that side's edge or frame (a
  // confident wrong figure), and scans with every margin right but a check raised on an edge,
  // a frame or the whole scan. The generator gives opposite rows different gauges, so the
  // perforation checks are left out of both.
  int nWrongUnflagged = 0, nRightFlagged = 0;
  double dWorst = 0;
};

void Print(const char* pszName, const CTally& t) {
  std::printf(
      "%-9s margins within 1 px %5.1f %% (%d of %d), worst %.1f px; grade word right "
      "%5.1f %% (%d of %d); wrong and unflagged %d, right and flagged %d\n",
      pszName, 100.0 * t.nWithin / std::max(1, t.nMargins), t.nWithin, t.nMargins, t.dWorst,
      100.0 * t.nGradeRight / std::max(1, t.nScans), t.nGradeRight, t.nScans,
      t.nWrongUnflagged, t.nRightFlagged);
}

bool SideFlagged(const std::vector<CCheck>& checks, ESide side) {
  for (const CCheck& check : checks)
    if (!check.m_line || (check.m_line->m_side == side && check.m_line->m_kind != ELineKind::Perf))
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Both measuring methods over generated scans with known margins",
               "centrova-evalmethods");
  int nCount = 120;
  bool bVerbose = false;
  app.add_option("--count", nCount, "Number of scans")->capture_default_str();
  app.add_flag("--verbose", bVerbose, "One line per scan and method");
  int nOnly = -1;
  std::string strSave;
  app.add_option("--only", nOnly, "Measure only the scan of this number");
  app.add_option("--save", strSave, "With --only: write the robust measured image here (BMP)");
  CLI11_PARSE(app, argc, argv);

  const std::string strJpeg =
      (std::filesystem::temp_directory_path() / "centrova-evalmethods.jpg").string();
  const std::string strPng =
      (std::filesystem::temp_directory_path() / "centrova-evalmethods.png").string();
  CTally tallies[2];
  const char* const names[2] = {"standard", "robust"};
  for (int i = 0; i < nCount; ++i) {
    if (nOnly >= 0 && i != nOnly)
      continue;
    const CSampleSpec spec = SpecOf(i);
    CStampImage scan;
    CSampleTruth truth;
    if (!RenderSampleScan(spec, scan, truth)) {
      std::fprintf(stderr, "scan %d cannot be rendered\n", i);
      return 1;
    }
    // A third each JPEG, PNG and in memory as generated.
    if (i % 3 != 2) {
      const bool bJpeg = i % 3 == 0;
      const std::string& strFile = bJpeg ? strJpeg : strPng;
      scan.m_nJpegQuality = 85;
      const int nSaved = bJpeg ? scan.Save(strFile.c_str(), PIC_JPG)
                               : SavePNG(strFile.c_str(), scan.GetBlock());
      if (nSaved != 1 || !scan.Load(strFile.c_str())) {
        std::fprintf(stderr, "%s: cannot write or read\n", strFile.c_str());
        return 1;
      }
    }
    auto pScan = std::make_shared<CStampImage>();
    pScan->CopyFrom(scan);
    const CGradeResult truthGrade(*TruthMeasurement(truth));
    for (int k = 0; k < 2; ++k) {
      const EMethod method = k == 0 ? EMethod::Standard : EMethod::Robust;
      // Graded as the programs grade it, so that the checks are the ones a collector sees.
      CScanDocument doc;
      doc.SetSettings(GivenSettings(spec.m_chEdge, spec.m_chFrame, spec.m_nDpi, method, false));
      if (!doc.Open(pScan, "generated") || !doc.Measure()) {
        std::fprintf(stderr, "scan %d cannot be graded\n", i);
        return 1;
      }
      const std::shared_ptr<const CScanGrading> pGraded = doc.Snapshot();
      const CMeasurement* pM = pGraded->m_pMeasurement.get();
      if (method == EMethod::Robust && !strSave.empty()) {
        if (const auto pImage = MeasuredImageWithOverlays(*pGraded))
          pImage->Save(strSave.c_str(), PIC_BMP);
      }
      CTally& t = tallies[k];
      const ESide sides[4] = {ESide::Left, ESide::Top, ESide::Right, ESide::Bottom};
      std::string strErrors;
      bool bWrongUnflagged = false, bAllRight = true;
      for (int c = 0; c < 4; ++c) {
        const CFeatureLine* pMargin = pM->m_pMargin[sides[c]].get();
        const CFeatureLine* pFrame = pM->m_pFrame[sides[c]].get();
        double dError = HUGE_VAL;
        if (pMargin != nullptr && pFrame != nullptr && pMargin->m_bFitDefined &&
            pFrame->m_bFitDefined)
          dError = std::fabs(std::fabs(pFrame->m_dPosition - pMargin->m_dPosition) -
                             truth.m_dMarginPx[c]);
        ++t.nMargins;
        t.nWithin += dError <= 1.0 ? 1 : 0;
        t.dWorst = std::max(t.dWorst, dError);
        if (!(dError <= 1.0)) {
          bAllRight = false;
          bWrongUnflagged |= !SideFlagged(pGraded->m_checks, sides[c]);
        }
        char sz[32];
        std::snprintf(sz, sizeof sz, " %6.1f", dError);
        strErrors += sz;
      }
      t.nWrongUnflagged += bWrongUnflagged ? 1 : 0;
      t.nRightFlagged += bAllRight && std::any_of(pGraded->m_checks.begin(),
                                                  pGraded->m_checks.end(),
                                                  [](const CCheck& check) {
                                                    return !check.m_line ||
                                                           check.m_line->m_kind != ELineKind::Perf;
                                                  })
                             ? 1
                             : 0;
      const CGradeResult& grade = *pGraded->m_pResult;
      const bool bRight = grade.m_strGrade == truthGrade.m_strGrade;
      ++t.nScans;
      t.nGradeRight += bRight ? 1 : 0;
      if (bVerbose) {
        std::string strChecks;
        for (const CCheck& check : pGraded->m_checks)
          strChecks += " " + check.m_strCode + (check.m_line ? ":" + check.LineKey() : "");
        std::printf(
            "%3d %-8s %4d dpi %.4s/%.4s rot %5.2f%s%s%s%s%s%s%s%s%s%s%s%s errors%s  %s / %s%s%s\n",
            i, names[k], spec.m_nDpi, spec.m_chEdge, spec.m_chFrame, spec.m_dRotationDeg,
            i % 3 == 0 ? " jpeg" : i % 3 == 1 ? " png" : "", spec.m_bLettering ? " letters" : "",
            spec.m_bWhiteBackground ? " white" : "", spec.m_dNoise > 0 ? " noise" : "",
            spec.m_dKeystone != 0 ? " keystone" : "", spec.m_bTitleBeyond ? " title" : "",
            spec.m_dShadowMm > 0 ? " shadow" : "",
            spec.m_nBackgroundTexture == 1   ? " wood"
            : spec.m_nBackgroundTexture == 2 ? " cloth"
                                             : "",
            spec.m_bCancellation ? " cancel" : "", spec.m_dCutSkewDeg != 0 ? " skew" : "",
            spec.m_bDarkInk ? " dark" : "", spec.m_dBlur > 0 ? " blur" : "", strErrors.c_str(),
            grade.m_strGrade.c_str(), truthGrade.m_strGrade.c_str(),
            bWrongUnflagged ? "  UNFLAGGED" : "", strChecks.c_str());
      }
    }
  }
  std::remove(strJpeg.c_str());
  std::remove(strPng.c_str());
  for (int k = 0; k < 2; ++k)
    Print(names[k], tallies[k]);
  return 0;
}
