// The view's page of several stamps: the page window and stepping through the stamps.

#include "app/GraderView.h"
#include "app/HandLineSession.h"
#include "app/ImageAdapter.h"
#include "app/LineEditor.h"
#include "app/PageWnd.h"
#include "app/UserMessages.h"
#include "grading/PageCorrections.h"
#include "grading/ScanDocument.h"

#include <QDir>
#include <QScreen>
#include <QWindow>

void CGraderView::OpenPageOf(const std::string& strPath) {
  CScanRequest request;
  request.m_nDpi = m_pDocument->Settings().m_nGivenDpi;
  request.m_method = MeasuringMethod();
  auto pPage = std::make_unique<CPageSession>();
  // A scan that cannot be read is reported when it is opened as a scan; a page of one opens
  // as a scan always has.
  if (!pPage->Open(strPath, request) || pPage->IsPageOfOne()) {
    m_pPage.reset();
    if (m_pPageWnd)
      m_pPageWnd->hide();
    return;
  }
  m_pPage = std::move(pPage);
  ShowPageWindow();
  if (!m_pPage->CorrectionsError().empty())
    GraderMessageBox(this,
                     "The corrections file could not be read; the stamps are shown as measured.",
                     QString::fromStdString(m_pPage->CorrectionsError()));
}

bool CGraderView::ShowsPageStamp() const {
  return m_pPage != nullptr && m_pPage->Path() == m_strImagePath;
}

std::vector<CPageWnd::CStampMark> CGraderView::PageMarks() const {
  std::vector<CPageWnd::CStampMark> marks;
  for (std::size_t i = 0; i < m_pPage->Count(); ++i) {
    const CPageSession::CStampEntry& stamp = m_pPage->Stamp(i);
    CPageWnd::CStampMark mark;
    mark.m_box = stamp.m_stamp.m_box;
    const bool bGraded = stamp.m_pGrading != nullptr && stamp.m_pGrading->m_bGraded &&
                         stamp.m_pGrading->m_pResult != nullptr;
    if (bGraded)
      mark.m_strGrade = stamp.m_pGrading->m_pResult->m_strGradeText;
    mark.m_bFlagged = !bGraded || !stamp.m_pGrading->m_checks.empty() ||
                      stamp.m_stamp.m_bTouchesBorder || stamp.m_stamp.m_bTouchesStamp;
    marks.push_back(mark);
  }
  return marks;
}

void CGraderView::ShowPageWindow() {
  if (!m_pPageWnd) {
    m_pPageWnd = std::make_unique<CPageWnd>();
    connect(m_pPageWnd.get(), &CPageWnd::StampClicked, this,
            [this](int nIndex) { SelectStamp(nIndex); });
    // The page stands where the scan window goes, beside the form and never over it; the
    // current stamp's own window stays behind it.
    if (const QScreen* pScreen = window()->screen()) {
      // Before this window is framed, the main window's frame, else a title bar's height.
      QMargins frame = window()->windowHandle() != nullptr
                           ? window()->windowHandle()->frameMargins()
                           : QMargins();
      if (frame.isNull())
        frame = QMargins(4, 30, 4, 4);
      const QRect slot =
          CImagePopupWnd::PopupSlot(2, pScreen->availableGeometry(), window()->frameGeometry());
      m_pPageWnd->setGeometry(slot.marginsRemoved(frame));
    }
  }
  // The image adapter locks the block: a copy keeps the page's own image untouched.
  CStampImage page;
  page.CopyFrom(*m_pPage->PageImage());
  const QString strTitle =
      QString("%1 - %2 stamps")
          .arg(QDir::toNativeSeparators(QString::fromStdString(m_pPage->Path())))
          .arg(m_pPage->Count());
  m_pPageWnd->SetPage(StampImageToQImage(page), strTitle.toStdString(), PageMarks());
  m_pPageWnd->SetCurrent(static_cast<int>(m_pPage->Current()));
  m_pPageWnd->show();
}

CResult<void> CGraderView::OpenScanOrStamp() {
  if (m_pPage != nullptr && m_pPage->Path() == m_strImagePath)
    return m_pDocument->Open(std::shared_ptr<CStampImage>(m_pPage->CurrentImage()), m_strImagePath);
  return m_pDocument->Open(m_strImagePath);
}

