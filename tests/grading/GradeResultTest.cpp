/*
 * Checks that CGradeResult turns the margin and frame lines of each side of a CMeasurement into
 * centring percentages, verdicts, a grade, margin ratios, balance, sizes and margin area, and that
 * CGradeReport shows them as text. Most cases are built with MakeMeasurement from four margin
 * widths around a 100 x 100 design; others place each line with MakeLine to reach exact float
 * edges or offsets. Table-driven tests loop over rows under SCOPED_TRACE so that a failure names
 * its inputs. Figures that cannot be defined are expected to be flagged in m_nWithheld with a
 * warning and to read as 0 or empty, while the rest are still computed.
 */
#include "grading/GradeResult.h"
#include "grading/GradeReport.h"
#include "tests/grading/MeasurementFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Each percentage is the smaller margin of a direction over the larger, truncated: 10 against 12
// gives 83. The verdict names the side with the smaller margin, and the grade text pairs the grade
// with the smaller of the two percentages.
struct CCentringCase {
  double dLeft, dTop, dRight, dBottom;
  int nHorz, nVert;
  const char* pszHorzVerdict;
  const char* pszVertVerdict;
  const char* pszGrade;
  const char* pszGradeText;
};

// Ratios are stored as 32-bit floats before they meet the double thresholds: 31/40 and
// 7/20 land just below 0.775 and 0.35, while 1/20, 39/40, 7/8, 27/40 and 199/200 do not.
const CCentringCase kCentring[] = {
    {10, 8, 12, 8, 83, 100, "Offset to Left", " Perfect!", "VF", "VF 83"},
    {12, 8, 10, 8, 83, 100, "Offset to Right", " Perfect!", "VF", "VF 83"},
    {10, 8, 10, 12, 100, 67, " Perfect!", "Offset to Top", "Fine", "Fine 67"},
    {10, 12, 10, 8, 100, 67, " Perfect!", "Offset to Bottom", "Fine", "Fine 67"},
    {15, 15, 15, 15, 100, 100, " Perfect!", " Perfect!", "Superb", "Superb 100"},
    {199, 10, 200, 10, 100, 100, " Perfect!", " Perfect!", "Superb", "Superb 100"},
    {39, 10, 40, 10, 98, 100, "Offset to Left", " Perfect!", "Superb", "Superb 98"},
    {7, 10, 8, 10, 88, 100, "Offset to Left", " Perfect!", "XF", "XF 88"},
    {31, 10, 40, 10, 77, 100, "Offset to Left", " Perfect!", "F-VF", "F-VF 77"},
    {27, 10, 40, 10, 68, 100, "Offset to Left", " Perfect!", "F-VF", "F-VF 68"},
    {10, 10, 20, 10, 50, 100, "Offset to Left", " Perfect!", "Fine", "Fine 50"},
    {7, 10, 20, 10, 35, 100, "Offset to Left", " Perfect!", "Good", "Good 35"},
    {20, 5, 20, 20, 100, 25, " Perfect!", "Offset to Top", "Good", "Good 25"},
    {1, 10, 20, 10, 5, 100, "Offset to Left", " Perfect!", "Fair", "Fair 5"},
    {1, 10, 21, 10, 5, 100, "Offset to Left", " Perfect!", "SF", "SF 5"},
    {0, 10, 12, 10, 0, 100, "Offset to Left", " Perfect!", "SF", "SF 0"},
    {12, 10, 0, 10, 0, 100, "Offset to Right", " Perfect!", "SF", "SF 0"},
    // The smaller ratio decides, whichever direction it is in.
    {31, 10, 40, 13, 77, 77, "Offset to Left", "Offset to Top", "F-VF", "F-VF 77"},
};

