/*
 * Builds the grading record from a finished measurement's edge lines (m_pMargin) and frame lines
 * (m_pFrame). Each distance between two lines is first taken as a CFigure that is defined only
 * when both lines have a fit and a finite position; each derived figure then checks its inputs
 * and, when it cannot be computed, sets its bit in m_nWithheld and resets its field to 0 or empty.
 * Warnings are collected in a fixed order: first one per unusable or search-limited line, then one
 * per figure that failed on zeros. Divisions are done in double and the quotients narrowed to
 * float before scaling, so the stored figures follow 32-bit float values.
 */
#include "grading/GradeResult.h"

#include "engine/Measurement.h"

#include <cmath>
#include <cstdio>

namespace {

// A figure stored as a 32-bit float, or none when a line it needs is undefined.
struct CFigure {
  bool m_bDefined = false;
  float m_fValue = 0.0f;
};

bool LineUsable(const CFeatureLine* pLine) {
  return pLine != nullptr && pLine->m_bFitDefined && std::isfinite(pLine->m_dPosition);
}

// The absolute difference of the two positions, so the argument order does not matter; a result
// that is not finite as a float leaves the figure undefined.
CFigure Distance(const CFeatureLine* pA, const CFeatureLine* pB) {
  CFigure figure;
  if (!LineUsable(pA) || !LineUsable(pB))
    return figure;
  figure.m_fValue = static_cast<float>(std::fabs(pA->m_dPosition - pB->m_dPosition));
  figure.m_bDefined = std::isfinite(figure.m_fValue);
  return figure;
}

// Truncation toward zero that refuses what an int cannot hold.
bool Truncate(double dValue, int& nResult) {
  // The bounds let through exactly the values whose truncation fits an int: -2147483648.9
  // truncates to the lowest int and passes, while -2147483649.0 and 2147483648.0 are refused.
  if (!std::isfinite(dValue) || dValue <= -2147483649.0 || dValue >= 2147483648.0)
    return false;
  nResult = static_cast<int>(dValue);
  return true;
}

// Rows run from the highest threshold down and the first row that both ratios reach wins, so the
// smaller ratio decides. Example: 0.90 and 0.80 miss Superb and XF but reach VF at 0.775; either
// ratio below 0.05 gives "SF".
const char* GradeWord(float fHorz, float fVert) {
  static const struct {
    double dThreshold;
    const char* pszWord;
  } kRows[] = {{0.975, "Superb"}, {0.875, "XF"}, {0.775, "VF"},  {0.675, "F-VF"},
               {0.5, "Fine"},     {0.35, "VG"},  {0.25, "Good"}, {0.05, "Fair"}};
  for (const auto& row : kRows)
    if (static_cast<double>(fHorz) >= row.dThreshold &&
        static_cast<double>(fVert) >= row.dThreshold)
      return row.pszWord;
  return "SF";
}

struct CDirection {
  bool m_bDefined = false;
  float m_fRatio = 0.0f;
};

// One centering direction: the smaller margin over the larger; "first" is left or top.
CDirection Centre(const CFigure& first, const CFigure& second, const char* pszFirstHeavy,
                  const char* pszOtherwise, int& nPercent, std::string& strVerdict) {
  CDirection direction;
  if (!first.m_bDefined || !second.m_bDefined)
    return direction;
  // When only one margin is zero the ratio comes out 0, since the larger margin is always the
  // divisor.
  if (first.m_fValue == 0.0f && second.m_fValue == 0.0f)
    return direction;  // 0 / 0
  // The larger margin divides, so the ratio lies in [0, 1]. Example: first 120 and second 80 give
  // 80 / 120, about 0.667, with the first-heavy verdict.
  if (first.m_fValue > second.m_fValue) {
    direction.m_fRatio = static_cast<float>(static_cast<double>(second.m_fValue) / first.m_fValue);
    strVerdict = pszFirstHeavy;
  } else {
    direction.m_fRatio = static_cast<float>(static_cast<double>(first.m_fValue) / second.m_fValue);
    strVerdict = pszOtherwise;
  }
  // From 0.995 up the percent rounds to 100, and the verdict becomes " Perfect!" with its leading
  // space.
  if (static_cast<double>(direction.m_fRatio) >= 0.995)
    strVerdict = " Perfect!";
  // Whole percent by adding 0.5 before truncating: 0.667 gives 67. A failed truncation clears the
  // verdict and leaves the direction undefined, so the caller withholds it.
  if (!Truncate(static_cast<double>(direction.m_fRatio) * 100 + 0.5, nPercent)) {
    strVerdict.clear();
    return direction;
  }
  direction.m_bDefined = true;
  return direction;
}

// The causes are tested in this order, so a search-limited line that also has no points is
// reported as search-limited.
std::string LineProblem(const CFeatureLine* pLine) {
  if (pLine == nullptr)
    return "the line is missing.";
  if (pLine->m_bSearchLimited)
    return "the free-form search could not place it.";
  if (pLine->m_nCount <= 0)
    return "no edge points found.";
  return "its line fit is undefined.";
}

}  // namespace

