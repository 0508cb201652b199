#pragma once
// A page: a scan holding one stamp or many. Opening it loads the scan, settles its resolution
// and finds its stamps (engine/PageFinder.h); each stamp is then graded from its cut-out as a
// scan of its own, through the same steps as a single scan (grading/ScanGrader.h).
//
// A page on which at most one stamp is found is a page of one: its stamp is the whole scan, so
// it is graded exactly as before pages were known. Cut-outs are exact copies of the page's
// pixels and carry its resolution, so a cut-out saved losslessly and graded as a file gives
// the same figures as the stamp graded on its page.

#include "engine/PageFinder.h"
#include "grading/Resolution.h"
#include "grading/ScanGrader.h"
#include "image/Result.h"

#include <memory>
#include <string>
#include <vector>

class CPage {
public:
  std::string m_strPath;
  int m_nWidth = 0;
  int m_nHeight = 0;
  CResolution m_resolution;
  CPageLayout m_layout;
  // The page's only stamp is the whole scan.
  bool m_bWhole = true;
  // The scan as loaded; handed over to the stamp of a page of one when it is cut out.
  std::unique_ptr<CStampImage> m_pImage;

  std::size_t StampCount() const { return m_layout.m_stamps.size(); }
  const CPageStamp& Stamp(std::size_t nIndex) const { return m_layout.m_stamps[nIndex]; }
};

// Loads the scan and finds its stamps at the resolution the rule gives (nGivenDpi, else the
// file's, else nDefaultDpi). A failure's message is the image library's reason.
CResult<CPage> OpenPage(const std::string& strPath, int nGivenDpi,
                        int nDefaultDpi = DEFAULT_SCAN_DPI);
// The same for a scan already in memory; strPath names it.
CPage OpenPageImage(const std::string& strPath, std::unique_ptr<CStampImage> pImage, int nGivenDpi,
                    int nDefaultDpi = DEFAULT_SCAN_DPI);

// Stamp nIndex's image: its cut-out, or for a page of one the scan itself (taken from the page,
// so ask once). Null when memory is short.
std::unique_ptr<CStampImage> TakeStampImage(CPage& page, std::size_t nIndex);

// Why a stamp is not graded unless the caller asks for it: its outline shows two or more
// stamps touching each other. Empty when it may be graded.
std::string StampRefusal(const CPageStamp& stamp, bool bGradeTouching);
// The checks of a stamp's place on its page: "stamp_touches_border", "stamp_touches_stamp".
std::vector<CCheck> StampPlaceChecks(const CPageStamp& stamp);
