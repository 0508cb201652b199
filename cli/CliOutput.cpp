/*
 * Turns one graded scan into a fixed-column text report or a JSON report, and prints JSON in its
 * own layout. TextReport walks the image, the measurement, the grade report, the metric sizes and
 * the gauge report in a fixed order, printing "--" for any figure that is empty. JsonReport reads
 * the same objects but takes numbers from the grade result, turning withheld figures and
 * non-finite values into null. DumpJson then prints that tree two spaces per level and writes
 * floats through ExactFigure. Both report builders dereference m_pMeasurement, m_pReport, m_pGauge
 * and m_pResult without checking them, so these must be set first.
 */
#include "cli/CliOutput.h"

#include "grading/FigureText.h"
#include "grading/Resolution.h"

#include "grading/Units.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace {

// The placeholder for every figure not shown, used by Shown and therefore by Field and Centred.
constexpr const char* kMissing = "--";

// The printf attribute lets the compiler check each call's arguments against its format string.
std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 511 characters is cut at the buffer's end by vsnprintf, so each call formats
// a single short field or line.
std::string Format(const char* pszFormat, ...) {
  char szText[512];
  va_list args;
  va_start(args, pszFormat);
  std::vsnprintf(szText, sizeof szText, pszFormat, args);
  va_end(args);
  return szText;
}

// Returns a reference to one of its arguments, so when strMissing is a temporary such as "" the
// result must be used within the same full expression, as the Format calls here do.
const std::string& Or(const std::string& strText, const std::string& strMissing) {
  return strText.empty() ? strMissing : strText;
}

std::string Shown(const std::string& strText) { return strText.empty() ? kMissing : strText; }

// Right-aligns a number-like text in a field, "--" when empty.
std::string Field(const std::string& strText, int nWidth) {
  // "%*s" takes the width from nWidth and pads on the left; longer text is not cut and pushes
  // later columns right. Example: Field("7", 4) gives "   7" and Field("", 4) gives "  --".
  return Format("%*s", nWidth, Shown(strText).c_str());
}

// Pads on the left only. Example: "0.8" in width 5 gives (5 - 3) / 2 = 1 space, " 0.8"; text as
// wide as the field or wider gets no padding.
std::string Centred(const std::string& strText, int nWidth) {
  const std::string strShown = Shown(strText);
  const int nLeft = (nWidth - static_cast<int>(strShown.size())) / 2;
  return std::string(nLeft > 0 ? nLeft : 0, ' ') + strShown;
}

// "300 dpi (default: the file holds no resolution)", or the camera's resolution set aside.
std::string ResolutionLine(const CScanGrading& g) {
  // A positive m_nCameraDpi means the file held a resolution that was set aside, so the note names
  // that figure instead of saying none was found.
  const std::string strDefault =
      g.m_nCameraDpi > 0 ? "default: the file's " + std::to_string(g.m_nCameraDpi) +
                               " dpi is a camera's"
                         : std::string("default: the file holds no resolution");
  return ResolutionText(g.Resolution(), strDefault.c_str());
}

// JSON has no NaN or infinity, so those become null.
CJson Number(double dValue) { return std::isfinite(dValue) ? CJson(dValue) : CJson(nullptr); }

// A withheld figure becomes null rather than exposing the stored value.
CJson Integer(int nValue, bool bWithheld) { return bWithheld ? CJson(nullptr) : CJson(nValue); }

CJson Text(const std::string& strText, bool bWithheld) {
  return bWithheld ? CJson(nullptr) : CJson(strText);
}

// A missing line is null. Position, slope and intercept are null unless the fit is defined, while
// count, spread and correlation are always written.
CJson LineJson(const CFeatureLine* pLine, bool bAdjusted = false) {
  if (pLine == nullptr)
    return nullptr;
  const bool bFit = pLine->m_bFitDefined;
  CJson line;
  line["adjusted"] = bAdjusted;
  line["count"] = pLine->m_nCount;
  line["position"] = bFit ? Number(pLine->m_dPosition) : CJson(nullptr);
  line["slope"] = bFit ? Number(pLine->m_dSlope) : CJson(nullptr);
  line["intercept"] = bFit ? Number(pLine->m_dIntercept) : CJson(nullptr);
  line["spread"] = Number(pLine->m_dSpread);
  line["correlation"] = Number(pLine->m_dCorrelation);
  return line;
}