void CGraderView::SelectStamp(int nIndex) {
  if (m_pPage == nullptr || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_pPage->Count())
    return;
  // What was changed on the stamp left stays with it, to be saved with the page.
  if (ShowsPageStamp() && m_bMeasured) {
    m_pLineEditor->CancelDrag();
    m_pPage->SetUnsaved(m_pPage->Current(),
                        CurrentUnsaved() ? std::optional(CurrentStampCorrections()) : std::nullopt);
  }
  m_pPage->SetCurrent(static_cast<std::size_t>(nIndex));
  if (m_pPageWnd)
    m_pPageWnd->SetCurrent(nIndex);
  emit StatusMessage(QString("Stamp %1 of %2").arg(nIndex + 1).arg(m_pPage->Count()));
  if (LoadScan()) {
    const std::optional<CCorrections> unsaved = m_pPage->Stamp(m_pPage->Current()).m_unsaved;
    m_strCorrectionsNotice = ApplyCorrectionsFile();
    Measure();
    m_pHandLines->ApplyFileLines();
    // From here the view holds the stamp's unsaved lines, as for any scan.
    if (unsaved) {
      m_pHandLines->SetLive(unsaved->m_lines);
      m_pPage->SetUnsaved(m_pPage->Current(), std::nullopt);
    }
    ShowIdentifiedFeatures();
    RaisePageWindow();
  }
}

void CGraderView::RaisePageWindow() {
  // Over the stamp's own scan window, which shares its place.
  if (m_pPageWnd && ShowsPageStamp())
    m_pPageWnd->raise();
}

void CGraderView::OnViewNextStamp() {
  if (m_pPage != nullptr && m_pPage->Current() + 1 < m_pPage->Count())
    SelectStamp(static_cast<int>(m_pPage->Current() + 1));
  else
    OnViewNextScan();
}

void CGraderView::OnViewPrevStamp() {
  if (m_pPage != nullptr && m_pPage->Current() > 0)
    SelectStamp(static_cast<int>(m_pPage->Current() - 1));
  else
    OnViewPrevScan();
}

CCorrections CGraderView::CurrentStampCorrections() const {
  const CScanSettings& settings = m_pDocument->Settings();
  CCorrections corrections;
  std::copy(settings.m_codes.m_chEdge, settings.m_codes.m_chEdge + 4, corrections.m_chEdge);
  std::copy(settings.m_codes.m_chFrame, settings.m_codes.m_chFrame + 4, corrections.m_chFrame);
  corrections.m_bEdges = corrections.m_bFrames = true;
  corrections.m_lines = m_pHandLines->Lines();
  corrections.m_details = settings.m_details;
  return corrections;
}

QString CGraderView::ApplyStampCorrections() {
  const CPageSession::CStampEntry& stamp = m_pPage->Stamp(m_pPage->Current());
  const std::string& strFile = m_pPage->CorrectionsFile();
  const QString strNative = QDir::toNativeSeparators(QString::fromStdString(strFile));
  // The details of the stamp shown before are not this one's.
  CScanSettings settings = m_pDocument->Settings();
  settings.m_details = CStampDetails();
  m_pDocument->SetSettings(settings);
  m_bDetailsUnsaved = false;
  QStringList notices;
  // The page's resolution is saved at the file's top, for every stamp.
  const auto fileState = [this](CCorrections file) {
    file.m_nDpi = m_pPage->SavedDpi();
    return file;
  };
  const CCorrections* pEntry = stamp.m_entry ? &*stamp.m_entry : nullptr;
  if (!m_pPage->CorrectionsError().empty()) {
    m_pHandLines->SetFile(strFile, fileState(CCorrections()), true);
    notices << "Corrections not applied: " + strNative + " could not be read.";
  } else if (m_pPage->HasCorrectionsFile()) {
    if (const CResult<void> applied = ApplyPageCorrections(*m_pDocument, strFile, pEntry);
        !applied) {
      m_pHandLines->SetFile(strFile, fileState(CCorrections()), false);
      GraderMessageBox(this,
                       "The stamp's corrections could not be applied; it is shown as measured.",
                       QString::fromStdString(applied.Message()));
      notices << "Corrections not applied: the stamp's entry in " + strNative + " is not valid.";
    } else {
      m_pHandLines->SetFile(strFile, fileState(pEntry != nullptr ? *pEntry : CCorrections()),
                            false);
      QString strNotice = "Corrections applied from " + strNative;
      if (pEntry != nullptr && !pEntry->m_lines.IsEmpty())
        strNotice += "; placed by hand: " + QString::fromStdString(pEntry->m_lines.Names());
      notices << strNotice + ".";
    }
  } else {
    m_pHandLines->SetFile(strFile, fileState(CCorrections()), false);
  }
  for (const std::string& strNote : m_pPage->Notes())
    notices << QString::fromStdString(strNote) + ".";
  // What the user changed on this stamp before stepping away from it.
  if (const std::optional<CCorrections>& unsaved = stamp.m_unsaved) {
    settings = m_pDocument->Settings();
    std::copy(unsaved->m_chEdge, unsaved->m_chEdge + 4, settings.m_codes.m_chEdge);
    std::copy(unsaved->m_chFrame, unsaved->m_chFrame + 4, settings.m_codes.m_chFrame);
    settings.m_bAutoEdges = false;
    settings.m_details = unsaved->m_details;
    m_pDocument->SetSettings(settings);
    m_bDetailsUnsaved = !(unsaved->m_details == m_pHandLines->File().m_details);
  }
  return notices.join(' ');
}

