/*
 * Opens, grades and saves a page of stamps. Open reads the corrections file text once and uses it
 * to choose the resolution for finding stamps. It then parses the text as one scan's file or as a
 * page with per-stamp entries, matches entries to stamps and grades each stamp in its own
 * CScanDocument. SaveCorrections reverses this: StampState turns each document's settings into
 * corrections, lines move into page pixels, and documents are marked saved only once the write
 * succeeds. Every change reaches the one callback through Changed.
 */
#include "grading/PageDocument.h"

#include "image/FileAccess.h"

#include <algorithm>
#include <optional>

namespace {

// The codes, lines and details a stamp's document would write, without the resolution.
CCorrections StampState(const CScanDocument& document) {
  const CScanSettings& settings = document.Settings();
  CCorrections corrections;
  std::copy(settings.m_codes.m_chEdge, settings.m_codes.m_chEdge + 4, corrections.m_chEdge);
  std::copy(settings.m_codes.m_chFrame, settings.m_codes.m_chFrame + 4, corrections.m_chFrame);
  // Both flags are set, so when read back these codes replace the page's own.
  corrections.m_bEdges = corrections.m_bFrames = true;
  corrections.m_knownSize = settings.m_knownSize;
  corrections.m_lines = settings.m_handLines;
  corrections.m_details = settings.m_details;
  return corrections;
}

}  // namespace

// Close builds the closed state, including the empty document that keeps CurrentDocument valid.
CPageDocument::CPageDocument() { Close(); }

CPageDocument::~CPageDocument() = default;

void CPageDocument::Close() {
  // m_changed is left alone, so a page reused after Close still reports to the same listener.
  m_strPath.clear();
  m_options = CPageOptions();
  m_bOpen = false;
  m_pPage.reset();
  m_stamps.clear();
  m_stamps.emplace_back();
  m_stamps.back().m_pDocument = std::make_unique<CScanDocument>();
  m_stamps.back().m_pDocument->SetChanged([this] { Changed(); });
  m_nCurrent = 0;
  m_nDpi = 0;
  m_bCorrectionsRead = false;
  m_strCorrectionsError.clear();
  m_nSavedDpi = 0;
  m_notes.clear();
  Changed();
}

