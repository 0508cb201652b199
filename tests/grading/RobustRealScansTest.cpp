// The robust method on real scans kept beside the project (skipped where they are absent):
// every line a collector found right with the standard method stays within 3 pixels, and the
// lines whose true place the collector noted are found there.
#include "grading/ScanGrader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path RealDir() { return fs::path(CENTROVA_SHARED_DIR) / "realdata"; }

struct CLabel {
  std::string strFile;
  std::string strEdges, strFrames;
  std::vector<std::string> verdicts;  // edge left, top, right, bottom, then frames
};

std::vector<CLabel> ReadLabels() {
  std::vector<CLabel> labels;
  std::ifstream in(RealDir() / "labels.tsv");
  std::string strLine;
  std::getline(in, strLine);  // header
  while (std::getline(in, strLine)) {
    std::vector<std::string> fields;
    std::stringstream stream(strLine);
    std::string strField;
    while (std::getline(stream, strField, '\t'))
      fields.push_back(strField);
    if (fields.size() < 10 || fields[1].size() != 9)
      continue;
    CLabel label;
    label.strFile = fields[0];
    label.strEdges = fields[1].substr(0, 4);
    label.strFrames = fields[1].substr(5, 4);
    label.verdicts.assign(fields.begin() + 2, fields.begin() + 10);
    labels.push_back(label);
  }
  return labels;
}

std::shared_ptr<const CScanGrading> Grade(const std::string& strFile, const std::string& strEdges,
                                          const std::string& strFrames, EMethod method) {
  CScanRequest request;
  request.m_strPath = (RealDir() / strFile).string();
  std::memcpy(request.m_chEdge, strEdges.data(), 4);
  std::memcpy(request.m_chFrame, strFrames.data(), 4);
  request.m_method = method;
  return GradeScan(request);
}

// Where a line crosses the middle of the image, so that a tilted fit counts as misplaced.
double AtMiddle(const CScanGrading& g, ESide side, ELineKind kind) {
  const CMeasurement& m = *g.m_pMeasurement;
  const CFeatureLine* pLine =
      kind == ELineKind::Edge ? m.m_pMargin[side].get() : m.m_pFrame[side].get();
  if (pLine == nullptr || !pLine->m_bFitDefined)
    return NAN;
  const double dMiddle = (IsVerticalSide(side) ? g.m_nHeight : g.m_nWidth) / 2.0;
  return pLine->m_dSlope * dMiddle + pLine->m_dIntercept;
}

TEST(RobustRealScans, LinesTheStandardMethodGetsRightStayWithinThreePixels) {
  if (!fs::exists(RealDir() / "labels.tsv"))
    GTEST_SKIP() << "no real scans at " << RealDir();
  const std::vector<CLabel> labels = ReadLabels();
  ASSERT_FALSE(labels.empty());
  for (const CLabel& label : labels) {
    const auto pStandard = Grade(label.strFile, label.strEdges, label.strFrames, EMethod::Standard);
    const auto pRobust = Grade(label.strFile, label.strEdges, label.strFrames, EMethod::Robust);
    ASSERT_TRUE(pStandard->m_bGraded && pRobust->m_bGraded) << label.strFile;
    for (int k = 0; k < 8; ++k) {
      if (label.verdicts[k] != "ok")
        continue;
      const ESide side = kSides[k % 4];
      const ELineKind kind = k < 4 ? ELineKind::Edge : ELineKind::Frame;
      EXPECT_NEAR(AtMiddle(*pRobust, side, kind), AtMiddle(*pStandard, side, kind), 3.0)
          << label.strFile << " " << LineLabel(side, kind);
    }
  }
}

