// The checks on generated scans measured right (none raised) and on the same measurements with
// one line moved, turned or thinned the way a wrong line looks, or the scan edited.

#include "engine/FastMeasuringPass.h"
#include "grading/Checks.h"
#include "grading/ScanGrader.h"
#include "image/PixelEditor.h"
#include "image/WorkingImage.h"
#include "tests/grading/MeasurementFixture.h"
#include "tools/samplegen/SampleScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

struct CMeasuredScan {
  CStampImage m_working;
  std::unique_ptr<CMeasurement> m_pMeasurement;
  CSampleTruth m_truth;
};

// Renders and measures one scan; pEdit may change the rendered scan first.
void MeasureScan(const CSampleSpec& spec, CMeasuredScan& scan,
                 const std::function<void(CStampImage&)>& edit = nullptr) {
  CStampImage image;
  ASSERT_TRUE(RenderSampleScan(spec, image, scan.m_truth));
  if (edit)
    edit(image);
  ASSERT_TRUE(MakeWorkingImage(image, scan.m_working));
  const CKernelBank bank;
  scan.m_pMeasurement = std::make_unique<CMeasurement>();
  std::memcpy(scan.m_pMeasurement->m_chEdge, spec.m_chEdge, 4);
  std::memcpy(scan.m_pMeasurement->m_chFrame, spec.m_chFrame, 4);
  std::unique_ptr<CStampImage> pMeasured, pPerf;
  CFastMeasuringPass(scan.m_working, bank, scan.m_pMeasurement, pMeasured, pPerf).Measure();
}

CSampleSpec Spec300() {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  const double dMargins[4] = {1.6, 2.0, 2.4, 1.8};
  std::memcpy(spec.m_dMarginMm, dMargins, sizeof dMargins);
  spec.m_dNoise = 2;
  spec.m_bTexture = true;
  return spec;
}

std::vector<CCheck> Checks(const CMeasuredScan& scan, int nDpi = 300,
                           EDpiSource source = EDpiSource::File) {
  return CheckMeasurement(*scan.m_pMeasurement, &scan.m_working, nDpi, source);
}

std::string Describe(const std::vector<CCheck>& checks) {
  std::string s;
  for (const CCheck& check : checks)
    s += check.m_strCode + " " + check.LineKey() + ": " + check.m_strMessage + "\n";
  return s;
}

bool Has(const std::vector<CCheck>& checks, const char* pszCode, const std::string& strLine) {
  for (const CCheck& check : checks)
    if (check.m_strCode == pszCode && check.LineKey() == strLine)
      return true;
  return false;
}

// Scans of every kind the pass measures right raise nothing.
TEST(Checks, GeneratedScansMeasuredRightRaiseNone) {
  const struct {
    const char* pszEdges;
    const char* pszFrames;
    int nDpi;
    double dRotation;
    int nBitCount;
  } kCases[] = {{"PPPP", "SSSS", 300, 0, 24},   {"PPPP", "SSSS", 600, -0.8, 24},
                {"IIII", "SSSS", 200, 0.8, 24}, {"PIPI", "PSPS", 300, 0, 24},
                {"PPPP", "SNSN", 300, 0, 8},    {"PPPP", "FFFF", 250, 0, 24}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pszEdges << "/" << c.pszFrames << " " << c.nDpi);
    CSampleSpec spec = Spec300();
    std::memcpy(spec.m_chEdge, c.pszEdges, 4);
    std::memcpy(spec.m_chFrame, c.pszFrames, 4);
    spec.m_nDpi = c.nDpi;
    spec.m_dRotationDeg = c.dRotation;
    spec.m_nBitCount = c.nBitCount;
    CMeasuredScan scan;
    MeasureScan(spec, scan);
    const std::vector<CCheck> checks = Checks(scan, c.nDpi);
    EXPECT_TRUE(checks.empty()) << Describe(checks);
  }
}

