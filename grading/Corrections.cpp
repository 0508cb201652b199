#include "grading/Corrections.h"

#include "grading/ScanGrader.h"

#include <nlohmann/json.hpp>

#include "image/FileAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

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
      // A control byte in a message would cut it or move the terminal's cursor.
      const auto uch = static_cast<unsigned char>(ch);
      char szByte[8];
      std::snprintf(szByte, sizeof szByte, "0x%02X", uch);
      const std::string strShown = uch >= 0x20 && uch < 0x7F ? "'" + std::string(1, ch) + "'"
                                                             : std::string("the byte ") + szByte;
      strReason = std::string("\"") + pszKey + "\": " + strShown + " is not a code; use one of " +
                  pszAllowed;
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
  if (const auto size = json.find("known_size"); size != json.end()) {
    const std::string strShape =
        "\"known_size\" must be {\"length\": \"design_width\", \"design_height\", "
        "\"stamp_width\" or \"stamp_height\", \"mm\": 1 to 1000}";
    if (!size->is_object() || !size->contains("length") || !size->contains("mm") ||
        !(*size)["length"].is_string() || !(*size)["mm"].is_number()) {
      strReason = strShape;
      return false;
    }
    const CResult<CKnownSize> parsed = ParseKnownSize((*size)["length"].get<std::string>() + " " +
                                                      (*size)["mm"].dump());
    if (!parsed || (*size)["length"].get<std::string>() != KnownLengthKey(parsed.Value().m_length)) {
      strReason = strShape;
      return false;
    }
    read.m_knownSize = parsed.Value();
  }
  if (!ReadLines(json, read.m_lines, strReason) || !ReadDetails(json, read.m_details, strReason))
    return false;
  // Without the image size only what needs none is checked.
  if (const CResult<void> checked = CheckHandLines(read.m_lines, nWidth, nHeight); !checked) {
    strReason = checked.Message();
    return false;
  }
  corrections = read;
  return true;
}

// Deeper than any corrections file needs, shallow enough that nothing recursing over the
// document (copies, dumps) can run out of stack.
constexpr std::size_t MAX_JSON_DEPTH = 64;
// A corrections file holds a few dozen values; fields of later versions add a few more. A
// limit far above that keeps a file of a huge flat list or object quick to refuse.
constexpr std::size_t MAX_JSON_VALUES = 10000;
// Longest piece of the parser's words quoted back: a token may be a whole long string.
constexpr std::size_t MAX_REASON_LENGTH = 160;

// Bytes a terminal would act on shown as '?', and a long text cut short.
std::string Printable(const std::string& strText) {
  std::string strShown;
  for (const char ch : strText) {
    if (strShown.size() >= MAX_REASON_LENGTH) {
      strShown += "...";
      break;
    }
    const auto uch = static_cast<unsigned char>(ch);
    strShown += uch < 0x20 || uch == 0x7F ? '?' : ch;
  }
  return strShown;
}

// Builds the document in one pass, stopping at a nesting deeper than MAX_JSON_DEPTH, at more
// than MAX_JSON_VALUES values and at a key given twice in one object (found when the object
// closes). Members are appended, not looked
// up: the ordered object's own insertion searches every key, which made a file of many keys
// take quadratic time.
class CDocumentBuilder {
public:
  CDocumentBuilder(const std::string& strText, CJsonValue& root)
      : m_strText(strText), m_root(root) {}