TEST(RobustRealScans, MisplacedLinesAreFoundWhereTheCollectorSawThem) {
  if (!fs::exists(RealDir() / "labels.tsv"))
    GTEST_SKIP() << "no real scans at " << RealDir();
  const struct {
    const char* pszFile;
    const char* pszCodes;  // edges, frames
    ESide side;
    double dTrue;
    double dTolerance;
  } kCases[] = {
      {"afghanistan1989_bl69c_imperf_sheet.jpg", "IIIISSSS", ESide::Right, 810, 3},
      {"afghanistan1989_bl69c_imperf_sheet.jpg", "IIIISSSS", ESide::Bottom, 1041, 3},
      {"algeria_pa21_storks.jpg", "PPPPSSSS", ESide::Bottom, 481, 3},
      {"ciskei_hoopoe_14c.jpg", "PPPPSSSS", ESide::Bottom, 329, 3},
      // No rule: the lettering and emblems above the picture are the design's outer limit.
      {"va2020_yt1843_nicola_icon.jpg", "PPPPSSSS", ESide::Top, 39, 3},
      {"oman1968_volleyball.jpg", "PPPPSSSS", ESide::Top, 95, 3},
      // A pale design printed askew to its perforations.
      {"pontadelgada1897_sc13_tightcrop.jpg", "PPPPSSSS", ESide::Left, 47.5, 2},
      {"pontadelgada1897_sc13_tightcrop.jpg", "PPPPSSSS", ESide::Right, 305, 2.5},
  };
  for (const auto& c : kCases) {
    if (!fs::exists(RealDir() / c.pszFile))
      continue;
    const std::string strCodes = c.pszCodes;
    const auto pRobust =
        Grade(c.pszFile, strCodes.substr(0, 4), strCodes.substr(4, 4), EMethod::Robust);
    ASSERT_TRUE(pRobust->m_bGraded) << c.pszFile;
    EXPECT_NEAR(AtMiddle(*pRobust, c.side, ELineKind::Frame), c.dTrue, c.dTolerance)
        << c.pszFile << " " << LineLabel(c.side, ELineKind::Frame);
  }
}

// With its lines right on these scans, the robust method's checks, the cross-check against the
// standard pass among them, name an edge or a frame on at most one of them.
TEST(RobustRealScans, ChecksNameLinesOnAtMostOneScan) {
  if (!fs::exists(RealDir() / "labels.tsv"))
    GTEST_SKIP() << "no real scans at " << RealDir();
  int nFlagged = 0;
  for (const CLabel& label : ReadLabels()) {
    const auto pRobust = Grade(label.strFile, label.strEdges, label.strFrames, EMethod::Robust);
    ASSERT_TRUE(pRobust->m_bGraded) << label.strFile;
    for (const CCheck& check : pRobust->m_checks)
      if (check.m_line && check.m_line->m_kind != ELineKind::Perf) {
        ++nFlagged;
        break;
      }
  }
  EXPECT_LE(nFlagged, 1);
}

// A white background with white paper: the standard method finds no edge at all; the robust
// one finds all eight lines inside the image, the frames inside the edges.
TEST(RobustRealScans, WhiteBackgroundGivesEveryLine) {
  const fs::path path = RealDir() / "us_rw1_duck_1934_white.jpg";
  if (!fs::exists(path))
    GTEST_SKIP() << "no " << path;
  const auto pRobust = Grade(path.filename().string(), "PPPP", "SSSS", EMethod::Robust);
  ASSERT_TRUE(pRobust->m_bGraded);
  for (const ESide side : kSides) {
    const double dEdge = AtMiddle(*pRobust, side, ELineKind::Edge);
    const double dFrame = AtMiddle(*pRobust, side, ELineKind::Frame);
    const double dSize = IsVerticalSide(side) ? pRobust->m_nWidth : pRobust->m_nHeight;
    const bool bNear = side == ESide::Left || side == ESide::Top;
    SCOPED_TRACE(SideName(side));
    EXPECT_GT(bNear ? dEdge : dSize - dEdge, 3.0);
    EXPECT_GT(bNear ? dFrame - dEdge : dEdge - dFrame, 3.0);
    EXPECT_LT(bNear ? dFrame - dEdge : dEdge - dFrame, 30.0);
  }
  EXPECT_FALSE(pRobust->m_pResult->m_strGrade.empty());
}

}  // namespace
