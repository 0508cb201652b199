/*
 * Turns one scan's JSON object into one CSV row by looking up each column's JSON pointer in a
 * single column table, and CsvHeader writes the names from that same table, so the header and
 * every row have the same columns in the same order. FieldText reduces each figure to text,
 * CsvText guards text cells against being taken for formulas, and CsvField quotes whatever comes
 * out when it holds a comma, quote or line break. A figure missing from the object is an empty
 * field, so rows for scans without gauges still line up.
 */
#include "cli/CsvReport.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// One CSV column: its header name and the JSON pointer of its figure. Both strings are literals,
// so the table holds no owned memory.
struct CCsvColumn {
  const char* m_pszName;
  const char* m_pszPointer;  // where the figure is in the scan's JSON object
};

// The columns, in order. A new figure is one line here.
const CCsvColumn g_columns[] = {
    {"file", "/file"},
    {"stamp_index", "/stamp_index"},
    {"stamp_box_x", "/stamp_box/0"},
    {"stamp_box_y", "/stamp_box/1"},
    {"stamp_box_width", "/stamp_box/2"},
    {"stamp_box_height", "/stamp_box/3"},
    {"edges", "/edges"},
    {"frames", "/frames"},
    {"dpi", "/dpi"},
    {"dpi_source", "/dpi_source"},
    {"left_margin_px", "/grade/margins_px/left"},
    {"top_margin_px", "/grade/margins_px/top"},
    {"right_margin_px", "/grade/margins_px/right"},
    {"bottom_margin_px", "/grade/margins_px/bottom"},
    {"left_margin_mm", "/grade/margins_mm/left"},
    {"top_margin_mm", "/grade/margins_mm/top"},
    {"right_margin_mm", "/grade/margins_mm/right"},
    {"bottom_margin_mm", "/grade/margins_mm/bottom"},
    {"horizontal_percent", "/grade/horizontal_percent"},
    {"vertical_percent", "/grade/vertical_percent"},
    {"horizontal_verdict", "/grade/horizontal_verdict"},
    {"vertical_verdict", "/grade/vertical_verdict"},
    {"grade", "/grade/grade"},
    {"grade_text", "/grade/grade_text"},
    {"balance_label", "/grade/balance_label"},
    {"balance_percent", "/grade/balance_percent"},
    {"margin_area_percent", "/grade/margin_area_percent"},
    {"ratio_left", "/grade/margin_ratios/left"},
    {"ratio_top", "/grade/margin_ratios/top"},
    {"ratio_right", "/grade/margin_ratios/right"},
    {"ratio_bottom", "/grade/margin_ratios/bottom"},
    {"stamp_width_px", "/grade/stamp_width_px"},
    {"stamp_height_px", "/grade/stamp_height_px"},
    {"stamp_width_mm", "/grade/stamp_mm/0"},
    {"stamp_height_mm", "/grade/stamp_mm/1"},
    {"design_width_px", "/grade/design_width_px"},
    {"design_height_px", "/grade/design_height_px"},
    {"design_width_mm", "/grade/design_mm/0"},
    {"design_height_mm", "/grade/design_mm/1"},
    {"design_width_in", "/gauge/design_width"},
    {"design_height_in", "/gauge/design_height"},
    {"edge_ratio", "/grade/edge_ratio"},
    {"gauge_left", "/gauge/left"},
    {"gauge_top", "/gauge/top"},
    {"gauge_right", "/gauge/right"},
    {"gauge_bottom", "/gauge/bottom"},
    {"quarters_left", "/gauge/quarters/left"},
    {"quarters_top", "/gauge/quarters/top"},
    {"quarters_right", "/gauge/quarters/right"},
    {"quarters_bottom", "/gauge/quarters/bottom"},
    {"notation", "/gauge/notation"},
    {"checks", "/checks"},
    {"country", "/stamp/country"},
    {"catalogue", "/stamp/catalogue"},
    {"note", "/stamp/note"},
};

// Gives one field's text before quoting. The contains test comes first because at() on an absent
// pointer throws, and "/gauge/left" may be missing from a scan's object. Null and missing both
// give "". Strings go through CsvText, arrays give their entry count (three checks gives "3"), and
// numbers and booleans go through DumpJson, so doubles keep 17 significant digits as in the JSON
// form.
std::string FieldText(const CJson& json, const char* pszPointer) {
  const CJson::json_pointer pointer(pszPointer);
  if (!json.contains(pointer))
    return std::string();
  const CJson& value = json.at(pointer);
  if (value.is_null())
    return std::string();
  if (value.is_string())
    return CsvText(value.get<std::string>());
  // A list is given as the number of its entries (the doubtful lines' checks).
  if (value.is_array())
    return std::to_string(value.size());
  return DumpJson(value);
}

}  // namespace

// Only a first character of =, +, -, @, tab or CR draws a quote. "Total" and "" come back
// unchanged.
std::string CsvText(const std::string& strText) {
  // A spreadsheet takes a cell starting with one of these for a formula and runs it.
  if (strText.empty() || std::strchr("=+-@\t\r", strText.front()) == nullptr)
    return strText;
  // A number written as text ("-0.5") is no formula and stays a number.
  double dValue = 0;
  const char* pszEnd = strText.data() + strText.size();
  // std::from_chars does not accept a leading '+', so the sign is skipped before parsing. "+5"
  // then parses as 5 and stays "+5", while a lone "+" leaves an empty range and becomes "'+".
  const char* pszStart = strText.data() + (strText.front() == '+' ? 1 : 0);
  const auto result = std::from_chars(pszStart, pszEnd, dValue);
  // The number must fill the whole cell. "-0.5" comes back as it is, but "-0.5x" and "-" fail this
  // test and become "'-0.5x" and "'-".
  if (result.ec == std::errc() && result.ptr == pszEnd && pszStart != pszEnd)
    return strText;
  return "'" + strText;
}

// Quotes a field only when it holds a comma, quote, CR or LF, and doubles each quote inside. For
// example, a"b becomes "a""b". Leading or trailing blanks alone do not draw quotes.
std::string CsvField(const std::string& strText) {
  if (strText.find_first_of(",\"\r\n") == std::string::npos)
    return strText;
  std::string strQuoted = "\"";
  for (const char ch : strText) {
    if (ch == '"')
      strQuoted += '"';
    strQuoted += ch;
  }
  return strQuoted + '"';
}

// Header names pass through CsvField like any other field, so a name with a comma would still keep
// the column count right.
std::string CsvHeader() {
  std::string strRow;
  for (std::size_t i = 0; i < std::size(g_columns); ++i) {
    if (i > 0)
      strRow += ',';
    strRow += CsvField(g_columns[i].m_pszName);
  }
  return strRow + "\r\n";
}

// Separators go before every field but the first, and each row ends in CR LF like the header.
std::string CsvRow(const CJson& json) {
  std::string strRow;
  for (std::size_t i = 0; i < std::size(g_columns); ++i) {
    if (i > 0)
      strRow += ',';
    // Each figure is made spreadsheet-proof first (CsvText, inside FieldText) and quoted second,
    // so a leading ' ends up inside any quotes.
    strRow += CsvField(FieldText(json, g_columns[i].m_pszPointer));
  }
  return strRow + "\r\n";
}
