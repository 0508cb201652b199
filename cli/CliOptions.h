#pragma once
// cli/: the command-line grader centrova-cli: its options, its text and JSON reports, and its
// main, which runs the grading pipeline of grading/ScanGrader.h on several threads.
//
// Command line of the command-line grader.

#include "engine/MeasuringMethod.h"
#include "grading/Resolution.h"

#include <string>
#include <vector>

class CCliOptions {
public:
  std::vector<std::string> m_scans;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // left, top, right, bottom
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // left, top, right, bottom
  int m_nDpi = 0;                            // 0: from the known size, the file, else 300
  CKnownSize m_knownSize;                    // --known-size; none: not given
  bool m_bJson = false;
  bool m_bCsv = false;        // a header row and one row per scan
  std::string m_strMeasured;  // empty: not written
  std::string m_strPerforations;
  std::string m_strCertificate;   // empty: no certificate PDF
  std::string m_strCrops;         // folder for each stamp's cut-out; empty: none written
  bool m_bGradeTouching = false;  // grade stamps that touch each other as one piece
  int m_nJobs = 0;                // 0: one per core
  EMethod m_method = EMethod::Robust;
  bool m_bAutoEdges = false;  // --edges auto: each scan's edge codes read from the scan

  // Corrections files: "<scan>.centrova.json" beside each scan unless switched off, or one
  // named file for a single scan. Codes given on the command line win over the file's.
  bool m_bNoCorrections = false;
  std::string m_strCorrections;
  bool m_bEdgesGiven = false;
  bool m_bFramesGiven = false;
};

enum class ECliParse { Run, Help, UsageError };

// On Help, strText is the manual; on UsageError, the one-line reason.
ECliParse ParseCommandLine(int argc, const char* const* argv, CCliOptions& options,
                           std::string& strText);

// Usage summary printed after a usage error.
std::string ShortUsage();

// Checks four feature codes against the allowed letters; empty when they are valid,
// otherwise the reason, naming the bad letter and its side.
std::string CheckCodes(const std::string& strOption, const std::string& strCodes,
                       const char* pszAllowed, const char* pszMeaning);

// Where the measured or perforation image of one scan is written: a path that is an
// existing folder receives the image under the scan's own name.
std::string OutputPath(const std::string& strOption, const std::string& strScan);

// Where the certificate PDF of one scan is written: into an existing folder under the
// scan's name with ".pdf" for its extension, otherwise the path as given.
std::string CertificatePath(const std::string& strOption, const std::string& strScan);

// Output paths that are folders with several scans, clashes between outputs; empty when fine.
std::string CheckOutputs(const CCliOptions& options);
