// centrova-checkeval: grades the scans of a labelled folder with their codes and prints, per
// check, which lines it flags and what the collector said of them; then measures generated
// scans and counts how many that were measured right raise a check.
//
//   centrova-checkeval FOLDER          FOLDER holds labels.tsv and the scans it names
//   centrova-checkeval --generated N   N generated scans of varied kinds
//   --raw                              every signal at zero tolerance, to see its figures

#include "engine/Measure.h"
#include "engine/PixelGrid.h"
#include "grading/Checks.h"
#include "grading/ScanGrader.h"
#include "image/WorkingImage.h"
#include "tools/samplegen/SampleScan.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of labels.tsv: the scan's file name, its feature codes (edge codes in characters 0 to 3
// and frame codes in 5 to 8, as RunLabelled copies them), the collector's verdict per line and the
// perforation column as written.
struct CLabel {
  std::string m_strFile;
  std::string m_strCodes;
  std::map<std::string, std::string> m_verdicts;  // line key -> ok / BAD
  std::string m_strPerf;                          // ok / partial / BAD / n/a
};

// std::getline keeps empty fields between separators but gives no final empty field after a
// trailing one: "a\t\tb" gives {"a", "", "b"}, "a\t" gives {"a"}, and an empty string gives no
// parts.
std::vector<std::string> Split(const std::string& str, char chSeparator) {
  std::vector<std::string> parts;
  std::stringstream stream(str);
  std::string strPart;
  while (std::getline(stream, strPart, chSeparator))
    parts.push_back(strPart);
  return parts;
}

// The first line is read and dropped as the header. A file that cannot be opened fails the first
// getline and gives no labels, which RunLabelled reports.
std::vector<CLabel> ReadLabels(const std::string& strPath) {
  std::vector<CLabel> labels;
  std::ifstream file(strPath);
  std::string strLine;
  std::getline(file, strLine);
  // Columns 2 to 9 hold the eight line verdicts in this order; column 10 is the perforation
  // verdict.
  const char* kLines[] = {"left_edge",  "top_edge",  "right_edge",  "bottom_edge",
                          "left_frame", "top_frame", "right_frame", "bottom_frame"};
  while (std::getline(file, strLine)) {
    const std::vector<std::string> cols = Split(strLine, '\t');
    // Rows with fewer than 11 columns, blank lines included, are skipped without a message.
    if (cols.size() < 11)
      continue;
    CLabel label;
    label.m_strFile = cols[0];
    label.m_strCodes = cols[1];
    for (int i = 0; i < 8; ++i)
      label.m_verdicts[kLines[i]] = cols[2 + i].rfind("BAD", 0) == 0 ? "BAD" : "ok";
    label.m_strPerf = cols[10];
    labels.push_back(label);
  }
  return labels;
}

// The limits behind --raw: allowances are zero, the minimum coverage, margin and gauge are 1e9,
// and the contrast and margin-step limits are pushed to 1000 and -1000, the strictest end of each.
CCheckTolerances RawTolerances() {
  CCheckTolerances t;
  t.m_dTiltPx = t.m_dTiltMm = t.m_dEdgeTiltPx = t.m_dEdgeTiltMm = t.m_dSpreadPx = t.m_dSpreadMm =
      t.m_dBorderPx = 0;
  t.m_dMinCoverage = 1e9;
  t.m_dMinMarginPx = 1e9;
  t.m_nBackgroundContrast = 1000;
  t.m_nMarginStep = -1000;
  t.m_dMinGauge = 1e9;
  t.m_dRowDisagreement = 0;
  return t;
}

// Only the eight line verdicts count; the perforation column never makes a scan bad here.
bool ScanIsBad(const CLabel& label) {
  for (const auto& [strKey, strVerdict] : label.m_verdicts)
    if (strVerdict == "BAD")
      return true;
  return false;
}

// Whether a flagged line is really wrong: the collector's verdict; a perforation line by the
// perforation column; a whole-scan check by any wrong line.
bool Deserved(const CLabel& label, const CCheck& check) {
  // A check with no line concerns the whole scan.
  if (!check.m_line)
    return ScanIsBad(label);
  // A perforation line is deserved when the column says partial or BAD; ok and n/a make it
  // undeserved.
  if (check.m_line->m_kind == ELineKind::Perf)
    return label.m_strPerf == "partial" || label.m_strPerf == "BAD";
  // map::at throws std::out_of_range for a key outside the eight names read from the file, so
  // LineKey must give one of those names for every edge and frame line.
  return label.m_verdicts.at(check.LineKey()) == "BAD";
}

