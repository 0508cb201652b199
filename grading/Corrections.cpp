#include "grading/Corrections.h"

#include "grading/ScanGrader.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

using CJsonValue = nlohmann::ordered_json;

namespace {

// Scripts written against the first JSON format name the edges "left_margin": still read.
bool ParseFirstFormatEdgeKey(const std::string& strKey, ESide& side, ELineKind& kind) {
  for (const ESide s : kSides)
    if (strKey == std::string(SideName(s)) + "_margin") {
      side = s;
      kind = ELineKind::Edge;
      return true;
    }
  return false;
}

constexpr const char* kFormat = "centrova-corrections";
constexpr ELineKind kPlaceable[] = {ELineKind::Edge, ELineKind::Frame};

bool ReadCodes(const CJsonValue& json, const char* pszKey, const char* pszAllowed, char chCodes[4],
               bool& bGiven, std::string& strReason) {
  const auto it = json.find(pszKey);
  if (it == json.end())
    return true;
  if (!it->is_string() || it->get_ref<const std::string&>().size() != 4) {
    strReason = std::string("\"") + pszKey + "\" must be a text of four letters";
    return false;
  }
  const std::string& strCodes = it->get_ref<const std::string&>();
  for (char ch : strCodes) {
    if (ch == '\0' || std::strchr(pszAllowed, ch) == nullptr) {
      strReason = std::string("\"") + pszKey + "\": '" + std::string(1, ch) +
                  "' is not a code; use one of " + pszAllowed;
      return false;
    }
  }
  std::memcpy(chCodes, strCodes.data(), 4);
  bGiven = true;
  return true;
}

bool ReadPoint(const CJsonValue& line, const char* pszKey, const std::string& strLine, double& dX,
               double& dY, std::string& strReason) {
  const auto it = line.find(pszKey);
  if (it == line.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
      !(*it)[1].is_number()) {
    strReason = strLine + ": \"" + pszKey + "\" must be two numbers [x, y]";
    return false;
  }
  dX = (*it)[0].get<double>();
  dY = (*it)[1].get<double>();
  return true;
}

bool ReadLines(const CJsonValue& json, CHandLines& lines, std::string& strReason) {
  const auto it = json.find("lines");
  if (it == json.end())
    return true;
  if (!it->is_object()) {
    strReason = "\"lines\" must be an object of named lines";
    return false;
  }
  for (const auto& [strKey, value] : it->items()) {
    ESide side;
    ELineKind kind;
    if (!ParseLineKey(strKey, side, kind) && !ParseFirstFormatEdgeKey(strKey, side, kind)) {
      strReason = "there is no line named \"" + strKey + "\"";
      return false;
    }
    if (kind == ELineKind::Perf) {
      strReason = strKey + ": perforation lines cannot be placed by hand";
      return false;
    }
    if (!value.is_object()) {
      strReason = strKey + " must be an object with \"from\" and \"to\"";
      return false;
    }
    CHandLine line;
    if (!ReadPoint(value, "from", strKey, line.m_dFromX, line.m_dFromY, strReason) ||
        !ReadPoint(value, "to", strKey, line.m_dToX, line.m_dToY, strReason))
      return false;
    lines.At(side, kind) = line;
  }
  return true;
}

bool ReadDetails(const CJsonValue& json, CStampDetails& details, std::string& strReason) {
  const auto it = json.find("stamp");
  if (it == json.end())
    return true;
  if (!it->is_object()) {
    strReason = "\"stamp\" must be an object";
    return false;
  }
  const struct {
    const char* pszKey;
    std::string& strValue;
  } kFields[] = {{"country", details.m_strCountry},
                 {"catalogue", details.m_strCatalogue},
                 {"note", details.m_strNote}};
  for (const auto& field : kFields) {
    const auto value = it->find(field.pszKey);
    if (value == it->end())
      continue;
    if (!value->is_string()) {
      strReason = std::string("stamp \"") + field.pszKey + "\" must be a text";
      return false;
    }
    field.strValue = value->get<std::string>();
  }
  return true;
}

// Checks the document and fills corrections; the reason without the file name.
bool ReadDocument(const CJsonValue& json, CCorrections& corrections, std::string& strReason,
                  int nWidth, int nHeight) {
  if (!json.is_object()) {
    strReason = "not a corrections file: the top level is not a JSON object";
    return false;
  }
  const auto format = json.find("format");
  if (format == json.end() || !format->is_string() || format->get<std::string>() != kFormat) {
    strReason = std::string("not a corrections file: \"format\" is not \"") + kFormat + "\"";
    return false;
  }
  const auto version = json.find("version");
  if (version == json.end() || !version->is_number_integer()) {
    strReason = "\"version\" must be a whole number";
    return false;
  }
  if (version->get<long long>() != CORRECTIONS_VERSION) {
    strReason = "version " + version->dump() + " is not supported (this program reads version " +
                std::to_string(CORRECTIONS_VERSION) + ")";
    return false;
  }
  CCorrections read;
  if (!ReadCodes(json, "edges", "PI", read.m_chEdge, read.m_bEdges, strReason) ||
      !ReadCodes(json, "frames", "SOPFN", read.m_chFrame, read.m_bFrames, strReason))
    return false;
  if (const auto dpi = json.find("dpi"); dpi != json.end()) {
    if (!dpi->is_number_integer() || dpi->get<long long>() < MIN_SCAN_DPI ||
        dpi->get<long long>() > MAX_SCAN_DPI) {
      strReason = "\"dpi\" must be a whole number from " + std::to_string(MIN_SCAN_DPI) + " to " +
                  std::to_string(MAX_SCAN_DPI);
      return false;
    }
    read.m_nDpi = dpi->get<int>();
  }
  if (!ReadLines(json, read.m_lines, strReason) || !ReadDetails(json, read.m_details, strReason))
    return false;
  // Without the image size only what needs none is checked: finite, two distinct ends.
  const int nCheckWidth = nWidth > 0 ? nWidth : 1 << 30;
  const int nCheckHeight = nHeight > 0 ? nHeight : 1 << 30;
  if (const CResult<void> checked = CheckHandLines(read.m_lines, nCheckWidth, nCheckHeight);
      !checked) {
    strReason = checked.Message();
    return false;
  }
  corrections = read;
  return true;
}

bool ParseDocument(const std::string& strText, CJsonValue& json, std::string& strReason) {
  try {
    json = CJsonValue::parse(strText);
  } catch (const CJsonValue::exception& error) {
    // The parser's message says where it stopped.
    strReason = std::string("not JSON: ") + error.what();
    return false;
  }
  return true;
}

bool ReadText(const std::string& strPath, std::string& strText, std::string& strReason) {
  std::ifstream file(strPath, std::ios::binary);
  if (!file) {
    strReason = std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    strReason = "cannot be read";
    return false;
  }
  strText = text.str();
  return true;
}

CJsonValue Point(double dX, double dY) { return CJsonValue::array({dX, dY}); }

}  // namespace

