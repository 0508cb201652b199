// The form view's commands for lines placed by hand, the corrections file and zooming the
// image windows. The lines and their history live in the stamp's document, the dragging in
// CLineEditor; here they meet the form, the menus and the messages.

#include "app/GraderView.h"
#include "grading/ScanDocument.h"

#include "app/LineEditor.h"
#include "app/UserMessages.h"
#include "app/ZoomImageView.h"
#include "engine/Measurement.h"
#include "image/FileAccess.h"
#include "image/StampImage.h"
#include "preferences/Preferences.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <filesystem>

namespace {

// Gives the path the platform's separators, so paths in messages and the status bar look as the
// user's file system writes them.
QString Native(const std::string& strPath) {
  return QDir::toNativeSeparators(QString::fromStdString(strPath));
}

}  // namespace

// An empty name list gives an empty string, which lets a caller leave the placed lines out of the
// notice altogether.
QString CGraderView::HandLinesNotice() const {
  const std::string strNames = Snapshot()->m_handLines.Names();
  return strNames.empty() ? QString() : "placed by hand: " + QString::fromStdString(strNames);
}

QString CGraderView::CorrectionsNotice() const {
  // What the file did is said until the collector changes the lines.
  if (!m_pPage->IsOpen() || !(Document().Settings().m_handLines == Document().SavedLines()))
    return QString();
  const QString strFile = Native(m_pPage->CorrectionsFile());
  QStringList notices;
  const CPageDocument::CStamp& stamp = m_pPage->Stamp(m_pPage->Current());
  // Only one of the first three notices is given: a file that could not be read outranks the
  // stamp's invalid entry, which outranks a successful application. The page's notes are added
  // after it in every case where the check above let the function go on.
  if (!m_pPage->CorrectionsError().empty()) {
    notices << "Corrections not applied: " + strFile + " could not be read.";
  } else if (!stamp.m_strCorrectionsError.empty()) {
    notices << "Corrections not applied: the stamp's entry in " + strFile + " is not valid.";
  } else if (m_pPage->HasCorrections()) {
    QString strNotice = "Corrections applied from " + strFile;
    // These are the lines as read or last saved; the check at the top has already made them equal
    // to the current ones.
    if (!Document().SavedLines().IsEmpty())
      strNotice += "; placed by hand: " + QString::fromStdString(Document().SavedLines().Names());
    notices << strNotice + ".";
  }
  for (const std::string& strNote : m_pPage->Notes())
    notices << QString::fromStdString(strNote) + ".";
  return notices.join(' ');
}

void CGraderView::ReportCorrectionsError(bool bOpened) {
  const CPageDocument::CStamp& stamp = m_pPage->Stamp(m_pPage->Current());
  // A file that cannot be read is said once, when the page opens.
  if (!m_pPage->CorrectionsError().empty()) {
    // Only the call made as the page opens shows an unreadable file; later calls pass false and
    // stay silent about it. A stamp's invalid entry is reported on every call, but only when the
    // file itself was read.
    if (bOpened)
      GraderMessageBox(this,
                       m_pPage->IsPageOfOne()
                           ? "The corrections file could not be read; the scan is shown as measured."
                           : "The corrections file could not be read; the stamps are shown as "
                             "measured.",
                       QString::fromStdString(m_pPage->CorrectionsError()));
  } else if (!stamp.m_strCorrectionsError.empty()) {
    GraderMessageBox(this, "The stamp's corrections could not be applied; it is shown as measured.",
                     QString::fromStdString(stamp.m_strCorrectionsError));
  }
}

bool CGraderView::SaveCorrections() {
  // With nothing measured there is nothing to write, so this returns false without a message,
  // unlike a failed write.
  if (!m_bMeasured)
    return false;
  // The result tests false on failure and carries the reason that the message box shows.
  if (const CResult<void> saved = m_pPage->SaveCorrections(); !saved) {
    GraderMessageBox(this, "The corrections could not be saved.",
                     QString::fromStdString(saved.Message()));
    return false;
  }
  emit StatusMessage("Corrections saved to " + Native(m_pPage->CorrectionsFile()) + ".");
  return true;
}

