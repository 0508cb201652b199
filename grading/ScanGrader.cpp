/*
 * Reads a scan's stored resolution, describes its stored orientation, grades one scan in one call,
 * and draws overlays on copies of a snapshot's images. GradeScan and GradeScanImage run a
 * short-lived CScanDocument: the request's settings are applied before Open, which keeps them,
 * then Measure runs. The caller gets a copy without the measured and perforation images, or the
 * failure snapshot when the open fails.
 */
#include "grading/ScanGrader.h"

#include "grading/ScanDocument.h"
#include "image/imageload/ImageLoad.h"

#include <cmath>
#include <algorithm>

namespace {

// Overlay colours of the desktop program.
constexpr std::uint8_t LINE_RED = 239, LINE_GREEN = 132, LINE_BLUE = 0;
constexpr std::uint8_t POINT_RED = 255, POINT_GREEN = 20, POINT_BLUE = 0;

// Offset of the horizontal pixels-per-metre field in the block.
constexpr int DIB_X_PELS_PER_METER = DIB_FILE_HEADER + 24;

}  // namespace

int ImageDpi(const CStampImage& image) {
  HDIB hDib = image.GetBlock();
  // The size test makes sure all four bytes of the field are inside the block before it is read.
  if (hDib == nullptr || DibSize(hDib) < static_cast<std::size_t>(DIB_X_PELS_PER_METER + 4))
    return 0;
  const std::uint8_t* pBlock = DibLock(hDib);
  if (pBlock == nullptr)
    return 0;
  // The block's header is little-endian on every machine, like the file it came from.
  const std::uint8_t* pField = pBlock + DIB_X_PELS_PER_METER;
  const auto nPelsPerMetre = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(pField[0]) | static_cast<std::uint32_t>(pField[1]) << 8 |
      static_cast<std::uint32_t>(pField[2]) << 16 | static_cast<std::uint32_t>(pField[3]) << 24);
  // Unlocked before any of the returns below.
  DibUnlock(hDib);
  // The field is signed, so a zero or negative count means no resolution.
  if (nPelsPerMetre <= 0)
    return 0;
  // 300 dpi is stored as 11811 per metre: round back to the whole dpi.
  const double dDpi = std::floor(nPelsPerMetre * 0.0254 + 0.5);
  if (dDpi < MIN_SCAN_DPI || dDpi > MAX_SCAN_DPI)
    return 0;
  return static_cast<int>(dDpi);
}

std::string OrientationText(int nOrientation) {
  // Indexed directly by the orientation number, so entries 0 and 1 are never read.
  static const char* const kTurns[] = {
      "",
      "",
      "mirrored left to right",
      "turned 180\u00b0",
      "mirrored top to bottom",
      "turned 90\u00b0 clockwise and mirrored left to right",
      "turned 90\u00b0 clockwise",
      "turned 90\u00b0 counter-clockwise and mirrored left to right",
      "turned 90\u00b0 counter-clockwise",
  };
  if (nOrientation < 2 || nOrientation > 8)
    return std::string();
  return std::string(kTurns[nOrientation]) + ", as the file's orientation " +
         std::to_string(nOrientation) + " says";
}

namespace {

// A document with the request's settings; the scan is opened by the caller.
void ApplyRequest(const CScanRequest& request, CScanDocument& document) {
  // On a document that is not open yet, SetSettings only stores the settings; the regrade comes
  // with Open.
  CScanSettings settings = GivenSettings(request.m_chEdge, request.m_chFrame, request.m_nDpi,
                                         request.m_method, request.m_bAutoEdges);
  settings.m_knownSize = request.m_knownSize;
  settings.m_handLines = request.m_handLines;
  settings.m_details = request.m_details;
  document.SetSettings(settings);
}

std::shared_ptr<const CScanGrading> MeasureOpened(const CScanRequest& request,
                                                  CScanDocument& document) {
  // The return is ignored, since the caller has just opened the scan.
  document.Measure();
  // The measured and perforation images are always dropped; m_bKeepScan decides only the source
  // and working images.
  return WithoutImages(*document.Snapshot(), request.m_bKeepScan);
}

}  // namespace