std::string CorrectionsPath(const std::string& strScan) { return strScan + ".centrova.json"; }

CResult<CCorrections> ParseCorrections(const std::string& strText, const std::string& strName,
                                       int nWidth, int nHeight) {
  CJsonValue json;
  std::string strReason;
  CCorrections corrections;
  if (!ParseDocument(strText, json, strReason) ||
      !ReadDocument(json, corrections, strReason, nWidth, nHeight))
    return CResult<CCorrections>::Failure(strName + ": " + strReason);
  return corrections;
}

CResult<CCorrections> ReadCorrections(const std::string& strPath, int nWidth, int nHeight) {
  std::string strText, strReason;
  if (!ReadText(strPath, strText, strReason))
    return CResult<CCorrections>::Failure(strPath + ": " + strReason);
  return ParseCorrections(strText, strPath, nWidth, nHeight);
}

CResult<void> WriteCorrections(const std::string& strPath, const CCorrections& corrections) {
  using CWritten = CResult<void>;
  // Start from the file as it is now, so fields written by a later version survive.
  CJsonValue json = CJsonValue::object();
  std::error_code exists;
  if (std::filesystem::exists(strPath, exists)) {
    std::string strText, strReason;
    CCorrections old;
    if (!ReadText(strPath, strText, strReason) || !ParseDocument(strText, json, strReason) ||
        !ReadDocument(json, old, strReason, 0, 0)) {
      return CWritten::Failure(strPath + ": not replaced, the file there cannot be read (" +
                               strReason + ")");
    }
  }
  json["format"] = kFormat;
  json["version"] = CORRECTIONS_VERSION;
  json["edges"] = std::string(corrections.m_chEdge, 4);
  json["frames"] = std::string(corrections.m_chFrame, 4);
  if (corrections.m_nDpi > 0)
    json["dpi"] = corrections.m_nDpi;
  else
    json.erase("dpi");

  CJsonValue lines = CJsonValue::object();
  const CJsonValue oldLines = json.contains("lines") ? json["lines"] : CJsonValue::object();
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      const auto& line = corrections.m_lines.At(side, kind);
      if (!line)
        continue;
      const std::string strKey = LineKey(side, kind);
      CJsonValue entry = oldLines.contains(strKey) ? oldLines[strKey] : CJsonValue::object();
      entry["from"] = Point(line->m_dFromX, line->m_dFromY);
      entry["to"] = Point(line->m_dToX, line->m_dToY);
      lines[strKey] = entry;
    }
  }
  if (lines.empty())
    json.erase("lines");
  else
    json["lines"] = lines;

  const CStampDetails& details = corrections.m_details;
  if (!details.IsEmpty() || json.contains("stamp")) {
    CJsonValue& stamp = json["stamp"];
    stamp["country"] = details.m_strCountry;
    stamp["catalogue"] = details.m_strCatalogue;
    stamp["note"] = details.m_strNote;
  }

  std::string strText;
  try {
    strText = json.dump(2) + "\n";
  } catch (const CJsonValue::exception& error) {
    return CWritten::Failure(strPath + ": " + error.what());
  }
  return ReplaceFileText(strPath, strText);
}

CResult<void> ReplaceFileText(const std::string& strPath, const std::string& strText) {
  using CWritten = CResult<void>;
  const std::string strTemp = strPath + ".tmp";
  {
    std::ofstream file(strTemp, std::ios::binary | std::ios::trunc);
    if (!file) {
      return CWritten::Failure(strTemp + ": " + std::strerror(errno));
    }
    file << strText;
    file.flush();
    if (!file) {
      file.close();
      std::remove(strTemp.c_str());
      return CWritten::Failure(strTemp + ": cannot be written");
    }
  }
  std::error_code renamed;
  std::filesystem::rename(strTemp, strPath, renamed);
  if (renamed) {
    std::remove(strTemp.c_str());
    return CWritten::Failure(strPath + ": " + renamed.message());
  }
  return {};
}
