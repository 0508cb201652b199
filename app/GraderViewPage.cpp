// The view's page of several stamps: the page window and stepping through the stamps.

#include "app/GraderView.h"
#include "app/ImageAdapter.h"
#include "app/LineEditor.h"
#include "app/PageWnd.h"
#include "app/UserMessages.h"
#include "grading/ScanDocument.h"

#include <QDir>
#include <QScreen>
#include <QWindow>

bool CGraderView::ShowsPageStamp() const { return m_pPage->IsOpen() && !m_pPage->IsPageOfOne(); }

std::vector<CPageWnd::CStampMark> CGraderView::PageMarks() const {
  std::vector<CPageWnd::CStampMark> marks;
  for (std::size_t i = 0; i < m_pPage->Count(); ++i) {
    const CPageDocument::CStamp& stamp = m_pPage->Stamp(i);
    const std::shared_ptr<const CScanGrading> pGrading = stamp.m_pDocument->Snapshot();
    CPageWnd::CStampMark mark;
    mark.m_box = stamp.m_place.m_box;
    const bool bGraded = pGrading->m_bGraded && pGrading->m_pResult != nullptr;
    if (bGraded)
      mark.m_strGrade = pGrading->m_pResult->m_strGradeText;
    mark.m_bFlagged = !bGraded || !pGrading->m_checks.empty() ||
                      stamp.m_place.m_bTouchesBorder || stamp.m_place.m_bTouchesStamp;
    marks.push_back(mark);
  }
  return marks;
}

void CGraderView::ShowPageWindow() {
  if (!ShowsPageStamp()) {
    if (m_pPageWnd)
      m_pPageWnd->hide();
    return;
  }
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

void CGraderView::SelectStamp(int nIndex) {
  if (!ShowsPageStamp() || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_pPage->Count())
    return;
  m_pLineEditor->CancelDrag();
  m_pScanWnd.reset();
  m_pResultWnd.reset();
  // The stamp was graded when the page opened: it is shown, not measured again.
  m_pPage->SetCurrent(static_cast<std::size_t>(nIndex));
  if (m_pPageWnd)
    m_pPageWnd->SetCurrent(nIndex);
  emit StatusMessage(QString("Stamp %1 of %2").arg(nIndex + 1).arg(m_pPage->Count()));
  if (!m_bImageLoaded)
    return;
  m_strOutputPath = "";
  ShowScanWindow();
  ReportCorrectionsError(false);
  ShowIdentifiedFeatures();
  RaisePageWindow();
}

void CGraderView::RaisePageWindow() {
  // Over the stamp's own scan window, which shares its place.
  if (m_pPageWnd && ShowsPageStamp())
    m_pPageWnd->raise();
}

void CGraderView::OnViewNextStamp() {
  if (ShowsPageStamp() && m_pPage->Current() + 1 < m_pPage->Count())
    SelectStamp(static_cast<int>(m_pPage->Current() + 1));
  else
    OnViewNextScan();
}

void CGraderView::OnViewPrevStamp() {
  if (ShowsPageStamp() && m_pPage->Current() > 0)
    SelectStamp(static_cast<int>(m_pPage->Current() - 1));
  else
    OnViewPrevScan();
}
