/*
 * Turns a grading record and a measurement's gauges and design sizes into display texts.
 * CGradeReport empties each figure the record marks withheld; CGaugeReport asks the measurement
 * for each side's gauge and uncertainty at one resolution and formats them, and the design sizes,
 * through the free functions here.
 */
#include "grading/GradeReport.h"

#include "grading/FigureText.h"
#include "grading/GradeResult.h"
#include "grading/Units.h"
#include "engine/Measurement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// An infinite gauge (from a vanishing hole spacing) is no figure either.
bool Showable(double dValue) { return std::isfinite(dValue) && dValue > 0; }

// A withheld figure gives an empty text, never "0", so it cannot be read as a real zero.
std::string Number(int nValue, bool bWithheld) {
  return bWithheld ? std::string() : std::to_string(nValue);
}

// A missing frame line, one without a fit or one at a non-finite position leaves its axis without
// a design size.
bool FrameUsable(const CFeatureLine* pLine) {
  return pLine != nullptr && pLine->m_bFitDefined && std::isfinite(pLine->m_dPosition);
}

}  // namespace

// Example: 13.941 becomes 13.946 and prints as "13.95"; a zero, negative, infinite or NaN gauge
// gives "SE".
std::string GaugeText(double dGauge) {
  return Showable(dGauge) ? FixedFigure(dGauge + 0.005, 2, 5) : std::string("SE");
}

std::string GaugeWithUncertaintyText(double dGauge, double dUncertainty) {
  if (!Showable(dGauge))
    return "SE";
  // The gauge as GaugeText gives it, so that both texts of a side show the same figure.
  std::string strGauge = GaugeText(dGauge);
  // GaugeText pads to five characters; the padding is cut here so that no gap comes before the
  // figure.
  strGauge.erase(0, strGauge.find_first_not_of(' '));
  if (!Showable(dUncertainty))
    return strGauge;
  return strGauge + " \u00b1 " + HundredthsText(ShownUncertainty(dUncertainty));
}

// Example: 0.0231 gives 0.03, and 0.001 becomes 0.01 through the max. The 1e-6 keeps 0.07, whose
// product with 100 comes out a hair above 7, from rising to 0.08.
double ShownUncertainty(double dUncertainty) {
  if (!Showable(dUncertainty))
    return 0;
  // Rounded up, so that a small uncertainty never reads as none.
  return std::max(0.01, std::ceil(dUncertainty * 100 - 1e-6) / 100);
}

std::string DesignSizeText(double dInches) {
  return Showable(dInches) ? FixedFigure(dInches + 0.005, 2, 5) : std::string();
}

// A withheld ratio is stored as 0 and would print "0.00", so the constructor checks the flag
// before calling this.
std::string EdgeRatioText(float fEdgeRatio) {
  return std::isfinite(fEdgeRatio) ? FixedFigure(static_cast<double>(fEdgeRatio), 2)
                                   : std::string();
}

// The four margin ratios share one flag, and the grade word and grade text another, so each group
// appears or vanishes together.
CGradeReport::CGradeReport(const CGradeResult& r) {
  const bool bHorz = r.IsWithheld(GRADE_FIG_HORZ);
  const bool bVert = r.IsWithheld(GRADE_FIG_VERT);
  const bool bRatios = r.IsWithheld(GRADE_FIG_MARGIN_RATIOS);
  const bool bBalance = r.IsWithheld(GRADE_FIG_BALANCE);
  m_strHorzPercent = Number(r.m_nHorzPercent, bHorz);
  m_strVertPercent = Number(r.m_nVertPercent, bVert);
  m_strHorzVerdict = bHorz ? std::string() : r.m_strHorzVerdict;
  m_strVertVerdict = bVert ? std::string() : r.m_strVertVerdict;
  m_strBottomRatio = Number(r.m_nBottomRatio, bRatios);
  m_strLeftRatio = Number(r.m_nLeftRatio, bRatios);
  m_strRightRatio = Number(r.m_nRightRatio, bRatios);
  m_strTopRatio = Number(r.m_nTopRatio, bRatios);
  m_strBalanceLabel = bBalance ? std::string() : r.m_strBalanceLabel;
  m_strBalancePercent = Number(r.m_nBalancePercent, bBalance);
  m_strMarginAreaPercent = Number(r.m_nMarginAreaPercent, r.IsWithheld(GRADE_FIG_MARGIN_AREA));
  m_strEdgeRatio =
      r.IsWithheld(GRADE_FIG_EDGE_RATIO) ? std::string() : EdgeRatioText(r.m_fEdgeRatio);
  m_strGrade = r.IsWithheld(GRADE_FIG_GRADE) ? std::string() : r.m_strGrade;
  m_strGradeText = r.IsWithheld(GRADE_FIG_GRADE) ? std::string() : r.m_strGradeText;
  m_strStampWidth = Number(r.m_nStampWidth, r.IsWithheld(GRADE_FIG_STAMP_WIDTH));
  m_strStampHeight = Number(r.m_nStampHeight, r.IsWithheld(GRADE_FIG_STAMP_HEIGHT));
  m_strDesignWidth = Number(r.m_nDesignWidth, r.IsWithheld(GRADE_FIG_DESIGN_WIDTH));
  m_strDesignHeight = Number(r.m_nDesignHeight, r.IsWithheld(GRADE_FIG_DESIGN_HEIGHT));
}

CGaugeReport::CGaugeReport(const CMeasurement& m, int nDpi) : m_nDpi(nDpi) {
  for (const ESide side : kSides) {
    m_dGauge[side] = m.GetPerfGauge(side, nDpi);
    m_strGauge[side] = GaugeText(m_dGauge[side]);
    m_dUncertainty[side] = m.GetPerfGaugeUncertainty(side, nDpi);
    m_strGaugeWithUncertainty[side] =
        GaugeWithUncertaintyText(m_dGauge[side], m_dUncertainty[side]);
  }
  // The withheld flags come from the frame lines alone; a size that is computed but not positive
  // still leaves its text empty while its flag stays false.
  m_bDesignWidthWithheld =
      !FrameUsable(m.m_pFrame[ESide::Left].get()) || !FrameUsable(m.m_pFrame[ESide::Right].get());
  m_bDesignHeightWithheld =
      !FrameUsable(m.m_pFrame[ESide::Top].get()) || !FrameUsable(m.m_pFrame[ESide::Bottom].get());
  if (!m_bDesignWidthWithheld) {
    m_dDesignWidth = m.GetDesignSize(EAxis::Horizontal, nDpi);
    m_strDesignWidth = DesignSizeText(m_dDesignWidth);
  }
  if (!m_bDesignHeightWithheld) {
    m_dDesignHeight = m.GetDesignSize(EAxis::Vertical, nDpi);
    m_strDesignHeight = DesignSizeText(m_dDesignHeight);
  }
}
