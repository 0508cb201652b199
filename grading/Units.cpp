/*
 * Turns the grading's figures into the texts a collector writes: pixel measurements become
 * millimetres rounded to hundredths, and perforation gauges become whole quarters and then
 * catalogue notation. For a measurement, PerforationNotation reads each side's edge code and
 * gauge, reduces the gauges to quarter counts and merges opposite sides into pairs. It then hands
 * the resulting texts to ComposeNotation, which lays out the words. CollectorTexts gathers the
 * resolution text, the notation and the metric sizes for one resolution. The functions keep no
 * state beyond a constant table of fraction signs.
 */
#include "grading/Units.h"

#include "engine/Measurement.h"
#include "grading/GradeResult.h"
#include "grading/PerfGauge.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double MM_PER_INCH = 25.4;

// NaN, infinities, zero and negative values all count as no gauge, so QuarterCount gives them 0
// and the texts treat them as unknown.
bool IsGauge(double dGauge) { return std::isfinite(dGauge) && dGauge > 0; }

// Quarters of a gauge as a whole number; 0 for no gauge.
long long QuarterCount(double dGauge) { return IsGauge(dGauge) ? std::llround(dGauge * 4) : 0; }

// Zero and negative counts, including the -1 that marks a split pair, give "?".
std::string QuarterCountText(long long nQuarters) {
  if (nQuarters <= 0)
    return "?";
  static const char* const kFractions[4] = {"", "\u00bc", "\u00bd", "\u00be"};
  // Example: 54 quarters gives whole 13 and remainder 2, so "13½"; 2 quarters gives whole 0 with
  // remainder 2, so the zero is dropped and the text is "½"; 4 quarters gives "1".
  const long long nWhole = nQuarters / 4;
  return (nWhole > 0 || nQuarters % 4 == 0 ? std::to_string(nWhole) : std::string()) +
         kFractions[nQuarters % 4];
}

}  // namespace

// Not-a-number and infinities pass through unchanged. Example: -0.125 becomes -12.5 hundredths,
// which rounds away from zero to -13, so -0.13.
double RoundHundredths(double dValue) {
  if (!std::isfinite(dValue))
    return dValue;
  return std::round(dValue * 100) / 100;
}

// Builds the text by hand from a whole count of hundredths, so the point is always '.', and takes
// the sign apart so the digit arithmetic stays on a positive number. Example: -0.5 gives -50
// hundredths, absolute 50, so "-0" then "." then 5 and 0: "-0.50"; -0.004 rounds to 0 hundredths
// and prints "0.00".
std::string HundredthsText(double dValue) {
  if (!std::isfinite(dValue))
    return std::string();
  const long long nHundredths = std::llround(dValue * 100);
  const long long nAbs = nHundredths < 0 ? -nHundredths : nHundredths;
  std::string strText = nHundredths < 0 ? "-" : "";
  strText += std::to_string(nAbs / 100);
  strText += '.';
  strText += static_cast<char>('0' + nAbs % 100 / 10);
  strText += static_cast<char>('0' + nAbs % 10);
  return strText;
}

// A resolution below 1 gives 0 rather than dividing by zero or a negative. Example: 19.1 px at 300
// dpi is 19.1 × 25.4 / 300 = 1.617…, rounded to 1.62 mm.
double PixelsToMillimetres(double dPixels, int nDpi) {
  if (nDpi < 1)
    return 0;
  return RoundHundredths(dPixels * MM_PER_INCH / nDpi);
}