CResult<void> CPageDocument::Open(const std::string& strPath, const CScanSettings& settings,
                                  const CPageOptions& options) {
  Close();
  m_options = options;
  // The corrections file is read once: its resolution finds the stamps when none is given;
  // then it is parsed as a scan's file (its lines checked against the scan) for a page of one,
  // or as a page's with its entries for a page of several.
  const std::string& strFile = options.m_strCorrections;
  std::optional<std::string> text;
  // A link that leads nowhere is a file the user meant: reported, not taken for none.
  if (!strFile.empty() && (options.m_bCorrectionsNamed || NameExists(strFile))) {
    CResult<std::string> read = ReadCorrectionsText(strFile);
    if (read)
      text = std::move(read.Value());
    else
      m_strCorrectionsError = read.Message();
  }
  // Parsed here without the image size, which is not known yet; the lines are checked in the parse
  // below, once the page is loaded.
  int nFindDpi = settings.m_nGivenDpi;
  if (!IsValidDpi(nFindDpi) && text)
    if (const CResult<CCorrections> read = ParseCorrections(*text, strFile); read)
      nFindDpi = read.Value().m_nDpi;
  CResult<CPage> opened = OpenPage(strPath, nFindDpi, settings.m_nDefaultDpi);
  if (!opened) {
    Close();
    return CResult<void>::Failure(opened.Message());
  }
  CPage& page = opened.Value();
  CCorrections pageCorrections;
  std::vector<CStampCorrections> entries;
  if (text) {
    // A page of one is checked against the scan's size, as a scan's file. A page of several is
    // parsed without it, since StampCorrections drops its top-level lines, and then its entries
    // are read.
    const CResult<CCorrections> read =
        page.m_bWhole ? ParseCorrections(*text, strFile, page.m_nWidth, page.m_nHeight)
                      : ParseCorrections(*text, strFile);
    const auto stamps = read && !page.m_bWhole
                            ? ParseStampCorrections(*text, strFile)
                            : CResult<std::vector<CStampCorrections>>(entries);
    if (read && stamps) {
      pageCorrections = read.Value();
      entries = stamps.Value();
    } else {
      m_strCorrectionsError = !read ? read.Message() : stamps.Message();
      // Dropping the text gives no stamp any corrections; the kept error makes SaveCorrections
      // refuse to replace the file.
      text.reset();
    }
  }
  m_bCorrectionsRead = text.has_value();
  std::vector<std::size_t> unmatched;
  const std::vector<std::optional<CCorrections>> matched =
      StampEntries(page.m_layout.m_stamps, entries, page.m_resolution.m_nDpi, unmatched);
  for (const std::size_t e : unmatched)
    m_notes.push_back(UnmatchedEntryNote(options.m_strCorrections, entries[e].m_box));

  m_strPath = strPath;
  m_nDpi = page.m_resolution.m_nDpi;
  // The file's resolution, which ResolutionUnsaved compares with the given one.
  m_nSavedDpi = pageCorrections.m_nDpi;
  m_stamps.clear();
  m_stamps.resize(page.StampCount());
  for (std::size_t i = 0; i < m_stamps.size(); ++i) {
    CStamp& stamp = m_stamps[i];
    stamp.m_place = page.Stamp(i);
    stamp.m_pDocument = std::make_unique<CScanDocument>();
    stamp.m_strRefusal = StampRefusal(stamp.m_place, options.m_bGradeTouching);
    if (stamp.m_strRefusal.empty()) {
      CScanSettings stampSettings = settings;
      // Details are one stamp's own.
      if (!page.m_bWhole)
        stampSettings.m_details = CStampDetails();
      // A page of one reads its file as a scan's; a stamp of several its entry over the file.
      const CCorrections corrections =
          page.m_bWhole ? pageCorrections
                        : StampCorrections(pageCorrections, matched[i] ? &*matched[i] : nullptr);
      // Each stamp starts with the page's read error; GradeStamp replaces it if the stamp's own
      // corrections fail to apply.
      stamp.m_strCorrectionsError = m_strCorrectionsError;
      GradeStamp(stamp, TakeStampImage(page, i), stampSettings,
                 m_bCorrectionsRead ? &corrections : nullptr);
    }
    // The one stamp of a page of one is the scan: a scan that cannot be graded cannot be opened.
    if (page.m_bWhole && !stamp.m_pDocument->IsOpen()) {
      const std::string strError = stamp.m_pDocument->Snapshot()->m_strError;
      Close();
      return CResult<void>::Failure(strError);
    }
    // Images are released after the writer has seen the stamp, so at most one stamp's images stay
    // in memory.
    if (options.m_written) {
      options.m_written(*this, i);
      stamp.m_pDocument->ReleaseImages();
    }
  }
  if (!page.m_bWhole && !options.m_written)
    m_pPage = std::move(page.m_pImage);
  // Callbacks are connected only now, so grading during Open fires none; the one Changed below
  // reports the whole open.
  for (CStamp& stamp : m_stamps)
    stamp.m_pDocument->SetChanged([this] { Changed(); });
  m_bOpen = true;
  Changed();
  return {};
}

// Settings go in before Open and place checks after it; corrections are applied before Measure so
// the first measurement uses them. If Open fails, the document stays closed, which Open above
// checks for a page of one. A failure to apply is recorded and the stamp is still measured.
void CPageDocument::GradeStamp(CStamp& stamp, std::shared_ptr<CStampImage> pImage,
                               const CScanSettings& settings, const CCorrections* pCorrections) {
  CScanDocument& document = *stamp.m_pDocument;
  document.SetSettings(settings);
  if (!document.Open(std::move(pImage), m_strPath))
    return;
  document.SetPlaceChecks(StampPlaceChecks(stamp.m_place));
  if (pCorrections != nullptr) {
    if (const CResult<void> applied =
            document.ApplyCorrections(*pCorrections, m_options.m_strCorrections);
        !applied)
      stamp.m_strCorrectionsError = applied.Message();
  }
  document.Measure();
}

bool CPageDocument::SetCurrent(std::size_t nIndex) {
  if (nIndex >= m_stamps.size())
    return false;
  m_nCurrent = nIndex;
  Changed();
  return true;
}

void CPageDocument::Changed() {
  if (m_changed)
    m_changed();
}

