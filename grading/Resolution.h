#pragma once
// The one rule for the resolution a scan is measured at, shared by both programs: the
// user's resolution for this scan, else the one stored in the file, else the default (the
// preferences' in the desktop program, 300 on the command line).

#include <string>

// Resolution used when neither the caller nor the file gives one.
constexpr int DEFAULT_SCAN_DPI = 300;
constexpr int MIN_SCAN_DPI = 1;
constexpr int MAX_SCAN_DPI = 10000;

// Given: by the user for this scan (command line, Perforation Measuring dialog, corrections).
enum class EDpiSource { Given, File, Default };

struct CResolution {
  int m_nDpi = DEFAULT_SCAN_DPI;
  EDpiSource m_source = EDpiSource::Default;
};

inline bool IsValidDpi(int nDpi) { return nDpi >= MIN_SCAN_DPI && nDpi <= MAX_SCAN_DPI; }

// A value outside 1 to 10000 counts as not given (0 is the usual "none"). A default outside
// the range falls back to 300.
CResolution ResolveDpi(int nGivenDpi, int nFileDpi, int nDefaultDpi = DEFAULT_SCAN_DPI);

// The JSON and CSV word: "option", "file" or "default".
const char* DpiSourceKey(EDpiSource source);
// The words after the figure: "given", "from the file", and for the default the desktop's
// "from the preferences" unless the caller names its own default.
const char* DpiSourceWords(EDpiSource source, const char* pszDefaultWords = "from the preferences");
// "600 dpi (from the file)".
std::string ResolutionText(const CResolution& resolution);
