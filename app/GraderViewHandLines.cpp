// The form view's commands for lines placed by hand, the corrections file and zooming the
// image windows. The lines and their history live in CHandLineSession, the dragging in
// CLineEditor; here they meet the form, the menus and the messages.

#include "app/GraderView.h"
#include "grading/ScanDocument.h"

#include "app/HandLineSession.h"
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

QString Native(const std::string& strPath) {
  return QDir::toNativeSeparators(QString::fromStdString(strPath));
}

}  // namespace

QString CGraderView::HandLinesNotice() const {
  const std::string strNames = Snapshot()->m_handLines.Names();
  return strNames.empty() ? QString() : "placed by hand: " + QString::fromStdString(strNames);
}

QString CGraderView::ApplyCorrectionsFile() {
  m_pHandLines->Clear();
  if (!m_pDocument->IsOpen())
    return QString();
  // A page's file keeps each stamp's entry, in the page's pixels.
  if (ShowsPageStamp())
    return ApplyStampCorrections();
  const std::string strFile = CorrectionsPath(m_strImagePath);
  // A link that leads nowhere is reported, not taken for no file.
  if (!NameExists(strFile)) {
    m_pHandLines->SetFile(strFile, CCorrections(), false);
    return QString();
  }
  const CResult<CCorrections> read = m_pDocument->ApplyCorrections(strFile);
  if (!read) {
    m_pHandLines->SetFile(strFile, CCorrections(), true);
    GraderMessageBox(this, "The corrections file could not be read; the scan is shown as measured.",
                     QString::fromStdString(read.Message()));
    return "Corrections not applied: " + Native(strFile) + " could not be read.";
  }
  m_pHandLines->SetFile(strFile, read.Value(), false);
  m_bDetailsUnsaved = false;
  QString strNotice = "Corrections applied from " + Native(strFile);
  if (!read.Value().m_lines.IsEmpty())
    strNotice += "; placed by hand: " + QString::fromStdString(read.Value().m_lines.Names());
  return strNotice + ".";
}

void CGraderView::OnLinesChanged() {
  if (!m_bMeasured)
    return;
  // What the corrections file did is said until the collector changes the lines.
  if (m_pHandLines->LinesModified())
    m_strCorrectionsNotice.clear();
  m_pDocument->SetHandLines(m_pHandLines->Lines());
  emit StateChanged();
}

bool CGraderView::CurrentUnsaved() const {
  return m_bMeasured && (m_pHandLines->LinesModified() || m_bDetailsUnsaved || ResolutionUnsaved());
}

bool CGraderView::SaveCorrections() {
  if (ShowsPageStamp())
    return SavePageCorrections();
  if (!m_bMeasured)
    return false;
  const CScanSettings& settings = m_pDocument->Settings();
  if (const CResult<void> saved =
          m_pHandLines->Save(settings.m_codes, settings.m_nGivenDpi, settings.m_knownSize,
                             settings.m_details);
      !saved) {
    GraderMessageBox(this, "The corrections could not be saved.",
                     QString::fromStdString(saved.Message()));
    return false;
  }
  m_bDetailsUnsaved = false;
  emit StatusMessage("Corrections saved to " + Native(m_pHandLines->FilePath()) + ".");
  return true;
}

bool CGraderView::ResolutionUnsaved() const {
  const CScanSettings& settings = m_pDocument->Settings();
  return m_bMeasured && (settings.m_nGivenDpi != m_pHandLines->File().m_nDpi ||
                         !(settings.m_knownSize == m_pHandLines->File().m_knownSize));
}

bool CGraderView::MaybeSaveCorrections() {
  // Lines placed, details written or a resolution given and not saved are asked about; the
  // codes go with them. On a page, every stamp's count.
  std::vector<std::size_t> stamps;
  if (ShowsPageStamp()) {
    stamps = m_pPage->UnsavedStamps();
    if (CurrentUnsaved())
      stamps.insert(std::lower_bound(stamps.begin(), stamps.end(), m_pPage->Current()),
                    m_pPage->Current());
  }
  if (!CurrentUnsaved() && stamps.empty())
    return true;
  m_pLineEditor->CancelDrag();
  QString strWhat = Native(m_strImagePath);
  if (!stamps.empty()) {
    QStringList numbers;
    for (const std::size_t nStamp : stamps)
      numbers << QString::number(nStamp + 1);
    strWhat =
        QString("stamp%1 %2 of %3").arg(stamps.size() == 1 ? "" : "s", numbers.join(", "), strWhat);
  }
  switch (GraderAskSave(this,
                        QString("The corrections of %1 are not saved.\nSave them?").arg(strWhat))) {
    case ESaveAnswer::Save:
      return SaveCorrections();
    case ESaveAnswer::Discard:
      if (ShowsPageStamp())
        for (const std::size_t nStamp : stamps)
          m_pPage->SetUnsaved(nStamp, std::nullopt);
      return true;
    case ESaveAnswer::Cancel:
      return false;
  }
  return false;
}

void CGraderView::OnSaveCorrections() { SaveCorrections(); }

void CGraderView::OnEditUndo() { m_pHandLines->Undo(); }

void CGraderView::OnEditRedo() { m_pHandLines->Redo(); }

void CGraderView::OnResetLines() { m_pHandLines->Reset(); }

void CGraderView::OnUpdateUndo(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_bMeasured && m_pHandLines->CanUndo());
}

void CGraderView::OnUpdateRedo(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_bMeasured && m_pHandLines->CanRedo());
}

void CGraderView::OnUpdateHandLines(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_bMeasured && !m_pHandLines->Lines().IsEmpty());
}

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