void CPageDocument::SetGivenDpi(int nDpi) {
  for (CStamp& stamp : m_stamps)
    stamp.m_pDocument->SetGivenDpi(nDpi);
}

void CPageDocument::SetDefaultDpi(int nDpi) {
  for (CStamp& stamp : m_stamps)
    stamp.m_pDocument->SetDefaultDpi(nDpi);
}

void CPageDocument::SetMethod(EMethod method) {
  for (CStamp& stamp : m_stamps)
    stamp.m_pDocument->SetMethod(method);
}

void CPageDocument::Measure() {
  for (CStamp& stamp : m_stamps)
    if (stamp.m_pDocument->IsOpen())
      stamp.m_pDocument->Measure();
}

std::vector<std::size_t> CPageDocument::UnsavedStamps() const {
  std::vector<std::size_t> unsaved;
  for (std::size_t i = 0; i < m_stamps.size(); ++i)
    if (m_stamps[i].m_pDocument->IsUnsaved())
      unsaved.push_back(i);
  return unsaved;
}

bool CPageDocument::ResolutionUnsaved() const {
  // Only the current document is compared, since SetGivenDpi gives every stamp the same value. An
  // unmeasured document reports nothing unsaved.
  const CScanDocument& current = CurrentDocument();
  return current.IsMeasured() && current.Settings().m_nGivenDpi != m_nSavedDpi;
}

CResult<void> CPageDocument::SaveCorrections() {
  const std::string& strFile = m_options.m_strCorrections;
  if (!m_bOpen || strFile.empty())
    return CResult<void>::Failure("No scan is open.");
  // A file that could not be read when the page opened is never replaced, because what it held
  // would be lost.
  if (!m_strCorrectionsError.empty())
    return CResult<void>::Failure(strFile +
                                  ": not replaced, the file there could not be read when the scan "
                                  "was opened. Move or mend it first.");
  CScanDocument& current = CurrentDocument();
  const int nGivenDpi = current.Settings().m_nGivenDpi;
  if (IsPageOfOne()) {
    CCorrections corrections = StampState(current);
    corrections.m_nDpi = nGivenDpi;
    if (const CResult<void> written = WriteCorrections(strFile, corrections); !written)
      return written;
    current.MarkSaved();
    m_nSavedDpi = nGivenDpi;
    Changed();
    return {};
  }
  // The stamp shown and every other stamp not saved, lines in the page's pixels.
  std::vector<CStampCorrections> entries;
  std::vector<std::pair<std::size_t, CHandLines>> written;
  for (std::size_t i = 0; i < m_stamps.size(); ++i) {
    const CStamp& stamp = m_stamps[i];
    const CScanDocument& document = *stamp.m_pDocument;
    // The current stamp is written whenever it is measured, even if nothing in it is unsaved; the
    // others are written only when unsaved.
    if (!(i == m_nCurrent && document.IsMeasured()) && !document.IsUnsaved())
      continue;
    const CStampBox& cut = stamp.m_place.m_cut;
    CStampCorrections entry;
    entry.m_box = stamp.m_place.m_box;
    entry.m_corrections = StampState(document);
    // Negative cut-out offsets move lines into page pixels: an end at x 10 in a cut-out at x 120
    // is saved at 130.
    entry.m_corrections.m_lines = LinesInCutOut(entry.m_corrections.m_lines, -cut.m_nX, -cut.m_nY);
    entries.push_back(entry);
    // What the file gives back (page pixels and back), so every reader grades the same lines.
    written.emplace_back(i, LinesInCutOut(entry.m_corrections.m_lines, cut.m_nX, cut.m_nY));
  }
  // m_nDpi is the resolution the stamps were found at, used to match boxes; nGivenDpi goes to
  // "dpi", where zero removes it.
  if (const CResult<void> saved = WriteStampCorrections(strFile, entries, m_nDpi, nGivenDpi);
      !saved)
    return saved;
  m_nSavedDpi = nGivenDpi;
  // Reached only after a successful write. Each document takes the round-tripped lines, which
  // floating-point rounding may set apart from its own, and is marked saved.
  for (const auto& [nIndex, lines] : written) {
    CScanDocument& document = *m_stamps[nIndex].m_pDocument;
    document.SetHandLines(lines);
    document.MarkSaved();
  }
  Changed();
  return {};
}
