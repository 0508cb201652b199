#pragma once
// grading/: from a finished measurement to the grade, its gauge and its texts, and the record
// of a graded scan that every front end (desktop view, command-line grader, certificate) reads.
//
// CScanGrading is one graded snapshot of an open scan (grading/ScanDocument.h makes them):
// what was loaded, the resolution and its source, the measurement with the hand-placed lines
// in place, the grading record, gauge, texts and checks. Its parts are shared, never changed
// once published: copying a record is cheap, and a record stays valid after its document has
// moved on. Scans can be graded on several threads at once, one document each.

#include "grading/Checks.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/HandLines.h"
#include "grading/Resolution.h"
#include "grading/StampDetails.h"
#include "engine/Measure.h"
#include "engine/Measurement.h"
#include "engine/MeasuringMethod.h"
#include "image/StampImage.h"

#include <memory>
#include <string>
#include <vector>

class CKernelBank;

// One graded snapshot. Pointers are null for what the scan does not have yet (nothing before
// a scan is open; no measurement or grade before it is measured).
class CScanGrading {
public:
  std::string m_strPath;
  bool m_bGraded = false;
  int m_nStatus = 0;       // the image library's status when the scan could not be opened
  std::string m_strError;  // and its reason

  // The scan as loaded and its gray working image.
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitCount = 0;
  std::shared_ptr<CStampImage> m_pSourceImage;
  std::shared_ptr<CStampImage> m_pWorkingImage;
  // The stored orientation the scan was turned upright from when loaded (EXIF numbering,
  // 1 upright as stored).
  int m_nOrientation = 1;
  // The resolution graded at and where it came from: the known size it was derived from, or
  // a camera's resolution in the file that was set aside.
  int m_nDpi = 0;
  EDpiSource m_dpiSource = EDpiSource::Default;
  CKnownSize m_knownSize;
  int m_nCameraDpi = 0;
  CResolution Resolution() const {
    CResolution resolution(m_nDpi, m_dpiSource);
    resolution.m_size = m_knownSize;
    resolution.m_nCameraDpi = m_nCameraDpi;
    return resolution;
  }
  EMethod m_method = EMethod::Standard;
  // Edge codes were asked to be read from the scan, and could be; when they could not, the
  // codes given were used.
  bool m_bAutoEdges = false;
  bool m_bEdgesDetected = false;
  CStampDetails m_details;

  // The measurement as graded: the measured lines and rows with the hand-placed lines in
  // their place. The measured and perforation images are the pass's, without overlays
  // (MeasuredImageWithOverlays and PerfImageWithOverlays draw them).
  std::shared_ptr<const CMeasurement> m_pMeasurement;
  std::shared_ptr<CStampImage> m_pMeasuredImage;
  std::shared_ptr<CStampImage> m_pPerfImage;
  std::shared_ptr<const CGradeResult> m_pResult;
  std::shared_ptr<const CGaugeReport> m_pGauge;
  std::shared_ptr<const CGradeReport> m_pReport;
  // Lines that may not lie on their features; empty when nothing is doubtful.
  std::vector<CCheck> m_checks;

  // Lines placed by hand, already in m_pMeasurement, and the corrections file merged in.
  CHandLines m_handLines;
  std::string m_strCorrections;  // empty for none
};

// One scan graded in one call (tools and tests): the codes, resolution and method given,
// nothing read from a corrections file.
class CScanRequest {
public:
  std::string m_strPath;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // left, top, right, bottom
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // left, top, right, bottom
  int m_nDpi = 0;                            // 0: from the known size, the file or the default
  CKnownSize m_knownSize;                    // none: no length known
  EMethod m_method = EMethod::Standard;
  bool m_bAutoEdges = false;  // read each side's edge code from the scan instead of m_chEdge
  bool m_bKeepScan = false;   // keep the scan as loaded and its working image (certificate)
  CHandLines m_handLines;     // graded in place of the measured lines
  CStampDetails m_details;    // what the collector wrote about the stamp
};

// Resolution stored in a loaded image (from its pixels per metre), 0 when it holds none
// or one outside 1 to 10000 dpi. A camera's 72 or 96 is returned: ResolveDpi sets it aside.
int ImageDpi(const CStampImage& image);

// What was done to a stored orientation to stand the picture upright: "turned 90° clockwise,
// as the file's orientation 6 says"; empty for 1 (upright as stored).
std::string OrientationText(int nOrientation);

// A copy of a snapshot without its images, for a record that outlives its document: bKeepScan
// keeps the scan as loaded and its working image (a certificate draws them).
std::shared_ptr<const CScanGrading> WithoutImages(const CScanGrading& grading,
                                                  bool bKeepScan = false);

// A scan graded through a scan document, without the measured and perforation images; never
// null. Never throws on bad input: a file that
// cannot be read comes back with m_bGraded false and the library's reason.
std::shared_ptr<const CScanGrading> GradeScan(const CScanRequest& request);
// The same for an image already in memory (a stamp cut out of a page, say) in place of the
// request's file; m_strPath names the scan.
std::shared_ptr<const CScanGrading> GradeScanImage(const CScanRequest& request,
                                                   std::shared_ptr<CStampImage> pImage);

// Draws the overlays of a measurement as the desktop program shows them.
void DrawMeasuredOverlays(const CMeasurement& measurement, CStampImage& measuredImage);
void DrawPerforationOverlays(const CMeasurement& measurement, CStampImage& perfImage);

// Copies of a snapshot's images with everything drawn over them: the measured lines and
// points, the hand-placed lines in their own colour and the flagged lines; the perforation
// points and flagged perforation lines. Null when the snapshot has no such image.
std::unique_ptr<CStampImage> MeasuredImageWithOverlays(const CScanGrading& grading);
std::unique_ptr<CStampImage> PerfImageWithOverlays(const CScanGrading& grading);

// The save-name rule: drop everything from the first "." of the file name part, then
// append ".bmp".
std::string BmpSaveName(const std::string& strPath);