// One line of a right measurement made wrong: the check names it.
TEST(Checks, EachSignalNamesTheLineMadeWrong) {
  const struct {
    const char* pszCode;
    const char* pszLine;
    std::function<void(CMeasurement&)> spoil;
  } kCases[] = {
      // Leaning 12 px over the stamp's width, as a fit across lettering and a rule does.
      {CHECK_FRAME_TILT, "bottom_frame",
       [](CMeasurement& m) { m.m_pFrame[ESide::Bottom]->m_dSlope += 12.0 / 250; }},
      // Every other point 4 px off: two features in one line.
      {CHECK_FRAME_SPREAD, "left_frame",
       [](CMeasurement& m) {
         CFeatureLine& line = *m.m_pFrame[ESide::Left];
         for (int i = 0; i < line.m_nCount; i += 2)
           line.m_pPoints[i].m_nX += 4;
         line.Fit();
       }},
      {CHECK_FEW_POINTS, "top_frame",
       [](CMeasurement& m) { m.m_pFrame[ESide::Top]->m_nCount = 6; }},
      // The frame beyond its edge.
      {CHECK_FRAME_OUTSIDE, "right_frame",
       [](CMeasurement& m) {
         CFeatureLine& frame = *m.m_pFrame[ESide::Right];
         frame.m_dPosition += 40;
         frame.m_dIntercept += 40;
       }},
      // The frame taken on the edge itself.
      {CHECK_ZERO_MARGIN, "left_frame",
       [](CMeasurement& m) {
         m.m_pFrame[ESide::Left] = std::make_unique<CFeatureLine>(*m.m_pMargin[ESide::Left]);
       }},
      // The frame 15 px inside the design: the design's edge lies in what is taken for margin.
      {CHECK_DESIGN_BEYOND, "bottom_frame",
       [](CMeasurement& m) {
         CFeatureLine& frame = *m.m_pFrame[ESide::Bottom];
         frame.m_dPosition -= 15;
         frame.m_dIntercept -= 15;
       }},
      {CHECK_EDGE_ON_BORDER, "bottom_edge",
       [](CMeasurement& m) {
         CFeatureLine& edge = *m.m_pMargin[ESide::Bottom];
         edge.m_dSlope = 1e-6;
         edge.m_dIntercept = edge.m_dPosition = 376;  // the image's last row
       }},
      // The left edge turned 2 degrees: the right edge and both others agree with each other.
      {CHECK_EDGES_NOT_PARALLEL, "left_edge",
       [](CMeasurement& m) { m.m_pMargin[ESide::Left]->m_dSlope += 0.035; }},
      {CHECK_ROWS_DISAGREE, "top_perf",
       [](CMeasurement& m) {
         m.m_pPerfRow[ESide::Top]->m_dPitch *= 1.2;
         m.m_pPerfRow[ESide::Top]->m_nGaps = 3;
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCode);
    CMeasuredScan scan;
    MeasureScan(Spec300(), scan);
    ASSERT_EQ(scan.m_working.GetHeight(), 377);
    c.spoil(*scan.m_pMeasurement);
    const std::vector<CCheck> checks = Checks(scan);
    EXPECT_TRUE(Has(checks, c.pszCode, c.pszLine)) << Describe(checks);
    for (const CCheck& check : checks)
      EXPECT_FALSE(check.m_strMessage.empty());
  }
}

// The dark background painted white, as under a scanner's white lid.
void Whiten(CStampImage& image) {
  CPixelEditor editor(&image);
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const std::uint8_t* p =
          editor.m_pBits +
          static_cast<std::ptrdiff_t>(image.GetHeight() - 1 - y) * editor.m_nRowBytes + 3 * x;
      if (p[0] + p[1] + p[2] < 3 * 60)
        editor.PaintPixel(x, y, 0, 250, 250, 250);
    }
}

