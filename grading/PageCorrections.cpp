/*
 * Reads, matches and writes the per-stamp entries of a page's corrections file. Reading first
 * checks the whole file with ParseCorrections, then rebuilds each "stamps" element as a small
 * document of its own, so every entry passes the same checks as a file. MatchStampCorrections
 * pairs boxes with entries, nearest first. StampEntries uses it to give each found stamp its
 * entry, with lines in cut-out pixels, and WriteStampCorrections uses it to decide which old
 * entries a save replaces. Writing starts from the JSON already on disk, so fields this code does
 * not write survive.
 */
#include "grading/PageCorrections.h"

#include "image/FileAccess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

using CJsonValue = nlohmann::ordered_json;

namespace {

constexpr double MM_PER_INCH = 25.4;
constexpr double MATCH_MM = 2.0;
// Only edges and frames take hand lines; the loops here visit these two kinds on each side.
constexpr ELineKind kPlaceable[] = {ELineKind::Edge, ELineKind::Frame};

// Only JSON integers are accepted: 10.0 or "10" fails, and so does a zero or negative size.
bool ReadBox(const CJsonValue& entry, CStampBox& box) {
  const auto it = entry.find("box");
  if (it == entry.end() || !it->is_array() || it->size() != 4)
    return false;
  for (const auto& value : *it)
    if (!value.is_number_integer())
      return false;
  box = {(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()};
  return box.m_nWidth > 0 && box.m_nHeight > 0;
}

// Compares centres, so a box grown evenly on all sides still matches if its size change is within
// tolerance. Doubled coordinates keep the centre difference in one expression: x 100 width 300
// against x 110 width 300 gives (200 + 300 − 220 − 300) / 2 = −10.
bool Matches(const CStampBox& a, const CStampBox& b, int nDpi, double& dDistance) {
  // At 600 dpi a 300 × 400 box gets max(2 × 600 / 25.4 ≈ 47.2, 30) = 47.2 pixels. The tolerance
  // follows a, which callers pass as the found or new stamp.
  const double dTolerance =
      std::max(MATCH_MM * nDpi / MM_PER_INCH, 0.1 * std::min(a.m_nWidth, a.m_nHeight));
  const double dX = (2.0 * a.m_nX + a.m_nWidth - 2.0 * b.m_nX - b.m_nWidth) / 2;
  const double dY = (2.0 * a.m_nY + a.m_nHeight - 2.0 * b.m_nY - b.m_nHeight) / 2;
  dDistance = std::hypot(dX, dY);
  return dDistance <= dTolerance && std::abs(a.m_nWidth - b.m_nWidth) <= dTolerance &&
         std::abs(a.m_nHeight - b.m_nHeight) <= dTolerance;
}

// Box, edges and frames are always written; lines, known_size and stamp only when set, which is
// why WriteStampCorrections erases those three keys before merging this in.
CJsonValue EntryJson(const CStampCorrections& entry) {
  const CCorrections& c = entry.m_corrections;
  CJsonValue json = CJsonValue::object();
  json["box"] = {entry.m_box.m_nX, entry.m_box.m_nY, entry.m_box.m_nWidth, entry.m_box.m_nHeight};
  json["edges"] = std::string(c.m_chEdge, 4);
  json["frames"] = std::string(c.m_chFrame, 4);
  CJsonValue lines = CJsonValue::object();
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      if (const auto& line = c.m_lines.At(side, kind))
        lines[LineKey(side, kind)] = {{"from", {line->m_dFromX, line->m_dFromY}},
                                      {"to", {line->m_dToX, line->m_dToY}}};
    }
  }
  if (!lines.empty())
    json["lines"] = lines;
  if (c.m_knownSize.IsSet())
    json["known_size"] = {{"length", KnownLengthKey(c.m_knownSize.m_length)},
                          {"mm", c.m_knownSize.m_dMm}};
  if (!c.m_details.IsEmpty())
    json["stamp"] = {{"country", c.m_details.m_strCountry},
                     {"catalogue", c.m_details.m_strCatalogue},
                     {"note", c.m_details.m_strNote}};
  return json;
}

bool ParseJson(const std::string& strText, CJsonValue& json, std::string& strReason) {
  try {
    json = CJsonValue::parse(strText);
  } catch (const CJsonValue::exception& error) {
    strReason = std::string("not JSON: ") + error.what();
    return false;
  }
  return true;
}

}  // namespace

CResult<std::vector<CStampCorrections>> ReadStampCorrections(const std::string& strPath) {
  const CResult<std::string> text = ReadCorrectionsText(strPath);
  if (!text)
    return CResult<std::vector<CStampCorrections>>::Failure(text.Message());
  return ParseStampCorrections(text.Value(), strPath);
}

