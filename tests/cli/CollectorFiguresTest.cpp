// What collectors write down, from the program on the bundled samples: millimetres, quarters,
// the catalogue notation, the resolution's source, and the CSV form against the JSON.

#include "cli/CliOutput.h"
#include "cli/CsvReport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A bundled sample, the extra options it needs and the perforation notation expected in the JSON.
struct CSample {
  const char* pszFile;
  const char* pszOptions;
  const char* pszNotation;
};

// The codes drive the notation: IIII gives "Imperf", and PIPI gives perforated left and right
// only, so "Perf 12 vertically".
const CSample kSamples[] = {
    {"sample.bmp", "", "Perf 12"},
    {"imperforate.bmp", "--edges IIII", "Imperf"},
    {"freeform.bmp", "--frames FFFF", "Perf 14"},
    {"ornate-gray.bmp", "--frames OOOO", "Perf 12\u00bd \u00d7 11\u00bd"},
    {"coil.jpg", "--edges PIPI --frames PSPS", "Perf 12 vertically"},
};

// CENTROVA_SAMPLES_DIR is a string macro joined to the file name.
std::string Sample(const char* pszFile) {
  return std::string(CENTROVA_SAMPLES_DIR) + "/" + pszFile;
}

// Runs the CLI binary through the shell with stdout sent to a temp file named after the process id
// and stderr discarded. It returns that output. The exit code is -1 if the process did not exit
// normally.
std::string RunCli(const std::string& strArgs, int* pExit = nullptr) {
  const fs::path out = fs::temp_directory_path() / ("centrova-csv-" + std::to_string(getpid()));
  const std::string strCommand =
      std::string("'") + CENTROVA_CLI + "' " + strArgs + " >'" + out.string() + "' 2>/dev/null";
  const int nStatus = std::system(strCommand.c_str());
  if (pExit != nullptr)
    *pExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  // Binary mode keeps the CSV's CR LF row endings exactly as written.
  std::ifstream file(out, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  fs::remove(out);
  return text.str();
}

// A small RFC 4180 reader: quoted fields may hold commas, quotes (doubled) and line breaks;
// rows end in CR LF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& strText, bool& bWellFormed) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bWellFormed = true;
  std::size_t i = 0;
  // A quote opens a quoted field only at the start of a field. For example, "a,b",c followed by CR
  // LF parses to the row [a,b][c].
  bool bFieldStart = true;
  while (i < strText.size()) {
    const char ch = strText[i];
    if (bFieldStart && ch == '"') {
      ++i;
      for (;;) {
        if (i >= strText.size()) {
          bWellFormed = false;
          return rows;
        }
        if (strText[i] == '"') {
          // Inside quotes, a doubled quote stands for one literal quote; a single quote closes the
          // field.
          if (i + 1 < strText.size() && strText[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += strText[i++];
      }
      bFieldStart = false;
      continue;
    }
    if (ch == ',') {
      row.push_back(field);
      field.clear();
      bFieldStart = true;
      ++i;
    } else if (ch == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      bFieldStart = true;
      i += 2;
    } else if (ch == '"' || ch == '\n' || ch == '\r') {
      bWellFormed = false;  // a quote inside an unquoted field, or a bare line break
      return rows;
    } else {
      field += ch;
      bFieldStart = false;
      ++i;
    }
  }
  // Empty input gives zero rows and counts as well-formed; anything left unterminated does not.
  if (!row.empty() || !field.empty())
    bWellFormed = false;  // the last row has no CR LF
  return rows;
}

// A null value becomes an empty cell and strings lose their JSON quotes. Numbers use DumpJson, so
// the CSV must spell numbers exactly as the JSON does.
std::string JsonFigure(const CJson& value) {
  if (value.is_null())
    return "";
  return value.is_string() ? value.get<std::string>() : DumpJson(value);
}

// Millimetres are pixels x 25.4 / dpi, rounded to 0.01.
void ExpectMm(const CJson& px, const CJson& mm, int nDpi, const std::string& strWhat) {
  // Worked example: 100 px at 250 dpi gives 100 × 25.4 / 250 = 10.16 mm. A null pixel figure
  // requires a null millimetre figure.
  if (px.is_null()) {
    EXPECT_TRUE(mm.is_null()) << strWhat;
    return;
  }
  ASSERT_TRUE(mm.is_number()) << strWhat;
  EXPECT_EQ(mm.get<double>(), std::round(px.get<double>() * 25.4 / nDpi * 100) / 100) << strWhat;
}

TEST(CollectorFigures, SamplesGiveMillimetresQuartersAndNotation) {
  for (const CSample& sample : kSamples) {
    SCOPED_TRACE(sample.pszFile);
    int nExit = -1;
    const CJson json = CJson::parse(
        RunCli("--json " + std::string(sample.pszOptions) + " " + Sample(sample.pszFile), &nExit));
    ASSERT_EQ(nExit, 0);
    const int nDpi = json["dpi"];
    // None of the samples passes --dpi, so the resolution must come from the scan file.
    EXPECT_EQ(json["dpi_source"], "file");
    const CJson& grade = json["grade"];
    for (const char* pszSide : {"left", "top", "right", "bottom"}) {
      ExpectMm(grade["margins_px"][pszSide], grade["margins_mm"][pszSide], nDpi, pszSide);
      EXPECT_TRUE(grade["margins_px"][pszSide].is_number()) << pszSide;
    }
    ExpectMm(grade["stamp_width_px"], grade["stamp_mm"][0], nDpi, "stamp width");
    ExpectMm(grade["stamp_height_px"], grade["stamp_mm"][1], nDpi, "stamp height");
    ExpectMm(grade["design_width_px"], grade["design_mm"][0], nDpi, "design width");
    ExpectMm(grade["design_height_px"], grade["design_mm"][1], nDpi, "design height");

    const CJson& gauge = json["gauge"];
    const std::string strEdges = json["edges"];
    int i = 0;
    for (const char* pszSide : {"left", "top", "right", "bottom"}) {
      const CJson& quarter = gauge["quarters"][pszSide];
      // The edge letters are in the same left, top, right, bottom order as the loop. Imperforate
      // sides have no gauge, so they must have null quarters.
      if (strEdges[i++] == 'I') {
        EXPECT_TRUE(quarter.is_null()) << pszSide;
        continue;
      }
      const double dGauge = gauge[pszSide].get<double>();
      ASSERT_TRUE(quarter.is_number()) << pszSide;
      // Quarters are the gauge rounded to the nearest 0.25. For example, 11.49 × 4 = 45.96 rounds
      // to 46, giving 11.5, which matches the "11½" in the ornate sample's notation.
      EXPECT_EQ(quarter.get<double>(), std::round(dGauge * 4) / 4) << pszSide;
    }
    EXPECT_EQ(gauge["notation"], sample.pszNotation);
  }
}

TEST(CollectorFigures, ResolutionSourceFollowsTheOneRule) {
  // An explicit --dpi overrides the file's resolution and is reported as coming from the option.
  const CJson given = CJson::parse(RunCli("--json --dpi 500 " + Sample("ornate-gray.bmp")));
  EXPECT_EQ(given["dpi"], 500);
  EXPECT_EQ(given["dpi_source"], "option");
  const CJson file = CJson::parse(RunCli("--json --method standard " + Sample("ornate-gray.bmp")));
  EXPECT_EQ(file["dpi"], 250);
  EXPECT_EQ(file["gauge"]["left"], 11.49);
  EXPECT_EQ(file["gauge"]["top"], 12.5);
}

TEST(CollectorFigures, CsvHasOneRowPerScanWithTheJsonFigures) {
  std::string strArgs;
  for (const CSample& sample : kSamples)
    strArgs.append(1, ' ').append(Sample(sample.pszFile));
  int nExit = -1;
  // Both runs get the same scans and the same --frames SSSS, so the CSV and JSON describe
  // identical gradings.
  const std::string strCsv = RunCli("--csv --frames SSSS" + strArgs, &nExit);
  ASSERT_EQ(nExit, 0);
  const CJson all = CJson::parse(RunCli("--json --frames SSSS" + strArgs));
  bool bWellFormed = false;
  const auto rows = ParseCsv(strCsv, bWellFormed);
  ASSERT_TRUE(bWellFormed) << strCsv;
  // One header row plus one row for each sample.
  ASSERT_EQ(rows.size(), std::size(kSamples) + 1);
  const std::vector<std::string>& header = rows[0];
  const struct {
    const char* pszColumn;
    const char* pszPointer;
  } kChecked[] = {{"file", "/file"},
                  {"dpi", "/dpi"},
                  {"dpi_source", "/dpi_source"},
                  {"left_margin_px", "/grade/margins_px/left"},
                  {"bottom_margin_mm", "/grade/margins_mm/bottom"},
                  {"horizontal_percent", "/grade/horizontal_percent"},
                  {"vertical_verdict", "/grade/vertical_verdict"},
                  {"grade_text", "/grade/grade_text"},
                  {"balance_percent", "/grade/balance_percent"},
                  {"stamp_width_mm", "/grade/stamp_mm/0"},
                  {"design_height_mm", "/grade/design_mm/1"},
                  {"gauge_top", "/gauge/top"},
                  {"quarters_right", "/gauge/quarters/right"},
                  {"notation", "/gauge/notation"},
                  {"country", "/stamp/country"}};
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), header.size()) << r;
    // With several scans the JSON is an array in scan order, matching the CSV row order.
    const CJson& json = all[r - 1];
    for (const auto& check : kChecked) {
      const auto it = std::find(header.begin(), header.end(), check.pszColumn);
      ASSERT_NE(it, header.end()) << check.pszColumn;
      const CJson::json_pointer pointer(check.pszPointer);
      // A figure missing from the JSON must appear as an empty cell.
      const std::string strExpected = json.contains(pointer) ? JsonFigure(json.at(pointer)) : "";
      EXPECT_EQ(rows[r][it - header.begin()], strExpected) << check.pszColumn << " row " << r;
    }
  }
}

