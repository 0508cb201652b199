#pragma once
// An open scan, in the document/view sense: a page of stamps. It owns the scan, the page's
// corrections file (read once, when the page opens), one scan document per stamp
// (grading/ScanDocument.h), which stamp is current and what is not saved. A scan on which at
// most one stamp is found is a page of one: its stamp is the whole scan, graded, read and saved
// exactly as a single scan.
//
// Every stamp is graded once, when the page opens, with the same settings (codes, resolution
// given, default resolution, method) and what the corrections file gives it; a stamp made
// current later is that same document, never graded again. The page's resolution, default
// resolution and method reach every stamp. The desktop shows the current stamp and asks the
// page or the stamp's document to change; the command line opens a page and writes each
// stamp's snapshot.
//
// Failures are CResult messages. Changes of any stamp, of the current stamp and of what is
// saved call the changed callback. A closed page holds one empty document, so there is always
// a current one. Not thread-safe: one page per thread.

#include "grading/PageCorrections.h"
#include "grading/PageGrader.h"
#include "grading/ScanDocument.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPageDocument;

struct CPageOptions {
  // The page's corrections file, read when a file (or a link) has that name; empty for none.
  std::string m_strCorrections;
  // Read it even when nothing has that name: a file the user named that is missing is an error.
  bool m_bCorrectionsNamed = false;
  // Grade a piece that looks like stamps touching each other as one stamp.
  bool m_bGradeTouching = false;
  // A caller that writes each stamp out and changes nothing: called with each stamp's index as
  // soon as it is graded (or refused), in reading order; the stamp then keeps its snapshot
  // without images, and the page no picture of itself, so a page holds one stamp's images at
  // a time.
  std::function<void(const CPageDocument& page, std::size_t nStamp)> m_written;
};

class CPageDocument {
public:
  struct CStamp {
    CPageStamp m_place;                       // box and cut-out on the page
    std::unique_ptr<CScanDocument> m_pDocument;  // never null; not open when not graded
    std::string m_strRefusal;  // why it is not graded (touches another stamp); empty when it is
    // Why its corrections could not be applied ("<file>: <reason>"); it is graded as measured.
    std::string m_strCorrectionsError;
  };

  CPageDocument();
  ~CPageDocument();
  CPageDocument(const CPageDocument&) = delete;
  CPageDocument& operator=(const CPageDocument&) = delete;

  // Loads the scan, finds its stamps at the resolution given (else the corrections file's, the
  // scan's, the default), reads the corrections file and grades every stamp with the settings
  // and its corrections. A failure (the image library's reason) leaves the page closed; a
  // corrections file that cannot be read is not one (CorrectionsError).
  CResult<void> Open(const std::string& strPath, const CScanSettings& settings,
                     const CPageOptions& options);
  void Close();
  bool IsOpen() const { return m_bOpen; }
  const std::string& Path() const { return m_strPath; }

  std::size_t Count() const { return m_stamps.size(); }
  bool IsPageOfOne() const { return m_stamps.size() == 1; }
  const CStamp& Stamp(std::size_t nIndex) const { return m_stamps[nIndex]; }
  CScanDocument& Document(std::size_t nIndex) { return *m_stamps[nIndex].m_pDocument; }
  const CScanDocument& Document(std::size_t nIndex) const { return *m_stamps[nIndex].m_pDocument; }
  // The scan as loaded, for a picture of the page; null for a page of one, whose scan is its
  // stamp's.
  const CStampImage* PageImage() const { return m_pPage.get(); }
  // The resolution the stamps were found at (their entries are matched at it).
  int Dpi() const { return m_nDpi; }

  std::size_t Current() const { return m_nCurrent; }
  // False, and the current stamp unchanged, when there is no such stamp.
  bool SetCurrent(std::size_t nIndex);
  CScanDocument& CurrentDocument() { return Document(m_nCurrent); }
  const CScanDocument& CurrentDocument() const { return Document(m_nCurrent); }

  // The page's corrections file (where it is saved), whether one was read, why it could not be
  // read (empty when it could: such a file is never replaced), and the entries of it that no
  // stamp took, one sentence each.
  const std::string& CorrectionsFile() const { return m_options.m_strCorrections; }
  bool HasCorrections() const { return m_bCorrectionsRead; }
  const std::string& CorrectionsError() const { return m_strCorrectionsError; }
  const std::vector<std::string>& Notes() const { return m_notes; }

  // The page's settings, for every stamp: the resolution given (0: none), the default one, and
  // the method, which Measure() applies.
  void SetGivenDpi(int nDpi);
  void SetDefaultDpi(int nDpi);
  void SetMethod(EMethod method);
  // Measures every graded stamp again with its codes and the page's method.
  void Measure();

  // The stamps whose lines or details are not saved, in reading order; whether the resolution
  // given differs from the file's; whether anything is not saved.
  std::vector<std::size_t> UnsavedStamps() const;
  bool ResolutionUnsaved() const;
  bool IsUnsaved() const { return ResolutionUnsaved() || !UnsavedStamps().empty(); }
  // Writes the corrections file: a page of one as a scan's file, a page of several each stamp
  // not saved and the current one in its entry (lines in the page's pixels), the resolution
  // given at the top. Never over a file that could not be read.
  CResult<void> SaveCorrections();

  void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
  void GradeStamp(CStamp& stamp, std::shared_ptr<CStampImage> pImage, const CScanSettings& settings,
                  const CCorrections* pCorrections);
  void Changed();

  std::string m_strPath;
  CPageOptions m_options;
  bool m_bOpen = false;
  std::unique_ptr<CStampImage> m_pPage;
  std::vector<CStamp> m_stamps;
  std::size_t m_nCurrent = 0;
  int m_nDpi = 0;
  bool m_bCorrectionsRead = false;
  std::string m_strCorrectionsError;
  int m_nSavedDpi = 0;  // the file's resolution, as read or last written
  std::vector<std::string> m_notes;
  std::function<void()> m_changed;
};
