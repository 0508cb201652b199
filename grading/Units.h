#pragma once
// What collectors write down: sizes in millimetres, gauges to the nearest quarter and the
// stamp's perforation in catalogue notation ("Perf 14 × 13½"). Plain functions over the
// grading's figures; every text is the same in every locale. Fractions are UTF-8 (¼ ½ ¾).

#include "engine/Side.h"
#include "grading/Resolution.h"

#include <string>

class CGradeResult;
class CMeasurement;

// Nearest hundredth, halves away from zero.
double RoundHundredths(double dValue);
// Two decimals with a point ("12.34", "-0.50"); empty for a value that is not finite.
std::string HundredthsText(double dValue);
// Pixels at a resolution in millimetres (pixels x 25.4 / dpi), rounded to 0.01; 0 when the
// resolution is below 1.
double PixelsToMillimetres(double dPixels, int nDpi);

// Margins, stamp and design sizes in millimetres at one resolution. The margins in pixels are
// rounded to 0.01 first and the millimetres come from those, so that a reader can check
// mm = px x 25.4 / dpi on the figures shown; stamp and design sizes come from the whole
// pixels the reports show. A figure the grading withheld is not measured here either.
struct CMetricSizes {
  CSideArray<bool> m_bMargin;
  CSideArray<double> m_dMarginPx;
  CSideArray<double> m_dMarginMm;
  bool m_bStamp[2] = {false, false};  // width, height
  bool m_bDesign[2] = {false, false};
  double m_dStampMm[2] = {0, 0};
  double m_dDesignMm[2] = {0, 0};
};
CMetricSizes MetricSizes(const CGradeResult& result, int nDpi);
// "20.10 × 24.30 mm" for a width and height; empty unless both are shown.
std::string MetricPairText(const bool bShown[2], const double dMm[2]);

// The desktop form's column of collector's figures at the scan's resolution: "600 dpi (from
// the file)", the perforation notation, each margin as "1.62 mm  (19.10 px)", the stamp and
// the design as "20.10 × 24.30 mm"; empty where the grading withheld a figure.
struct CCollectorTexts {
  std::string m_strResolution;
  std::string m_strNotation;
  CSideArray<std::string> m_strMarginMm;
  std::string m_strStampMm;
  std::string m_strDesignMm;
};
CCollectorTexts CollectorTexts(const CGradeResult& result, const CMeasurement& measurement,
                               const CResolution& resolution);

// Nearest quarter of a gauge; 0 for no gauge (not positive or not finite).
double NearestQuarter(double dGauge);
// "12", "12¼", "12½", "12¾" for a value in quarters; empty for 0.
std::string QuarterText(double dQuarter);

// The stamp's perforation as catalogues write it, from which sides are perforated and their
// gauges (0: perforated but not measured), in the order left, top, right, bottom:
//   "Perf 12"                     every side to the same quarter
//   "Perf 14 × 13½"               top and bottom first, then left and right
//   "Perf 12 vertically"          left and right only ("horizontally": top and bottom only)
//   "Imperf"                      no side perforated
//   "Perf 13 × 13½ × 13 × 12½"    the two sides of a pair differ: top, right, bottom, left
//   ", imperf. at bottom"         added for cut sides (top, right, bottom, left, " and ")
// A pair whose perforated sides have no gauge shows "?".
std::string PerforationNotation(const CSideArray<bool>& perforated,
                                const CSideArray<double>& gauges);
// The same for a finished measurement at a resolution (edge code 'P' is perforated); rows
// fitted to their holes give the notation of grading/PerfGauge.h instead.
std::string PerforationNotation(const CMeasurement& measurement, int nDpi);

// The notation's figures: each perforated side's text, and each pair's (horizontal: top and
// bottom; vertical: left and right) unless its sides differ (split), when the sides are
// listed on their own.
struct CNotationFigures {
  CSideArray<bool> m_bPerforated;
  CSideArray<std::string> m_strSide;
  std::string m_strPair[2];
  bool m_bSplit[2] = {false, false};
};
// The notation as PerforationNotation lays it out, from the figures' texts.
std::string ComposeNotation(const CNotationFigures& figures);

// Why a notation shows "?": "No holes were found on the left and top sides: if they are cut
// straight, give them the code I (Specify Features, or its Auto button)."; empty when every
// side coded perforate has its gauge.
std::string PerforationUnknownText(const CMeasurement& measurement, int nDpi);