std::shared_ptr<const CScanGrading> WithoutImages(const CScanGrading& grading, bool bKeepScan) {
  // A copy of the record: its measurement, result, gauge and report stay shared with the
  // document's snapshot.
  auto pKept = std::make_shared<CScanGrading>(grading);
  pKept->m_pMeasuredImage.reset();
  pKept->m_pPerfImage.reset();
  if (!bKeepScan) {
    pKept->m_pSourceImage.reset();
    pKept->m_pWorkingImage.reset();
  }
  return pKept;
}

std::shared_ptr<const CScanGrading> GradeScan(const CScanRequest& request) {
  CScanDocument document;
  ApplyRequest(request, document);
  // On failure, the snapshot Fail published carries the path, status and reason, with no images.
  if (!document.Open(request.m_strPath))
    return document.Snapshot();
  return MeasureOpened(request, document);
}

std::shared_ptr<const CScanGrading> GradeScanImage(const CScanRequest& request,
                                                   std::shared_ptr<CStampImage> pImage) {
  CScanDocument document;
  ApplyRequest(request, document);
  if (!document.Open(std::move(pImage), request.m_strPath))
    return document.Snapshot();
  return MeasureOpened(request, document);
}

void DrawMeasuredOverlays(const CMeasurement& measurement, CStampImage& measuredImage) {
  measurement.DrawFeatureLines(&measuredImage, LINE_RED, LINE_GREEN, LINE_BLUE);
  measurement.DrawFeaturePoints(&measuredImage, POINT_RED, POINT_GREEN, POINT_BLUE);
}

void DrawPerforationOverlays(const CMeasurement& measurement, CStampImage& perfImage) {
  measurement.DrawPerforationPoints(&perfImage, POINT_RED, POINT_GREEN, POINT_BLUE);
}

namespace {

// A copy of one of a snapshot's images to draw its overlays on; null without the image or a
// measurement.
std::unique_ptr<CStampImage> CopyToDrawOn(const CScanGrading& grading,
                                          const std::shared_ptr<CStampImage>& pImage) {
  // A measurement is required, because the overlays are drawn from it. Drawing on a copy leaves
  // the published image unchanged.
  if (pImage == nullptr || grading.m_pMeasurement == nullptr)
    return nullptr;
  auto pCopy = std::make_unique<CStampImage>();
  pCopy->CopyFrom(*pImage);
  return pCopy;
}

}  // namespace

std::unique_ptr<CStampImage> MeasuredImageWithOverlays(const CScanGrading& grading) {
  std::unique_ptr<CStampImage> pImage = CopyToDrawOn(grading, grading.m_pMeasuredImage);
  if (pImage) {
    DrawMeasuredOverlays(*grading.m_pMeasurement, *pImage);
    DrawHandLineOverlays(grading.m_handLines, *pImage);
    // Flagged lines go onto the measured image here; the perforation image slot is passed as null.
    DrawFlaggedLines(*grading.m_pMeasurement, grading.m_checks, pImage.get());
  }
  return pImage;
}

std::unique_ptr<CStampImage> PerfImageWithOverlays(const CScanGrading& grading) {
  std::unique_ptr<CStampImage> pImage = CopyToDrawOn(grading, grading.m_pPerfImage);
  if (pImage) {
    DrawPerforationOverlays(*grading.m_pMeasurement, *pImage);
    // The reverse of the measured image: only the perforation image receives flagged lines.
    DrawFlaggedLines(*grading.m_pMeasurement, grading.m_checks, nullptr, pImage.get());
  }
  return pImage;
}

std::string BmpSaveName(const std::string& strPath) {
#ifdef _WIN32
  const std::size_t nSlash = strPath.find_last_of("/\\");
#else
  const std::size_t nSlash = strPath.find_last_of('/');
#endif
  const std::size_t nNameStart = nSlash == std::string::npos ? 0 : nSlash + 1;
  // Only the first dot of the file name part counts; dots in directories are ignored. For example,
  // "scans.old/a.v2.tif" becomes "scans.old/a.bmp", and "a" becomes "a.bmp".
  const std::size_t nDot = strPath.find('.', nNameStart);
  return (nDot == std::string::npos ? strPath : strPath.substr(0, nDot)) + ".bmp";
}
