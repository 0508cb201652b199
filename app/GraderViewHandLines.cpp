// The form view's commands for lines placed by hand, the corrections file and zooming the
// image windows. The lines and their history live in CHandLineSession, the dragging in
// CLineEditor; here they meet the form, the menus and the messages.

#include "app/GraderView.h"
#include "grading/ScanGrader.h"

#include "app/HandLineSession.h"
#include "app/LineEditor.h"
#include "app/UserMessages.h"
#include "app/ZoomImageView.h"
#include "engine/Measurement.h"
#include "image/StampImage.h"
#include "preferences/Preferences.h"

#include <QApplication>
#include <QDir>

#include <cstring>

namespace {

QString Native(const std::string& strPath) {
  return QDir::toNativeSeparators(QString::fromStdString(strPath));
}

}  // namespace

QString CGraderView::HandLinesNotice() const {
  const std::string strNames = m_pHandLines->Lines().Names();
  return strNames.empty() ? QString() : "placed by hand: " + QString::fromStdString(strNames);
}

int CGraderView::UserDpi() const { return m_nGivenDpi; }

QString CGraderView::ApplyCorrectionsFile() {
  m_pHandLines->Clear();
  if (m_pGrading->m_pSourceImage == nullptr)
    return QString();
  std::string strMessage;
  switch (m_pHandLines->ReadFile(m_strImagePath, m_pGrading->m_pSourceImage->GetWidth(),
                                 m_pGrading->m_pSourceImage->GetHeight(), strMessage)) {
    case CHandLineSession::ELoad::None:
      return QString();
    case CHandLineSession::ELoad::Refused:
      GraderMessageBox(this,
                       "The corrections file could not be read; the scan is shown as measured.",
                       QString::fromStdString(strMessage));
      return "Corrections not applied: " + Native(m_pHandLines->FilePath()) + " could not be read.";
    case CHandLineSession::ELoad::Read:
      break;
  }
  const CCorrections& file = m_pHandLines->File();
  if (m_pGrading->m_pMeasurement == nullptr)
    m_pGrading->m_pMeasurement = std::make_unique<CMeasurement>();
  if (file.m_bEdges)
    std::memcpy(m_pGrading->m_pMeasurement->m_chEdge, file.m_chEdge, 4);
  if (file.m_bFrames)
    std::memcpy(m_pGrading->m_pMeasurement->m_chFrame, file.m_chFrame, 4);
  if (file.m_nDpi != 0)
    m_nGivenDpi = file.m_nDpi;
  SetStampDetails(file.m_details);
  QString strNotice = "Corrections applied from " + Native(m_pHandLines->FilePath());
  if (!file.m_lines.IsEmpty())
    strNotice += "; placed by hand: " + QString::fromStdString(file.m_lines.Names());
  return strNotice + ".";
}

void CGraderView::OnLinesChanged() {
  if (!m_bMeasured || m_pGrading->m_pMeasurement == nullptr)
    return;
  // What the corrections file did is said until the collector changes the lines.
  if (m_pHandLines->LinesModified())
    m_strCorrectionsNotice.clear();
  UpdateResults();
  UpdateData(false);
  PublishNotice();
  emit StateChanged();
}

bool CGraderView::SaveCorrections() {
  if (!m_bMeasured || m_pGrading->m_pMeasurement == nullptr)
    return false;
  std::string strError;
  if (!m_pHandLines->Save(m_pGrading->m_pMeasurement->m_chEdge,
                          m_pGrading->m_pMeasurement->m_chFrame, UserDpi(), m_details, strError)) {
    GraderMessageBox(this, "The corrections could not be saved.", QString::fromStdString(strError));
    return false;
  }
  m_bDetailsUnsaved = false;
  emit StatusMessage("Corrections saved to " + Native(m_pHandLines->FilePath()) + ".");
  return true;
}

bool CGraderView::MaybeSaveCorrections() {
  // Only lines placed and not saved are asked about; codes and resolution go with them.
  if (!m_bMeasured || m_pGrading->m_pMeasurement == nullptr ||
      !(m_pHandLines->LinesModified() || m_bDetailsUnsaved))
    return true;
  m_pLineEditor->CancelDrag();
  switch (GraderAskSave(
      this,
      QString("The corrections of %1 are not saved.\nSave them?").arg(Native(m_strImagePath)))) {
    case ESaveAnswer::Save:
      return SaveCorrections();
    case ESaveAnswer::Discard:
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
