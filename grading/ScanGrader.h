#pragma once
// Grades one scan from its file: load, gray working copy, measuring pass, grading record,
// gauge and overlays. Each call owns all it makes, so scans can be graded on several
// threads at once.

#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/HandLines.h"
#include "engine/Measurement.h"
#include "image/StampImage.h"

#include <memory>
#include <string>

// Resolution used when neither the caller nor the file gives one.
constexpr int DEFAULT_SCAN_DPI = 300;
constexpr int MIN_SCAN_DPI = 1;
constexpr int MAX_SCAN_DPI = 10000;

enum class EDpiSource { Given, File, Default };

class CScanRequest {
public:
  std::string m_strPath;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // left, top, right, bottom
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // left, top, right, bottom
  int m_nDpi = 0;                            // 0: from the file, else the default
  bool m_bKeepImages = false;                // keep the measured and perforation images
  CHandLines m_handLines;                    // graded in place of the measured lines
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

  std::unique_ptr<CMeasurement> m_pMeasurement;
  std::unique_ptr<CGradeResult> m_pResult;
  std::unique_ptr<CGaugeReport> m_pGauge;
  // With their overlays: fitted lines and points, and the perforation points.
  std::unique_ptr<CStampImage> m_pMeasuredImage;
  std::unique_ptr<CStampImage> m_pPerfImage;

  // Lines placed by hand (from a corrections file), already in m_pMeasurement.
  CHandLines m_handLines;
  std::string m_strCorrections;  // the corrections file applied, empty for none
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
