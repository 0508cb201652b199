#pragma once
// Corrections for each stamp of a page, kept in the page's corrections file under "stamps":
//
//   "stamps": [{"box": [x, y, width, height], "edges": "PPPP", "frames": "SSSS",
//               "lines": {"left_frame": {"from": [x, y], "to": [x, y]}},
//               "stamp": {"country": "...", "catalogue": "...", "note": "..."}}, ...]
//
// Boxes and lines are in the page's pixels, so an entry stays right however the stamp's cut-out
// is framed. An entry belongs to the stamp found where its box lies: a box moved or resized by
// a few pixels is the same stamp. An entry that matches no stamp is reported by the caller and
// kept in the file, never dropped.

#include "engine/PageFinder.h"
#include "grading/Corrections.h"

#include <optional>
#include <string>
#include <vector>

struct CStampCorrections {
  CStampBox m_box;
  CCorrections m_corrections;  // codes, lines (page pixels) and details; no resolution
};

// The entries of a page's corrections file, in the file's order; none when it has no "stamps".
// A failure's message is "<file>: <reason>" and names the entry.
CResult<std::vector<CStampCorrections>> ReadStampCorrections(const std::string& strPath);
// The same for the file's text, read once by the caller; strName names the file.
CResult<std::vector<CStampCorrections>> ParseStampCorrections(const std::string& strText,
                                                              const std::string& strName);

// For each stamp box, the index of its entry, or -1. Each entry goes to at most one stamp: the
// nearest whose centre and size are within the larger of 2 mm and a tenth of the stamp's
// shorter side. unmatched lists the entries no stamp took.
std::vector<int> MatchStampCorrections(const std::vector<CStampBox>& stamps,
                                       const std::vector<CStampCorrections>& entries, int nDpi,
                                       std::vector<std::size_t>& unmatched);

// Lines moved by (-nX, -nY): from the page's pixels into a cut-out's whose corner is (nX, nY).
CHandLines LinesInCutOut(const CHandLines& lines, int nX, int nY);

// Each stamp's entry, its lines moved into the stamp's cut-out; empty where no entry matches.
// unmatched lists the entries no stamp took.
std::vector<std::optional<CCorrections>> StampEntries(const std::vector<CPageStamp>& stamps,
                                                      const std::vector<CStampCorrections>& entries,
                                                      int nDpi,
                                                      std::vector<std::size_t>& unmatched);

// What is said of an entry that matches no stamp on the scan.
std::string UnmatchedEntryNote(const std::string& strFile, const CStampBox& box);

// What a page's corrections file gives one of its stamps: the file's codes and resolution (its
// top-level lines lie on no stamp's cut-out, its details stand for a stamp without an entry),
// then the stamp's own entry (null for none): its codes where it gives them, its lines (in the
// cut-out's pixels) and its details.
CCorrections StampCorrections(const CCorrections& page, const CCorrections* pEntry);

// Writes the entries into the file's "stamps", keeping every other field, every entry whose box
// none of the given entries matches, and the fields this version does not know of an entry that
// is written again. The page's resolution is written as "dpi" when given (0 removes it). Through
// a temporary file, like WriteCorrections.
CResult<void> WriteStampCorrections(const std::string& strPath,
                                    const std::vector<CStampCorrections>& entries, int nDpi,
                                    std::optional<int> pageDpi = std::nullopt);
