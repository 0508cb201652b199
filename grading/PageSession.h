#pragma once
// A page open in the desktop program: its stamps, each graded from its cut-out when the page
// opens (for the marks on the page window) with the page's corrections file merged in as the
// command-line grader merges it, and which stamp is current. Each stamp keeps its entry of the
// corrections file and what the user changed on it and has not saved. Stepping past the last
// stamp (or before the first) is refused, so the caller goes on to the next scan.
// A page of one holds the whole scan as its only stamp.

#include "grading/PageCorrections.h"
#include "grading/PageGrader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPageSession {
public:
  struct CStampEntry {
    CPageStamp m_stamp;
    std::unique_ptr<CStampImage> m_pImage;           // the cut-out (the scan for a page of one)
    std::shared_ptr<const CScanGrading> m_pGrading;  // with the request's codes; null if refused
    std::string m_strRefusal;                        // why it was not graded
    // Its entry in the page's corrections file, lines in the cut-out's pixels; empty for none.
    std::optional<CCorrections> m_entry;
    // Codes, lines (cut-out pixels) and details the user changed and has not saved; empty when
    // there is nothing to save.
    std::optional<CCorrections> m_unsaved;
  };

  // Opens the page and grades every stamp with the request's codes and method (its path is
  // set to the page's), then the page's corrections file when there is one. A failure's message
  // is the image library's reason; a corrections file that cannot be read is not one (see
  // CorrectionsError).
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

  // The page's corrections file (beside the scan), whether it was there, and why it could not
  // be read (empty when it could): such a file is never replaced.
  // The resolution the stamps were found at (their entries are matched at it).
  int Dpi() const { return m_nDpi; }
  const std::string& CorrectionsFile() const { return m_strCorrections; }
  bool HasCorrectionsFile() const { return m_bCorrectionsFound; }
  const std::string& CorrectionsError() const { return m_strCorrectionsError; }
  // The page's resolution as the file holds it (0: none).
  int SavedDpi() const { return m_nSavedDpi; }
  void SetSavedDpi(int nDpi) { m_nSavedDpi = nDpi; }
  // The entries of the file that no stamp took, said once.
  const std::vector<std::string>& Notes() const { return m_notes; }

  // The stamp's grade as it now stands (the marks follow it).
  void SetGrading(std::size_t nIndex, std::shared_ptr<const CScanGrading> pGrading);
  void SetUnsaved(std::size_t nIndex, std::optional<CCorrections> unsaved);
  // A stamp was written to the file: what was written is its entry, nothing is unsaved.
  void SetSaved(std::size_t nIndex, const CCorrections& written);
  // The stamps with unsaved changes, in reading order.
  std::vector<std::size_t> UnsavedStamps() const;

private:
  std::string m_strPath;
  std::unique_ptr<CStampImage> m_pPage;
  std::vector<CStampEntry> m_stamps;
  std::size_t m_nCurrent = 0;
  int m_nDpi = 0;
  int m_nSavedDpi = 0;
  std::string m_strCorrections;
  bool m_bCorrectionsFound = false;
  std::string m_strCorrectionsError;
  std::vector<std::string> m_notes;
};
