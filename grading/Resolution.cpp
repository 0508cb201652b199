#include "grading/Resolution.h"

CResolution ResolveDpi(int nGivenDpi, int nFileDpi, int nDefaultDpi) {
  if (IsValidDpi(nGivenDpi))
    return {nGivenDpi, EDpiSource::Given};
  if (IsValidDpi(nFileDpi))
    return {nFileDpi, EDpiSource::File};
  return {IsValidDpi(nDefaultDpi) ? nDefaultDpi : DEFAULT_SCAN_DPI, EDpiSource::Default};
}

const char* DpiSourceKey(EDpiSource source) {
  switch (source) {
    case EDpiSource::Given:
      return "option";
    case EDpiSource::File:
      return "file";
    case EDpiSource::Default:
      return "default";
  }
  return "default";
}

const char* DpiSourceWords(EDpiSource source, const char* pszDefaultWords) {
  switch (source) {
    case EDpiSource::Given:
      return "given";
    case EDpiSource::File:
      return "from the file";
    case EDpiSource::Default:
      return pszDefaultWords;
  }
  return "";
}

std::string ResolutionText(const CResolution& resolution) {
  return std::to_string(resolution.m_nDpi) + " dpi (" + DpiSourceWords(resolution.m_source) + ")";
}