// The scan itself is doubtful: a white background, or a resolution that makes no gauge.
TEST(Checks, ScanWideSignals) {
  CMeasuredScan white;
  MeasureScan(Spec300(), white, Whiten);
  EXPECT_TRUE(Has(Checks(white), CHECK_BACKGROUND, "")) << Describe(Checks(white));

  // Gauge 12 read at 60 dpi is 2.4: wrong holes or a wrong resolution, when one was given; at
  // a guessed resolution the gauge means nothing, and the scan's note says so once instead.
  CMeasuredScan scan;
  MeasureScan(Spec300(), scan);
  const std::vector<CCheck> given = Checks(scan, 60, EDpiSource::Given);
  for (const char* pszLine : {"left_perf", "top_perf", "right_perf", "bottom_perf"})
    EXPECT_TRUE(Has(given, CHECK_GAUGE_RANGE, pszLine)) << Describe(given);
  EXPECT_TRUE(Checks(scan, 60, EDpiSource::Default).empty());
  EXPECT_TRUE(Checks(scan, 300, EDpiSource::Default).empty());
}

// The scan's one note on its resolution: none when it is known, else why it is a guess.
TEST(Checks, ResolutionNote) {
  const CKnownSize none, design{EKnownLength::DesignWidth, 22.5};
  const auto resolution = [](int nDpi, EDpiSource source, int nCamera = 0) {
    CResolution r(nDpi, source);
    r.m_nCameraDpi = nCamera;
    return r;
  };
  const struct {
    const char* m_pszCase;
    CResolution m_resolution;
    CKnownSize m_asked;
    const char* m_pszCode;  // nullptr: no note
    const char* m_pszSays;
  } kCases[] = {
      {"given", resolution(600, EDpiSource::Given), none, nullptr, ""},
      {"from the file", resolution(600, EDpiSource::File), none, nullptr, ""},
      {"from a size", resolution(812, EDpiSource::Size), design, nullptr, ""},
      {"given over a size", resolution(600, EDpiSource::Given), design, nullptr, ""},
      {"none", resolution(300, EDpiSource::Default), none, CHECK_RESOLUTION_UNKNOWN,
       "The scan holds no resolution, so the millimetres and the gauge are at a guessed 300 dpi."},
      {"a camera's", resolution(300, EDpiSource::Default, 72), none, CHECK_RESOLUTION_UNKNOWN,
       "The file's 72 dpi is what a camera writes"},
      {"a size not measured", resolution(300, EDpiSource::Default), design,
       CHECK_RESOLUTION_UNKNOWN, "The known size (design width 22.5 mm) could not be measured"},
      {"a size not measured, the file's", resolution(600, EDpiSource::File), design,
       CHECK_KNOWN_SIZE_UNUSED, "are at the file's 600 dpi."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_pszCase);
    const std::optional<CCheck> note = ResolutionCheck(c.m_resolution, c.m_asked);
    ASSERT_EQ(note.has_value(), c.m_pszCode != nullptr);
    if (!note)
      continue;
    EXPECT_EQ(note->m_strCode, c.m_pszCode);
    EXPECT_FALSE(note->m_line.has_value());
    EXPECT_NE(note->m_strMessage.find(c.m_pszSays), std::string::npos) << note->m_strMessage;
  }
}

// Lines placed by hand have no points, may be missing or undefined, and there may be no image:
// the checks that need what is absent are skipped, never guessed.
TEST(Checks, HandPlacedAndMissingLines) {
  // Lines without points, at right places: nothing to say.
  auto pHand = MakeMeasurement(20, 20, 20, 20, 200, 250);
  EXPECT_TRUE(CheckMeasurement(*pHand, nullptr, 300, EDpiSource::Given).empty());

  // A hand-placed frame leaning against its edge is still a tilted frame.
  pHand->m_pFrame[ESide::Top]->m_dSlope = 0.1;
  const std::vector<CCheck> tilted = CheckMeasurement(*pHand, nullptr, 300, EDpiSource::Given);
  ASSERT_EQ(tilted.size(), 1u) << Describe(tilted);
  EXPECT_EQ(tilted[0].m_strCode, CHECK_FRAME_TILT);
  ASSERT_TRUE(tilted[0].m_line.has_value());
  EXPECT_EQ(tilted[0].LineKey(), "top_frame");

  // A missing or undefined line withholds the grade: each is named, edges first, once.
  auto pMissing = MakeMeasurement(20, 20, 20, 20);
  pMissing->m_pFrame[ESide::Left].reset();
  pMissing->m_pMargin[ESide::Top] = MakeLine(ESide::Top, 0, false);
  const std::vector<CCheck> missing = CheckMeasurement(*pMissing, nullptr, 0, EDpiSource::Default);
  ASSERT_EQ(missing.size(), 2u) << Describe(missing);
  EXPECT_TRUE(Has(missing, CHECK_LINE_MISSING, "top_edge"));
  EXPECT_TRUE(Has(missing, CHECK_LINE_MISSING, "left_frame"));
  EXPECT_EQ(missing[0].LineKey(), "top_edge");
  EXPECT_EQ(CheckMeasurement(CMeasurement(), nullptr, 300, EDpiSource::Given).size(), 8u);

  // A frame coded N lies on its edge: when the edge is missing only the edge is named.
  pMissing->m_chFrame[SideIndex(ESide::Top)] = 'N';
  pMissing->m_pFrame[ESide::Top] = MakeLine(ESide::Top, 0, false);
  const std::vector<CCheck> onEdge = CheckMeasurement(*pMissing, nullptr, 0, EDpiSource::Default);
  EXPECT_FALSE(Has(onEdge, CHECK_LINE_MISSING, "top_frame")) << Describe(onEdge);
  EXPECT_TRUE(Has(onEdge, CHECK_LINE_MISSING, "top_edge"));
}