// Gaps and pitch are always written; holes and dropped only for a row that IsFitted.
CJson PerfRowJson(const CPerfRow* pRow) {
  if (pRow == nullptr)
    return nullptr;
  CJson row;
  row["gaps"] = pRow->m_nGaps;
  row["pitch"] = Number(pRow->m_dPitch);
  // Rows fitted to their holes: holes in the fit and holes left out as missed or doubled.
  row["holes"] = pRow->IsFitted() ? CJson(pRow->m_nHoles) : CJson(nullptr);
  row["dropped"] = pRow->IsFitted() ? CJson(pRow->m_nDropped) : CJson(nullptr);
  return row;
}

// "12.34 x 56.78", "--" for a figure not measured.
std::string MmPair(const bool bShown[2], const double dMm[2]) {
  // Each figure takes a six-wide field, so a missing one prints as "    --".
  return Field(bShown[0] ? HundredthsText(dMm[0]) : "", 6) + " x " +
         Field(bShown[1] ? HundredthsText(dMm[1]) : "", 6);
}

// Quarters of the perforated sides; empty for a cut side or one without a gauge.
CSideArray<std::string> QuarterTexts(const CMeasurement& m, const CGaugeReport& gauge) {
  // Only sides coded 'P' get a quarter; cut sides stay empty and print as "--".
  CSideArray<std::string> texts;
  for (const ESide side : kSides)
    if (m.m_chEdge[SideIndex(side)] == 'P')
      texts[side] = QuarterText(NearestQuarter(gauge.m_dGauge[side]));
  return texts;
}

// "± 0.02", empty when the side's uncertainty is unknown.
std::string UncertaintyText(const CGaugeReport& gauge, ESide side) {
  // Only a positive ShownUncertainty is printed; anything else yields the empty text.
  const double dShown = ShownUncertainty(gauge.m_dUncertainty[side]);
  return dShown > 0 ? "\u00b1 " + HundredthsText(dShown) : std::string();
}

// A figure as the report shows it ("11.99", " 0.71") as a number; null for a text that is no
// number ("SE", empty).
CJson ShownNumber(const std::string& strText) {
  // Report figures are padded on the left, so leading spaces are skipped. An empty or all-space
  // text gives null.
  const std::size_t nStart = strText.find_first_not_of(' ');
  if (nStart == std::string::npos)
    return nullptr;
  double dValue = 0;
  const char* pEnd = strText.data() + strText.size();
  // from_chars must consume every remaining character, so text with trailing letters such as "SE"
  // or "12x" gives null rather than a partial number.
  const auto result = std::from_chars(strText.data() + nStart, pEnd, dValue);
  if (result.ec != std::errc() || result.ptr != pEnd || !std::isfinite(dValue))
    return nullptr;
  return dValue;
}

// Null when the figure was not measured or is not finite.
CJson Hundredths(bool bShown, double dValue) {
  return bShown && std::isfinite(dValue) ? CJson(dValue) : CJson(nullptr);
}

void AppendEscaped(std::string& strOut, const std::string& strText) {
  // Replaces bytes that are not UTF-8 rather than failing on odd file names.
  strOut += CJson(strText).dump(-1, ' ', false, CJson::error_handler_t::replace);
}

// Only a scan with checks gets the section, so a clean report reads as before.
std::string ChecksSection(const std::vector<CCheck>& checks) {
  if (checks.empty())
    return std::string();
  std::string s = "\n  Checks\n";
  // A check tied to no line is labelled "scan".
  for (const CCheck& check : checks)
    s += "    " + (check.m_line ? check.LineKey() : std::string("scan")) + ": " +
         check.m_strMessage + "\n";
  return s;
}

// Always an array, empty when there are no checks, whereas the text section is left out entirely.
CJson ChecksJson(const std::vector<CCheck>& checks) {
  CJson json = CJson::array();
  for (const CCheck& check : checks) {
    CJson entry;
    entry["line"] = check.m_line ? CJson(check.LineKey()) : CJson(nullptr);
    entry["code"] = check.m_strCode;
    entry["message"] = check.m_strMessage;
    json.push_back(entry);
  }
  return json;
}