bool CGraderView::MaybeSaveCorrections() {
  // Lines placed, details written or a resolution given and not saved are asked about; the
  // codes go with them. On a page, every stamp's count.
  if (!m_pPage->IsUnsaved())
    return true;
  // The page can count as unsaved while no single stamp is listed; the current stamp is then
  // named, so the question always names one.
  std::vector<std::size_t> stamps = m_pPage->UnsavedStamps();
  if (stamps.empty())
    stamps.push_back(m_pPage->Current());
  // Any drag under way is ended before the question is asked.
  m_pLineEditor->CancelDrag();
  QString strWhat = Native(m_strImagePath);
  // Indices are zero-based and shown one-based: unsaved stamps 0 and 2 of a.tif give "stamps 1, 3
  // of a.tif"; stamp 1 alone gives "stamp 2 of a.tif".
  if (ShowsPageStamp()) {
    QStringList numbers;
    for (const std::size_t nStamp : stamps)
      numbers << QString::number(nStamp + 1);
    strWhat =
        QString("stamp%1 %2 of %3").arg(stamps.size() == 1 ? "" : "s", numbers.join(", "), strWhat);
  }
  switch (GraderAskSave(this,
                        QString("The corrections of %1 are not saved.\nSave them?").arg(strWhat))) {
    case ESaveAnswer::Save:
      // A failed write returns false, as Cancel does, so the caller stops rather than dropping the
      // corrections.
      return SaveCorrections();
    case ESaveAnswer::Discard:
      return true;
    case ESaveAnswer::Cancel:
      return false;
  }
  // An answer outside the three is treated as Cancel.
  return false;
}

void CGraderView::OnSaveCorrections() { SaveCorrections(); }

void CGraderView::OnEditUndo() { Document().Undo(); }

void CGraderView::OnEditRedo() { Document().Redo(); }

void CGraderView::OnResetLines() { Document().ResetLines(); }

void CGraderView::OnUpdateUndo(CCmdUI* pCmdUI) {
  // Enabled only once something is measured and the document's history has a step to undo.
  pCmdUI->Enable(m_bMeasured && Document().CanUndo());
}

void CGraderView::OnUpdateRedo(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_bMeasured && Document().CanRedo());
}

void CGraderView::OnUpdateHandLines(CCmdUI* pCmdUI) {
  // Enabled only when the current settings hold lines placed by hand.
  pCmdUI->Enable(m_bMeasured && !Document().Settings().m_handLines.IsEmpty());
}

// The scan window is tried before the results when both are active. When neither is active, the
// results' view is used, else the scan's. Null means no image window has a view, and the zoom
// commands are disabled.
CZoomImageView* CGraderView::ActiveZoomView() const {
  // The window the user last worked in, else the results.
  for (const auto* pWnd : {m_pScanWnd.get(), m_pResultWnd.get()})
    if (pWnd != nullptr && pWnd->ZoomView() != nullptr && pWnd->isActiveWindow())
      return pWnd->ZoomView();
  if (m_pResultWnd != nullptr && m_pResultWnd->ZoomView() != nullptr)
    return m_pResultWnd->ZoomView();
  return m_pScanWnd != nullptr ? m_pScanWnd->ZoomView() : nullptr;
}

void CGraderView::OnUpdateZoom(CCmdUI* pCmdUI) { pCmdUI->Enable(ActiveZoomView() != nullptr); }

// Each zoom command does nothing without a view, matching the disabled state OnUpdateZoom gives
// it.
void CGraderView::OnViewFit() {
  if (CZoomImageView* pView = ActiveZoomView())
    pView->FitToWindow();
}

void CGraderView::OnViewActualSize() {
  if (CZoomImageView* pView = ActiveZoomView())
    pView->ActualSize();
}

void CGraderView::OnViewZoomIn() {
  if (CZoomImageView* pView = ActiveZoomView())
    pView->ZoomIn();
}

void CGraderView::OnViewZoomOut() {
  if (CZoomImageView* pView = ActiveZoomView())
    pView->ZoomOut();
}