TEST(CGradeResult, CentringVerdictsAndGrade) {
  // Read together, the rows pin the grade steps: 98 is still Superb, 88 is XF, 83 is VF, 77 falls
  // to F-VF, 50 is Fine, 35 is Good, 1/20 is Fair and 1/21 is SF.
  for (const auto& c : kCentring) {
    SCOPED_TRACE(testing::Message()
                 << c.dLeft << " " << c.dTop << " " << c.dRight << " " << c.dBottom);
    const auto pMeasurement = MakeMeasurement(c.dLeft, c.dTop, c.dRight, c.dBottom);
    const CGradeResult result(*pMeasurement);
    EXPECT_EQ(result.m_nHorzPercent, c.nHorz);
    EXPECT_EQ(result.m_nVertPercent, c.nVert);
    EXPECT_EQ(result.m_strHorzVerdict, c.pszHorzVerdict);
    EXPECT_EQ(result.m_strVertVerdict, c.pszVertVerdict);
    EXPECT_EQ(result.m_strGrade, c.pszGrade);
    EXPECT_EQ(result.m_strGradeText, c.pszGradeText);
    // Every row has a nonzero margin in each direction, so even a zero margin gives an ordinary 0
    // percent rather than a withheld figure.
    EXPECT_EQ(result.m_nWithheld, 0u);
    EXPECT_TRUE(result.m_warnings.empty());
  }
}

// Each ratio is a margin over the largest of the four, truncated. Balance is the smaller of the
// horizontal and vertical margin sums over the larger, labelled H/V when the horizontal sum is not
// the larger: 10+20 against 30+40 gives 43.
struct CSecondaryCase {
  double dLeft, dTop, dRight, dBottom;
  int nLeftRatio, nTopRatio, nRightRatio, nBottomRatio;
  const char* pszBalanceLabel;
  int nBalance;
};

const CSecondaryCase kSecondary[] = {
    {10, 30, 20, 40, 25, 75, 50, 100, "H/V", 43},
    {10, 15, 20, 25, 40, 60, 80, 100, "H/V", 75},
    {20, 10, 20, 10, 100, 50, 100, 50, "V/H", 50},
    {10, 10, 10, 10, 100, 100, 100, 100, "H/V", 100},
    {15, 10, 15, 20, 75, 50, 75, 100, "H/V", 100},
    // Truncated, not rounded: 2/3 shows 66.
    {2, 3, 3, 1, 66, 100, 100, 33, "V/H", 80},
    // One zero margin is an ordinary 0.
    {0, 10, 10, 10, 0, 100, 100, 100, "H/V", 50},
};

TEST(CGradeResult, MarginRatiosAndBalance) {
  for (const auto& c : kSecondary) {
    SCOPED_TRACE(testing::Message()
                 << c.dLeft << " " << c.dTop << " " << c.dRight << " " << c.dBottom);
    const auto pMeasurement = MakeMeasurement(c.dLeft, c.dTop, c.dRight, c.dBottom);
    const CGradeResult result(*pMeasurement);
    EXPECT_EQ(result.m_nLeftRatio, c.nLeftRatio);
    EXPECT_EQ(result.m_nTopRatio, c.nTopRatio);
    EXPECT_EQ(result.m_nRightRatio, c.nRightRatio);
    EXPECT_EQ(result.m_nBottomRatio, c.nBottomRatio);
    EXPECT_EQ(result.m_strBalanceLabel, c.pszBalanceLabel);
    EXPECT_EQ(result.m_nBalancePercent, c.nBalance);
  }
}

// The balance sums are compared as 32-bit floats: 1 + 2^-22 plus 2^-24 rounds to 1 + 2^-22,
// equal to the vertical sum, so the label is "H/V" although the exact sums differ.
TEST(CGradeResult, BalanceSumsAreComparedAsFloats) {
  // dU is 2^-24. The right margin is dU wide and the left and top margins are 1 + 4dU, so the
  // exact horizontal sum exceeds the vertical one by dU.
  const double dU = std::ldexp(1.0, -24);
  CMeasurement m;
  m.m_pMargin[ESide::Left] = MakeLine(ESide::Left, 0);
  m.m_pFrame[ESide::Left] = MakeLine(ESide::Left, 1 + 4 * dU);
  m.m_pFrame[ESide::Right] = MakeLine(ESide::Right, 100);
  m.m_pMargin[ESide::Right] = MakeLine(ESide::Right, 100 + dU);
  m.m_pMargin[ESide::Top] = MakeLine(ESide::Top, 0);
  m.m_pFrame[ESide::Top] = MakeLine(ESide::Top, 1 + 4 * dU);
  m.m_pFrame[ESide::Bottom] = MakeLine(ESide::Bottom, 100);
  m.m_pMargin[ESide::Bottom] = MakeLine(ESide::Bottom, 100);
  const CGradeResult result(m);
  EXPECT_EQ(result.m_strBalanceLabel, "H/V");
  EXPECT_EQ(result.m_nBalancePercent, 100);
}