// The method is always said: reports of the two methods differ in their figures.
std::string MethodLines(const CScanGrading& g) {
  std::string s = std::string("  Method     ") + MethodName(g.m_method) + "\n";
  // The Edges line appears only when edges were to be read from the scan, and it says whether that
  // reading succeeded.
  if (g.m_bAutoEdges)
    s += g.m_bEdgesDetected ? "  Edges      read from the scan (P perforated, I cut)\n"
                            : "  Edges      could not be read from the scan: PPPP assumed\n";
  return s;
}

}  // namespace

// Joins the non-empty parts with ", " in the order country, catalogue, note. Example: country "X",
// empty catalogue, note "Y" gives "X, Y".
std::string StampDetailsLine(const CStampDetails& details) {
  std::string strLine;
  for (const std::string* pPart :
       {&details.m_strCountry, &details.m_strCatalogue, &details.m_strNote}) {
    if (pPart->empty())
      continue;
    strLine += (strLine.empty() ? "" : ", ") + *pPart;
  }
  // The report is read line by line: a line break or control byte typed into a detail must not
  // start a line of its own or move the terminal's cursor.
  for (char& ch : strLine)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
      ch = ' ';
  return strLine;
}

// Null when IsEmpty; otherwise all three keys are written, empty ones as "".
CJson StampDetailsJson(const CStampDetails& details) {
  if (details.IsEmpty())
    return nullptr;
  CJson stamp;
  stamp["country"] = details.m_strCountry;
  stamp["catalogue"] = details.m_strCatalogue;
  stamp["note"] = details.m_strNote;
  return stamp;
}

