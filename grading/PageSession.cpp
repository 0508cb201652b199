/*
 * Opens a page for the desktop program and grades each stamp once, up front, keeping per-stamp
 * state that the window later updates. Open reads the page's corrections file if there is one and
 * loads the page at the request's resolution, else the file's. It then matches the file's entries
 * to the stamps and grades each stamp that is not refused on a copy of its cut-out, storing the
 * grade without its images. The session's fields are replaced only at the end, so a failed Open
 * leaves the previous page in place. The setters ignore out-of-range indices.
 */
#include "grading/PageSession.h"

#include "grading/ScanDocument.h"

#include <filesystem>

namespace {

// What the marks need of a grade: its figures and checks, not its images.
std::shared_ptr<const CScanGrading> WithoutImages(const CScanGrading& grading) {
  // Copies the whole grade, then drops the four image pointers from the copy, so the stored grade
  // holds only figures and checks while the caller's grade is left as it was.
  auto pKept = std::make_shared<CScanGrading>(grading);
  pKept->m_pSourceImage.reset();
  pKept->m_pWorkingImage.reset();
  pKept->m_pMeasuredImage.reset();
  pKept->m_pPerfImage.reset();
  return pKept;
}

}  // namespace

CResult<void> CPageSession::Open(const std::string& strPath, const CScanRequest& request,
                                 bool bGradeTouching) {
  // The page's corrections file: its resolution finds the stamps when none is given, and each
  // stamp gets its entry.
  const std::string strCorrections = CorrectionsPath(strPath);
  std::error_code error;
  // The error_code overload reports an error as the file not being found instead of throwing.
  const bool bFound = std::filesystem::exists(strCorrections, error);
  std::string strCorrectionsError;
  CCorrections pageCorrections;
  std::vector<CStampCorrections> entries;
  if (bFound) {
    const CResult<CCorrections> read = ReadCorrections(strCorrections);
    const auto stamps = ReadStampCorrections(strCorrections);
    // If either read fails, its message is stored and both the page corrections and the entries
    // stay empty, so nothing from a half-read file is applied; Open still goes on.
    if (!read || !stamps) {
      strCorrectionsError = !read ? read.Message() : stamps.Message();
    } else {
      pageCorrections = read.Value();
      entries = stamps.Value();
    }
  }
  const bool bApply = bFound && strCorrectionsError.empty();
  // The file's resolution is used only when the request gives none (0 or less). OpenPage then
  // resolves whatever figure it gets through ResolveDpi's order.
  const int nDpi = request.m_nDpi > 0 ? request.m_nDpi : pageCorrections.m_nDpi;

  CResult<CPage> opened = OpenPage(strPath, nDpi);
  if (!opened)
    return CResult<void>::Failure(opened.Message());
  CPage& page = opened.Value();
  std::vector<std::size_t> unmatched;
  // Entries are matched at the resolution the page was actually found at. matched is indexed by
  // stamp, and unmatched holds indices into entries, each of which becomes a note.
  std::vector<std::optional<CCorrections>> matched =
      StampEntries(page.m_layout.m_stamps, entries, page.m_resolution.m_nDpi, unmatched);
  std::vector<std::string> notes;
  for (const std::size_t e : unmatched)
    notes.push_back(UnmatchedEntryNote(strCorrections, entries[e].m_box));

  std::vector<CStampEntry> stamps(page.StampCount());
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    CStampEntry& entry = stamps[i];
    entry.m_stamp = page.Stamp(i);
    entry.m_strRefusal = StampRefusal(entry.m_stamp, bGradeTouching);
    entry.m_entry = std::move(matched[i]);
    // For a page of one this moves the scan out of the page, which is why m_pPage ends up null for
    // it. A null image fails the whole Open with nothing kept.
    entry.m_pImage = TakeStampImage(page, i);
    if (entry.m_pImage == nullptr)
      return CResult<void>::Failure("not enough memory");
    // A refused stamp keeps its image but gets no grading.
    if (!entry.m_strRefusal.empty())
      continue;
    // The document works on its own copy, so the cut-out kept in the entry is left alone.
    auto pCopy = std::make_shared<CStampImage>();
    pCopy->CopyFrom(*entry.m_pImage);
    // As the command-line grader grades a stamp of a page.
    CScanDocument document;
    document.SetSettings(GivenSettings(request.m_chEdge, request.m_chFrame, request.m_nDpi,
                                       request.m_method, request.m_bAutoEdges));
    // If the document cannot open the copy, its unmeasured snapshot is still stored.
    if (document.Open(std::move(pCopy), strPath)) {
      // The file's path is passed only when the file was read cleanly; otherwise an empty path is
      // passed.
      if (bApply || entry.m_entry)
        ApplyPageCorrections(document, bApply ? strCorrections : std::string(),
                             entry.m_entry ? &*entry.m_entry : nullptr);
      document.Measure();
    }
    entry.m_pGrading = WithoutImages(*document.Snapshot());
  }
  m_strPath = strPath;
  // A page of many keeps its scan for the page window. For a page of one, the scan already went to
  // its only stamp.
  m_pPage = page.m_bWhole ? nullptr : std::move(page.m_pImage);
  m_stamps = std::move(stamps);
  m_nCurrent = 0;
  m_nDpi = page.m_resolution.m_nDpi;
  // The file's own resolution is kept apart from m_nDpi, the resolution actually used to find the
  // stamps.
  m_nSavedDpi = pageCorrections.m_nDpi;
  m_strCorrections = strCorrections;
  m_bCorrectionsFound = bFound;
  m_strCorrectionsError = strCorrectionsError;
  m_notes = std::move(notes);
  return {};
}

bool CPageSession::SetCurrent(std::size_t nIndex) {
  if (nIndex >= m_stamps.size())
    return false;
  m_nCurrent = nIndex;
  return true;
}

// Each call returns a fresh copy, so the session's cut-out is never handed away. It returns null
// when the current index is out of range or the stamp has no image.
std::unique_ptr<CStampImage> CPageSession::CurrentImage() const {
  if (m_nCurrent >= m_stamps.size() || m_stamps[m_nCurrent].m_pImage == nullptr)
    return nullptr;
  auto pCopy = std::make_unique<CStampImage>();
  pCopy->CopyFrom(*m_stamps[m_nCurrent].m_pImage);
  return pCopy;
}

void CPageSession::SetGrading(std::size_t nIndex, std::shared_ptr<const CScanGrading> pGrading) {
  if (nIndex < m_stamps.size() && pGrading != nullptr)
    m_stamps[nIndex].m_pGrading = WithoutImages(*pGrading);
}

void CPageSession::SetUnsaved(std::size_t nIndex, std::optional<CCorrections> unsaved) {
  if (nIndex < m_stamps.size())
    m_stamps[nIndex].m_unsaved = std::move(unsaved);
}

void CPageSession::SetSaved(std::size_t nIndex, const CCorrections& written) {
  if (nIndex >= m_stamps.size())
    return;
  m_stamps[nIndex].m_entry = written;
  m_stamps[nIndex].m_unsaved.reset();
}

// Indices ascend in stamp order.
std::vector<std::size_t> CPageSession::UnsavedStamps() const {
  std::vector<std::size_t> unsaved;
  for (std::size_t i = 0; i < m_stamps.size(); ++i)
    if (m_stamps[i].m_unsaved)
      unsaved.push_back(i);
  return unsaved;
}