CGradeResult::CGradeResult(const CMeasurement& measurement) {
  const CMeasurement& m = measurement;

  // Edges, then frames, each in the order left, top, right, bottom.
  for (const ELineKind kind : {ELineKind::Edge, ELineKind::Frame}) {
    for (const ESide side : kSides) {
      const CFeatureLine* pLine =
          (kind == ELineKind::Edge ? m.m_pMargin[side] : m.m_pFrame[side]).get();
      // LineLabel's text must begin with a lowercase letter from a to z for this shift to
      // capitalise it.
      std::string strName = LineLabel(side, kind);
      strName[0] = static_cast<char>(strName[0] - 'a' + 'A');
      // Each line gives at most one warning: an unusable line names its cause, and a usable one
      // whose search was limited gets the search warning instead.
      if (!LineUsable(pLine)) {
        m_warnings.push_back(strName + " could not be measured: " + LineProblem(pLine));
      } else if (pLine->m_bSearchLimited) {
        m_warnings.push_back(strName +
                             ": the free-form search found no design before the middle of the "
                             "stamp, so this margin is likely too large.");
      }
    }
  }

  // Margins run from a paper edge to the frame line of the same side; stamp size is edge to edge
  // and design size frame to frame.
  const CFigure left = Distance(m.m_pFrame[ESide::Left].get(), m.m_pMargin[ESide::Left].get());
  const CFigure right = Distance(m.m_pMargin[ESide::Right].get(), m.m_pFrame[ESide::Right].get());
  const CFigure top = Distance(m.m_pMargin[ESide::Top].get(), m.m_pFrame[ESide::Top].get());
  const CFigure bottom =
      Distance(m.m_pFrame[ESide::Bottom].get(), m.m_pMargin[ESide::Bottom].get());
  const CFigure stampWidth =
      Distance(m.m_pMargin[ESide::Right].get(), m.m_pMargin[ESide::Left].get());
  const CFigure stampHeight =
      Distance(m.m_pMargin[ESide::Bottom].get(), m.m_pMargin[ESide::Top].get());
  const CFigure designWidth =
      Distance(m.m_pFrame[ESide::Right].get(), m.m_pFrame[ESide::Left].get());
  const CFigure designHeight =
      Distance(m.m_pFrame[ESide::Bottom].get(), m.m_pFrame[ESide::Top].get());

  const CSideArray<const CFigure*> margins{{&left, &top, &right, &bottom}};
  for (const ESide side : kSides) {
    // An undefined margin is stored as 0 with its measured flag false, so a reader must check the
    // flag to tell it from a real zero.
    m_bMarginMeasured[side] = margins[side]->m_bDefined;
    m_fMarginPx[side] = margins[side]->m_bDefined ? margins[side]->m_fValue : 0.0f;
  }

  // Centering ratios and verdicts.
  const CDirection horz =
      Centre(left, right, "Offset to Right", "Offset to Left", m_nHorzPercent, m_strHorzVerdict);
  // The zeros warning is added only when both margins exist, because an undefined margin was
  // already warned about through its line.
  if (!horz.m_bDefined) {
    m_nWithheld |= GRADE_FIG_HORZ;
    m_nHorzPercent = 0;
    if (left.m_bDefined && right.m_bDefined)
      m_warnings.push_back(
          "Horizontal centering could not be computed: the left and right margins are both zero.");
  }
  const CDirection vert =
      Centre(top, bottom, "Offset to Bottom", "Offset to Top", m_nVertPercent, m_strVertVerdict);
  if (!vert.m_bDefined) {
    m_nWithheld |= GRADE_FIG_VERT;
    m_nVertPercent = 0;
    if (top.m_bDefined && bottom.m_bDefined)
      m_warnings.push_back(
          "Vertical centering could not be computed: the top and bottom margins are both zero.");
  }

  // Grade word and text: the smaller ratio decides.
  if (horz.m_bDefined && vert.m_bDefined) {
    // Example: ratios 0.667 and 0.88 miss every row down to F-VF, since 0.667 is below 0.675, and
    // give "Fine"; the text takes the smaller percent, "Fine 67".
    m_strGrade = GradeWord(horz.m_fRatio, vert.m_fRatio);
    // Sixteen bytes hold the space, a sign, the ten digits of any int and the terminator.
    char szPercent[16];
    std::snprintf(szPercent, sizeof szPercent, " %d",
                  m_nHorzPercent < m_nVertPercent ? m_nHorzPercent : m_nVertPercent);
    m_strGradeText = m_strGrade + szPercent;
  } else {
    m_nWithheld |= GRADE_FIG_GRADE;
  }

  const bool bAllMargins =
      left.m_bDefined && right.m_bDefined && top.m_bDefined && bottom.m_bDefined;

  // Margin ratios against the largest margin, truncated.
  bool bRatios = false;
  if (bAllMargins) {
    // The largest margin is the divisor, so it gets 100 and the others lie between 0 and 100;
    // ratios are truncated, not rounded, so 80 against 120 gives 66.
    float fLargest = left.m_fValue;
    for (float f : {right.m_fValue, top.m_fValue, bottom.m_fValue})
      if (f > fLargest)
        fLargest = f;
    // A largest margin of zero means all four are zero; the ratios then stay withheld and the
    // warning after the balance reports it.
    if (fLargest > 0.0f) {
      auto ratio = [fLargest](const CFigure& margin, int& nRatio) {
        const float fQuotient = static_cast<float>(static_cast<double>(margin.m_fValue) / fLargest);
        return Truncate(static_cast<double>(fQuotient) * 100, nRatio);
      };
      // The && stops at the first failed truncation and leaves the later ratios unassigned; the
      // block below resets all four.
      bRatios = ratio(bottom, m_nBottomRatio) && ratio(left, m_nLeftRatio) &&
                ratio(right, m_nRightRatio) && ratio(top, m_nTopRatio);
    }
  }
  if (!bRatios) {
    m_nWithheld |= GRADE_FIG_MARGIN_RATIOS;
    m_nBottomRatio = m_nLeftRatio = m_nRightRatio = m_nTopRatio = 0;
  }

  // Balance of the horizontal against the vertical margins.
  bool bBalance = false;
  if (bAllMargins) {
    const float fHorzSum = static_cast<float>(static_cast<double>(left.m_fValue) + right.m_fValue);
    const float fVertSum = static_cast<float>(static_cast<double>(top.m_fValue) + bottom.m_fValue);
    if (std::isfinite(fHorzSum) && std::isfinite(fVertSum) &&
        !(fHorzSum == 0.0f && fVertSum == 0.0f)) {
      float fBalance;
      // The smaller sum is divided by the larger and the label names the smaller first: horizontal
      // 200 against vertical 250 gives "H/V" and 80 percent.
      if (fHorzSum > fVertSum) {
        fBalance = static_cast<float>(static_cast<double>(fVertSum) / fHorzSum);
        m_strBalanceLabel = "V/H";
      } else {
        fBalance = static_cast<float>(static_cast<double>(fHorzSum) / fVertSum);
        m_strBalanceLabel = "H/V";
      }
      bBalance = Truncate(static_cast<double>(fBalance) * 100 + 0.5, m_nBalancePercent);
    }
  }
  if (!bBalance) {
    m_nWithheld |= GRADE_FIG_BALANCE;
    m_strBalanceLabel.clear();
    m_nBalancePercent = 0;
  }
  // This warning appears only when all four margins were defined yet a ratio or the balance
  // failed.
  if (bAllMargins && (!bRatios || !bBalance))
    m_warnings.push_back(
        "Margin ratios and balance could not be computed: all four margins are zero.");

  // Share of the stamp outside the design.
  bool bArea = false;
  if (stampWidth.m_bDefined && stampHeight.m_bDefined && designWidth.m_bDefined &&
      designHeight.m_bDefined) {
    // Example: a stamp of 1000 by 1200 with a design of 800 by 1000 gives 1 - 800000 / 1200000,
    // about 33.33, and 33 after adding 0.5 and truncating.
    const double dStampArea = static_cast<double>(stampHeight.m_fValue) * stampWidth.m_fValue;
    if (dStampArea != 0.0) {
      const float fShare = static_cast<float>(
          (1 - (static_cast<double>(designWidth.m_fValue) * designHeight.m_fValue) / dStampArea) *
          100);
      bArea = Truncate(static_cast<double>(fShare) + 0.5, m_nMarginAreaPercent);
    } else {
      m_warnings.push_back(
          "The margins' share of the stamp could not be computed: the stamp has no area.");
    }
  }
  if (!bArea) {
    m_nWithheld |= GRADE_FIG_MARGIN_AREA;
    m_nMarginAreaPercent = 0;
  }

  // Pixel sizes.
  auto size = [this](const CFigure& figure, int& nSize, unsigned nFlag, unsigned nGroup) {
    // Adding 0.005 before truncating lifts only a value just under a whole number: 799.996 gives
    // 800 but 799.9 gives 799. A failure sets both the size's own flag and its group flag.
    if (!figure.m_bDefined || !Truncate(static_cast<double>(figure.m_fValue) + 0.005, nSize)) {
      nSize = 0;
      m_nWithheld |= nFlag | nGroup;
    }
  };
  size(stampHeight, m_nStampHeight, GRADE_FIG_STAMP_HEIGHT, GRADE_FIG_STAMP_SIZE);
  size(stampWidth, m_nStampWidth, GRADE_FIG_STAMP_WIDTH, GRADE_FIG_STAMP_SIZE);
  size(designHeight, m_nDesignHeight, GRADE_FIG_DESIGN_HEIGHT, GRADE_FIG_DESIGN_SIZE);
  size(designWidth, m_nDesignWidth, GRADE_FIG_DESIGN_WIDTH, GRADE_FIG_DESIGN_SIZE);

  // Edge ratio of the design, with 0.005 added for the two-decimal display.
  bool bEdge = false;
  // Example: a design of 800 by 1000 stores 0.805, so a two-decimal print shows the ratio raised
  // by half a hundredth.
  if (designWidth.m_bDefined && designHeight.m_bDefined) {
    if (designHeight.m_fValue != 0.0f) {
      const float fRatio =
          static_cast<float>(static_cast<double>(designWidth.m_fValue) / designHeight.m_fValue);
      m_fEdgeRatio = static_cast<float>(static_cast<double>(fRatio) + 0.005);
      bEdge = std::isfinite(m_fEdgeRatio);
    } else {
      m_warnings.push_back("Edge ratio could not be computed: the design height is zero.");
    }
  }
  // A withheld edge ratio is reset to 0 so that no partial value survives a non-finite result.
  if (!bEdge) {
    m_nWithheld |= GRADE_FIG_EDGE_RATIO;
    m_fEdgeRatio = 0.0f;
  }
}