// Lines measured by a pass carry points; the fixture's lines have none, as if placed by hand.
void GivePoints(CMeasurement& m) {
  for (auto* pLines : {&m.m_pMargin, &m.m_pFrame})
    for (auto& pLine : *pLines)
      if (pLine != nullptr) {
        pLine->m_nCount = 1;
        pLine->m_pPoints = std::make_unique<CEdgePoint[]>(1);
      }
}

TEST(Checks, MethodsThatDisagreeNameTheLineAndBothPositions) {
  const CCheck topFrame{CCheckLine{ESide::Top, ELineKind::Frame}, CHECK_FRAME_TILT, ""};
  const CCheck light{std::nullopt, CHECK_BACKGROUND, ""};
  const struct {
    const char* pszCase;
    ESide side;
    ELineKind kind;
    double dShift;
    std::vector<CCheck> otherChecks;
    bool bHandPlaced;
    const char* pszFlagged;  // "" for no check
  } cases[] = {
      {"within a few pixels", ESide::Top, ELineKind::Frame, 3, {}, false, ""},
      {"frame apart", ESide::Top, ELineKind::Frame, 10, {}, false, "top_frame"},
      {"edge apart", ESide::Right, ELineKind::Edge, -8, {}, false, "right_edge"},
      {"other method doubts its line", ESide::Top, ELineKind::Frame, 10, {topFrame}, false, ""},
      {"other method on a light background", ESide::Left, ELineKind::Edge, 10, {light}, false, ""},
      {"frames still compared on a light background",
       ESide::Top,
       ELineKind::Frame,
       10,
       {light},
       false,
       "top_frame"},
      {"line placed by hand", ESide::Top, ELineKind::Frame, 10, {}, true, ""},
  };
  for (const auto& c : cases) {
    auto pUsed = MakeMeasurement(20, 20, 20, 20);
    auto pOther = MakeMeasurement(20, 20, 20, 20);
    GivePoints(*pUsed);
    auto& lines = c.kind == ELineKind::Edge ? pOther->m_pMargin : pOther->m_pFrame;
    CFeatureLine& moved = *lines[c.side];
    moved.m_dPosition += c.dShift;
    moved.m_dIntercept += c.dShift;
    if (c.bHandPlaced)
      (c.kind == ELineKind::Edge ? pUsed->m_pMargin : pUsed->m_pFrame)[c.side]->m_nCount = 0;
    const std::vector<CCheck> checks =
        CheckAgainstMethod(*pUsed, "robust", *pOther, "standard", c.otherChecks, 300);
    if (*c.pszFlagged == '\0') {
      EXPECT_TRUE(checks.empty()) << c.pszCase << "\n" << Describe(checks);
      continue;
    }
    ASSERT_EQ(checks.size(), 1u) << c.pszCase << "\n" << Describe(checks);
    EXPECT_EQ(checks[0].m_strCode, CHECK_METHODS_DISAGREE) << c.pszCase;
    EXPECT_EQ(checks[0].LineKey(), c.pszFlagged) << c.pszCase;
    const std::string& strText = checks[0].m_strMessage;
    const double dUsed = moved.m_dPosition - c.dShift;
    for (const std::string& strPart : {std::to_string(static_cast<int>(dUsed)) + " px",
                                       std::to_string(static_cast<int>(moved.m_dPosition)) + " px",
                                       std::string("robust"), std::string("standard")})
      EXPECT_NE(strText.find(strPart), std::string::npos) << c.pszCase << ": " << strText;
  }

  // At 1200 dpi a few pixels more are within the tolerance.
  auto pUsed = MakeMeasurement(20, 20, 20, 20);
  auto pOther = MakeMeasurement(20, 20, 20, 20);
  pOther->m_pFrame[ESide::Top] = MakeLine(ESide::Top, 25);
  GivePoints(*pUsed);
  EXPECT_TRUE(CheckAgainstMethod(*pUsed, "robust", *pOther, "standard", {}, 1200).empty());
  EXPECT_EQ(CheckAgainstMethod(*pUsed, "robust", *pOther, "standard", {}, 300).size(), 1u);
}