// Sections follow a fixed order: image, features, method, corrections, stamp, centering, margin
// comparisons, ratios, margins, design size, gauge, then warnings and checks only when present.
std::string TextReport(const CScanGrading& g) {
  std::string s;
  s += g.m_strPath + "\n";
  s += Format("  Image      %d x %d px, %d bits per pixel, ", g.m_nWidth, g.m_nHeight,
              g.m_nBitCount) +
       ResolutionLine(g) + "\n";
  // Orientation 1 is treated as upright here and in the JSON's "turned".
  if (g.m_nOrientation != 1)
    s += "  Upright    " + OrientationText(g.m_nOrientation) + "\n";
  const CMeasurement& m = *g.m_pMeasurement;
  // "%.4s" stops after four bytes, so the code arrays need no terminator.
  s += Format("  Features   edges %.4s, frames %.4s (left, top, right, bottom)\n", m.m_chEdge,
              m.m_chFrame);
  s += MethodLines(g);
  if (!g.m_strCorrections.empty()) {
    s += "  Corrections " + g.m_strCorrections + "\n";
    if (!g.m_handLines.IsEmpty())
      s += "             placed by hand: " + g.m_handLines.Names() + "\n";
  }
  if (!g.m_details.IsEmpty())
    s += "  Stamp      " + StampDetailsLine(g.m_details) + "\n";

  const CGradeReport& r = *g.m_pReport;
  s += "\n";
  s += "  Centering                           Scorix\n";
  // The Scorix column runs over both rows: the grade beside Horizontal, its text beside Vertical.
  s += "    Horizontal " + Field(r.m_strHorzPercent, 4) + "  " +
       Format("%-20s", Or(r.m_strHorzVerdict, "").c_str()) + Shown(r.m_strGrade) + "\n";
  s += "    Vertical   " + Field(r.m_strVertPercent, 4) + "  " +
       Format("%-20s", Or(r.m_strVertVerdict, "").c_str()) + Shown(r.m_strGradeText) + "\n";

  s += "\n";
  s += "  Margin Comparisons\n";
  s += "    Balance " + Format("%-3s", Or(r.m_strBalanceLabel, "").c_str()) + " " +
       Field(r.m_strBalancePercent, 4) + "     % of Stamp " + Field(r.m_strMarginAreaPercent, 4) +
       "\n";

  s += "\n";
  s += "  Margin Ratios\n";
  s += "              " + Centred(r.m_strTopRatio, 5) + "\n";
  s += "       " + Field(r.m_strLeftRatio, 5) + "          " + Field(r.m_strRightRatio, 5) + "\n";
  s += "              " + Centred(r.m_strBottomRatio, 5) + "\n";

  const CGaugeReport& gauge = *g.m_pGauge;
  // Pixel figures are turned into millimetres at the scan's dpi, which the Margins heading states.
  const CMetricSizes mm = MetricSizes(*g.m_pResult, g.m_nDpi);
  s += "\n";
  s += Format("  Margins            px      mm at %d dpi\n", g.m_nDpi);
  for (const ESide side : kSides) {
    const bool bShown = mm.m_bMargin[side];
    std::string strName = SideName(side);
    // Turns a lowercase first letter into its capital, so a name such as "left" prints as "Left".
    strName[0] = static_cast<char>(strName[0] - 'a' + 'A');
    s += "    " + Format("%-8s", strName.c_str()) +
         Field(bShown ? HundredthsText(mm.m_dMarginPx[side]) : "", 10) +
         Field(bShown ? HundredthsText(mm.m_dMarginMm[side]) : "", 8) + "\n";
  }

  s += "\n";
  s += "  Design Size\n";
  s += "    Edge Ratio (Horiz/Vert)  " + Shown(r.m_strEdgeRatio) + "\n";
  s += "    Stamp  " + Field(r.m_strStampWidth, 6) + " x " + Field(r.m_strStampHeight, 6) +
       " px                   " + MmPair(mm.m_bStamp, mm.m_dStampMm) + " mm\n";
  s += "    Design " + Field(r.m_strDesignWidth, 6) + " x " + Field(r.m_strDesignHeight, 6) +
       " px   " + Field(gauge.m_strDesignWidth, 5) + " x " + Field(gauge.m_strDesignHeight, 5) +
       " in   " + MmPair(mm.m_bDesign, mm.m_dDesignMm) + " mm\n";

  s += "\n";
  s += Format("  Perforation Gauge (holes per 2 cm at %d dpi)\n", gauge.m_nDpi);
  s += "    Left " + Field(gauge.m_strGauge[ESide::Left], 5) + "   Top " +
       Field(gauge.m_strGauge[ESide::Top], 5) + "   Right " +
       Field(gauge.m_strGauge[ESide::Right], 5) + "   Bottom " +
       Field(gauge.m_strGauge[ESide::Bottom], 5) + "\n";
  const CSideArray<std::string> quarters = QuarterTexts(m, gauge);
  s += "    Nearest quarter: left " + Shown(quarters[ESide::Left]) + ", top " +
       Shown(quarters[ESide::Top]) + ", right " + Shown(quarters[ESide::Right]) + ", bottom " +
       Shown(quarters[ESide::Bottom]) + "\n";
  // Rows fitted to their holes give the uncertainty of each gauge.
  if (std::any_of(gauge.m_dUncertainty.begin(), gauge.m_dUncertainty.end(),
                  [](double d) { return d > 0; }))
    s += "    Uncertainty: left " + Shown(UncertaintyText(gauge, ESide::Left)) + ", top " +
         Shown(UncertaintyText(gauge, ESide::Top)) + ", right " +
         Shown(UncertaintyText(gauge, ESide::Right)) + ", bottom " +
         Shown(UncertaintyText(gauge, ESide::Bottom)) + "\n";
  s += "    " + PerforationNotation(m, g.m_nDpi) + "\n";

  // Warnings come from the grade result; the section is left out when there are none.
  if (!g.m_pResult->m_warnings.empty()) {
    s += "\n  Warnings\n";
    for (const std::string& strWarning : g.m_pResult->m_warnings)
      s += "    " + strWarning + "\n";
  }
  s += ChecksSection(g.m_checks);
  return s;
}

