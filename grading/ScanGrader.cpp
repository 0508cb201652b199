#include "grading/ScanGrader.h"

#include "engine/FastMeasuringPass.h"
#include "engine/RobustMeasuringPass.h"
#include "image/imageload/ImageLoad.h"
#include "engine/PixelGrid.h"
#include "image/WorkingImage.h"

#include <cmath>
#include <cstring>

namespace {

// Overlay colours of the desktop program.
constexpr std::uint8_t LINE_RED = 239, LINE_GREEN = 132, LINE_BLUE = 0;
constexpr std::uint8_t POINT_RED = 255, POINT_GREEN = 20, POINT_BLUE = 0;

// Offset of the horizontal pixels-per-metre field in the block.
constexpr int DIB_X_PELS_PER_METER = DIB_FILE_HEADER + 24;

void Fail(CScanGrading& grading, int nStatus) {
  grading.m_nStatus = nStatus;
  const char* pszReason = PicLibErrorText(nStatus);
  grading.m_strError = pszReason != nullptr && *pszReason != '\0' ? pszReason : "cannot be read";
}

// Placed lines that cannot stand for their features: nothing measured or drawn is kept.
std::unique_ptr<CScanGrading> RefuseLines(std::unique_ptr<CScanGrading> pGrading,
                                          const std::string& strReason) {
  auto pRefused = std::make_unique<CScanGrading>();
  pRefused->m_strPath = pGrading->m_strPath;
  pRefused->m_nWidth = pGrading->m_nWidth;
  pRefused->m_nHeight = pGrading->m_nHeight;
  pRefused->m_nBitCount = pGrading->m_nBitCount;
  pRefused->m_strError = strReason;
  pRefused->m_bLinesRefused = true;
  return pRefused;
}

}  // namespace

int ImageDpi(const CStampImage& image) {
  HDIB hDib = image.GetBlock();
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
  DibUnlock(hDib);
  if (nPelsPerMetre <= 0)
    return 0;
  // 300 dpi is stored as 11811 per metre: round back to the whole dpi.
  const double dDpi = std::floor(nPelsPerMetre * 0.0254 + 0.5);
  if (dDpi < MIN_SCAN_DPI || dDpi > MAX_SCAN_DPI)
    return 0;
  return static_cast<int>(dDpi);
}

bool LoadScanImage(CScanGrading& grading, const std::string& strPath) {
  grading.m_strPath = strPath;
  auto pSource = std::make_unique<CStampImage>();
  if (!pSource->Load(strPath.c_str())) {
    // A file that cannot be opened has no recognisable type either; its real reason is the
    // library's.
    int nStatus = pSource->GetStatus();
    if (nStatus == IMG_UNKNOWN_TYPE && GetLastPicLibError() != PIC_ERR_NONE)
      nStatus = GetLastPicLibError();
    Fail(grading, nStatus != 0 ? nStatus : GetLastPicLibError());
    return false;
  }
  grading.m_nWidth = pSource->GetWidth();
  grading.m_nHeight = pSource->GetHeight();
  grading.m_nBitCount = pSource->GetBitCount();
  grading.m_pSourceImage = std::move(pSource);
  return true;
}

bool MakeScanWorkingImage(CScanGrading& grading) {
  auto pWorking = std::make_unique<CStampImage>();
  if (grading.m_pSourceImage == nullptr || !MakeWorkingImage(*grading.m_pSourceImage, *pWorking)) {
    Fail(grading, pWorking->GetStatus() != 0 ? pWorking->GetStatus() : IMG_NO_MEMORY);
    return false;
  }
  grading.m_pWorkingImage = std::move(pWorking);
  return true;
}

void SetScanDpi(CScanGrading& grading, int nGivenDpi, int nDefaultDpi) {
  const CResolution resolution = ResolveDpi(
      nGivenDpi, grading.m_pSourceImage ? ImageDpi(*grading.m_pSourceImage) : 0, nDefaultDpi);
  grading.m_nDpi = resolution.m_nDpi;
  grading.m_dpiSource = resolution.m_source;
}

bool MeasureScan(CScanGrading& grading, const CKernelBank& kernelBank, EMethod method) {
  if (grading.m_pWorkingImage == nullptr)
    return false;
  if (method == EMethod::Robust) {
    CRobustMeasuringPass pass(*grading.m_pWorkingImage, grading.m_pMeasurement,
                              grading.m_pMeasuredImage, grading.m_pPerfImage);
    return pass.Measure() != 0;
  }
  CFastMeasuringPass pass(*grading.m_pWorkingImage, kernelBank, grading.m_pMeasurement,
                          grading.m_pMeasuredImage, grading.m_pPerfImage);
  return pass.Measure() != 0;
}