// The checks of some lines are those of the whole measurement on them, and the cross-check
// that computes only those gives what the whole checks would, on scans raising many signals.
TEST(Checks, ChecksOfSomeLinesAreTheWholeChecksOnThem) {
  // Several lines made wrong at once.
  auto spoil = [](CMeasurement& m) {
    m.m_pFrame[ESide::Bottom]->m_dSlope += 12.0 / 250;
    m.m_pFrame[ESide::Top]->m_nCount = 6;
    CFeatureLine& right = *m.m_pFrame[ESide::Right];
    right.m_dPosition += 40;
    right.m_dIntercept += 40;
    CFeatureLine& left = *m.m_pFrame[ESide::Left];
    left.m_dPosition += 15;
    left.m_dIntercept += 15;
    m.m_pMargin[ESide::Left]->m_dSlope += 0.035;
    m.m_pMargin[ESide::Top]->m_bFitDefined = false;
    m.m_frameFinding[ESide::Bottom].m_otherPosition = 300.0;
    m.m_pPerfRow[ESide::Top]->m_dPitch *= 1.2;
    CFeatureLine& edge = *m.m_pMargin[ESide::Right];
    edge.m_dPosition += 8;
    edge.m_dIntercept += 8;
  };
  std::vector<std::vector<CCheckLine>> lineSets;
  std::vector<CCheckLine> all;
  for (const ELineKind kind : {ELineKind::Edge, ELineKind::Frame, ELineKind::Perf})
    for (const ESide side : kSides) {
      lineSets.push_back({CCheckLine{side, kind}});
      all.push_back(CCheckLine{side, kind});
    }
  lineSets.push_back(all);
  lineSets.push_back(
      {CCheckLine{ESide::Right, ELineKind::Edge}, CCheckLine{ESide::Bottom, ELineKind::Frame}});
  std::set<std::string> seen;
  for (const bool bWhite : {false, true})
    for (const bool bSpoiled : {false, true}) {
      SCOPED_TRACE(testing::Message() << "white " << bWhite << ", spoiled " << bSpoiled);
      CMeasuredScan right, other;
      MeasureScan(Spec300(), right);
      MeasureScan(Spec300(), other, bWhite ? std::function<void(CStampImage&)>(Whiten) : nullptr);
      if (bSpoiled)
        spoil(*other.m_pMeasurement);
      const std::vector<CCheck> whole = Checks(other);
      for (const CCheck& check : whole)
        seen.insert(check.m_strCode);
      for (const std::vector<CCheckLine>& lines : lineSets) {
        std::vector<CCheck> expected;
        const bool bEdge = std::any_of(lines.begin(), lines.end(), [](const CCheckLine& line) {
          return line.m_kind == ELineKind::Edge;
        });
        for (const CCheck& check : whole)
          if (check.m_line ? std::any_of(lines.begin(), lines.end(),
                                         [&](const CCheckLine& line) {
                                           return line.m_side == check.m_line->m_side &&
                                                  line.m_kind == check.m_line->m_kind;
                                         })
                           : bEdge && check.m_strCode == CHECK_BACKGROUND)
            expected.push_back(check);
        const std::vector<CCheck> some =
            CheckLines(*other.m_pMeasurement, &other.m_working, 300, EDpiSource::File, lines);
        EXPECT_EQ(Describe(some), Describe(expected)) << lines.size() << " lines";
      }
      const std::vector<CCheck> crossed =
          CrossCheckMethods(*right.m_pMeasurement, "robust", *other.m_pMeasurement, "standard",
                            &other.m_working, 300, EDpiSource::File);
      EXPECT_EQ(Describe(crossed),
                Describe(CheckAgainstMethod(*right.m_pMeasurement, "robust", *other.m_pMeasurement,
                                            "standard", whole, 300)));
      // The right edge moved has no check of its own, but on the light background it is not
      // compared.
      EXPECT_EQ(crossed.empty(), !bSpoiled || bWhite) << Describe(crossed);
    }
  // The scans above raise most signals, so each is compared where it fires.
  for (const char* pszCode : {CHECK_FRAME_TILT, CHECK_FEW_POINTS, CHECK_FRAME_OUTSIDE,
                              CHECK_DESIGN_BEYOND, CHECK_EDGES_NOT_PARALLEL, CHECK_BACKGROUND,
                              CHECK_ROWS_DISAGREE, CHECK_FRAME_CANDIDATES, CHECK_LINE_MISSING})
    EXPECT_TRUE(seen.count(pszCode) != 0) << pszCode;
}

