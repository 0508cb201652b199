#pragma once
// A page open in the desktop program: its stamps, each graded from its cut-out once when the
// page opens (for the marks on the page window), and which stamp is current. Stepping past the
// last stamp (or before the first) is refused, so the caller goes on to the next scan.
// A page of one holds the whole scan as its only stamp.

#include "grading/PageGrader.h"

#include <memory>
#include <string>
#include <vector>

class CPageSession {
public:
  struct CStampEntry {
    CPageStamp m_stamp;
    std::unique_ptr<CStampImage> m_pImage;           // the cut-out (the scan for a page of one)
    std::shared_ptr<const CScanGrading> m_pGrading;  // with the request's codes; null if refused
    std::string m_strRefusal;                        // why it was not graded
  };

  // Opens the page and grades every stamp with the request's codes and method (its path is
  // set to the page's). A failure's message is the image library's reason.
  CResult<void> Open(const std::string& strPath, const CScanRequest& request,
                     bool bGradeTouching = false);

  const std::string& Path() const { return m_strPath; }
  std::size_t Count() const { return m_stamps.size(); }
  bool IsPageOfOne() const { return m_stamps.size() == 1; }
  const CStampEntry& Stamp(std::size_t nIndex) const { return m_stamps[nIndex]; }
  // The scan as loaded (for the page window); null for a page of one, whose scan is its stamp.
  const CStampImage* PageImage() const { return m_pPage.get(); }

  std::size_t Current() const { return m_nCurrent; }
  // False, and the current stamp unchanged, when there is no such stamp.
  bool SetCurrent(std::size_t nIndex);
  bool Next() { return SetCurrent(m_nCurrent + 1); }
  bool Previous() { return m_nCurrent > 0 && SetCurrent(m_nCurrent - 1); }
  // A copy of the current stamp's image, to open as a scan of its own.
  std::unique_ptr<CStampImage> CurrentImage() const;

private:
  std::string m_strPath;
  std::unique_ptr<CStampImage> m_pPage;
  std::vector<CStampEntry> m_stamps;
  std::size_t m_nCurrent = 0;
};