void GradeScanMeasurement(CScanGrading& grading, const CMeasurement& measurement) {
  grading.m_pResult = std::make_unique<CGradeResult>(measurement);
  grading.m_pGauge = std::make_unique<CGaugeReport>(measurement, grading.m_nDpi);
}

void GradeScanMeasurement(CScanGrading& grading) {
  if (grading.m_pMeasurement != nullptr)
    GradeScanMeasurement(grading, *grading.m_pMeasurement);
}

void ReportScanGrade(CScanGrading& grading) {
  if (grading.m_pResult != nullptr)
    grading.m_pReport = std::make_unique<CGradeReport>(*grading.m_pResult);
}

void CheckScanMeasurement(CScanGrading& grading) {
  grading.m_checks.clear();
  if (grading.m_pMeasurement != nullptr)
    grading.m_checks = CheckMeasurement(*grading.m_pMeasurement, grading.m_pWorkingImage.get(),
                                        grading.m_nDpi, grading.m_dpiSource);
}

std::unique_ptr<CScanGrading> GradeScan(const CScanRequest& request) {
  auto pGrading = std::make_unique<CScanGrading>();
  CScanGrading& grading = *pGrading;
  grading.m_details = request.m_details;
  if (!LoadScanImage(grading, request.m_strPath))
    return pGrading;
  if (const CResult<void> checked =
          CheckHandLines(request.m_handLines, grading.m_nWidth, grading.m_nHeight);
      !checked)
    return RefuseLines(std::move(pGrading), checked.Message());
  SetScanDpi(grading, request.m_nDpi);
  if (!MakeScanWorkingImage(grading))
    return pGrading;
  if (!request.m_bKeepScan)
    grading.m_pSourceImage.reset();

  grading.m_pMeasurement = std::make_unique<CMeasurement>();
  std::memcpy(grading.m_pMeasurement->m_chEdge, request.m_chEdge, 4);
  std::memcpy(grading.m_pMeasurement->m_chFrame, request.m_chFrame, 4);
  grading.m_bAutoEdges = request.m_bAutoEdges;
  if (request.m_bAutoEdges)
    grading.m_bEdgesDetected =
        DetectEdgeCodes(*grading.m_pWorkingImage, grading.m_pMeasurement->m_chEdge);
  grading.m_method = request.m_method;
  MeasureScan(grading, CKernelBank(), request.m_method);
  ApplyHandLines(*grading.m_pMeasurement, request.m_handLines);
  if (const CResult<void> checked = CheckPlacedAmongMeasured(
          *grading.m_pMeasurement, request.m_handLines, grading.m_nWidth, grading.m_nHeight);
      !checked)
    return RefuseLines(std::move(pGrading), checked.Message());
  grading.m_handLines = request.m_handLines;
  CheckScanMeasurement(grading);
  if (!request.m_bKeepScan)
    grading.m_pWorkingImage.reset();

  GradeScanMeasurement(grading);
  ReportScanGrade(grading);

  const CMeasurement& measurement = *grading.m_pMeasurement;
  if (request.m_bKeepImages) {
    if (grading.m_pMeasuredImage)
      DrawMeasuredOverlays(measurement, *grading.m_pMeasuredImage);
    if (grading.m_pMeasuredImage)
      DrawHandLineOverlays(grading.m_handLines, *grading.m_pMeasuredImage);
    if (grading.m_pPerfImage)
      DrawPerforationOverlays(measurement, *grading.m_pPerfImage);
  } else {
    grading.m_pMeasuredImage.reset();
    grading.m_pPerfImage.reset();
  }
  grading.m_bGraded = true;
  return pGrading;
}

void DrawMeasuredOverlays(const CMeasurement& measurement, CStampImage& measuredImage) {
  measurement.DrawFeatureLines(&measuredImage, LINE_RED, LINE_GREEN, LINE_BLUE);
  measurement.DrawFeaturePoints(&measuredImage, POINT_RED, POINT_GREEN, POINT_BLUE);
}

void DrawPerforationOverlays(const CMeasurement& measurement, CStampImage& perfImage) {
  measurement.DrawPerforationPoints(&perfImage, POINT_RED, POINT_GREEN, POINT_BLUE);
}

std::string BmpSaveName(const std::string& strPath) {
#ifdef _WIN32
  const std::size_t nSlash = strPath.find_last_of("/\\");
#else
  const std::size_t nSlash = strPath.find_last_of('/');
#endif
  const std::size_t nNameStart = nSlash == std::string::npos ? 0 : nSlash + 1;
  const std::size_t nDot = strPath.find('.', nNameStart);
  return (nDot == std::string::npos ? strPath : strPath.substr(0, nDot)) + ".bmp";
}
