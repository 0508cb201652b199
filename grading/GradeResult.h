#pragma once
// The grading record: margins, centering ratios and verdicts, grade word, margin ratios,
// balance, margin-area share, pixel sizes and edge ratio of one finished measurement.

#include "engine/Side.h"

#include <string>
#include <vector>

class CMeasurement;

// Figures that can be withheld when a line they need has no defined fit or a division
// meets zero over zero. A withheld figure keeps its field at 0 / "" and is never shown.
enum : unsigned {
  GRADE_FIG_HORZ = 1u << 0,   // m_nHorzPercent, m_strHorzVerdict
  GRADE_FIG_VERT = 1u << 1,   // m_nVertPercent, m_strVertVerdict
  GRADE_FIG_GRADE = 1u << 2,  // m_strGrade, m_strGradeText
  GRADE_FIG_MARGIN_RATIOS = 1u << 3,
  GRADE_FIG_BALANCE = 1u << 4,  // m_strBalanceLabel, m_nBalancePercent
  GRADE_FIG_MARGIN_AREA = 1u << 5,
  GRADE_FIG_STAMP_SIZE = 1u << 6,   // m_nStampWidth, m_nStampHeight (each may be withheld alone)
  GRADE_FIG_DESIGN_SIZE = 1u << 7,  // m_nDesignWidth, m_nDesignHeight
  GRADE_FIG_EDGE_RATIO = 1u << 8,
  // Finer flags for the four sizes; the matching *_SIZE flag is set along with any of them.
  GRADE_FIG_STAMP_WIDTH = 1u << 9,
  GRADE_FIG_STAMP_HEIGHT = 1u << 10,
  GRADE_FIG_DESIGN_WIDTH = 1u << 11,
  GRADE_FIG_DESIGN_HEIGHT = 1u << 12,
};

class CGradeResult {
public:
  // Missing lines and lines without a defined fit are allowed: the figures that need
  // them are withheld and a warning names the line.
  explicit CGradeResult(const CMeasurement& measurement);
  virtual ~CGradeResult() = default;

  bool IsWithheld(unsigned nFigure) const { return (m_nWithheld & nFigure) != 0; }

  int m_nHorzPercent = 0;
  int m_nVertPercent = 0;
  std::string m_strHorzVerdict;
  std::string m_strVertVerdict;
  int m_nBottomRatio = 0;
  int m_nLeftRatio = 0;
  int m_nRightRatio = 0;
  int m_nTopRatio = 0;
  std::string m_strBalanceLabel;
  int m_nBalancePercent = 0;
  int m_nMarginAreaPercent = 0;
  int m_nStampHeight = 0;
  int m_nStampWidth = 0;
  int m_nDesignHeight = 0;
  int m_nDesignWidth = 0;
  float m_fEdgeRatio = 0.0f;
  // Each margin in pixels, paper edge to frame, as the centering used it; 0 and not
  // measured when a line it needs has no defined fit.
  CSideArray<float> m_fMarginPx;
  CSideArray<bool> m_bMarginMeasured;
  std::string m_strGrade;
  std::string m_strGradeText;

  // Which figures could not be computed, and why, one sentence per side or cause
  // ("Left edge could not be measured: no edge points found."), edges before frames.
  unsigned m_nWithheld = 0;
  std::vector<std::string> m_warnings;
};