CMetricSizes MetricSizes(const CGradeResult& result, int nDpi) {
  CMetricSizes sizes;
  for (const ESide side : kSides) {
    // A side is shown only when the grading measured it and the resolution is usable; sides not
    // shown keep whatever values the array starts with.
    sizes.m_bMargin[side] = result.m_bMarginMeasured[side] && nDpi >= 1;
    if (!sizes.m_bMargin[side])
      continue;
    sizes.m_dMarginPx[side] = RoundHundredths(static_cast<double>(result.m_fMarginPx[side]));
    sizes.m_dMarginMm[side] = PixelsToMillimetres(sizes.m_dMarginPx[side], nDpi);
  }
  // Each entry binds a figure's whole-pixel size to references into sizes, so one loop fills the
  // stamp's and the design's width and height; the array is const, but the writes go through the
  // references.
  const struct {
    unsigned nFigure;
    int nPixels;
    bool& bShown;
    double& dMm;
  } kSizes[] = {
      {GRADE_FIG_STAMP_WIDTH, result.m_nStampWidth, sizes.m_bStamp[0], sizes.m_dStampMm[0]},
      {GRADE_FIG_STAMP_HEIGHT, result.m_nStampHeight, sizes.m_bStamp[1], sizes.m_dStampMm[1]},
      {GRADE_FIG_DESIGN_WIDTH, result.m_nDesignWidth, sizes.m_bDesign[0], sizes.m_dDesignMm[0]},
      {GRADE_FIG_DESIGN_HEIGHT, result.m_nDesignHeight, sizes.m_bDesign[1], sizes.m_dDesignMm[1]},
  };
  for (const auto& size : kSizes) {
    size.bShown = !result.IsWithheld(size.nFigure) && nDpi >= 1;
    if (size.bShown)
      size.dMm = PixelsToMillimetres(size.nPixels, nDpi);
  }
  return sizes;
}

std::string MetricPairText(const bool bShown[2], const double dMm[2]) {
  return bShown[0] && bShown[1]
             ? HundredthsText(dMm[0]) + " \u00d7 " + HundredthsText(dMm[1]) + " mm"
             : std::string();
}

// Example: 13.6 is 54.4 quarters, rounded to 54, so 13.5.
double NearestQuarter(double dGauge) { return static_cast<double>(QuarterCount(dGauge)) / 4; }

// Rounds its argument to quarters again, so any gauge is accepted, not only an exact quarter; no
// gauge yields an empty text rather than "?".
std::string QuarterText(double dQuarter) {
  const long long nQuarters = QuarterCount(dQuarter);
  return nQuarters > 0 ? QuarterCountText(nQuarters) : std::string();
}

// Reads only the flags and texts in figures, never gauges, so any caller that fills
// CNotationFigures gets the same layout.
std::string ComposeNotation(const CNotationFigures& figures) {
  constexpr ESide kClockwise[4] = {ESide::Top, ESide::Right, ESide::Bottom, ESide::Left};
  const CSideArray<bool>& perforated = figures.m_bPerforated;
  int nPerforated = 0;
  for (const ESide side : kSides)
    nPerforated += perforated[side] ? 1 : 0;
  if (nPerforated == 0)
    return "Imperf";

  const bool bHorzPair = perforated[ESide::Top] || perforated[ESide::Bottom];
  const bool bVertPair = perforated[ESide::Left] || perforated[ESide::Right];
  const std::string& strHorz = figures.m_strPair[0];
  const std::string& strVert = figures.m_strPair[1];

  std::string strText = "Perf ";
  bool bSuffix = true;
  // Any split pair lists every perforated side on its own, clockwise from top, including the sides
  // of a pair that agrees. Example: top 13, right 13½, bottom 13, left 12½ splits left and right
  // and gives "Perf 13 × 13½ × 13 × 12½".
  if (figures.m_bSplit[0] || figures.m_bSplit[1]) {
    std::vector<std::string> parts;
    for (const ESide side : kClockwise)
      if (perforated[side])
        parts.push_back(figures.m_strSide[side]);
    for (std::size_t i = 0; i < parts.size(); ++i)
      strText += (i > 0 ? " \u00d7 " : "") + parts[i];
  } else if (bHorzPair && bVertPair) {
    // Equal pairs collapse to one figure, so a stamp perforated 12 all round reads "Perf 12".
    strText += strHorz;
    if (strHorz != strVert)
      strText += " \u00d7 " + strVert;
  } else {
    strText += bHorzPair ? strHorz : strVert;
    // Here only one pair has perforated sides, so two perforated sides must be both sides of that
    // pair; the direction word then replaces the imperf. list.
    if (nPerforated == 2) {
      strText += bHorzPair ? " horizontally" : " vertically";
      bSuffix = false;
    }
  }
  // Cut sides are named clockwise from top and joined by " and ". Example: top, left and right at
  // 12 give "Perf 12, imperf. at bottom"; a lone top side at 14 gives "Perf 14, imperf. at right
  // and bottom and left".
  if (bSuffix && nPerforated < 4) {
    strText += ", imperf. at ";
    bool bFirst = true;
    for (const ESide side : kClockwise) {
      if (perforated[side])
        continue;
      strText += (bFirst ? "" : " and ") + std::string(SideName(side));
      bFirst = false;
    }
  }
  return strText;
}

