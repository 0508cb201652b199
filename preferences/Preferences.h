#pragma once
// preferences/: the desktop program's settings: the record and its file (plain C++), and the
// dialog that edits them.
//
// The settings that persist between runs (and the recent files), kept in a small line-oriented text
// file: one setting per line, the first character is the key, the rest of the line the value.

#include "engine/MeasuringMethod.h"
#include "image/Result.h"

#include <string>
#include <vector>

// Name of the settings file in the start-up directory.
inline constexpr const char* PREFERENCES_FILE_NAME = "CvoPrefs.txt";
// The scan resolution in dpi a setting may hold; the file's value outside it is ignored.
inline constexpr int PREF_RESOLUTION_MIN = 1;
inline constexpr int PREF_RESOLUTION_MAX = 10000;
// Viewer folder given to a settings file that names none (relative to the start-up directory).
inline constexpr const char* DEFAULT_VIEWER_DIR = "acro";

class CPreferences {
public:
  CPreferences() = default;
  virtual ~CPreferences() = default;

  // 1 when the file was read. 0 when there is none, after writing the current values (a first
  // start); 0 also when it cannot be read (a folder, a pipe, a device, over 1 MiB, no
  // permission): the file is then left alone, and Save refuses to replace it.
  int Load();
  // Writes the file (safely: see image/FileAccess.h), with the lines Load did not understand
  // after the settings; a failure names the file and says why.
  CResult<void> Save();

  std::string m_strPath;
  int m_nResolution = 300;
  std::string m_strImageDir;
  std::string m_strAcrobatDir;
  int m_bColorPrinter = 0;
  std::string m_strImageFormat = ".bmp";
  // Line "M": written only for the standard method ("Mstandard"), so that a choice of it is
  // kept; a missing or unknown value means robust, the default ("Mrobust", which older
  // versions wrote, still reads as robust).
  EMethod m_method = EMethod::Robust;
  // Most recent first; one "H" line each, which older files do not have.
  std::vector<std::string> m_recentFiles;

private:
  std::vector<std::string> m_otherLines;  // lines read but not understood, kept as they were
  std::string m_strUnreadable;            // why the file could not be read; empty when it could
};

inline constexpr std::size_t RECENT_FILE_COUNT = 8;
// Puts a file first in the recent files, once, keeping at most RECENT_FILE_COUNT.
void AddRecentFile(CPreferences& prefs, const std::string& strPath);

// Decimal integer as the settings file reads it: leading white space skipped, an optional
// sign and the digits after it; a text without leading digits gives 0. Numbers beyond the
// range of int saturate instead of overflowing.
int ReadDecimal(const std::string& strText);

// The settings file's resolution: blanks, then only digits, within the range above; false
// for anything else ("12a", "0", "abc"), which leaves the setting as it was.
bool ReadResolution(const std::string& strText, int& nResolution);

// Full path of the settings file for a start-up directory; the bare name when the directory
// could not be resolved (empty).
std::string PreferencesPath(const std::string& strStartDir);

// The start-up step: path, load, default viewer folder. Writes the file only when there is
// none; an existing file is left as it is until a setting changes.
void LoadStartupPreferences(CPreferences& prefs, const std::string& strStartDir);
