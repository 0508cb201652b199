#pragma once
// The CSV form of the command-line grader's output: a header row, then one row per scan with
// the figures of its JSON object, so that both forms always agree. RFC 4180: fields with a
// comma, quote or line break are quoted, quotes doubled, rows end in CR LF. Text cells that a
// spreadsheet would take for a formula start with a ' (CsvText).

#include "cli/CliOutput.h"

#include <string>

std::string CsvHeader();
// The row of one scan from its JSON object (JsonReport); a null figure is an empty field.
std::string CsvRow(const CJson& json);
// A text cell made safe for spreadsheets: one starting with =, +, -, @, tab or CR gets a
// leading ' unless it is a plain number.
std::string CsvText(const std::string& strText);
// One field, quoted when it needs to be.
std::string CsvField(const std::string& strText);
