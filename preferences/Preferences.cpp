/*
 * Reads and writes the settings file and holds the start-up helpers. Load splits the text into
 * lines, picks the setting by each line's first character and keeps the lines it does not know in
 * m_otherLines. Save writes the known settings in a fixed order, then those kept lines, and
 * refuses while m_strUnreadable holds Load's failure. LoadStartupPreferences sets the path and the
 * default viewer folder around Load, and ReadDecimal and ReadResolution parse the numbers.
 */
#include "preferences/Preferences.h"

#include "image/FileAccess.h"

#include <cctype>
#include <climits>
#include <algorithm>
#include <cstdio>

// Stops at the first character that is not a digit, so "12a" gives 12 and " -7x" gives -7.
int ReadDecimal(const std::string& strText) {
  std::size_t i = 0;
  while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i])))
    ++i;
  bool bNegative = false;
  if (i < strText.size() && (strText[i] == '+' || strText[i] == '-')) {
    bNegative = strText[i] == '-';
    ++i;
  }
  long long nValue = 0;
  for (; i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])); ++i) {
    nValue = nValue * 10 + (strText[i] - '0');
    // Clamped at INT_MAX + 1 and not INT_MAX, so that after negation "-2147483648" still gives
    // INT_MIN exactly, while "99999999999" gives INT_MAX.
    if (nValue > static_cast<long long>(INT_MAX) + 1)
      nValue = static_cast<long long>(INT_MAX) + 1;  // saturate: keeps the loop free of overflow
  }
  if (bNegative)
    nValue = -nValue;
  if (nValue > INT_MAX)
    return INT_MAX;
  if (nValue < INT_MIN)
    return INT_MIN;
  return static_cast<int>(nValue);
}

bool ReadResolution(const std::string& strText, int& nResolution) {
  const std::size_t nFirst = strText.find_first_not_of(" \t");
  // More than nine characters after the blanks are refused before parsing, so a long run of digits
  // never reaches ReadDecimal.
  if (nFirst == std::string::npos || strText.size() - nFirst > 9)
    return false;
  for (std::size_t i = nFirst; i < strText.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(strText[i])))
      return false;
  const int nValue = ReadDecimal(strText);
  if (nValue < PREF_RESOLUTION_MIN || nValue > PREF_RESOLUTION_MAX)
    return false;
  nResolution = nValue;
  return true;
}

int CPreferences::Load() {
  m_otherLines.clear();
  m_strUnreadable.clear();
  // A first start: the current values, defaults included, are written as the new file.
  if (!NameExists(m_strPath)) {
    Save();
    return 0;
  }
  // A pipe, a device or a huge file is not read, and not replaced later either.
  const CResult<std::string> read = ReadWholeFile(m_strPath, SMALL_FILE_LIMIT, "a settings file");
  if (!read) {
    // The message is kept so that Save reports it instead of overwriting a file that could not be
    // read.
    m_strUnreadable = read.Message();
    return 0;
  }
  const std::string& strText = read.Value();
  for (std::size_t nStart = 0; nStart < strText.size();) {
    std::size_t nEnd = strText.find('\n', nStart);
    if (nEnd == std::string::npos)
      nEnd = strText.size();
    std::string strLine = strText.substr(nStart, nEnd - nStart);
    // Moves past the '\n'; when the last line has none, nEnd is the text's size and the loop ends.
    nStart = nEnd + 1;
    // The file is written with CR LF; one written elsewhere may end its lines with LF alone.
    if (!strLine.empty() && strLine.back() == '\r')
      strLine.pop_back();
    if (strLine.empty())
      continue;
    // The key is the first character and the value is the rest, blanks included, so "I/scans"
    // gives "/scans".
    const std::string strValue = strLine.substr(1);
    switch (strLine[0]) {
      case 'A':
        m_strAcrobatDir = strValue;
        break;
      case 'R':
        ReadResolution(strValue, m_nResolution);
        break;
      case 'I':
        m_strImageDir = strValue;
        break;
      case 'P':
        m_bColorPrinter = ReadDecimal(strValue) > 0 ? 1 : 0;
        break;
      case 'F':
        m_strImageFormat = strValue;
        break;
      case 'M':
        // Reset first, so the line's outcome does not depend on the method an earlier value set.
        m_method = EMethod::Robust;
        ParseMethod(strValue, m_method);
        break;
      case 'H':
        // Empty values are skipped, and H lines beyond RECENT_FILE_COUNT are dropped.
        if (!strValue.empty() && m_recentFiles.size() < RECENT_FILE_COUNT)
          m_recentFiles.push_back(strValue);
        break;
      default:
        // Another program's or a later version's: written back as it was.
        m_otherLines.push_back(strLine);
        break;
    }
  }
  return 1;
}