// Stamp and design dimensions go in; the expected integer sizes, margin-area percent and
// edge-ratio text come out.
struct CSizeCase {
  double dStampWidth, dStampHeight, dDesignWidth, dDesignHeight;
  int nStampWidth, nStampHeight, nDesignWidth, nDesignHeight;
  int nMarginArea;
  const char* pszEdgeRatio;
};

// The expected edge texts are width over height plus 0.005, shown to two decimals: 1234/1000 gives
// 1.239 and shows 1.24. Margin area is one minus design area over stamp area, rounded: 1 -
// 1234000/1430000 is 13.7, shown as 14.
const CSizeCase kSizes[] = {
    // 1.005 as a float is just below 1.005, so the square design shows 1.00.
    {200, 200, 100, 100, 200, 200, 100, 100, 75, "1.00"},
    {200, 200, 100, 150, 200, 200, 100, 150, 63, "0.67"},  // 62.5 rounds half up
    {1300, 1100, 1234, 1000, 1300, 1100, 1234, 1000, 14, "1.24"},
    {1000, 1100, 800, 1000, 1000, 1100, 800, 1000, 27, "0.81"},
    // Sizes get 0.005 before truncation: 99.996 shows 100, 99.99 shows 99.
    {120, 120, 99.996, 99.99, 120, 120, 100, 99, 31, "1.01"},
    // A design larger than its stamp: -19.17 plus 0.5 truncates toward zero to -18.
    {100, 120, 110, 130, 100, 120, 110, 130, -18, "0.85"},
    // A design of no width is an ordinary 0 (0.005 as a float shows 0.00).
    {100, 120, 0, 100, 100, 120, 0, 100, 100, "0.00"},
};

TEST(CGradeResult, SizesShareAndEdgeRatio) {
  for (const auto& c : kSizes) {
    SCOPED_TRACE(testing::Message() << c.dDesignWidth << " x " << c.dDesignHeight);
    // The design is centred, so each opposite margin is half the spare length; the margin goes
    // negative when the design is larger than the stamp.
    const double dMarginX = (c.dStampWidth - c.dDesignWidth) / 2;
    const double dMarginY = (c.dStampHeight - c.dDesignHeight) / 2;
    CMeasurement m;
    // Every line sits 1000 px from the origin, so the expected figures depend only on distances
    // between lines.
    m.m_pMargin[ESide::Left] = MakeLine(ESide::Left, 1000);
    m.m_pMargin[ESide::Right] = MakeLine(ESide::Right, 1000 + c.dStampWidth);
    m.m_pFrame[ESide::Left] = MakeLine(ESide::Left, 1000 + dMarginX);
    m.m_pFrame[ESide::Right] = MakeLine(ESide::Right, 1000 + dMarginX + c.dDesignWidth);
    m.m_pMargin[ESide::Top] = MakeLine(ESide::Top, 1000);
    m.m_pMargin[ESide::Bottom] = MakeLine(ESide::Bottom, 1000 + c.dStampHeight);
    m.m_pFrame[ESide::Top] = MakeLine(ESide::Top, 1000 + dMarginY);
    m.m_pFrame[ESide::Bottom] = MakeLine(ESide::Bottom, 1000 + dMarginY + c.dDesignHeight);
    const CGradeResult result(m);
    EXPECT_EQ(result.m_nStampWidth, c.nStampWidth);
    EXPECT_EQ(result.m_nStampHeight, c.nStampHeight);
    EXPECT_EQ(result.m_nDesignWidth, c.nDesignWidth);
    EXPECT_EQ(result.m_nDesignHeight, c.nDesignHeight);
    EXPECT_EQ(result.m_nMarginAreaPercent, c.nMarginArea);
    // The edge ratio is compared as CGradeReport text, so the 0.005 cases above are checked as
    // they are displayed.
    EXPECT_EQ(CGradeReport(result).m_strEdgeRatio, c.pszEdgeRatio);
    EXPECT_EQ(result.m_nWithheld, 0u);
  }
}

// Zero over zero and lines without a fit: the figures that need them are withheld,
// everything else is still computed, and a warning says why.
struct CWithheldCase {
  // Used as the SCOPED_TRACE label.
  const char* pszName;
  double dLeft, dTop, dRight, dBottom, dDesignWidth, dDesignHeight;
  const char* pszUndefinedLine;  // slot left undefined, or nullptr
  bool bMissing;                 // the slot is empty rather than undefined
  unsigned nWithheld;
  const char* pszWarning;  // a warning that must be present
};

