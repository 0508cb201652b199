#include "preferences/Preferences.h"

#include <cctype>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <fstream>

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
  std::ifstream file(m_strPath, std::ios::binary);
  if (!file) {
    Save();
    return 0;
  }
  std::string strLine;
  while (std::getline(file, strLine)) {
    // The file is written with CR LF; one written elsewhere may end its lines with LF alone.
    if (!strLine.empty() && strLine.back() == '\r')
      strLine.pop_back();
    if (strLine.empty())
      continue;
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
        m_method = EMethod::Robust;
        ParseMethod(strValue, m_method);
        break;
      case 'H':
        if (!strValue.empty() && m_recentFiles.size() < RECENT_FILE_COUNT)
          m_recentFiles.push_back(strValue);
        break;
      default:
        break;
    }
  }
  return 1;
}

CResult<void> CPreferences::Save() {
  std::ofstream file(m_strPath, std::ios::binary | std::ios::trunc);
  if (!file)
    return CResult<void>::Failure("cannot write " + m_strPath);
  const char* pszEnd = "\r\n";
  if (!m_strAcrobatDir.empty())
    file << 'A' << m_strAcrobatDir << pszEnd;
  if (m_nResolution > 0) {
    char szNumber[32];
    std::snprintf(szNumber, sizeof szNumber, "%7.7d", m_nResolution);
    file << 'R' << szNumber << pszEnd;
  }
  if (!m_strImageDir.empty())
    file << 'I' << m_strImageDir << pszEnd;
  file << (m_bColorPrinter != 0 ? "P 1" : "P 0") << pszEnd;
  if (!m_strImageFormat.empty())
    file << 'F' << m_strImageFormat << pszEnd;
  if (m_method != EMethod::Robust)
    file << 'M' << MethodName(m_method) << pszEnd;
  for (const std::string& strRecent : m_recentFiles)
    file << 'H' << strRecent << pszEnd;
  file.close();
  if (!file)
    return CResult<void>::Failure("cannot write " + m_strPath);
  return {};
}

std::string PreferencesPath(const std::string& strStartDir) {
  if (strStartDir.empty())
    return PREFERENCES_FILE_NAME;
  std::string strPath = strStartDir;
  if (strPath.back() != '/')
    strPath += '/';
  return strPath + PREFERENCES_FILE_NAME;
}

void LoadStartupPreferences(CPreferences& prefs, const std::string& strStartDir) {
  prefs.m_strPath = PreferencesPath(strStartDir);
  prefs.Load();
  if (prefs.m_strAcrobatDir.empty()) {
    prefs.m_strAcrobatDir = DEFAULT_VIEWER_DIR;
    prefs.Save();
  }
}

void AddRecentFile(CPreferences& prefs, const std::string& strPath) {
  // A path with a line break would split its settings line.
  if (strPath.empty() || strPath.find_first_of("\r\n") != std::string::npos)
    return;
  std::vector<std::string>& recent = prefs.m_recentFiles;
  recent.erase(std::remove(recent.begin(), recent.end(), strPath), recent.end());
  recent.insert(recent.begin(), strPath);
  if (recent.size() > RECENT_FILE_COUNT)
    recent.resize(RECENT_FILE_COUNT);
}