CJson JsonReport(const CScanGrading& g) {
  const CMeasurement& m = *g.m_pMeasurement;
  const CGradeResult& result = *g.m_pResult;
  const CGradeReport& r = *g.m_pReport;
  const CGaugeReport& gauge = *g.m_pGauge;

  CJson json;
  // Lets readers of the JSON tell its layout apart from other layouts.
  json["format_version"] = JSON_FORMAT_VERSION;
  json["file"] = g.m_strPath;
  json["width"] = g.m_nWidth;
  json["height"] = g.m_nHeight;
  json["bits_per_pixel"] = g.m_nBitCount;
  json["turned"] = g.m_nOrientation != 1;
  json["orientation"] = g.m_nOrientation;
  // The four-byte constructor copies exactly the four codes, with no terminator needed.
  json["edges"] = std::string(m.m_chEdge, 4);
  json["frames"] = std::string(m.m_chFrame, 4);
  json["dpi"] = g.m_nDpi;
  json["method"] = MethodName(g.m_method);
  // Unlike most keys, "edges_detected" is left out entirely rather than set to null when edges
  // were not read automatically.
  if (g.m_bAutoEdges)
    json["edges_detected"] = g.m_bEdgesDetected;
  json["corrections"] = g.m_strCorrections.empty() ? CJson(nullptr) : CJson(g.m_strCorrections);
  json["dpi_source"] = DpiSourceKey(g.m_dpiSource);
  // Written only when the dpi came from a known size; otherwise null.
  json["known_size"] = g.m_dpiSource == EDpiSource::Size
                           ? CJson{{"length", KnownLengthKey(g.m_knownSize.m_length)},
                                   {"mm", g.m_knownSize.m_dMm}}
                           : CJson(nullptr);
  json["stamp"] = StampDetailsJson(g.m_details);

  // Keyed by the names the checks and the corrections file use.
  CJson& lines = json["lines"];
  // Writes twelve entries, one for each of the three kinds on each of the four sides; an empty
  // slot becomes null.
  for (const ELineKind kind : {ELineKind::Edge, ELineKind::Frame, ELineKind::Perf})
    for (const ESide side : kSides) {
      const CSideArray<std::unique_ptr<CFeatureLine>>& slots = kind == ELineKind::Edge ? m.m_pMargin
                                                               : kind == ELineKind::Frame
                                                                   ? m.m_pFrame
                                                                   : m.m_pPerf;
      // Perforation lines are always reported as not adjusted, whatever m_handLines holds.
      const bool bAdjusted = kind != ELineKind::Perf && g.m_handLines.At(side, kind).has_value();
      lines[LineKey(side, kind)] = LineJson(slots[side].get(), bAdjusted);
    }

  CJson& rows = json["perf_rows"];
  rows["left"] = PerfRowJson(m.m_pPerfRow[ESide::Left].get());
  rows["top"] = PerfRowJson(m.m_pPerfRow[ESide::Top].get());
  rows["right"] = PerfRowJson(m.m_pPerfRow[ESide::Right].get());
  rows["bottom"] = PerfRowJson(m.m_pPerfRow[ESide::Bottom].get());

  // Each flag covers every figure of its group, so for example both margin ratios and both
  // verdicts go null together.
  const bool bHorz = result.IsWithheld(GRADE_FIG_HORZ);
  const bool bVert = result.IsWithheld(GRADE_FIG_VERT);
  const bool bRatios = result.IsWithheld(GRADE_FIG_MARGIN_RATIOS);
  const bool bBalance = result.IsWithheld(GRADE_FIG_BALANCE);
  const bool bGrade = result.IsWithheld(GRADE_FIG_GRADE);
  CJson& grade = json["grade"];
  grade["horizontal_percent"] = Integer(result.m_nHorzPercent, bHorz);
  grade["vertical_percent"] = Integer(result.m_nVertPercent, bVert);
  grade["horizontal_verdict"] = Text(result.m_strHorzVerdict, bHorz);
  grade["vertical_verdict"] = Text(result.m_strVertVerdict, bVert);
  grade["margin_ratios"]["left"] = Integer(result.m_nLeftRatio, bRatios);
  grade["margin_ratios"]["top"] = Integer(result.m_nTopRatio, bRatios);
  grade["margin_ratios"]["right"] = Integer(result.m_nRightRatio, bRatios);
  grade["margin_ratios"]["bottom"] = Integer(result.m_nBottomRatio, bRatios);
  grade["balance_label"] = Text(result.m_strBalanceLabel, bBalance);
  grade["balance_percent"] = Integer(result.m_nBalancePercent, bBalance);
  grade["margin_area_percent"] =
      Integer(result.m_nMarginAreaPercent, result.IsWithheld(GRADE_FIG_MARGIN_AREA));
  grade["stamp_width_px"] = Integer(result.m_nStampWidth, result.IsWithheld(GRADE_FIG_STAMP_WIDTH));
  grade["stamp_height_px"] =
      Integer(result.m_nStampHeight, result.IsWithheld(GRADE_FIG_STAMP_HEIGHT));
  grade["design_width_px"] =
      Integer(result.m_nDesignWidth, result.IsWithheld(GRADE_FIG_DESIGN_WIDTH));
  grade["design_height_px"] =
      Integer(result.m_nDesignHeight, result.IsWithheld(GRADE_FIG_DESIGN_HEIGHT));
  // The edge ratio is parsed back from the report's text, so the JSON figure matches what the text
  // report prints.
  grade["edge_ratio"] =
      result.IsWithheld(GRADE_FIG_EDGE_RATIO) ? CJson(nullptr) : ShownNumber(r.m_strEdgeRatio);
  grade["grade"] = Text(result.m_strGrade, bGrade);
  grade["grade_text"] = Text(result.m_strGradeText, bGrade);
  const CMetricSizes mm = MetricSizes(result, g.m_nDpi);
  for (const ESide side : kSides) {
    grade["margins_px"][SideName(side)] = Hundredths(mm.m_bMargin[side], mm.m_dMarginPx[side]);
    grade["margins_mm"][SideName(side)] = Hundredths(mm.m_bMargin[side], mm.m_dMarginMm[side]);
  }
  grade["stamp_mm"] = CJson::array(
      {Hundredths(mm.m_bStamp[0], mm.m_dStampMm[0]), Hundredths(mm.m_bStamp[1], mm.m_dStampMm[1])});
  grade["design_mm"] = CJson::array({Hundredths(mm.m_bDesign[0], mm.m_dDesignMm[0]),
                                     Hundredths(mm.m_bDesign[1], mm.m_dDesignMm[1])});

  CJson& gauges = json["gauge"];
  for (const ESide side : kSides)
    gauges[SideName(side)] = ShownNumber(gauge.m_strGauge[side]);
  gauges["design_width"] =
      gauge.m_bDesignWidthWithheld ? CJson(nullptr) : ShownNumber(gauge.m_strDesignWidth);
  gauges["design_height"] =
      gauge.m_bDesignHeightWithheld ? CJson(nullptr) : ShownNumber(gauge.m_strDesignHeight);
  for (const ESide side : kSides) {
    // A quarter is given only for a perforated side whose nearest quarter is positive.
    const double dQuarter = NearestQuarter(gauge.m_dGauge[side]);
    gauges["quarters"][SideName(side)] =
        m.m_chEdge[SideIndex(side)] == 'P' && dQuarter > 0 ? CJson(dQuarter) : CJson(nullptr);
  }
  for (const ESide side : kSides)
    gauges["uncertainty"][SideName(side)] =
        gauge.m_dUncertainty[side] > 0 ? CJson(ShownUncertainty(gauge.m_dUncertainty[side]))
                                       : CJson(nullptr);
  // The notation string is written as is, matching the text report's last gauge line.
  gauges["notation"] = PerforationNotation(m, g.m_nDpi);

  json["warnings"] = result.m_warnings;
  json["checks"] = ChecksJson(g.m_checks);
  return json;
}