// These are the five figures that depend only on margin widths; all four margins at zero withholds
// every one of them.
constexpr unsigned kAllMarginFigures =
    GRADE_FIG_HORZ | GRADE_FIG_VERT | GRADE_FIG_GRADE | GRADE_FIG_MARGIN_RATIOS | GRADE_FIG_BALANCE;

// A zero margin pair withholds only its own direction and the grade. An undefined frame line also
// takes the design size, width and edge ratio. An undefined margin line takes the stamp size and
// height instead. Either kind takes the margin area, ratios and balance.
const CWithheldCase kWithheld[] = {
    {"left and right margins zero", 0, 10, 0, 10, 100, 100, nullptr, false,
     GRADE_FIG_HORZ | GRADE_FIG_GRADE, "Horizontal centering could not be computed"},
    {"top and bottom margins zero", 10, 0, 10, 0, 100, 100, nullptr, false,
     GRADE_FIG_VERT | GRADE_FIG_GRADE, "Vertical centering could not be computed"},
    {"all margins zero", 0, 0, 0, 0, 100, 100, nullptr, false, kAllMarginFigures,
     "Margin ratios and balance could not be computed"},
    {"design of no height", 10, 10, 10, 10, 100, 0, nullptr, false, GRADE_FIG_EDGE_RATIO,
     "Edge ratio could not be computed"},
    {"stamp of no area", 0, 0, 0, 0, 0, 0, nullptr, false,
     kAllMarginFigures | GRADE_FIG_EDGE_RATIO | GRADE_FIG_MARGIN_AREA,
     "share of the stamp could not be computed"},
    {"left frame without fit", 10, 10, 10, 10, 100, 100, "Left Frame", false,
     GRADE_FIG_HORZ | GRADE_FIG_GRADE | GRADE_FIG_MARGIN_RATIOS | GRADE_FIG_BALANCE |
         GRADE_FIG_MARGIN_AREA | GRADE_FIG_DESIGN_SIZE | GRADE_FIG_DESIGN_WIDTH |
         GRADE_FIG_EDGE_RATIO,
     "Left frame could not be measured: no edge points found."},
    {"bottom margin without fit", 10, 10, 10, 10, 100, 100, "Bottom Margin", false,
     GRADE_FIG_VERT | GRADE_FIG_GRADE | GRADE_FIG_MARGIN_RATIOS | GRADE_FIG_BALANCE |
         GRADE_FIG_MARGIN_AREA | GRADE_FIG_STAMP_SIZE | GRADE_FIG_STAMP_HEIGHT,
     "Bottom edge could not be measured"},
    {"top frame missing", 10, 10, 10, 10, 100, 100, "Top Frame", true,
     GRADE_FIG_VERT | GRADE_FIG_GRADE | GRADE_FIG_MARGIN_RATIOS | GRADE_FIG_BALANCE |
         GRADE_FIG_MARGIN_AREA | GRADE_FIG_DESIGN_SIZE | GRADE_FIG_DESIGN_HEIGHT |
         GRADE_FIG_EDGE_RATIO,
     "Top frame could not be measured: the line is missing."},
};

// Maps the line names used in kWithheld to their slots. Any other name gives nullptr, which the
// ASSERT_NE below turns into a failure rather than a crash.
std::unique_ptr<CFeatureLine>* Slot(CMeasurement& m, const std::string& strName) {
  if (strName == "Left Frame")
    return &m.m_pFrame[ESide::Left];
  if (strName == "Top Frame")
    return &m.m_pFrame[ESide::Top];
  if (strName == "Bottom Margin")
    return &m.m_pMargin[ESide::Bottom];
  return nullptr;
}

