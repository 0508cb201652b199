/*
 * Loads a scan into a page, settles its resolution and finds its stamps, then hands out each
 * stamp's image along with the refusal and place checks that come from the stamp's flags. OpenPage
 * reads the file and passes the loaded image to OpenPageImage, which keeps it in the page.
 * TakeStampImage then either cuts a stamp from that image or, for a page of one, moves the image
 * itself out of the page. On such a page the image is gone after the first call.
 */
#include "grading/PageGrader.h"

#include "image/imageload/ImageLoad.h"

CResult<CPage> OpenPage(const std::string& strPath, int nGivenDpi, int nDefaultDpi) {
  auto pImage = std::make_unique<CStampImage>();
  if (!pImage->Load(strPath.c_str())) {
    // The same reason a scan document gives: a file that cannot be opened has no
    // recognisable type either, so its real reason is the library's.
    int nStatus = pImage->GetStatus();
    if (nStatus == IMG_UNKNOWN_TYPE && GetLastPicLibError() != PIC_ERR_NONE)
      nStatus = GetLastPicLibError();
    // A status of 0 falls back to the library's last error. A null or empty text from
    // PicLibErrorText gives the generic "cannot be read".
    const char* pszReason = PicLibErrorText(nStatus != 0 ? nStatus : GetLastPicLibError());
    return CResult<CPage>::Failure(pszReason != nullptr && *pszReason != '\0' ? pszReason
                                                                              : "cannot be read");
  }
  return OpenPageImage(strPath, std::move(pImage), nGivenDpi, nDefaultDpi);
}

CPage OpenPageImage(const std::string& strPath, std::unique_ptr<CStampImage> pImage,
                    int nGivenDpi, int nDefaultDpi) {
  CPage page;
  page.m_strPath = strPath;
  page.m_nWidth = pImage->GetWidth();
  page.m_nHeight = pImage->GetHeight();
  page.m_resolution = ResolveDpi(nGivenDpi, ImageDpi(*pImage), nDefaultDpi);
  page.m_layout = FindPageStamps(*pImage, page.m_resolution.m_nDpi);
  // When zero or one stamp is found, the layout is replaced by a single stamp whose cut is the
  // full scan. Its box is the found stamp's box, or the full scan when nothing was found: an
  // 800×600 scan with no stamp gets cut and box {0,0,800,600}. m_owner is cleared as well.
  page.m_bWhole = page.m_layout.m_stamps.size() <= 1;
  if (page.m_bWhole) {
    // A page of one is the scan itself: what was found only gives its box.
    CPageStamp stamp;
    stamp.m_cut = {0, 0, page.m_nWidth, page.m_nHeight};
    stamp.m_box = page.m_layout.m_stamps.empty() ? stamp.m_cut : page.m_layout.m_stamps[0].m_box;
    page.m_layout.m_stamps.assign(1, stamp);
    page.m_layout.m_owner.clear();
  }
  page.m_pImage = std::move(pImage);
  return page;
}

std::unique_ptr<CStampImage> TakeStampImage(CPage& page, std::size_t nIndex) {
  // For a page of one the scan is moved out and nIndex is not used, so a second call returns null.
  if (page.m_bWhole)
    return std::move(page.m_pImage);
  if (page.m_pImage == nullptr)
    return nullptr;
  // A null cut-out is returned as it is, without an orientation set.
  std::unique_ptr<CStampImage> pStamp = CutOutStamp(*page.m_pImage, page.m_layout, nIndex);
  // The page was turned upright when loaded: so is each stamp on it.
  if (pStamp)
    pStamp->m_nOrientation = page.m_pImage->GetOrientation();
  return pStamp;
}

std::string StampRefusal(const CPageStamp& stamp, bool bGradeTouching) {
  // The only refusal is a stamp touching another, and only when touching stamps were not asked to
  // be graded.
  if (stamp.m_bTouchesStamp && !bGradeTouching)
    return "touches another stamp: the stamps cannot be told apart (--grade-touching grades "
           "them as one piece)";
  return {};
}

std::vector<CCheck> StampPlaceChecks(const CPageStamp& stamp) {
  const struct {
    bool bFlag;
    const char* pszCode;
    const char* pszMessage;
  } kPlaces[] = {
      {stamp.m_bTouchesBorder, "stamp_touches_border",
       "The stamp touches the border of the scan: part of it may be missing."},
      {stamp.m_bTouchesStamp, "stamp_touches_stamp",
       "The stamp touches another stamp: they were graded as one piece of paper."},
  };
  std::vector<CCheck> checks;
  // One check per set flag, in table order. A stamp touching both the border and another stamp
  // gives two checks, border first; no flag set gives an empty vector.
  for (const auto& place : kPlaces) {
    if (!place.bFlag)
      continue;
    CCheck check;
    check.m_strCode = place.pszCode;
    check.m_strMessage = place.pszMessage;
    checks.push_back(check);
  }
  return checks;
}