TEST(Checks, AFrameWithASecondCandidateNamesBothPositions) {
  auto pM = MakeMeasurement(20, 40, 20, 20);
  EXPECT_FALSE(Has(CheckMeasurement(*pM, nullptr, 300, EDpiSource::Given), CHECK_FRAME_CANDIDATES,
                   "top_frame"));
  pM->m_frameFinding[ESide::Top].m_otherPosition = 12.0;
  const std::vector<CCheck> checks = CheckMeasurement(*pM, nullptr, 300, EDpiSource::Given);
  ASSERT_EQ(checks.size(), 1u) << Describe(checks);
  EXPECT_EQ(checks[0].m_strCode, CHECK_FRAME_CANDIDATES);
  EXPECT_EQ(checks[0].LineKey(), "top_frame");
  EXPECT_NE(checks[0].m_strMessage.find("40 px"), std::string::npos) << checks[0].m_strMessage;
  EXPECT_NE(checks[0].m_strMessage.find("12 px"), std::string::npos) << checks[0].m_strMessage;
}

// A cancellation: an edge measured on less than half its length, and a frame that moved when
// the ink was left out (with its position counting the ink, or none when only the ink gave one).
TEST(Checks, ACancellationAcrossASideFlagsTheLinesItPutsInDoubt) {
  const struct {
    const char* pszCase;
    double dEdgeShare;
    std::optional<double> frameWithInk;
    const char* pszFlagged;  // nullptr: no check
    const char* pszText;
  } cases[] = {
      {"a little ink on the edge", 0.3, std::nullopt, nullptr, ""},
      {"most of the edge inked", 0.6, std::nullopt, "right_edge", "60 %"},
      {"frame moved by the ink", 0.0, 31.0, "right_frame", "31 px"},
      {"frame only with the ink", 0.0, std::nan(""), "right_frame", "clear of its ink"},
  };
  for (const auto& c : cases) {
    auto pM = MakeMeasurement(20, 20, 20, 20);
    pM->m_inkFinding[ESide::Right].m_dEdgeShare = c.dEdgeShare;
    pM->m_inkFinding[ESide::Right].m_frameWithInk = c.frameWithInk;
    const std::vector<CCheck> checks = CheckMeasurement(*pM, nullptr, 300, EDpiSource::Given);
    if (c.pszFlagged == nullptr) {
      EXPECT_TRUE(checks.empty()) << c.pszCase << "\n" << Describe(checks);
      continue;
    }
    ASSERT_EQ(checks.size(), 1u) << c.pszCase << "\n" << Describe(checks);
    EXPECT_EQ(checks[0].m_strCode, CHECK_CANCELLATION) << c.pszCase;
    EXPECT_EQ(checks[0].LineKey(), c.pszFlagged) << c.pszCase;
    EXPECT_NE(checks[0].m_strMessage.find(c.pszText), std::string::npos)
        << c.pszCase << ": " << checks[0].m_strMessage;
  }
}

