#pragma once
// The corrections file kept beside a scan, "<scan file name>.centrova.json": the feature codes,
// the resolution the collector set, the lines placed by hand and the stamp's details.
//
//   {"format": "centrova-corrections", "version": 1, "edges": "PPPP", "frames": "SSSS",
//    "dpi": 600, "known_size": {"length": "design_width", "mm": 22.5},
//    "lines": {"left_frame": {"from": [x, y], "to": [x, y]}},
//    "stamp": {"country": "...", "catalogue": "...", "note": "..."}}
//
// Every field but "format" and "version" may be left out. Fields this version does not know
// are kept when the file is written again. Reading never throws: a bad file gives a failure
// whose message names the file and what is wrong. Writing never replaces a file that cannot be read
// as a corrections file, and goes through a temporary file renamed over the old one.

#include "grading/HandLines.h"
#include "grading/Resolution.h"
#include "grading/StampDetails.h"
#include "image/Result.h"

#include <string>

constexpr int CORRECTIONS_VERSION = 1;

class CCorrections {
public:
  bool m_bEdges = false;  // m_chEdge was given
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};
  bool m_bFrames = false;  // m_chFrame was given
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};
  int m_nDpi = 0;  // 0: none set
  CKnownSize m_knownSize;  // used when no "dpi" is set
  CHandLines m_lines;
  CStampDetails m_details;
};

// The corrections file of a scan: its full file name with ".centrova.json" appended.
std::string CorrectionsPath(const std::string& strScan);

// The text of a corrections file, checked for kind and size; a failure's message is
// "<file>: <reason>".
CResult<std::string> ReadCorrectionsText(const std::string& strPath);

// Reads and checks a corrections file. The lines are checked against the image size when one
// is given (nWidth and nHeight above 0). A failure's message is "<file>: <reason>".
CResult<CCorrections> ReadCorrections(const std::string& strPath, int nWidth = 0, int nHeight = 0);

// The same for the file's text; strName names the file in the message.
CResult<CCorrections> ParseCorrections(const std::string& strText, const std::string& strName,
                                       int nWidth = 0, int nHeight = 0);

// Writes the corrections, keeping the fields of an existing file that this version does not
// know. The codes are always written, "dpi" and "known_size" only when set, "lines" only the
// placed lines.
CResult<void> WriteCorrections(const std::string& strPath, const CCorrections& corrections);
