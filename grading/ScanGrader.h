#pragma once
// Grades one scan from its file: load, gray working copy, measuring pass, grading record,
// gauge and overlays. Each call owns all it makes, so scans can be graded on several
// threads at once.

#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/Resolution.h"
#include "grading/StampDetails.h"
#include "engine/Measurement.h"
#include "image/StampImage.h"

#include <memory>
#include <string>

class CScanRequest {
public:
  std::string m_strPath;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // left, top, right, bottom
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // left, top, right, bottom
  int m_nDpi = 0;                            // 0: from the file, else the default
  bool m_bKeepImages = false;                // keep the measured and perforation images
  CStampDetails m_details;                   // what the collector wrote about the stamp
};

class CScanGrading {
public:
  virtual ~CScanGrading() = default;

  std::string m_strPath;
  bool m_bGraded = false;
  int m_nStatus = 0;       // status of the failed step
  std::string m_strError;  // the image library's reason when not graded

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitCount = 0;
  int m_nDpi = 0;
  EDpiSource m_dpiSource = EDpiSource::Default;
  CStampDetails m_details;  // as the request gave them

  std::unique_ptr<CMeasurement> m_pMeasurement;
  std::unique_ptr<CGradeResult> m_pResult;
  std::unique_ptr<CGaugeReport> m_pGauge;
  // With their overlays: fitted lines and points, and the perforation points.
  std::unique_ptr<CStampImage> m_pMeasuredImage;
  std::unique_ptr<CStampImage> m_pPerfImage;
};

// Resolution stored in a loaded image (from its pixels per metre), 0 when it holds none
// or one outside 1 to 10000 dpi.
int ImageDpi(const CStampImage& image);

// Never throws on bad input: a file that cannot be read comes back with m_bGraded false.
std::unique_ptr<CScanGrading> GradeScan(const CScanRequest& request);

// Draws the overlays of a measurement as the desktop program shows them.
void DrawMeasuredOverlays(const CMeasurement& measurement, CStampImage& measuredImage);
void DrawPerforationOverlays(const CMeasurement& measurement, CStampImage& perfImage);

// The save-name rule: drop everything from the first "." of the file name part, then
// append ".bmp".
std::string BmpSaveName(const std::string& strPath);
