#pragma once
// The stamps of one scan for the command-line grader: the scan is opened as a page
// (grading/PageGrader.h) and each stamp found on it goes through the usual grading of a scan,
// from its cut-out, in reading order. A scan of one stamp is graded as the whole scan.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "grading/PageCorrections.h"
#include "grading/PageGrader.h"

#include <functional>
#include <optional>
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
  // The stamp's own entry in its page's corrections file, lines in the cut-out's pixels.
  std::optional<CCorrections> m_stampCorrections;
};

// All stamps of one scan, or the one failure of opening it.
struct CPageJob {
  std::vector<CJob> m_stamps;
  std::vector<std::string> m_notes;  // reported without failing: entries matching no stamp
  bool m_bDone = false;
};

// Grades one stamp's image (its path names the scan, its output name the files written for it).
using CStampGrader = std::function<void(const std::string& strScan, const std::string& strOutput,
                                        std::unique_ptr<CStampImage> pImage, CJob& job)>;

// Opens the scan, finds its stamps and grades each with gradeStamp, writing --crops. The
// corrections file that applies to the scan (empty for none) gives each stamp its entry.
void GradePage(const CCliOptions& options, const std::string& strScan, int nDpi,
               const std::string& strCorrections, CPageJob& page, const CStampGrader& gradeStamp);

// The name of stamp nStamp (0-based) of nStamps in files written for it: "scan.jpg" becomes
// "scan-03.jpg"; a scan of one stamp keeps its own name.
std::string StampFileName(const std::string& strPath, std::size_t nStamp, std::size_t nStamps);
// "scan.jpg, stamp 3 of 20".
std::string StampHeading(const std::string& strScan, std::size_t nStamp, std::size_t nStamps);
// The scan's JSON object with "stamp_index" (1-based) and "stamp_box" ([x, y, width, height])
// after its "file".
CJson StampJson(const CJson& report, const CJob& job);