CResult<std::vector<CStampCorrections>> ParseStampCorrections(const std::string& strText,
                                                              const std::string& strName) {
  using CRead = CResult<std::vector<CStampCorrections>>;
  // The whole file first: a page's file is a corrections file like any other.
  if (const CResult<CCorrections> page = ParseCorrections(strText, strName); !page)
    return CRead::Failure(page.Message());
  CJsonValue json;
  std::string strReason;
  if (!ParseJson(strText, json, strReason))
    return CRead::Failure(strName + ": " + strReason);
  std::vector<CStampCorrections> entries;
  const auto stamps = json.find("stamps");
  if (stamps == json.end())
    return entries;
  if (!stamps->is_array())
    return CRead::Failure(strName + ": \"stamps\" must be a list of stamp entries");
  // Each element yields exactly one entry or the whole read fails, so entries[i] is always element
  // i of "stamps"; WriteStampCorrections copies old elements by that index.
  for (std::size_t i = 0; i < stamps->size(); ++i) {
    const CJsonValue& entry = (*stamps)[i];
    const std::string strEntry = strName + ": stamp entry " + std::to_string(i + 1);
    CStampCorrections read;
    if (!entry.is_object() || !ReadBox(entry, read.m_box))
      return CRead::Failure(strEntry +
                            ": \"box\" must be four whole numbers [x, y, width, height]");
    // Each entry reads as a corrections document of its own, with the same checks.
    CJsonValue document = {{"format", json["format"]}, {"version", json["version"]}};
    for (const char* pszKey : {"edges", "frames", "known_size", "lines", "stamp"})
      if (entry.contains(pszKey))
        document[pszKey] = entry[pszKey];
    const CResult<CCorrections> parsed = ParseCorrections(document.dump(), strEntry);
    if (!parsed)
      return CRead::Failure(parsed.Message());
    read.m_corrections = parsed.Value();
    entries.push_back(read);
  }
  return entries;
}

// Every pair within tolerance is listed, sorted by centre distance, and taken unless its stamp or
// entry is already used. Example: stamp 1 lies 3 px from entry A, and stamp 0 lies 5 px from A and
// 8 px from B; A goes to stamp 1, then stamp 0 gets B. stable_sort keeps equal distances in
// stamp-then-entry order, so ties resolve the same way every run.
std::vector<int> MatchStampCorrections(const std::vector<CStampBox>& stamps,
                                       const std::vector<CStampCorrections>& entries, int nDpi,
                                       std::vector<std::size_t>& unmatched) {
  struct CPair {
    double m_dDistance;
    std::size_t m_nStamp, m_nEntry;
  };
  std::vector<CPair> pairs;
  for (std::size_t s = 0; s < stamps.size(); ++s) {
    for (std::size_t e = 0; e < entries.size(); ++e) {
      double dDistance = 0;
      if (Matches(stamps[s], entries[e].m_box, nDpi, dDistance))
        pairs.push_back({dDistance, s, e});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const CPair& a, const CPair& b) { return a.m_dDistance < b.m_dDistance; });
  std::vector<int> entryOf(stamps.size(), -1);
  std::vector<bool> taken(entries.size(), false);
  for (const CPair& pair : pairs) {
    if (entryOf[pair.m_nStamp] >= 0 || taken[pair.m_nEntry])
      continue;
    entryOf[pair.m_nStamp] = static_cast<int>(pair.m_nEntry);
    taken[pair.m_nEntry] = true;
  }
  unmatched.clear();
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (!taken[e])
      unmatched.push_back(e);
  return entryOf;
}

// A negative offset moves cut-out pixels back into page pixels, as PageDocument does when saving.
CHandLines LinesInCutOut(const CHandLines& lines, int nX, int nY) {
  CHandLines moved = lines;
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      if (auto& line = moved.At(side, kind)) {
        line->m_dFromX -= nX;
        line->m_dToX -= nX;
        line->m_dFromY -= nY;
        line->m_dToY -= nY;
      }
    }
  }
  return moved;
}

std::vector<std::optional<CCorrections>> StampEntries(const std::vector<CPageStamp>& stamps,
                                                      const std::vector<CStampCorrections>& entries,
                                                      int nDpi,
                                                      std::vector<std::size_t>& unmatched) {
  std::vector<CStampBox> boxes;
  for (const CPageStamp& stamp : stamps)
    boxes.push_back(stamp.m_box);
  const std::vector<int> entryOf = MatchStampCorrections(boxes, entries, nDpi, unmatched);
  std::vector<std::optional<CCorrections>> matched(stamps.size());
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (entryOf[i] < 0)
      continue;
    // A copy, so entries keep page pixels; only the copy's lines move by the cut-out's corner.
    CCorrections corrections = entries[entryOf[i]].m_corrections;
    corrections.m_lines =
        LinesInCutOut(corrections.m_lines, stamps[i].m_cut.m_nX, stamps[i].m_cut.m_nY);
    matched[i] = corrections;
  }
  return matched;
}

