#pragma once
// What the command-line grader prints for one graded scan.

#include "grading/ScanGrader.h"

#include <nlohmann/json.hpp>

#include <string>

using CJson = nlohmann::ordered_json;

// "format_version" of each scan's JSON object: 2 names the lines as the checks and the
// corrections file do and gives gauges, design size in inches and edge ratio as numbers.
constexpr int JSON_FORMAT_VERSION = 2;

// The stamp's details on one line ("Ruritania, SG 12, a note"); the parts that are set.
std::string StampDetailsLine(const CStampDetails& details);
// {"country", "catalogue", "note"}, or null when nothing is written down.
CJson StampDetailsJson(const CStampDetails& details);

// The readable report, laid out like the desktop program's results panel.
std::string TextReport(const CScanGrading& grading);

// The JSON object of one scan; non-finite and withheld figures are null.
CJson JsonReport(const CScanGrading& grading);

// Pretty-printed JSON with doubles in 17 significant digits, so that they read back exactly.
std::string DumpJson(const CJson& json, int nIndent = 0);
