#pragma once
// grading/: from a finished measurement to the grade, its gauge and its texts, and the one
// pipeline every front end (desktop view, command-line grader, certificate) runs for a scan.
//
// The pipeline's steps, in order, each filling its part of one CScanGrading:
//   1. LoadScanImage          the scan as loaded, its size and depth
//   2. MakeScanWorkingImage   the gray working image; SetScanDpi: the resolution and its source
//   3. MeasureScan            the measuring pass over the working image
//   4. GradeScanMeasurement   grading record and perforation gauge of a measurement
//   5. ReportScanGrade        the texts of the grading record
// A failed step returns false with the image library's reason in the record; later steps
// are then not run. Steps 4 and 5 read only the measurement and the resolution: run them
// again (cheaply) whenever either changes. GradeScan runs all five. Each record owns all it
// holds, so scans can be graded on several threads at once.

#include "grading/Checks.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/HandLines.h"
#include "grading/Resolution.h"
#include "grading/StampDetails.h"
#include "engine/Measurement.h"
#include "engine/MeasuringMethod.h"
#include "image/StampImage.h"

#include <memory>
#include <string>
#include <vector>

class CKernelBank;

class CScanRequest {
public:
  std::string m_strPath;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // left, top, right, bottom
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // left, top, right, bottom
  int m_nDpi = 0;                            // 0: from the file, else the default
  EMethod m_method = EMethod::Standard;
  bool m_bAutoEdges = false;   // read each side's edge code from the scan instead of m_chEdge
  bool m_bKeepImages = false;  // keep the measured and perforation images, with overlays
  bool m_bKeepScan = false;    // keep the scan as loaded and its working image (certificate)
  CHandLines m_handLines;      // graded in place of the measured lines
  CStampDetails m_details;     // what the collector wrote about the stamp
};

// One scan through the pipeline: what each step made. Pointers are null until their step
// has run (and, after GradeScan, for the images the request did not keep).
class CScanGrading {
public:
  virtual ~CScanGrading() = default;

  std::string m_strPath;
  bool m_bGraded = false;
  int m_nStatus = 0;       // status of the failed step
  std::string m_strError;  // the image library's reason when not graded
  // Not graded because the placed lines do not fit the scan; m_strError says why.
  bool m_bLinesRefused = false;

  // Step 1.
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitCount = 0;
  std::unique_ptr<CStampImage> m_pSourceImage;
  // Step 2.
  std::unique_ptr<CStampImage> m_pWorkingImage;
  int m_nDpi = 0;
  EDpiSource m_dpiSource = EDpiSource::Default;
  EMethod m_method = EMethod::Standard;
  // Edge codes were asked to be read from the scan, and could be; when they could not, the
  // request's codes were used.
  bool m_bAutoEdges = false;
  bool m_bEdgesDetected = false;
  CStampDetails m_details;  // as the request gave them

  // Step 3. The codes of a measurement set before the step stay; with their overlays once
  // drawn: fitted lines and points, and the perforation points.
  std::unique_ptr<CMeasurement> m_pMeasurement;
  std::unique_ptr<CStampImage> m_pMeasuredImage;
  std::unique_ptr<CStampImage> m_pPerfImage;
  // Steps 4 and 5.
  std::unique_ptr<CGradeResult> m_pResult;
  std::unique_ptr<CGaugeReport> m_pGauge;
  std::unique_ptr<CGradeReport> m_pReport;
  // Lines that may not lie on their features; empty when nothing is doubtful.
  std::vector<CCheck> m_checks;

  // Lines placed by hand (from a corrections file), already in m_pMeasurement.
  CHandLines m_handLines;
  std::string m_strCorrections;  // the corrections file applied, empty for none
};

// Resolution stored in a loaded image (from its pixels per metre), 0 when it holds none
// or one outside 1 to 10000 dpi.
int ImageDpi(const CStampImage& image);

// Step 1: loads strPath into m_pSourceImage and notes its path, size and depth. False, with
// m_nStatus and m_strError set and no source image, when the file cannot be read.
bool LoadScanImage(CScanGrading& grading, const std::string& strPath);

// Step 2: the gray working copy of the source image. False, with the reason, when the scan's
// depth has no gray form or memory runs out.
bool MakeScanWorkingImage(CScanGrading& grading);
// The resolution rule: nGivenDpi when it is within 1 to 10000, else the file's, else
// nDefaultDpi; m_dpiSource says which.
void SetScanDpi(CScanGrading& grading, int nGivenDpi, int nDefaultDpi = DEFAULT_SCAN_DPI);

// Step 3: runs the measuring pass over m_pWorkingImage, building the lines and rows of
// m_pMeasurement (created with the default codes when there is none) and fresh measured and
// perforation images. False when there is no working image.
bool MeasureScan(CScanGrading& grading, const CKernelBank& kernelBank,
                 EMethod method = EMethod::Standard);

// Step 4: grading record and gauge of a measurement at m_nDpi; replaces the earlier ones.
// The measurement may be another than m_pMeasurement (a corrected copy, say).
void GradeScanMeasurement(CScanGrading& grading, const CMeasurement& measurement);
// The same for m_pMeasurement; does nothing without one.
void GradeScanMeasurement(CScanGrading& grading);

// Step 5: the texts of m_pResult (empty for each withheld figure); nothing without a record.
void ReportScanGrade(CScanGrading& grading);
// The checks of the measurement, read with the working image where the record still has it.
void CheckScanMeasurement(CScanGrading& grading);

// All five steps for one file. Never throws on bad input: a file that cannot be read comes
// back with m_bGraded false, and so do placed lines that do not fit the scan (checked against
// its size before measuring, and against the measured lines before grading).
std::unique_ptr<CScanGrading> GradeScan(const CScanRequest& request);

// Draws the overlays of a measurement as the desktop program shows them.
void DrawMeasuredOverlays(const CMeasurement& measurement, CStampImage& measuredImage);
void DrawPerforationOverlays(const CMeasurement& measurement, CStampImage& perfImage);

// The save-name rule: drop everything from the first "." of the file name part, then
// append ".bmp".
std::string BmpSaveName(const std::string& strPath);