// An unperforated side gets quarter count 0, so it never splits a pair. A perforated side with no
// usable gauge also gets 0, and its own text is "?".
std::string PerforationNotation(const CSideArray<bool>& perforated,
                                const CSideArray<double>& gauges) {
  CSideArray<long long> quarters;
  CNotationFigures figures;
  figures.m_bPerforated = perforated;
  for (const ESide side : kSides) {
    quarters[side] = perforated[side] ? QuarterCount(gauges[side]) : 0;
    figures.m_strSide[side] = QuarterCountText(quarters[side]);
  }
  // A pair's value: its perforated sides' common quarter, -1 when they differ, 0 unknown.
  const auto pairValue = [&](ESide first, ESide second) -> long long {
    const long long a = quarters[first], b = quarters[second];
    if (a > 0 && b > 0)
      return a == b ? a : -1;
    // Example: top at 54 quarters with bottom unmeasured gives the pair 54; both unmeasured gives
    // 0.
    return a > 0 ? a : b;
  };
  const long long nPairs[2] = {pairValue(ESide::Top, ESide::Bottom),
                               pairValue(ESide::Left, ESide::Right)};
  for (int i = 0; i < 2; ++i) {
    // A negative pair value marks the pair as split, which switches ComposeNotation to listing the
    // sides one by one.
    figures.m_bSplit[i] = nPairs[i] < 0;
    figures.m_strPair[i] = QuarterCountText(nPairs[i]);
  }
  return ComposeNotation(figures);
}

std::string PerforationNotation(const CMeasurement& measurement, int nDpi) {
  if (HasFittedRows(measurement))
    return CatalogueNotation(SideGauges(measurement, nDpi));
  CSideArray<bool> perforated;
  CSideArray<double> gauges;
  for (const ESide side : kSides) {
    perforated[side] = measurement.m_chEdge[SideIndex(side)] == 'P';
    gauges[side] = measurement.GetPerfGauge(side, nDpi);
  }
  return PerforationNotation(perforated, gauges);
}

// Collects, in kSides order, each side coded 'P' whose gauge rounds to no quarter.
std::string PerforationUnknownText(const CMeasurement& measurement, int nDpi) {
  std::vector<std::string> sides;
  for (const ESide side : kSides)
    if (measurement.m_chEdge[SideIndex(side)] == 'P' &&
        QuarterCount(measurement.GetPerfGauge(side, nDpi)) <= 0)
      sides.emplace_back(SideName(side));
  if (sides.empty())
    return std::string();
  std::string strSides;
  // Joins the names as an English list. Example: left, top and right give "left, top and right";
  // two names are joined by " and " alone.
  for (std::size_t i = 0; i < sides.size(); ++i)
    strSides += (i == 0 ? "" : i + 1 == sides.size() ? " and " : ", ") + sides[i];
  const bool bOne = sides.size() == 1;
  return "No holes were found on the " + strSides + (bOne ? " side" : " sides") + ": if " +
         (bOne ? "it is" : "they are") + " cut straight, give " + (bOne ? "it" : "them") +
         " the code I (Specify Features, or its Auto button).";
}

// The one dpi value drives both the notation's gauges and the millimetre sizes, so every text
// agrees with the resolution text shown beside them.
CCollectorTexts CollectorTexts(const CGradeResult& result, const CMeasurement& measurement,
                               const CResolution& resolution) {
  CCollectorTexts texts;
  texts.m_strResolution = ResolutionText(resolution);
  texts.m_strNotation = PerforationNotation(measurement, resolution.m_nDpi);
  const CMetricSizes mm = MetricSizes(result, resolution.m_nDpi);
  // A margin that was not measured, and every margin when the dpi is below 1, keeps an empty text.
  for (const ESide side : kSides)
    if (mm.m_bMargin[side])
      texts.m_strMarginMm[side] = HundredthsText(mm.m_dMarginMm[side]) + " mm  (" +
                                  HundredthsText(mm.m_dMarginPx[side]) + " px)";
  texts.m_strStampMm = MetricPairText(mm.m_bStamp, mm.m_dStampMm);
  texts.m_strDesignMm = MetricPairText(mm.m_bDesign, mm.m_dDesignMm);
  return texts;
}
