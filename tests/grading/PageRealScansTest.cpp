// The shared real scans laid side by side on one black page: each is found as one stamp, and
// graded from the page as it is graded alone. Skipped when the shared scans are absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grading/PageGrader.h"
#include "image/DibHeader.h"

namespace fs = std::filesystem;

namespace {

constexpr int PAGE_DPI = 300;
constexpr int GAP_PX = 60;  // 5 mm at 300 dpi
constexpr int PER_ROW = 4;

struct CPlaced {
  std::string m_strPath;
  int m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
};

// A 24-bit black page of the given size at PAGE_DPI.
std::unique_ptr<CStampImage> BlackPage(int nWidth, int nHeight) {
  const int nStride = CStampImage::RowBytes(24, nWidth);
  const std::size_t nSize = DIB_HEADERS + static_cast<std::size_t>(nStride) * nHeight;
  HDIB hDib = DibAlloc(nSize);
  {
    const CDibLock lock(hDib);
    std::uint8_t* p = lock.Block();
    p[0] = 'B';
    p[1] = 'M';
    DibPutU32(p + DIB_FILE_SIZE, static_cast<std::uint32_t>(nSize));
    DibPutU32(p + DIB_FILE_BITS_OFFSET, DIB_HEADERS);
    std::uint8_t* pInfo = lock.Info();
    DibPutU32(pInfo + DIB_INFO_SIZE, DIB_INFO_HEADER);
    DibPutU32(pInfo + DIB_INFO_WIDTH, static_cast<std::uint32_t>(nWidth));
    DibPutU32(pInfo + DIB_INFO_HEIGHT, static_cast<std::uint32_t>(nHeight));
    DibPutU16(pInfo + DIB_INFO_PLANES, 1);
    DibPutU16(pInfo + DIB_INFO_BITCOUNT, 24);
    DibPutU32(pInfo + DIB_INFO_X_PER_METRE, 11811);
    DibPutU32(pInfo + DIB_INFO_Y_PER_METRE, 11811);
  }
  auto pPage = std::make_unique<CStampImage>();
  pPage->Attach(hDib);
  return pPage;
}

// Each real scan alone is a page of one stamp, so it is graded exactly as before.
TEST(PageRealScans, EachScanAloneIsAPageOfOne) {
  const fs::path dir = fs::path(CENTROVA_SHARED_DIR) / "realdata";
  if (!fs::is_directory(dir))
    GTEST_SKIP() << "no shared real scans";
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".jpg")
      continue;
    const CResult<CPage> page = OpenPage(entry.path().string(), 0);
    ASSERT_TRUE(page) << entry.path();
    EXPECT_TRUE(page.Value().m_bWhole) << entry.path();
  }
}

TEST(PageRealScans, EachScanOnTheSharedPageIsFoundAndGradedAsAlone) {
  const fs::path dir = fs::path(CENTROVA_SHARED_DIR) / "realdata";
  if (!fs::is_directory(dir))
    GTEST_SKIP() << "no shared real scans";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".jpg")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  // Rows of four, each scan's top left corner on the row's line.
  std::vector<CPlaced> placed;
  std::vector<std::unique_ptr<CStampImage>> scans;
  int nX = GAP_PX, nY = GAP_PX, nRowHeight = 0, nWidth = 0;
  for (const std::string& strPath : files) {
    auto pScan = std::make_unique<CStampImage>();
    ASSERT_TRUE(pScan->Load(strPath.c_str())) << strPath;
    ASSERT_EQ(24, pScan->GetBitCount()) << strPath;
    if (placed.size() % PER_ROW == 0 && !placed.empty()) {
      nX = GAP_PX;
      nY += nRowHeight + GAP_PX;
      nRowHeight = 0;
    }
    placed.push_back({strPath, nX, nY, pScan->GetWidth(), pScan->GetHeight()});
    nX += pScan->GetWidth() + GAP_PX;
    nWidth = std::max(nWidth, nX);
    nRowHeight = std::max(nRowHeight, pScan->GetHeight());
    scans.push_back(std::move(pScan));
  }
  auto pPage = BlackPage(nWidth, nY + nRowHeight + GAP_PX);
  {
    int nStride = 0;
    std::uint8_t* pBits = pPage->Lock(&nStride) + DIB_HEADERS;
    for (std::size_t i = 0; i < scans.size(); ++i) {
      int nScanStride = 0;
      const std::uint8_t* pScanBits = scans[i]->Lock(&nScanStride) + DIB_HEADERS;
      for (int y = 0; y < placed[i].m_nHeight; ++y)
        std::memcpy(
            pBits +
                static_cast<std::size_t>(pPage->GetHeight() - 1 - placed[i].m_nY - y) * nStride +
                3 * placed[i].m_nX,
            pScanBits + static_cast<std::size_t>(placed[i].m_nHeight - 1 - y) * nScanStride,
            3 * static_cast<std::size_t>(placed[i].m_nWidth));
      scans[i]->Unlock();
    }
    pPage->Unlock();
  }

  CPage page = OpenPageImage("real-page.bmp", std::move(pPage), 0);
  ASSERT_EQ(files.size(), page.StampCount());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const CPlaced& scan = placed[i];
    const CStampBox& box = page.Stamp(i).m_box;
    // Found within its own scan's rectangle.
    EXPECT_GE(box.m_nX, scan.m_nX);
    EXPECT_GE(box.m_nY, scan.m_nY);
    EXPECT_LE(box.m_nX + box.m_nWidth, scan.m_nX + scan.m_nWidth);
    EXPECT_LE(box.m_nY + box.m_nHeight, scan.m_nY + scan.m_nHeight);

    CScanRequest request;
    request.m_nDpi = PAGE_DPI;
    const auto pOnPage = GradeScanImage(request, TakeStampImage(page, i));
    request.m_strPath = files[i];
    const auto pAlone = GradeScan(request);
    ASSERT_TRUE(pOnPage->m_bGraded);
    ASSERT_TRUE(pAlone->m_bGraded);
    const CGradeResult& onPage = *pOnPage->m_pResult;
    const CGradeResult& alone = *pAlone->m_pResult;
    // Scans whose own edges are not the paper's: on a black page their figures change.
    const std::string strName = fs::path(files[i]).filename().string();
    if (strName == "pontadelgada1897_sc13_tightcrop.jpg" ||  // cut to the paper: black beyond it
        strName == "us_rw1_duck_1934_white.jpg")  // on white: the white rectangle is the piece
      continue;
    // The cut-out keeps 3 mm of the scan's own background, not all of it, and black beyond:
    // fitted lines may move by a fraction of a pixel.
    for (const ESide side : kSides)
      EXPECT_NEAR(alone.m_fMarginPx[side], onPage.m_fMarginPx[side], 0.5) << SideIndex(side);
  }
}

}  // namespace