// Grades each labelled scan, prints each check marked RIGHT or wrong against the labels, and
// tallies per check code and per scan. It returns 1 only when there are no labels at all.
int RunLabelled(const std::string& strFolder, bool bRaw) {
  const std::vector<CLabel> labels = ReadLabels(strFolder + "/labels.tsv");
  if (labels.empty()) {
    std::fprintf(stderr, "no labels in %s/labels.tsv\n", strFolder.c_str());
    return 1;
  }
  struct CCount {
    int nRight = 0, nWrong = 0;
  };
  std::map<std::string, CCount> counts;
  int nBadScans = 0, nBadFlagged = 0, nGoodScans = 0, nGoodFlagged = 0;
  for (const CLabel& label : labels) {
    CScanRequest request;
    request.m_strPath = strFolder + "/" + label.m_strFile;
    // Codes such as "PPPP SSSS" split at fixed offsets: the character at 4 is skipped as a
    // separator.
    std::memcpy(request.m_chEdge, label.m_strCodes.data(), 4);
    std::memcpy(request.m_chFrame, label.m_strCodes.data() + 5, 4);
    auto pGrading = GradeScan(request);
    // Ungraded scans are left out of every count below.
    if (!pGrading->m_bGraded) {
      std::printf("%s: not graded (%s)\n", label.m_strFile.c_str(), pGrading->m_strError.c_str());
      continue;
    }
    // Copied so that --raw can replace the list with the strict one.
    std::vector<CCheck> checks = pGrading->m_checks;
    if (bRaw) {
      // Measured again only to reach the working image: GradeScan keeps none.
      CStampImage source, working;
      source.Load(request.m_strPath.c_str());
      MakeWorkingImage(source, working);
      // Only the tolerances differ: the grading's own measurement, dpi and dpi source are used
      // again.
      checks = CheckMeasurement(*pGrading->m_pMeasurement, &working, pGrading->m_nDpi,
                                pGrading->m_dpiSource, RawTolerances());
    }
    const bool bBad = ScanIsBad(label);
    std::printf("%s  [%s] %s\n", label.m_strFile.c_str(), bBad ? "has BAD line" : "all ok",
                pGrading->m_pResult->m_strGradeText.c_str());
    for (const CCheck& check : checks) {
      const bool bDeserved = Deserved(label, check);
      std::printf("  %-5s %-20s %-14s %s\n", bDeserved ? "RIGHT" : "wrong", check.m_strCode.c_str(),
                  check.m_line ? check.LineKey().c_str() : "-", check.m_strMessage.c_str());
      (bDeserved ? counts[check.m_strCode].nRight : counts[check.m_strCode].nWrong)++;
    }
    (bBad ? nBadScans : nGoodScans)++;
    // A scan counts as flagged when any check is raised, deserved or not.
    if (!checks.empty())
      (bBad ? nBadFlagged : nGoodFlagged)++;
  }
  std::printf("\nper signal: lines (or scans) flagged right / wrongly\n");
  for (const auto& [strCode, count] : counts)
    std::printf("  %-20s %3d right %3d wrong\n", strCode.c_str(), count.nRight, count.nWrong);
  // For example "3 of 5; 1 of 12": three of five scans with a BAD line raised some check, and one
  // of twelve all-ok scans did.
  std::printf("scans with a BAD line flagged: %d of %d; all-ok scans flagged: %d of %d\n",
              nBadFlagged, nBadScans, nGoodFlagged, nGoodScans);
  return 0;
}