  bool null() { return Add(CJsonValue(nullptr)); }
  bool boolean(bool bValue) { return Add(CJsonValue(bValue)); }
  bool number_integer(CJsonValue::number_integer_t nValue) { return Add(CJsonValue(nValue)); }
  bool number_unsigned(CJsonValue::number_unsigned_t nValue) { return Add(CJsonValue(nValue)); }
  bool number_float(CJsonValue::number_float_t dValue, const std::string&) {
    return Add(CJsonValue(dValue));
  }
  bool string(std::string& strValue) { return Add(CJsonValue(std::move(strValue))); }
  bool binary(CJsonValue::binary_t&) { return Fail("binary data is not JSON text"); }
  bool start_object(std::size_t) { return Open(CJsonValue::object()); }
  bool start_array(std::size_t) { return Open(CJsonValue::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& strKey) {
    m_strKey = std::move(strKey);
    return true;
  }
  bool parse_error(std::size_t nPosition, const std::string&,
                   const nlohmann::detail::exception& error) {
    std::string strWhat = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
    if (const std::size_t nBracket = strWhat.find("] "); nBracket != std::string::npos)
      strWhat.erase(0, nBracket + 2);
    if (const std::size_t nColon = strWhat.find(": ");
        strWhat.rfind("parse error", 0) == 0 && nColon != std::string::npos)
      strWhat.erase(0, nColon + 2);
    if (m_strText.find_first_not_of(" \t\r\n") == std::string::npos) {
      m_strReason = "not JSON: the file is empty";
      return false;
    }
    m_strReason = "not JSON: " + Where(nPosition) + ": " + Printable(strWhat);
    return false;
  }

  // Why the parse stopped, when it stopped for a reason of ours or a syntax error.
  const std::string& Reason() const { return m_strReason; }

private:
  // "line 3, column 14" of the last byte the parser read before nPosition that is not white
  // space: the end of the token it stopped at.
  std::string Where(std::size_t nPosition) const {
    std::size_t nEnd = std::min(nPosition, m_strText.size());
    while (nEnd > 1 && m_strText[nEnd - 1] != '\0' &&
           std::strchr(" \t\r\n", m_strText[nEnd - 1]) != nullptr)
      --nEnd;
    std::size_t nLine = 1, nColumn = 0;
    for (std::size_t i = 0; i < nEnd; ++i) {
      if (m_strText[i] == '\n') {
        ++nLine;
        nColumn = 0;
      } else {
        ++nColumn;
      }
    }
    return "line " + std::to_string(nLine) + ", column " +
           std::to_string(std::max<std::size_t>(nColumn, 1));
  }

  bool Fail(std::string strReason) {
    m_strReason = std::move(strReason);
    return false;
  }

  // Places a value in the container being built; the address of the placed value, null when
  // the document holds too many.
  CJsonValue* Place(CJsonValue&& value) {
    if (++m_nValues > MAX_JSON_VALUES) {
      Fail("holds more than " + std::to_string(MAX_JSON_VALUES) +
           " values; a corrections file needs a few dozen");
      return nullptr;
    }
    if (m_open.empty()) {
      m_root = std::move(value);
      return &m_root;
    }
    CJsonValue& container = *m_open.back();
    if (container.is_array()) {
      auto& array = container.get_ref<CJsonValue::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    // The ordered object is a vector of members underneath; the key is known to be new.
    auto& members =
        static_cast<CJsonValue::object_t::Container&>(container.get_ref<CJsonValue::object_t&>());
    members.emplace_back(std::move(m_strKey), std::move(value));
    return &members.back().second;
  }

  bool Add(CJsonValue&& value) { return Place(std::move(value)) != nullptr; }

  bool Open(CJsonValue&& container) {
    if (m_open.size() >= MAX_JSON_DEPTH)
      return Fail("nested more than " + std::to_string(MAX_JSON_DEPTH) +
                  " levels deep; a corrections file needs a few");
    CJsonValue* pPlaced = Place(std::move(container));
    if (pPlaced == nullptr)
      return false;
    m_open.push_back(pPlaced);
    return true;
  }

  // An object is complete: its keys, sorted once, must all differ.
  bool Close() {
    const CJsonValue& container = *m_open.back();
    m_open.pop_back();
    if (!container.is_object() || container.size() < 2)
      return true;
    std::vector<std::string_view> keys;
    keys.reserve(container.size());
    for (const auto& member : container.get_ref<const CJsonValue::object_t&>())
      keys.emplace_back(member.first);
    std::sort(keys.begin(), keys.end());
    if (const auto twice = std::adjacent_find(keys.begin(), keys.end()); twice != keys.end())
      return Fail("the key \"" + Printable(std::string(*twice)) +
                  "\" is given twice in one object");
    return true;
  }

  const std::string& m_strText;
  CJsonValue& m_root;
  std::vector<CJsonValue*> m_open;  // containers being filled, innermost last
  std::size_t m_nValues = 0;
  std::string m_strKey;
  std::string m_strReason;
};

bool ParseDocument(const std::string& strText, CJsonValue& json, std::string& strReason) {
  CDocumentBuilder builder(strText, json);
  bool bParsed = false;
  try {
    bParsed = CJsonValue::sax_parse(strText, &builder);
  } catch (const std::exception& error) {
    // The parser reports through the builder; anything else is a failure to keep alive.
    strReason = std::string("not JSON: ") + Printable(error.what());
    return false;
  }
  if (!bParsed) {
    strReason = builder.Reason().empty() ? "not JSON" : builder.Reason();
    json = CJsonValue();
    return false;
  }
  return true;
}

bool ReadText(const std::string& strPath, std::string& strText, std::string& strReason) {
  CResult<std::string> read = ReadWholeFile(strPath, SMALL_FILE_LIMIT, "a corrections file");
  if (!read) {
    // The message names the file; the caller names it too.
    strReason = read.Message().substr(std::min(read.Message().size(), strPath.size() + 2));
    return false;
  }
  strText = std::move(read.Value());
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

CResult<std::string> ReadCorrectionsText(const std::string& strPath) {
  std::string strText, strReason;
  if (!ReadText(strPath, strText, strReason))
    return CResult<std::string>::Failure(strPath + ": " + strReason);
  return strText;
}

CResult<CCorrections> ReadCorrections(const std::string& strPath, int nWidth, int nHeight) {
  const CResult<std::string> text = ReadCorrectionsText(strPath);
  if (!text)
    return CResult<CCorrections>::Failure(text.Message());
  return ParseCorrections(text.Value(), strPath, nWidth, nHeight);
}

CResult<void> WriteCorrections(const std::string& strPath, const CCorrections& corrections) {
  using CWritten = CResult<void>;
  // Start from the file as it is now, so fields written by a later version survive.
  // Lines this program would refuse to read back are not written.
  if (const CResult<void> checked = CheckHandLines(corrections.m_lines, 0, 0); !checked)
    return CWritten::Failure(strPath + ": not written: " + checked.Message());
  CJsonValue json = CJsonValue::object();
  if (NameExists(strPath)) {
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
  if (corrections.m_knownSize.IsSet())
    json["known_size"] = {{"length", KnownLengthKey(corrections.m_knownSize.m_length)},
                          {"mm", corrections.m_knownSize.m_dMm}};
  else
    json.erase("known_size");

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
  } catch (const CJsonValue::exception&) {
    return CWritten::Failure(strPath + ": not written: a text holds bytes that are not UTF-8");
  }
  return ReplaceFile(strPath, strText);
}