CResult<void> CPreferences::Save() {
  if (!m_strUnreadable.empty())
    return CResult<void>::Failure(m_strUnreadable + "; not replaced");
  std::string strText;
  const char* pszEnd = "\r\n";
  if (!m_strAcrobatDir.empty())
    strText += 'A' + m_strAcrobatDir + pszEnd;
  // Zero-padded to seven digits: 300 is written as "R0000300", which ReadResolution reads back as
  // 300.
  if (m_nResolution > 0) {
    char szNumber[32];
    std::snprintf(szNumber, sizeof szNumber, "%7.7d", m_nResolution);
    strText += std::string("R") + szNumber + pszEnd;
  }
  if (!m_strImageDir.empty())
    strText += 'I' + m_strImageDir + pszEnd;
  // Always written; ReadDecimal skips the blank, so "P 1" reads back as 1.
  strText += std::string(m_bColorPrinter != 0 ? "P 1" : "P 0") + pszEnd;
  if (!m_strImageFormat.empty())
    strText += 'F' + m_strImageFormat + pszEnd;
  if (m_method != EMethod::Robust)
    strText += std::string("M") + MethodName(m_method) + pszEnd;
  for (const std::string& strRecent : m_recentFiles)
    strText += 'H' + strRecent + pszEnd;
  for (const std::string& strLine : m_otherLines)
    strText += strLine + pszEnd;
  return ReplaceFile(m_strPath, strText);
}

std::string PreferencesPath(const std::string& strStartDir) {
  if (strStartDir.empty())
    return PREFERENCES_FILE_NAME;
  std::string strPath = strStartDir;
  // "/opt/app" becomes "/opt/app/CvoPrefs.txt"; a path already ending in '/' gets no second one.
  if (strPath.back() != '/')
    strPath += '/';
  return strPath + PREFERENCES_FILE_NAME;
}

void LoadStartupPreferences(CPreferences& prefs, const std::string& strStartDir) {
  prefs.m_strPath = PreferencesPath(strStartDir);
  // Only a first start writes the file; an existing one is never rewritten at start-up.
  if (!NameExists(prefs.m_strPath) && prefs.m_strAcrobatDir.empty())
    prefs.m_strAcrobatDir = DEFAULT_VIEWER_DIR;
  prefs.Load();
  // A file without an A line gets the default only in memory; the file keeps no A line until a
  // later Save.
  if (prefs.m_strAcrobatDir.empty())
    prefs.m_strAcrobatDir = DEFAULT_VIEWER_DIR;
}

void AddRecentFile(CPreferences& prefs, const std::string& strPath) {
  // A path with a line break would split its settings line.
  if (strPath.empty() || strPath.find_first_of("\r\n") != std::string::npos)
    return;
  std::vector<std::string>& recent = prefs.m_recentFiles;
  // An earlier entry of the same path is removed first, so ["a", "b"] with "b" added becomes ["b",
  // "a"].
  recent.erase(std::remove(recent.begin(), recent.end(), strPath), recent.end());
  recent.insert(recent.begin(), strPath);
  if (recent.size() > RECENT_FILE_COUNT)
    recent.resize(RECENT_FILE_COUNT);
}
