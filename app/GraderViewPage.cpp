// The view's page of several stamps: the page window and stepping through the stamps.

#include "app/GraderView.h"
#include "app/HandLineSession.h"
#include "app/ImageAdapter.h"
#include "app/PageWnd.h"
#include "grading/ScanDocument.h"

#include <QDir>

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
}

void CGraderView::ShowPageWindow() {
  if (!m_pPageWnd) {
    m_pPageWnd = std::make_unique<CPageWnd>();
    connect(m_pPageWnd.get(), &CPageWnd::StampClicked, this,
            [this](int nIndex) { SelectStamp(nIndex); });
  }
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
  // The image adapter locks the block: a copy keeps the page's own image untouched.
  CStampImage page;
  page.CopyFrom(*m_pPage->PageImage());
  const QString strTitle =
      QString("%1 - %2 stamps")
          .arg(QDir::toNativeSeparators(QString::fromStdString(m_pPage->Path())))
          .arg(m_pPage->Count());
  m_pPageWnd->SetPage(StampImageToQImage(page), strTitle.toStdString(), std::move(marks));
  m_pPageWnd->SetCurrent(static_cast<int>(m_pPage->Current()));
  m_pPageWnd->show();
}

CResult<void> CGraderView::OpenScanOrStamp() {
  if (m_pPage != nullptr && m_pPage->Path() == m_strImagePath)
    return m_pDocument->Open(std::shared_ptr<CStampImage>(m_pPage->CurrentImage()), m_strImagePath);
  return m_pDocument->Open(m_strImagePath);
}

void CGraderView::SelectStamp(int nIndex) {
  if (m_pPage == nullptr || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_pPage->Count() ||
      !MaybeSaveCorrections())
    return;
  m_pPage->SetCurrent(static_cast<std::size_t>(nIndex));
  if (m_pPageWnd)
    m_pPageWnd->SetCurrent(nIndex);
  emit StatusMessage(QString("Stamp %1 of %2").arg(nIndex + 1).arg(m_pPage->Count()));
  if (LoadScan()) {
    m_strCorrectionsNotice = ApplyCorrectionsFile();
    Measure();
    m_pHandLines->ApplyFileLines();
    ShowIdentifiedFeatures();
  }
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