std::string UnmatchedEntryNote(const std::string& strFile, const CStampBox& box) {
  return strFile + ": the stamp entry at [" + std::to_string(box.m_nX) + ", " +
         std::to_string(box.m_nY) + ", " + std::to_string(box.m_nWidth) + ", " +
         std::to_string(box.m_nHeight) +
         "] matches no stamp found on the scan; it is kept in the file";
}

// Top-level lines are cleared because they lie in whole-page pixels. The entry's edge and frame
// codes and its known size replace the page's only when given. Its lines and details always
// replace, so an entry without details leaves the stamp with none. The resolution stays the
// page's.
CCorrections StampCorrections(const CCorrections& page, const CCorrections* pEntry) {
  CCorrections corrections = page;
  corrections.m_lines = CHandLines();
  if (pEntry == nullptr)
    return corrections;
  if (pEntry->m_bEdges) {
    corrections.m_bEdges = true;
    std::copy(pEntry->m_chEdge, pEntry->m_chEdge + 4, corrections.m_chEdge);
  }
  if (pEntry->m_bFrames) {
    corrections.m_bFrames = true;
    std::copy(pEntry->m_chFrame, pEntry->m_chFrame + 4, corrections.m_chFrame);
  }
  if (pEntry->m_knownSize.IsSet())
    corrections.m_knownSize = pEntry->m_knownSize;
  corrections.m_lines = pEntry->m_lines;
  corrections.m_details = pEntry->m_details;
  return corrections;
}

CResult<void> WriteStampCorrections(const std::string& strPath,
                                    const std::vector<CStampCorrections>& entries, int nDpi,
                                    std::optional<int> pageDpi) {
  CJsonValue json = {{"format", "centrova-corrections"}, {"version", CORRECTIONS_VERSION}};
  std::vector<CStampCorrections> old;
  std::error_code exists;
  // An existing file is parsed both as entries, for matching, and as raw JSON, whose other fields
  // and elements are kept. If exists itself fails, the error-code overload returns false and the
  // file is treated as absent.
  if (std::filesystem::exists(strPath, exists)) {
    const CResult<std::string> text = ReadCorrectionsText(strPath);
    const auto read = text ? ParseStampCorrections(text.Value(), strPath)
                           : CResult<std::vector<CStampCorrections>>::Failure(text.Message());
    std::string strReason;
    if (!read || !ParseJson(text.Value(), json, strReason))
      return CResult<void>::Failure(strPath + ": not replaced, the file there cannot be read (" +
                                    (read ? strReason : read.Message()) + ")");
    old = read.Value();
  }
  // Old entries that no new one takes stay as they were, in their place.
  std::vector<CStampBox> newBoxes;
  for (const CStampCorrections& entry : entries)
    newBoxes.push_back(entry.m_box);
  std::vector<std::size_t> kept;
  // oldOf gives each new entry the old element it replaces. kept lists the old elements that none
  // replaces; these go first, in file order, followed by the new entries in their order.
  const std::vector<int> oldOf = MatchStampCorrections(newBoxes, old, nDpi, kept);
  CJsonValue stamps = CJsonValue::array();
  const CJsonValue oldStamps = json.contains("stamps") ? json["stamps"] : CJsonValue::array();
  for (const std::size_t e : kept)
    stamps.push_back(oldStamps[e]);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An entry written again keeps the fields a later version put in it.
    CJsonValue written = oldOf[i] >= 0 ? oldStamps[oldOf[i]] : CJsonValue::object();
    // EntryJson leaves these out when empty; without erasing them, a cleared known size, lines or
    // details would survive from the old element.
    written.erase("known_size");
    written.erase("lines");
    written.erase("stamp");
    const CJsonValue fresh = EntryJson(entries[i]);
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
      written[it.key()] = it.value();
    stamps.push_back(written);
  }
  json["stamps"] = stamps;
  // A positive resolution is written, zero or less removes the key, and none leaves whatever the
  // file had.
  if (pageDpi && *pageDpi > 0)
    json["dpi"] = *pageDpi;
  else if (pageDpi)
    json.erase("dpi");
  std::string strText;
  try {
    // dump throws on a string that is not valid UTF-8, such as a note; that becomes a failure
    // instead.
    strText = json.dump(2) + "\n";
  } catch (const CJsonValue::exception& error) {
    return CResult<void>::Failure(strPath + ": " + error.what());
  }
  return ReplaceFile(strPath, strText);
}