TEST(CGradeResult, WithholdsUndefinedFigures) {
  for (const auto& c : kWithheld) {
    SCOPED_TRACE(c.pszName);
    auto pM =
        MakeMeasurement(c.dLeft, c.dTop, c.dRight, c.dBottom, c.dDesignWidth, c.dDesignHeight);
    if (c.pszUndefinedLine != nullptr) {
      auto* pSlot = Slot(*pM, c.pszUndefinedLine);
      ASSERT_NE(pSlot, nullptr);
      // Two kinds of undefined line are covered: an empty slot, and a present line whose position
      // is NaN with m_bFitDefined cleared.
      if (c.bMissing) {
        pSlot->reset();
      } else {
        (*pSlot)->m_dPosition = std::numeric_limits<double>::quiet_NaN();
        (*pSlot)->m_bFitDefined = false;
      }
    }
    const CGradeResult result(*pM);
    EXPECT_EQ(result.m_nWithheld, c.nWithheld);
    bool bFound = false;
    // A warning matches if it contains the expected text anywhere, at any place in the list.
    for (const auto& strWarning : result.m_warnings)
      bFound = bFound || strWarning.find(c.pszWarning) != std::string::npos;
    EXPECT_TRUE(bFound) << "no warning containing: " << c.pszWarning;

    // Withheld figures read as 0 and empty; nothing shows "nan" or "inf".
    const CGradeReport report(result);
    // Every report field is scanned, withheld or not, so a NaN or infinity reaching any derived
    // figure would show.
    for (const std::string* p :
         {&report.m_strHorzPercent, &report.m_strVertPercent, &report.m_strHorzVerdict,
          &report.m_strVertVerdict, &report.m_strBottomRatio, &report.m_strLeftRatio,
          &report.m_strRightRatio, &report.m_strTopRatio, &report.m_strBalanceLabel,
          &report.m_strBalancePercent, &report.m_strMarginAreaPercent, &report.m_strEdgeRatio,
          &report.m_strGrade, &report.m_strGradeText, &report.m_strStampWidth,
          &report.m_strStampHeight, &report.m_strDesignWidth, &report.m_strDesignHeight}) {
      EXPECT_EQ(p->find("nan"), std::string::npos) << *p;
      EXPECT_EQ(p->find("inf"), std::string::npos) << *p;
    }
    // These checks run only for rows whose result withholds that figure.
    if (result.IsWithheld(GRADE_FIG_HORZ)) {
      EXPECT_EQ(result.m_nHorzPercent, 0);
      EXPECT_EQ(report.m_strHorzPercent, "");
      EXPECT_EQ(report.m_strHorzVerdict, "");
    }
    if (result.IsWithheld(GRADE_FIG_GRADE)) {
      EXPECT_EQ(result.m_strGrade, "");
      EXPECT_EQ(report.m_strGradeText, "");
    }
    if (result.IsWithheld(GRADE_FIG_EDGE_RATIO)) {
      EXPECT_EQ(report.m_strEdgeRatio, "");
    }
  }
}

// Figures of the other direction survive a withheld one.
TEST(CGradeResult, KeepsWhatCanBeComputed) {
  // Margins 0, 10, 0, 30 make horizontal 0 over 0, so it is withheld. Vertical still gives 10/30 =
  // 33 toward the top. The largest margin, 30, still yields ratios, and the horizontal sum 0
  // against 40 gives balance H/V 0.
  const auto pM = MakeMeasurement(0, 10, 0, 30);
  const CGradeResult result(*pM);
  EXPECT_EQ(result.m_nVertPercent, 33);
  EXPECT_EQ(result.m_strVertVerdict, "Offset to Top");
  EXPECT_EQ(result.m_strBalanceLabel, "H/V");
  EXPECT_EQ(result.m_nBalancePercent, 0);
  EXPECT_EQ(result.m_nLeftRatio, 0);
  EXPECT_EQ(result.m_nTopRatio, 33);
  EXPECT_EQ(result.m_nBottomRatio, 100);
}

TEST(CGradeReport, ShowsFiguresAsThePanelDoes) {
  // Margins 10, 30, 20, 40: 10/20 gives 50 and the Fine grade, 30/40 gives 75, and the stamp width
  // is 10 + 100 + 20 = 130.
  const auto pM = MakeMeasurement(10, 30, 20, 40);
  const CGradeReport report{CGradeResult(*pM)};
  EXPECT_EQ(report.m_strHorzPercent, "50");
  EXPECT_EQ(report.m_strVertPercent, "75");
  EXPECT_EQ(report.m_strLeftRatio, "25");
  EXPECT_EQ(report.m_strRightRatio, "50");
  EXPECT_EQ(report.m_strTopRatio, "75");
  EXPECT_EQ(report.m_strBottomRatio, "100");
  EXPECT_EQ(report.m_strGradeText, "Fine 50");
  EXPECT_EQ(report.m_strStampWidth, "130");
  EXPECT_EQ(report.m_strDesignHeight, "100");
}

}  // namespace