TEST(CollectorFigures, CsvQuotesWhatNeedsIt) {
  const struct {
    const char* pszField;
    const char* pszWritten;
  } kCases[] = {{"plain", "plain"},
                {"Perf 12\u00bd \u00d7 11\u00bd", "Perf 12\u00bd \u00d7 11\u00bd"},
                {"a, b", "\"a, b\""},
                {"say \"mint\"", "\"say \"\"mint\"\"\""},
                {"two\nlines", "\"two\nlines\""},
                {"", ""}};
  // Quoting is added only for commas, quotes and line breaks. Non-ASCII text passes unchanged, and
  // an empty field stays empty rather than becoming "".
  for (const auto& c : kCases)
    EXPECT_EQ(CsvField(c.pszField), c.pszWritten) << c.pszField;

  // The details travel in the JSON object and come out as fields of their own.
  CJson json;
  json["file"] = "a,b.bmp";
  json["stamp"]["country"] = "Ruritania";
  json["stamp"]["catalogue"] = "SG 12a";
  json["stamp"]["note"] = "thin at \"top\", see\nback";
  bool bWellFormed = false;
  // Country is third from last and note is the last column; the quoted file name and the
  // multi-line note must survive a round trip.
  const auto rows = ParseCsv(CsvHeader() + CsvRow(json), bWellFormed);
  ASSERT_TRUE(bWellFormed);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].size(), rows[0].size());
  EXPECT_EQ(rows[1].front(), "a,b.bmp");
  EXPECT_EQ(rows[1].back(), "thin at \"top\", see\nback");
  EXPECT_EQ(rows[1][rows[1].size() - 3], "Ruritania");
}