bool CGraderView::SavePageCorrections() {
  const std::string& strFile = m_pPage->CorrectionsFile();
  if (!m_pPage->CorrectionsError().empty()) {
    GraderMessageBox(
        this, "The corrections could not be saved.",
        QString::fromStdString(strFile + ": not replaced, the file there could not be read "
                                         "when the scan was opened. Move or mend it first."));
    return false;
  }
  // The stamp shown and every other stamp changed and not saved, lines in the page's pixels.
  std::vector<CStampCorrections> entries;
  std::vector<std::pair<std::size_t, CCorrections>> written;
  for (std::size_t i = 0; i < m_pPage->Count(); ++i) {
    const CPageSession::CStampEntry& stamp = m_pPage->Stamp(i);
    const std::optional<CCorrections> corrections = i == m_pPage->Current() && m_bMeasured
                                                        ? std::optional(CurrentStampCorrections())
                                                        : stamp.m_unsaved;
    if (!corrections)
      continue;
    CStampCorrections entry;
    entry.m_box = stamp.m_stamp.m_box;
    entry.m_corrections = *corrections;
    entry.m_corrections.m_lines =
        LinesInCutOut(corrections->m_lines, -stamp.m_stamp.m_cut.m_nX, -stamp.m_stamp.m_cut.m_nY);
    entries.push_back(entry);
    // What the file gives back (page pixels and back), so every reader grades the same lines.
    CCorrections back = *corrections;
    back.m_lines = LinesInCutOut(entry.m_corrections.m_lines, stamp.m_stamp.m_cut.m_nX,
                                 stamp.m_stamp.m_cut.m_nY);
    written.emplace_back(i, back);
  }
  if (const CResult<void> saved = WriteStampCorrections(strFile, entries, m_pPage->Dpi(),
                                                        m_pDocument->Settings().m_nGivenDpi);
      !saved) {
    GraderMessageBox(this, "The corrections could not be saved.",
                     QString::fromStdString(saved.Message()));
    return false;
  }
  m_pPage->SetSavedDpi(m_pDocument->Settings().m_nGivenDpi);
  for (const auto& [nIndex, corrections] : written) {
    m_pPage->SetSaved(nIndex, corrections);
    if (nIndex == m_pPage->Current() && m_bMeasured) {
      CCorrections file = corrections;
      file.m_nDpi = m_pPage->SavedDpi();
      m_pHandLines->SetFile(strFile, file, false);
      if (!(m_pHandLines->Lines() == corrections.m_lines))
        m_pHandLines->SetLive(corrections.m_lines);
    }
  }
  m_bDetailsUnsaved = false;
  emit StatusMessage("Corrections saved to " +
                     QDir::toNativeSeparators(QString::fromStdString(strFile)) + ".");
  return true;
}
