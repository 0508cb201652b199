#pragma once
// certificate/: the one-page certificate of measurement and grading of a graded scan: its
// data, layout and drawing, printing, preview and PDF export, for the desktop and the CLI.
//
// Everything the certificate page shows, made from a graded scan (MakeCertificateData) by the
// desktop view or the command-line grader, so that drawing needs nothing else.

#include "engine/Side.h"
#include "grading/Checks.h"
#include "grading/Resolution.h"
#include "grading/StampDetails.h"

#include <ctime>
#include <string>
#include <vector>

class CGradeReport;
class CGradeResult;
class CMeasurement;
class CScanGrading;
class CStampImage;

struct CCertificateData {
  // The figures of the results panel, as the page prints them.
  std::string m_strHorzOffset;
  std::string m_strVertOffset;
  std::string m_strBottomRatio;
  std::string m_strLeftRatio;
  std::string m_strRightRatio;
  std::string m_strTopRatio;
  int m_nHorzCentering = 0;
  int m_nVertCentering = 0;
  int m_nStampPercent = 0;
  int m_nBalance = 0;
  std::string m_strEdgeRatio;
  std::string m_strGradeWord;
  std::string m_strBalanceKind;
  int m_nStampHeightPx = 0;
  int m_nStampWidthPx = 0;
  int m_nDesignHeightPx = 0;
  int m_nDesignWidthPx = 0;
  std::string m_strGradeLine;
  // GRADE_FIG_* flags of figures the grading withheld: their numbers print as empty cells,
  // as the results panel leaves their boxes empty.
  unsigned m_nWithheld = 0;

  // The lines placed by hand ("left frame, bottom edge"), named under the figures; empty
  // when every line is measured.
  std::string m_strHandLines;

  // The codes of the measurement and the overlays of the second picture.
  const CMeasurement* m_pMeasurement = nullptr;
  // The scan as loaded and its gray working copy; the logo may be null or empty.
  const CStampImage* m_pSourceImage = nullptr;
  const CStampImage* m_pWorkingImage = nullptr;
  const CStampImage* m_pCertLogo = nullptr;
  std::string m_strImagePath;
  int m_bColorPrinter = 0;
  // The checks of the measurement, printed under the figures: the line each names ("Bottom
  // frame", or "Whole scan"), its code and its sentence.
  struct CCheckText {
    std::string m_strLine;
    std::string m_strCode;
    std::string m_strMessage;
  };
  std::vector<CCheckText> m_checks;
  // The lines the checks doubt: drawn dashed on the second picture.
  std::vector<CCheckLine> m_flaggedLines;
  // Footer date; empty gives today's local date when the page is drawn.
  std::string m_strDate;

  // What collectors write down: the stamp's details (printed at the top), the resolution
  // used and its source, the perforation notation and the figures in millimetres.
  CStampDetails m_details;
  std::string m_strResolution;  // "600 dpi (from the file)"
  int m_nScanDpi = 0;           // the same in figures; 0: not known
  std::string m_strNotation;
  std::string m_strMethod;                // the measuring method's name, "robust"; empty: not said
  CSideArray<std::string> m_strMarginMm;  // "1.61", empty when not measured
  std::string m_strStampMm[2];            // width, height
  std::string m_strDesignMm[2];
};

// The footer's date, "%B %d, %Y" with English month names whatever the user's locale.
std::string FormatCertificateDate(std::time_t time);
std::string FormatCertificateDate(const std::tm& localTime);

// Copies a grading record into the figures the way the results panel writes them (the texts
// of CGradeReport); withheld figures stay empty.
void SetCertificateResults(CCertificateData& data, const CGradeResult& result,
                           const CGradeReport& report);
void SetCertificateResults(CCertificateData& data, const CGradeResult& result);

// The page of a graded snapshot: its figures, checks, placed lines, collector's figures and
// details, measurement, scan as loaded, working image and path, all as the snapshot holds
// them. The images and the measurement stay the snapshot's (null when it has none): keep the
// snapshot while the page is drawn. pszDefaultWords names a default resolution's source. The
// caller adds the logo, the printer type and the date.
CCertificateData MakeCertificateData(const CScanGrading& grading,
                                     const char* pszDefaultWords = "default");

// Copies the checks into the certificate's sentences.
void SetCertificateChecks(CCertificateData& data, const std::vector<CCheck>& checks);

// Sets the collector's figures of a graded measurement at a resolution; pszDefaultWords names
// a default resolution's source ("from the preferences", "default").
void SetCertificateCollectorFigures(CCertificateData& data, const CGradeResult& result,
                                    const CMeasurement& measurement, const CResolution& resolution,
                                    const CStampDetails& details, const char* pszDefaultWords);