TEST(Checks, HolesShowingOnlyInPlacesNameTheirEdge) {
  auto pM = MakeMeasurement(20, 20, 20, 20);
  EXPECT_TRUE(CheckMeasurement(*pM, nullptr, 300, EDpiSource::Given).empty());
  pM->m_bHolesHidden[ESide::Top] = true;
  const std::vector<CCheck> checks = CheckMeasurement(*pM, nullptr, 300, EDpiSource::Given);
  ASSERT_EQ(checks.size(), 1u) << Describe(checks);
  EXPECT_EQ(checks[0].m_strCode, CHECK_HOLES_HIDDEN);
  EXPECT_EQ(checks[0].LineKey(), "top_edge");
}

TEST(Checks, FlaggedLinesAreNamedOnceInOrder) {
  const std::vector<CCheck> checks = {
      {CCheckLine{ESide::Bottom, ELineKind::Frame}, CHECK_FRAME_TILT, "a"},
      {std::nullopt, CHECK_BACKGROUND, "b"},
      {CCheckLine{ESide::Left, ELineKind::Edge}, CHECK_EDGE_ON_BORDER, "c"},
      {CCheckLine{ESide::Bottom, ELineKind::Frame}, CHECK_FRAME_SPREAD, "d"}};
  const std::vector<CCheckLine> lines = FlaggedLines(checks);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(LineKey(lines[0].m_side, lines[0].m_kind), "bottom_frame");
  EXPECT_EQ(LineKey(lines[1].m_side, lines[1].m_kind), "left_edge");
  EXPECT_EQ(checks[1].LineKey(), "");
}

// The shared real scans with a collector's verdicts: every scan with a wrong line raises a
// check, and at most one in eight of the right ones does (the note that most of them hold no
// resolution names no line and is not counted).
TEST(Checks, RealScansWithWrongLinesAreFlagged) {
  const std::string strDir = std::string(CENTROVA_SHARED_DIR) + "/realdata";
  std::ifstream labels(strDir + "/labels.tsv");
  if (!labels)
    GTEST_SKIP() << "no real scans in " << strDir;
  std::string strLine;
  std::getline(labels, strLine);
  int nBad = 0, nBadFlagged = 0, nGood = 0, nGoodFlagged = 0;
  while (std::getline(labels, strLine)) {
    std::istringstream row(strLine);
    std::string strFile, strCodes, strVerdict;
    row >> strFile >> strCodes;
    bool bBad = false;
    for (int i = 0; i < 8 && row >> strVerdict; ++i)
      bBad = bBad || strVerdict.rfind("BAD", 0) == 0;
    CScanRequest request;
    request.m_strPath = strDir + "/" + strFile;
    std::memcpy(request.m_chEdge, strCodes.data(), 4);
    std::memcpy(request.m_chFrame, strCodes.data() + 5, 4);
    const auto pGrading = GradeScan(request);
    ASSERT_TRUE(pGrading->m_bGraded) << strFile;
    const bool bFlagged =
        std::any_of(pGrading->m_checks.begin(), pGrading->m_checks.end(),
                    [](const CCheck& c) { return c.m_strCode != CHECK_RESOLUTION_UNKNOWN; });
    (bBad ? nBad : nGood)++;
    (bBad ? nBadFlagged : nGoodFlagged) += bFlagged ? 1 : 0;
    EXPECT_TRUE(bFlagged || !bBad) << strFile << " has a wrong line and raised no check";
  }
  EXPECT_EQ(nBadFlagged, nBad);
  EXPECT_LE(nGoodFlagged * 8, nGood) << nGoodFlagged << " of " << nGood << " right scans flagged";
}

}  // namespace
