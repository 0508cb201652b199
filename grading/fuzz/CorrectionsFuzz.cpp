// libFuzzer target: arbitrary bytes as a corrections file. Reading either fails with a message
// that names the file in words (no NUL, none of the parser's own text) or gives lines the checks
// accept; accepted lines then replace measured ones in a copy that is checked over a small gray
// scan, graded and drawn, which must all finish (libFuzzer's timeout catches a loop that does not).

#include "engine/PixelGrid.h"
#include "grading/Checks.h"
#include "grading/Corrections.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "grading/HandLines.h"
#include "grading/Resolution.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int SCAN_WIDTH = 160, SCAN_HEIGHT = 120;
constexpr const char* FILE_NAME = "fuzz.centrova.json";

void Check(bool bOk) {
  if (!bOk)
    std::abort();
}

// strText is the file's: a message may quote it, so only text the file lacks counts as leaked.
void CheckMessage(const std::string& strMessage, const std::string& strText) {
  Check(strMessage.rfind(std::string(FILE_NAME) + ": ", 0) == 0);
  Check(strMessage.find('\0') == std::string::npos);
  Check(strMessage.find("json.exception") == std::string::npos ||
        strText.find("json.exception") != std::string::npos);
}

// An 8-bit gray scan: dark border, light paper, a darker design.
void MakeScan(CStampImage& image) {
  const int nStride = CStampImage::RowBytes(8, SCAN_WIDTH);
  const std::size_t nSize = DIB_HEADERS + 4 * 256 + static_cast<std::size_t>(nStride) * SCAN_HEIGHT;
  HDIB hDib = DibAlloc(nSize);
  std::uint8_t* p = DibLock(hDib);
  std::memset(p, 0, nSize);
  auto put32 = [](std::uint8_t* q, std::uint32_t n) {
    for (int i = 0; i < 4; ++i)
      q[i] = static_cast<std::uint8_t>(n >> (8 * i));
  };
  p[0] = 'B';
  p[1] = 'M';
  put32(p + 2, static_cast<std::uint32_t>(nSize));
  put32(p + 10, DIB_HEADERS + 4 * 256);
  put32(p + 14, 40);
  put32(p + 18, SCAN_WIDTH);
  put32(p + 22, SCAN_HEIGHT);
  p[26] = 1;
  p[28] = 8;
  for (int i = 0; i < 256; ++i)
    p[DIB_HEADERS + 4 * i] = p[DIB_HEADERS + 4 * i + 1] = p[DIB_HEADERS + 4 * i + 2] =
        static_cast<std::uint8_t>(i);
  std::uint8_t* pBits = p + DIB_HEADERS + 4 * 256;
  for (int y = 0; y < SCAN_HEIGHT; ++y)
    for (int x = 0; x < SCAN_WIDTH; ++x) {
      const bool bPaper = x >= 10 && x < 150 && y >= 10 && y < 110;
      const bool bDesign = x >= 30 && x < 130 && y >= 30 && y < 90;
      pBits[y * nStride + x] = bDesign ? 90 : bPaper ? 220 : 20;
    }
  DibUnlock(hDib);
  image.Attach(hDib);
}

std::unique_ptr<CFeatureLine> MakeLine(ESide side, double dPosition) {
  const CPixelGrid grid(3, 3);
  auto pLine = std::make_unique<CFeatureLine>(grid, side);
  pLine->m_dPosition = pLine->m_dIntercept = dPosition;
  pLine->m_dSlope = 0;
  pLine->m_bFitDefined = true;
  return pLine;
}

// The lines the scan above shows, as a pass would have found them.
std::unique_ptr<CMeasurement> MakeMeasurement() {
  auto pMeasurement = std::make_unique<CMeasurement>();
  CMeasurement& m = *pMeasurement;
  const double kEdge[4] = {10, 10, 150, 110}, kFrame[4] = {30, 30, 130, 90};
  for (ESide side : kSides) {
    m.m_pMargin[side] = MakeLine(side, kEdge[SideIndex(side)]);
    m.m_pFrame[side] = MakeLine(side, kFrame[SideIndex(side)]);
  }
  return pMeasurement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  static CStampImage s_scan;
  if (!s_scan.HasPixels())
    MakeScan(s_scan);
  static const std::unique_ptr<CMeasurement> s_pMeasured = MakeMeasurement();

  const std::string strText(reinterpret_cast<const char*>(pData), nSize);
  const CResult<CCorrections> any = ParseCorrections(strText, FILE_NAME);
  const CResult<CCorrections> read = ParseCorrections(strText, FILE_NAME, SCAN_WIDTH, SCAN_HEIGHT);
  if (!any)
    CheckMessage(any.Message(), strText);
  if (!read) {
    CheckMessage(read.Message(), strText);
    return 0;
  }
  // The reader and the check agree. Not "what fits the scan fits any image": without the
  // image's size, opposite lines are compared over their ends' whole extent, which is stricter.
  const CHandLines& lines = read.Value().m_lines;
  Check(CheckHandLines(lines, SCAN_WIDTH, SCAN_HEIGHT).IsOk());

  CMeasurement graded(*s_pMeasured);
  ApplyHandLines(graded, lines);
  const CResult<void> ordered = CheckPlacedAmongMeasured(graded, lines, SCAN_WIDTH, SCAN_HEIGHT);
  if (!ordered)
    Check(!ordered.Message().empty() && ordered.Message().find('\0') == std::string::npos);
  CheckMeasurement(graded, &s_scan, 300, EDpiSource::Given);
  const CGradeResult result(graded);
  const CGaugeReport gauge(graded, 300);
  CStampImage drawn;
  MakeScan(drawn);
  DrawHandLineOverlays(lines, drawn);
  return 0;
}