// Generated scans of varied kinds; one that is measured within 1.5 px of its true margins
// counts as measured right.
int RunGenerated(int nScans, bool bRaw) {
  // Parallel tables: k = i % 6 picks an edge and frame pair, and the dpi cycles with i % 5, so the
  // mix repeats every 30 scans. Scan 7 gets PPPP/SSSS at kDpis[2] = 600 dpi.
  const char* kEdges[] = {"PPPP", "PPPP", "IIII", "PIPI", "PPPP", "PPPP"};
  const char* kFrames[] = {"SSSS", "SSSS", "SSSS", "PSPS", "OOOO", "SNSN"};
  const int kDpis[] = {300, 400, 600, 250, 200};
  int nRight = 0, nRightFlagged = 0, nWrong = 0;
  std::map<std::string, int> codes;
  for (int i = 0; i < nScans; ++i) {
    CSampleSpec spec;
    const int k = i % 6;
    spec.m_nDpi = kDpis[i % 5];
    std::memcpy(spec.m_chEdge, kEdges[k], 4);
    std::memcpy(spec.m_chFrame, kFrames[k], 4);
    spec.m_nSeed = static_cast<unsigned>(i + 1);
    for (int s = 0; s < 4; ++s) {
      // (i * 7 + s * 3) % 9 runs 0 to 8, so margins go from 1.0 to 3.0 mm in quarter steps; scan
      // 1, side 2 gives 13 % 9 = 4, so 2.0 mm.
      spec.m_dMarginMm[s] = 1.0 + 0.25 * ((i * 7 + s * 3) % 9);
      // The gauge is the same on all four sides: 10 to 14.5 in steps of 0.75.
      spec.m_dGauge[s] = 10 + (i % 7) * 0.75;
    }
    // (i * 5) % 7 - 3 runs from -3 to 3, so the rotation lies within ±1.2 degrees; scan 1 gives 2
    // * 0.4 = 0.8.
    spec.m_dRotationDeg = ((i * 5) % 7 - 3) * 0.4;
    spec.m_dNoise = 1 + i % 4;
    spec.m_bTexture = i % 2 == 0;
    spec.m_dBlur = (i % 3) * 0.4;
    // Every fourth scan, i % 4 == 3, is 8-bit; the rest are 24-bit.
    spec.m_nBitCount = i % 4 == 3 ? 8 : 24;
    CStampImage scan, working;
    CSampleTruth truth;
    // A scan that fails to render or convert is skipped without a message and counted in neither
    // total.
    if (!RenderSampleScan(spec, scan, truth) || !MakeWorkingImage(scan, working))
      continue;
    const CKernelBank bank;
    CFeatureCodes featureCodes;
    std::memcpy(featureCodes.m_chEdge, spec.m_chEdge, 4);
    std::memcpy(featureCodes.m_chFrame, spec.m_chFrame, 4);
    const CMeasured measured = Measure(working, EMethod::Standard, featureCodes, bank);
    const CMeasurement& m = measured.m_measurement;
    bool bRight = true;
    // A scan is measured right only if all four sides have both lines with a defined fit and a
    // margin within 1.5 px of the truth; a missing line on any side makes it wrong.
    for (ESide side : kSides) {
      const CFeatureLine* pFrame = m.m_pFrame[side].get();
      const CFeatureLine* pEdge = m.m_pMargin[side].get();
      if (pFrame == nullptr || pEdge == nullptr || !pFrame->m_bFitDefined ||
          !pEdge->m_bFitDefined) {
        bRight = false;
        continue;
      }
      // The absolute difference makes the order of the lines irrelevant: a frame at 212.4 and an
      // edge at 180.0 give 32.4, which against a true 33.5 is 1.1 off and still right.
      const double dMargin = std::fabs(pFrame->m_dPosition - pEdge->m_dPosition);
      if (std::fabs(dMargin - truth.m_dMarginPx[SideIndex(side)]) > 1.5)
        bRight = false;
    }
    // Every generated scan is checked as if its dpi came from the file.
    const std::vector<CCheck> checks = CheckMeasurement(
        m, &working, spec.m_nDpi, EDpiSource::File, bRaw ? RawTolerances() : CCheckTolerances());
    // For scans measured wrong only the number of checks is printed; their codes stay out of the
    // tally.
    if (!bRight) {
      ++nWrong;
      std::printf("scan %d (%.4s/%.4s): measured wrong, %zu checks\n", i, spec.m_chEdge,
                  spec.m_chFrame, checks.size());
      continue;
    }
    ++nRight;
    if (!checks.empty())
      ++nRightFlagged;
    for (const CCheck& check : checks) {
      ++codes[check.m_strCode];
      std::printf("scan %d (%.4s/%.4s, %d dpi): %s %s: %s\n", i, spec.m_chEdge, spec.m_chFrame,
                  spec.m_nDpi, check.m_strCode.c_str(), check.LineKey().c_str(),
                  check.m_strMessage.c_str());
    }
  }
  // The total of right and wrong is below nScans when scans were skipped.
  std::printf("\nmeasured right: %d, of which raise a check: %d; measured wrong: %d\n", nRight,
              nRightFlagged, nWrong);
  for (const auto& [strCode, n] : codes)
    std::printf("  %-20s %d\n", strCode.c_str(), n);
  return 0;
}

}  // namespace

// --raw may stand anywhere. --generated takes the next argument through atoi, so a value that is
// not a number gives 0 and the folder mode runs instead. Any other argument becomes the folder,
// the last one winning.
int main(int argc, char** argv) {
  bool bRaw = false;
  int nGenerated = 0;
  std::string strFolder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--raw") == 0)
      bRaw = true;
    else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc)
      nGenerated = std::atoi(argv[++i]);
    else
      strFolder = argv[i];
  }
  // When both are given, the generated run wins and the folder is ignored.
  if (nGenerated > 0)
    return RunGenerated(nGenerated, bRaw);
  if (strFolder.empty()) {
    std::fprintf(stderr, "usage: centrova-checkeval [--raw] FOLDER | --generated N\n");
    return 2;
  }
  return RunLabelled(strFolder, bRaw);
}