// nIndent is the column of the closing bracket and children sit two spaces deeper. Example:
// {"a":[1]} at 0 prints as "{", "  \"a\": [", "    1", "  ]", "}" on five lines.
std::string DumpJson(const CJson& json, int nIndent) {
  const std::string strInner(static_cast<std::size_t>(nIndent + 2), ' ');
  const std::string strOuter(static_cast<std::size_t>(nIndent), ' ');
  std::string s;
  switch (json.type()) {
    case CJson::value_t::object: {
      // An empty object or array stays on one line as "{}" or "[]".
      if (json.empty())
        return "{}";
      s = "{\n";
      bool bFirst = true;
      for (const auto& [strKey, value] : json.items()) {
        if (!bFirst)
          s += ",\n";
        bFirst = false;
        s += strInner;
        AppendEscaped(s, strKey);
        s += ": " + DumpJson(value, nIndent + 2);
      }
      return s + "\n" + strOuter + "}";
    }
    case CJson::value_t::array: {
      if (json.empty())
        return "[]";
      s = "[\n";
      bool bFirst = true;
      for (const auto& value : json) {
        if (!bFirst)
          s += ",\n";
        bFirst = false;
        s += strInner + DumpJson(value, nIndent + 2);
      }
      return s + "\n" + strOuter + "]";
    }
    case CJson::value_t::string:
      AppendEscaped(s, json.get<std::string>());
      return s;
    // Floats are written through ExactFigure instead of the library's own number format;
    // non-finite ones become null.
    case CJson::value_t::number_float: {
      const double dValue = json.get<double>();
      if (!std::isfinite(dValue))
        return "null";
      return ExactFigure(dValue);
    }
    // Integers, booleans and null use the library's own compact dump.
    default:
      return json.dump();
  }
}
