#pragma once
// The texts that show a grading record and the perforation gauge, shared by the desktop
// program's results panel and the command-line grader so that both show the same figures.

#include "engine/Side.h"
#include <string>

class CGradeResult;
class CMeasurement;

// "%5.2f" of the gauge + 0.005, or "SE" when there is no gauge.
std::string GaugeText(double dGauge);
// "13.94 ± 0.03": the gauge to hundredths and its uncertainty, at least 0.01; the gauge alone
// when the uncertainty is unknown (0), "SE" when there is no gauge.
std::string GaugeWithUncertaintyText(double dGauge, double dUncertainty);
// The uncertainty as shown: rounded up to hundredths, at least 0.01; 0 when unknown.
double ShownUncertainty(double dUncertainty);
// "%5.2f" of the size in inches + 0.005, or empty when there is no size.
std::string DesignSizeText(double dInches);
// "%.2f" of the stored edge ratio (which already holds its + 0.005).
std::string EdgeRatioText(float fEdgeRatio);

// The results panel as texts; a withheld figure is an empty text.
class CGradeReport {
public:
  explicit CGradeReport(const CGradeResult& result);
  virtual ~CGradeReport() = default;

  std::string m_strHorzPercent;
  std::string m_strVertPercent;
  std::string m_strHorzVerdict;
  std::string m_strVertVerdict;
  std::string m_strBottomRatio;
  std::string m_strLeftRatio;
  std::string m_strRightRatio;
  std::string m_strTopRatio;
  std::string m_strBalanceLabel;
  std::string m_strBalancePercent;
  std::string m_strMarginAreaPercent;
  std::string m_strEdgeRatio;
  std::string m_strGrade;
  std::string m_strGradeText;
  std::string m_strStampWidth;
  std::string m_strStampHeight;
  std::string m_strDesignWidth;
  std::string m_strDesignHeight;
};

// The perforation gauge of the four sides and the design size in inches at one resolution.
class CGaugeReport {
public:
  CGaugeReport(const CMeasurement& measurement, int nDpi);
  virtual ~CGaugeReport() = default;

  int m_nDpi = 0;
  CSideArray<double> m_dGauge;  // 0: no gauge
  CSideArray<std::string> m_strGauge;
  // Standard uncertainty of each gauge (0: unknown, as for rows not fitted to their holes),
  // and the gauge with it: "13.94 ± 0.03".
  CSideArray<double> m_dUncertainty;
  CSideArray<std::string> m_strGaugeWithUncertainty;
  double m_dDesignWidth = 0;
  double m_dDesignHeight = 0;
  std::string m_strDesignWidth;
  std::string m_strDesignHeight;
  // A frame line of the axis has no defined fit, so its size is unknown rather than 0.
  bool m_bDesignWidthWithheld = false;
  bool m_bDesignHeightWithheld = false;
};