// Text a spreadsheet would run as a formula gets a leading ' ; numbers, as numbers or as
// number texts, stay numbers; the text report keeps a detail on its one line.
TEST(CollectorFigures, CsvCellsCannotBeFormulas) {
  const struct {
    const char* pszText;
    const char* pszCell;
  } kCases[] = {{"=1+2.bmp", "'=1+2.bmp"},
                {"+SUM(A1)", "'+SUM(A1)"},
                {"-2+3", "'-2+3"},
                {"@cmd", "'@cmd"},
                {"\tx", "'\tx"},
                {"\rx", "'\rx"},
                {"-12.5", "-12.5"},
                {"+3", "+3"},
                {"SG 12a", "SG 12a"},
                {"a=b", "a=b"},
                {"", ""}};
  // Only the first character counts: =, +, -, @, tab and CR get a leading apostrophe. Number-like
  // text such as "-12.5" and "+3" is left alone, and so is "a=b".
  for (const auto& c : kCases)
    EXPECT_EQ(CsvText(c.pszText), c.pszCell) << c.pszText;

  CJson json;
  json["file"] = "/scans/=HYPERLINK(\"x\").bmp";
  // A JSON number is written as it is, unlike the text "-2+3", which is prefixed.
  json["dpi"] = -1;  // a number is never text
  json["stamp"]["country"] = "@evil";
  json["stamp"]["catalogue"] = "-7";
  json["stamp"]["note"] = "=1+2";
  bool bWellFormed = false;
  const auto rows = ParseCsv(CsvHeader() + CsvRow(json), bWellFormed);
  ASSERT_TRUE(bWellFormed);
  const auto& header = rows[0];
  const auto Cell = [&](const char* pszColumn) {
    return rows[1][std::find(header.begin(), header.end(), pszColumn) - header.begin()];
  };
  EXPECT_EQ(Cell("file"), "/scans/=HYPERLINK(\"x\").bmp");  // does not start with =
  EXPECT_EQ(Cell("dpi"), "-1");
  EXPECT_EQ(Cell("country"), "'@evil");
  EXPECT_EQ(Cell("catalogue"), "-7");
  EXPECT_EQ(Cell("note"), "'=1+2");

  // CR, LF and tab each become one space, and the parts are joined with ", ". The LF before two
  // spaces therefore leaves three spaces between "Ruritania" and "Centering".
  EXPECT_EQ(StampDetailsLine(CStampDetails{"Ruritania\n  Centering", "SG\r12", "thin\tperf"}),
            "Ruritania   Centering, SG 12, thin perf");
}

TEST(CollectorFigures, CsvAndJsonExcludeEachOther) {
  int nExit = -1;
  // Only the exit status matters here; status 2 is expected when both output formats are asked
  // for.
  RunCli("--csv --json " + Sample("sample.bmp"), &nExit);
  EXPECT_EQ(nExit, 2);
}

}  // namespace
