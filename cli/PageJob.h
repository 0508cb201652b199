#pragma once
// The command-line grader's work on one scan: open it as a page (grading/PageDocument.h), which
// finds its stamps and grades each once, then write each stamp's files (--crops, --measured,
// --perforations) and keep its snapshot for the report, which the main thread prints in
// reading order. A scan of one stamp is a page of one: the whole scan.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "engine/PageFinder.h"
#include "grading/ScanGrader.h"

#include <memory>
#include <string>
#include <vector>

// One stamp's outcome, filled by a worker and printed by the main thread.
struct CJob {
  std::shared_ptr<const CScanGrading> m_pGrading;
  std::vector<std::string> m_errors;  // file and reason, one line each
  std::size_t m_nStamp = 0;           // 0-based, in reading order
  std::size_t m_nStamps = 1;
  CStampBox m_box;
};

// All stamps of one scan, or the one failure of opening it.
struct CPageJob {
  std::vector<CJob> m_stamps;
  std::vector<std::string> m_notes;  // reported without failing: entries matching no stamp
  bool m_bDone = false;
};

// Opens the scan as a page with the options' codes, resolution, method and corrections file,
// and writes each stamp's files. Never throws: a scan too large for the memory left is that
// scan's error.
void GradePage(const CCliOptions& options, const std::string& strScan, CPageJob& page);

// The name of stamp nStamp (0-based) of nStamps in files written for it: "scan.jpg" becomes
// "scan-03.jpg"; a scan of one stamp keeps its own name.
std::string StampFileName(const std::string& strPath, std::size_t nStamp, std::size_t nStamps);
// "scan.jpg, stamp 3 of 20".
std::string StampHeading(const std::string& strScan, std::size_t nStamp, std::size_t nStamps);
// The scan's JSON object with "stamp_index" (1-based) and "stamp_box" ([x, y, width, height])
// after its "file".
CJson StampJson(const CJson& report, const CJob& job);
