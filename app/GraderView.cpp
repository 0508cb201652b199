/*
 * Implements the form view. It builds the read-only grading form from a dialog template, routes
 * menu and form-button commands through one table, and keeps the popup windows for the scan, the
 * result and the checks. A scan flows from OpenImageFile through LoadScan into the page document,
 * whose change callback, OnDocumentChanged, refreshes the two state flags, the form, the checks
 * and the status notice. The flags m_bImageLoaded and m_bMeasured decide which commands are
 * enabled. Saving, printing and exporting all read the document's current snapshot, so each shows
 * the grading as it last stood.
 */
#include "app/GraderView.h"

#include "certificate/CertificateData.h"
#include "app/ChecksWnd.h"
#include "app/FileDrop.h"
#include "app/ScanFolder.h"
#include "dialogs/StampDetailsDlg.h"
#include "grading/Units.h"

#include "certificate/CertificatePrint.h"
#include "resources/CommandIds.h"
#include "resources/ControlIds.h"
#include "dialogs/DataExchange.h"
#include "resources/DialogBuilder.h"
#include "dialogs/FeatureSpecDlg.h"
#include "grading/GradeReport.h"
#include "image/imageload/ImageLoad.h"
#include "engine/Measurement.h"
#include "dialogs/PerfMeasureDlg.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesDlg.h"
#include "resources/ResourceIds.h"
#include "grading/ScanDocument.h"
#include "image/StampImage.h"
#include "app/UserMessages.h"
#include "app/GraderApp.h"
#include "app/LineEditor.h"
#include "app/ZoomImageView.h"
#include "app/ImageAdapter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <filesystem>

namespace {

// Paths are kept in UTF-8 and shown with the platform's own separators in titles and messages.
QString Native(const std::string& strPath) {
  return QDir::toNativeSeparators(QString::fromStdString(strPath));
}

// The filter lists of the file dialogs, written as the resources write them
// ("name|pattern|name|pattern||"), in the form Qt's dialogs take.
QString DialogFilter(const QString& strResourceFilter) {
  // For example, "bmp files|*.bmp||" splits into "bmp files" and "*.bmp" and becomes "bmp files
  // (*.bmp)". The i + 1 bound drops a trailing name that has no pattern.
  const QStringList parts = strResourceFilter.split('|', Qt::SkipEmptyParts);
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << QString("%1 (%2)").arg(parts[i], parts[i + 1]);
  return filters.join(";;");
}

std::string CurrentDirectory() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::current_path(error);
  // Empty when the current directory cannot be read. This value is the start folder for the
  // preferences, the window places file and the manual.
  return error ? std::string() : path.string();
}

using CCommandHandler = void (CGraderView::*)();
using CUpdateHandler = void (CGraderView::*)(CCmdUI*);

// One menu command: the handler it runs and, optionally, the handler that enables or disables it.
struct CCommandEntry {
  int m_nCommand;
  CCommandHandler m_pHandler;
  CUpdateHandler m_pUpdate;  // nullptr: always enabled
};

// Some handlers sit under two IDs with different enabling rules, such as OnSpecifyFeatures, which
// is always enabled as ID_SPECIFY_FEATURES but only with an image loaded as ID_OPTIONS_SPECIFY.
// ID_FILE_SCAN and ID_EDIT_PASTE_IMAGE run an empty handler and are always shown disabled.
const CCommandEntry g_viewCommands[] = {
    {ID_FILE_OPEN, &CGraderView::OnFileOpen, nullptr},
    {ID_FILE_RELOAD, &CGraderView::OnFileReload, &CGraderView::OnUpdateImageLoaded},
    {ID_FILE_SAVE_SOURCE, &CGraderView::OnFileSaveSource, &CGraderView::OnUpdateImageLoaded},
    {ID_FILE_SAVE_MEASURED, &CGraderView::OnFileSaveMeasured, &CGraderView::OnUpdateMeasured},
    {ID_FILE_SAVE_PERF, &CGraderView::OnFileSavePerf, &CGraderView::OnUpdateMeasured},
    {ID_FILE_PRINT, &CGraderView::OnFilePrint, &CGraderView::OnUpdateMeasured},
    {ID_FILE_PRINT_PREVIEW, &CGraderView::OnFilePrintPreview, &CGraderView::OnUpdateImageLoaded},
    {ID_FILE_EXPORT_CERTIFICATE, &CGraderView::OnFileExportCertificate,
     &CGraderView::OnUpdateMeasured},
    {ID_SPECIFY_FEATURES, &CGraderView::OnSpecifyFeatures, nullptr},
    {ID_OPTIONS_SPECIFY, &CGraderView::OnSpecifyFeatures, &CGraderView::OnUpdateImageLoaded},
    {ID_PRINT_CERTIFICATE, &CGraderView::OnPrintCertificate, nullptr},
    {ID_VIEW_PERFORATIONS, &CGraderView::OnViewPerforations, nullptr},
    {ID_OPTIONS_PERFORATIONS, &CGraderView::OnViewPerforations, &CGraderView::OnUpdateMeasured},
    {ID_OPTIONS_CHECKS, &CGraderView::OnViewChecks, &CGraderView::OnUpdateMeasured},
    {ID_EDIT_PREFERENCES, &CGraderView::OnPreferences, nullptr},
    {ID_HELP_MANUAL, &CGraderView::OnHelpManual, nullptr},
    {ID_FILE_STAMP_DETAILS, &CGraderView::OnFileStampDetails, &CGraderView::OnUpdateImageLoaded},
    {ID_VIEW_NEXT_SCAN, &CGraderView::OnViewNextScan, &CGraderView::OnUpdateScanPath},
    {ID_VIEW_PREV_SCAN, &CGraderView::OnViewPrevScan, &CGraderView::OnUpdateScanPath},
    {ID_VIEW_NEXT_STAMP, &CGraderView::OnViewNextStamp, &CGraderView::OnUpdateScanPath},
    {ID_VIEW_PREV_STAMP, &CGraderView::OnViewPrevStamp, &CGraderView::OnUpdateScanPath},
    {ID_FILE_SCAN, &CGraderView::OnPlaceholder, &CGraderView::OnUpdateDisabled},
    {ID_EDIT_PASTE_IMAGE, &CGraderView::OnPlaceholder, &CGraderView::OnUpdateDisabled},
    // Lines placed by hand and zoom (GraderViewHandLines.cpp).
    {ID_FILE_SAVE_CORRECTIONS, &CGraderView::OnSaveCorrections, &CGraderView::OnUpdateMeasured},
    {ID_EDIT_UNDO, &CGraderView::OnEditUndo, &CGraderView::OnUpdateUndo},
    {ID_EDIT_REDO, &CGraderView::OnEditRedo, &CGraderView::OnUpdateRedo},
    {ID_EDIT_RESET_LINES, &CGraderView::OnResetLines, &CGraderView::OnUpdateHandLines},
    {ID_VIEW_FIT, &CGraderView::OnViewFit, &CGraderView::OnUpdateZoom},
    {ID_VIEW_ACTUAL_SIZE, &CGraderView::OnViewActualSize, &CGraderView::OnUpdateZoom},
    {ID_VIEW_ZOOM_IN, &CGraderView::OnViewZoomIn, &CGraderView::OnUpdateZoom},
    {ID_VIEW_ZOOM_OUT, &CGraderView::OnViewZoomOut, &CGraderView::OnUpdateZoom},
};

// A linear scan in table order: the first entry with the ID wins, and nullptr means the view does
// not handle it.
const CCommandEntry* FindCommand(int nCommand) {
  for (const CCommandEntry& entry : g_viewCommands)
    if (entry.m_nCommand == nCommand)
      return &entry;
  return nullptr;
}

}  // namespace

CGraderView::CGraderView(const CViewOptions& options, QWidget* pParent) : QScrollArea(pParent) {
  m_pPrinter = options.m_pPrinter;
  // With no printer lent, the view owns one, so Printer() always has a printer to return.
  if (m_pPrinter == nullptr) {
    m_pOwnPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_pPrinter = m_pOwnPrinter.get();
  }
  // The form of dialog 101.
  const CDialogTemplate* pForm = FindDialogTemplate(IDD_GRADER_FORM);
  // The form widget exists even without its template. It is then empty and GetControl returns
  // nullptr for every ID, which each caller checks.
  m_pForm = new QWidget;
  m_pForm->setAutoFillBackground(true);
  if (pForm != nullptr) {
    const CDialogBuilder builder(*pForm);
    m_controls = builder.Build(m_pForm);
    m_pForm->setFixedSize(builder.DialogSize());
  }
  // Must follow Build, because the sign is placed from the geometry of the grade line control.
  CreateChecksSign();
  setWidget(m_pForm);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Each state change sets the form's buttons enabled or disabled by their menu commands' rules.
  connect(this, &CGraderView::StateChanged, this, &CGraderView::UpdateFormButtons);
  // Each button sends its own control ID through OnCmdMsg, so it reaches a handler only when that
  // ID is found in the command table.
  for (const int nButton : {IDC_SPECIFY_FEATURES, IDC_PRINT_CERTIFICATE, IDC_VIEW_PERFORATIONS}) {
    if (auto* pButton = qobject_cast<QPushButton*>(GetControl(nButton))) {
      connect(pButton, &QPushButton::clicked, this, [this, nButton] {
        OnCmdMsg(nButton);
        emit StateChanged();
      });
    }
  }

  // The dialogs' messages are the program's message boxes.
  SetDialogMessageHandler(
      [](QWidget* pParent, const QString& strText) { GraderMessageBox(pParent, strText); });

  m_pPage = std::make_unique<CPageDocument>();
  m_pLineEditor = std::make_unique<CLineEditor>();
  // Owned as a child of the view, like the form. Every dropped file opens as if chosen with File
  // Open.
  m_pDropFilter = new CFileDropFilter(
      [this](const std::string& strPath) {
        OpenImageFile(strPath);
        emit StateChanged();
      },
      this);

  // Read before the preferences and the certificate logo, because LoadPreferences and the popups'
  // places file look in this folder.
  m_strStartDir = CurrentDirectory();
  m_pCertLogo = std::make_unique<CStampImage>(CERTIFICATE_LOGO_FILE);
  LoadPreferences();
  m_strImagePath.clear();
  // CloseImage calls m_pPage->Close, so the page must already exist. It also clears both flags and
  // emits the first StateChanged.
  CloseImage();
  // The change callback is installed only after the first Close, so that Close does not reach
  // OnDocumentChanged.
  m_pPage->SetChanged([this] { OnDocumentChanged(); });

  // The start-up picture stays in the result window's image until the first scan is loaded.
  m_pShownImage = std::make_unique<CStampImage>(STARTUP_PICTURE_FILE);
  if (options.m_bSplash)
    ShowStartupPicture();
}

CGraderView::~CGraderView() {
  m_pChecksWnd.reset();
  m_pLineEditor->Attach(nullptr);
  m_pLineEditor->SetDocument(nullptr);
  CloseImage();
  m_pPage->SetChanged(nullptr);
  m_pCertLogo.reset();
  m_pPreferences.reset();
}

void CGraderView::ShowStartupPicture() {
  // Mode -1 marks the start-up picture, which is shown in the scan window's slot.
  m_pScanWnd = MakePopup(m_pShownImage.get(), "", -1);
  if (m_pScanWnd->CreatePopup())
    m_pScanWnd->show();
  // The picture never holds up work: it goes after a while, or when a scan opens in its place.
  QTimer::singleShot(STARTUP_PICTURE_MS, this, [this] {
    // The mode test keeps the timer from closing a scan window (mode 2) that has taken the slot
    // since.
    if (m_pScanWnd != nullptr && m_pScanWnd->m_nMode == -1)
      m_pScanWnd.reset();
  });
}

std::unique_ptr<CImagePopupWnd> CGraderView::MakePopup(CStampImage* pImage,
                                                       const std::string& strTitle, int nMode) {
  // Modes in use: 2 for the scan, 1 for a result window, -1 for the start-up picture.
  auto pWnd = std::make_unique<CImagePopupWnd>(pImage, strTitle, nMode);
  pWnd->setWindowIcon(window()->windowIcon());
  CImagePopupWnd::CPlace place;
  place.m_mainFrame = window()->frameGeometry();
  if (window()->windowHandle() != nullptr)
    place.m_frame = window()->windowHandle()->frameMargins();
  place.m_strPlacesFile = QString::fromStdString(m_strStartDir) + '/' + WINDOW_PLACES_FILE;
  // The key picks the saved place: "scan" for mode 2, "perforations" for the Perforations window,
  // and "features" for everything else, the start-up picture included.
  place.m_strKey = nMode == 2 ? "scan" : strTitle == "Perforations" ? "perforations" : "features";
  pWnd->SetPlace(place);
  // Popups take dropped files too, so a scan can be dropped on any of the program's windows.
  WatchForDrops(pWnd.get());
  connect(pWnd.get(), &CImagePopupWnd::Closed, this, &CGraderView::OnPopupClosed);
  return pWnd;
}

void CGraderView::OnPopupClosed(CImagePopupWnd* pWnd) {
  // The window is still inside its own close handling: let go of it now, delete it later.
  if (m_pScanWnd.get() == pWnd)
    m_pScanWnd.release()->deleteLater();
  else if (m_pResultWnd.get() == pWnd)
    m_pResultWnd.release()->deleteLater();
}

void CGraderView::OnInitialUpdate() {
  // Fills the form before the frame is fitted around it.
  UpdateData(false);
  auto* pFrame = qobject_cast<QMainWindow*>(window());
  if (pFrame == nullptr)
    return;
  pFrame->ensurePolished();
  // Shrink the frame to fit the form, never grow it. A narrower frame may wrap its menu or
  // toolbar, so the fit is taken again until the bars keep their height.
  const QSize limit = pFrame->size();

  // The form plus this scroll area's frame on both sides is the room the view needs to show the
  // form without scroll bars.
  const QSize needed = FormSize() + QSize(2 * frameWidth(), 2 * frameWidth());
  // At most four passes, so bars that keep wrapping cannot loop forever.
  for (int nPass = 0; nPass < 4; ++nPass) {
    if (pFrame->layout() != nullptr)
      pFrame->layout()->activate();
    // The frame's own parts (menu, toolbar, borders) plus the needed room. A 1000x800 frame with a
    // 980x700 view and 600x500 needed gives 620x600.
    const QSize fit = pFrame->size() - size() + needed;
    const QSize target(std::min(limit.width(), fit.width()),
                       std::min(limit.height(), fit.height()));
    // Stops once a pass leaves the size unchanged, meaning the bars kept their height.
    if (target == pFrame->size())
      break;
    pFrame->resize(target);
  }
}

QSize CGraderView::FormSize() const { return m_pForm->size(); }

QWidget* CGraderView::GetControl(int nId) const {
  const auto it = m_controls.find(nId);
  return it == m_controls.end() ? nullptr : it->second;
}

// Reads line edits and labels only; any other control, or a missing one, gives an empty string.
QString CGraderView::ControlText(int nId) const {
  if (auto* pEdit = qobject_cast<QLineEdit*>(GetControl(nId)))
    return pEdit->text();
  if (auto* pLabel = qobject_cast<QLabel*>(GetControl(nId)))
    return pLabel->text();
  return QString();
}

bool CGraderView::UpdateData(bool bSaveAndValidate) {
  // Always reports success, because nothing is validated.
  DoDataExchange(bSaveAndValidate);
  return true;
}

void CGraderView::DoDataExchange(bool bSaveAndValidate) {
  if (bSaveAndValidate)
    return;  // every box is read-only: nothing flows back into the members
  ShowSnapshot(*Snapshot());
}

void CGraderView::ShowSnapshot(const CScanGrading& snapshot) {
  // Controls that are missing or are not read-only boxes are skipped without a message.
  auto setText = [this](int nId, const std::string& strText) {
    if (auto* pBox = qobject_cast<CReadOnlyBox*>(GetControl(nId)))
      pBox->SetText(QString::fromStdString(strText));
  };
  // The report's texts are empty for every figure the grading withheld, and every box is
  // empty before the first grade.
  const CScanGrading* pSnapshot = &snapshot;
  const CGradeReport* pReport = pSnapshot->m_pReport.get();
  // Reads one text member of the report through a member pointer, or gives an empty string when
  // there is no report.
  auto text = [pReport](std::string CGradeReport::*pText) {
    return pReport != nullptr ? pReport->*pText : std::string();
  };
  setText(IDC_HORZ_OFFSET, text(&CGradeReport::m_strHorzVerdict));
  setText(IDC_VERT_OFFSET, text(&CGradeReport::m_strVertVerdict));
  setText(IDC_BOTTOM_RATIO, text(&CGradeReport::m_strBottomRatio));
  setText(IDC_LEFT_RATIO, text(&CGradeReport::m_strLeftRatio));
  setText(IDC_RIGHT_RATIO, text(&CGradeReport::m_strRightRatio));
  setText(IDC_TOP_RATIO, text(&CGradeReport::m_strTopRatio));
  setText(IDC_HORZ_CENTERING, text(&CGradeReport::m_strHorzPercent));
  setText(IDC_VERT_CENTERING, text(&CGradeReport::m_strVertPercent));
  setText(IDC_STAMP_PERCENT, text(&CGradeReport::m_strMarginAreaPercent));
  setText(IDC_BALANCE, text(&CGradeReport::m_strBalancePercent));
  setText(IDC_EDGE_RATIO, text(&CGradeReport::m_strEdgeRatio));
  setText(IDC_GRADE_WORD, text(&CGradeReport::m_strGrade));
  setText(IDC_BALANCE_KIND, text(&CGradeReport::m_strBalanceLabel));
  setText(IDC_GRADE_LINE, text(&CGradeReport::m_strGradeText));
  // Which method measured the figures shown.
  if (auto* pMethod = qobject_cast<QLabel*>(GetControl(IDC_MEASURING_METHOD)))
    pMethod->setText(pReport != nullptr ? QString("Method: ") + MethodName(pSnapshot->m_method)
                                        : QString());
  // The lines placed by hand, in full in the tip when the line is too narrow for them.
  if (auto* pPlaced = qobject_cast<QLabel*>(GetControl(IDC_HAND_LINES))) {
    const QString strPlaced = HandLinesNotice();
    // The notice is shown with its first character replaced by "P"; an empty notice leaves the
    // label blank.
    pPlaced->setText(strPlaced.isEmpty() ? QString() : "P" + strPlaced.mid(1));
    pPlaced->setToolTip(pPlaced->text());
  }
  // The collector's column, from the same grading at the resolution it was graded at.
  const CCollectorTexts collector =
      pReport != nullptr && pSnapshot->m_pResult && pSnapshot->m_pMeasurement
          ? CollectorTexts(*pSnapshot->m_pResult, *pSnapshot->m_pMeasurement,
                           pSnapshot->Resolution())
          : CCollectorTexts();
  setText(IDC_SCAN_RESOLUTION, collector.m_strResolution);
  setText(IDC_PERF_NOTATION, collector.m_strNotation);
  if (QWidget* pNotation = GetControl(IDC_PERF_NOTATION))
    pNotation->setToolTip(QString::fromStdString(PerforationNote()));
  setText(IDC_LEFT_MM, collector.m_strMarginMm[ESide::Left]);
  setText(IDC_TOP_MM, collector.m_strMarginMm[ESide::Top]);
  setText(IDC_RIGHT_MM, collector.m_strMarginMm[ESide::Right]);
  setText(IDC_BOTTOM_MM, collector.m_strMarginMm[ESide::Bottom]);
  setText(IDC_STAMP_MM, collector.m_strStampMm);
  setText(IDC_DESIGN_MM, collector.m_strDesignMm);
}

bool CGraderView::OnCmdMsg(int nCommand) {
  // Recent-file commands form a block of RECENT_FILE_COUNT IDs, so ID_FILE_MRU_FILE1 + 2 opens
  // index 2.
  if (nCommand >= ID_FILE_MRU_FILE1 &&
      nCommand < ID_FILE_MRU_FILE1 + static_cast<int>(RECENT_FILE_COUNT)) {
    OpenRecentFile(nCommand - ID_FILE_MRU_FILE1);
    return true;
  }
  const CCommandEntry* pEntry = FindCommand(nCommand);
  // False tells the caller that the command is not the view's.
  if (pEntry == nullptr)
    return false;
  (this->*pEntry->m_pHandler)();
  return true;
}

bool CGraderView::OnUpdateCmdUI(CCmdUI* pCmdUI) {
  if (pCmdUI->m_nID >= ID_FILE_MRU_FILE1 &&
      pCmdUI->m_nID < ID_FILE_MRU_FILE1 + static_cast<int>(RECENT_FILE_COUNT)) {
    // An entry is enabled only when the list reaches it. With two files remembered, the first two
    // are enabled and the third is not.
    pCmdUI->Enable(static_cast<std::size_t>(pCmdUI->m_nID - ID_FILE_MRU_FILE1) <
                   RecentFiles().size());
    return true;
  }
  const CCommandEntry* pEntry = FindCommand(pCmdUI->m_nID);
  if (pEntry == nullptr)
    return false;
  // Entries without an update handler are always enabled.
  if (pEntry->m_pUpdate != nullptr)
    (this->*pEntry->m_pUpdate)(pCmdUI);
  else
    pCmdUI->Enable(true);
  return true;
}

void CGraderView::OnUpdateImageLoaded(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bImageLoaded != 0); }

void CGraderView::OnUpdateMeasured(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bMeasured != 0); }

void CGraderView::OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(false); }

void CGraderView::RedrawNow() {
  // Paints at once rather than when the event loop is next free, so the form is drawn before long
  // work under a wait cursor.
  repaint();
  if (m_pForm != nullptr)
    m_pForm->repaint();
}

EMethod CGraderView::MeasuringMethod() const {
  // Robust is the default until preferences are loaded.
  return m_pPreferences != nullptr ? m_pPreferences->m_method : EMethod::Robust;
}

std::function<bool(char chEdge[4])> CGraderView::EdgeReader() const {
  // The reader captures this, so it may be called only while the view lives.
  return [this](char chEdge[4]) { return Document().DetectEdges(chEdge); };
}

std::shared_ptr<const CScanGrading> CGraderView::Snapshot() const {
  return Document().Snapshot();
}

void CGraderView::LoadPreferences() {
  m_pPreferences = std::make_unique<CPreferences>();
  LoadStartupPreferences(*m_pPreferences, m_strStartDir);
  // In the constructor the page already exists, so its default resolution is set from the loaded
  // preferences.
  if (m_pPage != nullptr)
    m_pPage->SetDefaultDpi(m_pPreferences->m_nResolution);
}

void CGraderView::CloseImage() {
  m_pScanWnd.reset();
  // With no image loaded, the result window (and the start-up picture in it) is kept.
  if (m_bImageLoaded)
    m_pResultWnd.reset();
  // The page's empty document empties the panel.
  m_pPage->Close();
  // Any saved output belongs to the scan being closed.
  m_strOutputPath = "";
  m_bImageLoaded = 0;
  m_bMeasured = 0;
  emit StateChanged();
}

int CGraderView::LoadScan(int nGivenDpi, const CStampDetails& details,
                          const CKnownSize& knownSize) {
  // CloseImage runs first, so a failed open never leaves another scan's windows or figures behind.
  update();
  CloseImage();
  // A scan starts from the default codes and no placed lines; the user's resolution and
  // details stay for a reload of the same scan.
  CScanSettings settings;
  settings.m_nGivenDpi = nGivenDpi;
  settings.m_knownSize = knownSize;
  settings.m_details = details;
  // DEFAULT_SCAN_DPI applies only when no preferences are loaded.
  settings.m_nDefaultDpi = m_pPreferences ? m_pPreferences->m_nResolution : DEFAULT_SCAN_DPI;
  settings.m_method = MeasuringMethod();
  CPageOptions options;
  // The corrections file is found from the image path.
  options.m_strCorrections = CorrectionsPath(m_strImagePath);
  // A depth without a gray form cannot be measured: treated as a file that cannot be read.
  if (const CResult<void> opened = m_pPage->Open(m_strImagePath, settings, options); !opened) {
    // The form is emptied before the message, so that no figures of another scan stand
    // behind it.
    UpdateData(false);
    emit StatusMessage(QString());
    m_bImageLoaded = 0;
    emit StateChanged();
    // The page window is shown even after a failure, with the emptied page.
    ShowPageWindow();
    RedrawNow();
    GraderMessageBox(
        this, "? File Load Error",
        QString("%1\n%2").arg(Native(m_strImagePath), QString::fromStdString(opened.Message())));
    // 0 for failure and 1 for success, which OpenImageFile and OnFileReload test.
    return 0;
  }
  ShowPageWindow();
  ShowScanWindow();
  m_strOutputPath = "";
  emit StateChanged();
  ReportCorrectionsError(true);
  return 1;
}

void CGraderView::ShowScanWindow() {
  // Mode 2, titled with the scan's path in native form.
  m_pScanWnd = MakePopup(Snapshot()->m_pSourceImage.get(), Native(m_strImagePath).toStdString(), 2);
  if (m_pScanWnd->CreatePopup()) {
    m_pScanWnd->show();
    m_pScanWnd->repaint();
  }
}

int CGraderView::Measure() {
  // The flag is set by OnDocumentChanged, not here, so this reports it as it stands after the
  // pass.
  if (!Document().IsOpen())
    return m_bMeasured;
  Document().Measure();
  // An output saved from the previous measurement no longer matches the figures.
  m_strOutputPath = "";
  emit StateChanged();
  return m_bMeasured;
}

void CGraderView::OnDocumentChanged() {
  // Both flags are taken from the document on each change, which is what enables and disables the
  // commands.
  m_bImageLoaded = Document().IsOpen() ? 1 : 0;
  m_bMeasured = Document().IsMeasured() ? 1 : 0;
  // The line editor is pointed at the document again on every change.
  m_pLineEditor->SetDocument(&Document());
  // The page window shows each stamp's grade as it now stands.
  if (ShowsPageStamp() && m_pPageWnd)
    m_pPageWnd->SetMarks(PageMarks());
  // Checks before the form and the notice, so the checks notice reads the same snapshot the form
  // shows.
  ShowChecks();
  UpdateData(false);
  PublishNotice();
  emit StateChanged();
}

void CGraderView::CreateChecksSign() {
  const QWidget* pGrade = GetControl(IDC_GRADE_LINE);
  if (pGrade == nullptr)
    return;
  m_pChecksSign = new QToolButton(m_pForm);
  m_pChecksSign->setAutoRaise(true);
  m_pChecksSign->setStyleSheet("QToolButton { color: #b00000; font-weight: bold; }");
  m_pChecksSign->setText(QString::fromUtf8("\u26a0 0"));
  m_pChecksSign->adjustSize();
  // Under the grade line, centred on it, inside the grade's box: one line of text high.
  m_pChecksSign->setFixedHeight(m_pChecksSign->fontMetrics().height() + 2);
  const QRect grade = pGrade->geometry();
  // Centred on the grade box: a box centred at x 200 with a 40-pixel sign puts the sign's left
  // edge at 180, two pixels below the box.
  m_pChecksSign->move(grade.center().x() - m_pChecksSign->width() / 2, grade.bottom() + 2);
  // Stays hidden until ShowChecks finds at least one check.
  m_pChecksSign->hide();
  connect(m_pChecksSign, &QToolButton::clicked, this, [this] { OnViewChecks(); });
}

void CGraderView::ShowChecks() {
  const std::vector<CCheck>& checks = Snapshot()->m_checks;
  // The line editor draws the flagged lines differently in the Identified Features window.
  m_pLineEditor->SetFlagged(FlaggedLines(checks));
  if (m_pChecksSign != nullptr) {
    m_pChecksSign->setText(QString::fromUtf8("\u26a0 %1").arg(checks.size()));
    m_pChecksSign->setToolTip(QString("%1 check%2: a line may not lie on its feature. Click to "
                                      "see which.")
                                  .arg(checks.size())
                                  .arg(checks.size() == 1 ? "" : "s"));
    // Visible only while there are checks; the count and the plural follow checks.size().
    m_pChecksSign->setVisible(!checks.empty());
  }
  if (m_pChecksWnd != nullptr)
    m_pChecksWnd->SetChecks(checks);
}

std::string CGraderView::PerforationNote() const {
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  // Empty before a measurement and empty for a measurement that is no longer current.
  if (pSnapshot->m_pMeasurement == nullptr || !m_bMeasured)
    return std::string();
  return PerforationUnknownText(*pSnapshot->m_pMeasurement, pSnapshot->m_nDpi);
}

QString CGraderView::ChecksNotice() const {
  const std::vector<CCheck>& checks = Snapshot()->m_checks;
  if (checks.empty())
    return QString();
  QStringList lines;
  for (const CCheckLine& line : FlaggedLines(checks))
    lines << QString::fromStdString(LineLabel(line.m_side, line.m_kind));
  // For example, two flagged lines named A and B with three checks give "Check: A, B (3 checks;
  // Options > Checks lists them)". When no line is flagged, the sentence names the whole scan
  // instead.
  const QString strWhat = lines.isEmpty() ? QString("the whole scan") : lines.join(", ");
  return QString("Check: %1 (%2 check%3; Options > Checks lists them).")
      .arg(strWhat)
      .arg(checks.size())
      .arg(checks.size() == 1 ? "" : "s");
}

void CGraderView::OnViewChecks() {
  if (!m_bMeasured)
    return;
  // Created and placed once; later opens keep wherever the user moved it.
  if (m_pChecksWnd == nullptr) {
    m_pChecksWnd = std::make_unique<CChecksWnd>(this);
    m_pChecksWnd->setWindowIcon(window()->windowIcon());
    m_pChecksWnd->PlaceFirst(window()->frameGeometry());
  }
  m_pChecksWnd->SetChecks(Snapshot()->m_checks);
  m_pChecksWnd->show();
  m_pChecksWnd->raise();
}

// The notices are joined in a fixed order: the result's warnings, the perforation note, the
// checks, then the corrections notice or, only when there is none, the hand lines notice.
void CGraderView::PublishNotice() {
  QStringList notices;
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  if (pSnapshot->m_pResult != nullptr)
    for (const std::string& strWarning : pSnapshot->m_pResult->m_warnings)
      notices << QString::fromStdString(strWarning);
  if (const std::string strPerf = PerforationNote(); !strPerf.empty())
    notices << QString::fromStdString(strPerf);
  if (const QString strChecks = ChecksNotice(); !strChecks.isEmpty())
    notices << strChecks;
  if (const QString strCorrections = CorrectionsNotice(); !strCorrections.isEmpty())
    notices << strCorrections;
  else if (const QString strPlaced = HandLinesNotice(); !strPlaced.isEmpty())
    notices << strPlaced;
  // Kept in m_strNotice and sent to the status bar.
  m_strNotice = notices.join(' ');
  emit StatusMessage(m_strNotice);
}

void CGraderView::ShowResultWindow(CStampImage* pImage, const char* pszTitle) {
  // Mode 1, keyed by title as features or perforations in the places file.
  m_pResultWnd = MakePopup(pImage, pszTitle, 1);
  if (m_pResultWnd->CreatePopup()) {
    m_pResultWnd->show();
    m_pResultWnd->repaint();
  }
  UpdateData(false);
  PublishNotice();
}

void CGraderView::ShowIdentifiedFeatures() {
  // The old result window is closed before the image it shows is replaced.
  m_pResultWnd.reset();
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  // When no overlay image can be made, the previous shown image is kept, such as the start-up
  // picture.
  if (std::unique_ptr<CStampImage> pImage = MeasuredImageWithOverlays(*pSnapshot))
    m_pShownImage = std::move(pImage);
  ShowResultWindow(m_pShownImage.get(), "Identified Features");
  // The lines are painted over the clean image at the window's zoom, and can be grabbed.
  if (m_pResultWnd != nullptr && m_pResultWnd->ZoomView() != nullptr &&
      pSnapshot->m_pMeasuredImage) {
    m_pResultWnd->ZoomView()->SetImage(StampImageToQImage(*pSnapshot->m_pMeasuredImage));
    // The clean measured image is set in the zoom view, and the line editor draws over it there,
    // so moving lines works at any zoom.
    m_pLineEditor->Attach(m_pResultWnd->ZoomView());
  }
}

void CGraderView::ShowPerforations() {
  m_pResultWnd.reset();
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  // The same rule as the Identified Features window: the old image is kept when no overlay can be
  // drawn.
  if (std::unique_ptr<CStampImage> pImage = PerfImageWithOverlays(*pSnapshot))
    m_pShownImage = std::move(pImage);
  ShowResultWindow(m_pShownImage.get(), "Perforations");
  // The holes ringed at a size seen at every zoom: a pixel of a large scan is lost at fit.
  if (m_pResultWnd != nullptr && m_pResultWnd->ZoomView() != nullptr &&
      pSnapshot->m_pMeasurement != nullptr) {
    std::vector<QPoint> holes;
    for (const ESide side : kSides)
      if (const CFeatureLine* pLine = pSnapshot->m_pMeasurement->m_pPerf[side].get())
        for (int i = 0; i < pLine->m_nCount; ++i)
          holes.emplace_back(pLine->m_pPoints[i].m_nX, pLine->m_pPoints[i].m_nY);
    // Every hole of every side's perforation line is collected, as a point mark for each.
    m_pResultWnd->ZoomView()->SetPointMarks(std::move(holes));
  }
}

QString CGraderView::OpenDialogFilter() const {
  // With ".bmp" preferred, the list reads All images, bmp, jpeg, then the rest; otherwise jpeg
  // comes before bmp.
  const bool bBmpFirst = m_pPreferences != nullptr && m_pPreferences->m_strImageFormat == ".bmp";
  // Every format the library reads, the preferred one of BMP and JPEG first among them.
  const QString strBmp = "bmp files|*.bmp|", strJpeg = "jpeg files|*.jpg *.jpeg|";
  return DialogFilter("All images|*.bmp *.jpg *.jpeg *.tif *.tiff *.png *.webp *.heic *.heif "
                      "*.avif *.gif *.pcx *.tga|" +
                      (bBmpFirst ? strBmp + strJpeg : strJpeg + strBmp) +
                      "tiff files|*.tif *.tiff|png files|*.png|webp files|*.webp|"
                      "heic files|*.heic *.heif|avif files|*.avif|gif files|*.gif|pcx files|*.pcx|"
                      "tga files|*.tga|All files|*||");
}

QString CGraderView::OpenDialogFolder() const {
  // The open scan's folder, so that a collection is worked through folder by folder.
  if (!m_strImagePath.empty())
    return QString::fromStdString(FolderOf(m_strImagePath));
  if (m_pPreferences == nullptr)
    return QString();
  return QString::fromStdString(m_pPreferences->m_strImageDir);
}

void CGraderView::OnFileOpen() {
  const QString strPath =
      QFileDialog::getOpenFileName(this, QString(), OpenDialogFolder(), OpenDialogFilter());
  if (strPath.isEmpty())
    return;
  // The dialog returns forward slashes; the path is kept in native form, as the recent list and
  // the titles show it.
  OpenImageFile(QDir::toNativeSeparators(strPath).toStdString());
}

void CGraderView::OpenImageFile(const std::string& strPath) {
  // MaybeSaveCorrections may cancel the open, leaving the current scan as it is.
  if (!MaybeSaveCorrections())
    return;
  RedrawNow();
  CWaitCursor wait;
  // What the user gave for the last scan does not belong to another one.
  int nGivenDpi = Document().Settings().m_nGivenDpi;
  CStampDetails details = Document().Settings().m_details;
  CKnownSize knownSize = Document().Settings().m_knownSize;
  // Reopening the same path keeps the resolution, details and known size the user gave. A new path
  // resets all three and emits ScanOpened.
  if (strPath != m_strImagePath) {
    nGivenDpi = 0;
    details = CStampDetails();
    knownSize = CKnownSize();
    m_strImagePath = strPath;
    emit ScanOpened(QString::fromStdString(strPath));
  }
  // Only a scan that loads is remembered and shown with its features.
  if (LoadScan(nGivenDpi, details, knownSize)) {
    RememberRecentFile(strPath);
    ShowIdentifiedFeatures();
    RaisePageWindow();
  }
}

void CGraderView::OnFileReload() {
  if (!MaybeSaveCorrections())
    return;
  // A reload keeps everything the user gave for this scan.
  const int nGivenDpi = Document().Settings().m_nGivenDpi;
  const CStampDetails details = Document().Settings().m_details;
  const CKnownSize knownSize = Document().Settings().m_knownSize;
  CWaitCursor wait;
  if (LoadScan(nGivenDpi, details, knownSize)) {
    ShowIdentifiedFeatures();
    RaisePageWindow();
  }
}

void CGraderView::OnFileSaveSource() { SaveWithDialog(ESaveKind::Source); }

void CGraderView::OnFileSaveMeasured() { SaveWithDialog(ESaveKind::Measured); }

void CGraderView::OnFileSavePerf() { SaveWithDialog(ESaveKind::Perf); }

void CGraderView::SaveWithDialog(ESaveKind kind) {
  // The name is changed to end in ".bmp" after the dialog, so the dialog's own question
  // about replacing a file would ask about the wrong name: SaveImageAs asks instead.
  const QString strPath = QFileDialog::getSaveFileName(this, QString(), SaveDialogPath(kind),
                                                       DialogFilter("bmp files|*.bmp||"), nullptr,
                                                       QFileDialog::DontConfirmOverwrite);
  if (strPath.isEmpty())
    return;
  RedrawNow();
  SaveImageAs(kind, QDir::toNativeSeparators(strPath).toStdString());
}

bool CGraderView::SaveImageAs(ESaveKind kind, const std::string& strChosenPath) {
  // BmpSaveName makes the name end in ".bmp", and it is this final name that is checked and saved.
  const std::string strPath = BmpSaveName(strChosenPath);
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  // The measured and perforation images with the lines as graded, placed ones in their colour.
  std::unique_ptr<CStampImage> pDrawn =
      kind == ESaveKind::Measured ? MeasuredImageWithOverlays(*pSnapshot)
      : kind == ESaveKind::Perf   ? PerfImageWithOverlays(*pSnapshot)
                                  : nullptr;
  // The source kind saves the snapshot's own image; the other kinds save the drawn copy, which
  // pDrawn owns until the save ends.
  CStampImage* pImage = kind == ESaveKind::Source ? pSnapshot->m_pSourceImage.get() : pDrawn.get();
  // No image to save fails without a message.
  if (pImage == nullptr)
    return false;
  if (QFileInfo::exists(QString::fromStdString(strPath)) &&
      !GraderAskReplace(this, Native(strPath)))
    return false;
  const int nResult = pImage->Save(strPath.c_str(), -1);
  if (nResult != 1) {
    // A negative result is its own reason; any other failure takes the picture library's last
    // error.
    const int nReason = nResult < 0 ? nResult : GetLastPicLibError();
    GraderMessageBox(
        this, "The image could not be saved.",
        QString("%1\n%2").arg(Native(strPath), QString::fromUtf8(PicLibErrorText(nReason))));
    return false;
  }
  if (kind == ESaveKind::Source) {
    // Saving the source makes the saved file the open scan, so reloads and the title use it.
    m_strImagePath = strPath;
    if (m_pScanWnd != nullptr)
      m_pScanWnd->SetImage(pImage, Native(m_strImagePath).toStdString(), 1);
    emit StateChanged();  // the title names the new file
  } else {
    // The other kinds record the saved output, which any later measurement clears.
    m_strOutputPath = strPath;
  }
  return true;
}

CGraderView::CManualCommand CGraderView::ManualCommand(const std::string& strViewerDir,
                                                       const std::string& strStartDir) {
  CManualCommand command;
  const QString strViewer = QString::fromStdString(strViewerDir) + '/' + MANUAL_VIEWER_PROGRAM;
  // With no start folder, the manual is looked for in the current directory.
  const QString strManual = strStartDir.empty()
                                ? QString(MANUAL_FILE_NAME)
                                : QString::fromStdString(strStartDir) + '/' + MANUAL_FILE_NAME;
  // A relative viewer folder (the default "acro") lies in the current directory.
  command.m_strProgram = QDir::cleanPath(QFileInfo(strViewer).absoluteFilePath());
  // For example, the viewer folder "acro" and the start folder "/data" give the current
  // directory's acro/MANUAL_VIEWER_PROGRAM as the program, with /data/MANUAL_FILE_NAME as its one
  // argument.
  command.m_arguments << QDir::cleanPath(QFileInfo(strManual).absoluteFilePath());
  return command;
}

void CGraderView::OnHelpManual() {
  if (m_pPreferences == nullptr || m_pPreferences->m_strAcrobatDir.empty()) {
    GraderMessageBox(
        this, "The Acrobat Reader path must be set in\n Edit/Preferences\n to read the Manual");
    return;
  }
  const CManualCommand command = ManualCommand(m_pPreferences->m_strAcrobatDir, m_strStartDir);
  // The folder's viewer is used only when it is executable and starts; otherwise the steps below
  // run.
  if (QFileInfo(command.m_strProgram).isExecutable() &&
      QProcess::startDetached(command.m_strProgram, command.m_arguments))
    return;
  // No viewer of our own in the folder: the desktop's PDF viewer shows the manual.
  const QString strManual = command.m_arguments.front();
  if (!QFileInfo::exists(strManual)) {
    GraderMessageBox(this, "The manual cannot be found.", QDir::toNativeSeparators(strManual));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(strManual)))
    GraderMessageBox(this, "No PDF viewer could be started to show the manual.",
                     QDir::toNativeSeparators(strManual));
}

void CGraderView::OnPlaceholder() {}

void CGraderView::OnSpecifyFeatures() {
  if (!m_bImageLoaded)
    return;
  // The dialog edits the document's codes, which the next pass starts from.
  CFeatureCodes codes = Document().Settings().m_codes;
  CMeasurement edited;
  // The four edge codes and the four frame codes go through a scratch measurement, which is what
  // the dialog edits.
  std::copy(codes.m_chEdge, codes.m_chEdge + 4, edited.m_chEdge);
  std::copy(codes.m_chFrame, codes.m_chFrame + 4, edited.m_chFrame);
  CFeatureSpecDlg dlg(&edited, m_bMeasured, this);
  dlg.SetEdgeReader(EdgeReader());
  dlg.DoModal();
  std::copy(edited.m_chEdge, edited.m_chEdge + 4, codes.m_chEdge);
  std::copy(edited.m_chFrame, edited.m_chFrame + 4, codes.m_chFrame);
  // The codes are stored whatever DoModal returned, and the next measurement starts from them.
  Document().SetCodes(codes);
  // The dialog can store the codes without measuring again.
  if (dlg.m_bSkipMeasure)
    return;
  RedrawNow();
  CWaitCursor wait;
  Measure();
  ShowIdentifiedFeatures();
}

void CGraderView::OnViewPerforations() {
  if (!m_bMeasured)
    return;
  ShowPerforations();
  // The graded measurement: placed lines in their place, every perforation row kept.
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  const CResolution resolution = ScanResolution();
  // The dialog is given the resolution currently in force, and where it came from, so it can tell
  // when the user changes it.
  CPerfMeasureDlg dlg(pSnapshot->m_pMeasurement.get(), resolution.m_nDpi, this);
  dlg.m_dpiSource = resolution.m_source;
  dlg.m_knownSize = resolution.m_size;
  // Modal to the main window only: the Perforations window zooms and pans meanwhile.
  dlg.setWindowModality(Qt::WindowModal);
  dlg.DoModal();
  // A resolution the user recomputed with becomes the scan's; a known size, the stamp's own.
  if (dlg.m_knownSize.IsSet() && !(dlg.m_knownSize == resolution.m_size))
    Document().SetKnownSize(dlg.m_knownSize);
  else if (!dlg.m_knownSize.IsSet() && (dlg.m_nResolution != resolution.m_nDpi ||
                                        resolution.m_source == EDpiSource::Size))
    SetGivenDpi(dlg.m_nResolution);
  // Shown again, because either change may regrade the scan.
  ShowIdentifiedFeatures();
}

void CGraderView::OnPrintCertificate() {
  if (!m_bMeasured)
    return;
  OnFilePrint();
}

CCertificateData CGraderView::CertificateData() const {
  CCertificateData data = MakeCertificateData(*Snapshot(), "from the preferences");
  data.m_pCertLogo = m_pCertLogo.get();
  data.m_strImagePath = m_strImagePath;
  // Without preferences, the certificate is made for a printer that is not colour.
  data.m_bColorPrinter = m_pPreferences ? m_pPreferences->m_bColorPrinter : 0;
  return data;
}

// The page needs a finished measurement; outside the opening commands that is every state
// with an image loaded.
void CGraderView::OnFilePrint() {
  if (!m_bMeasured)
    return;
  // A failure is reported with its message; other outcomes are silent.
  if (const CResult<EPrintOutcome> printed =
          PrintCertificateWithDialog(Printer(), CertificateData(), this);
      !printed)
    GraderMessageBox(this, QString::fromStdString(printed.Message()));
}

void CGraderView::OnFilePrintPreview() {
  if (!m_bMeasured)
    return;
  PreviewCertificate(Printer(), CertificateData(), this);
}

void CGraderView::OnFileExportCertificate() {
  if (!m_bMeasured)
    return;
  QString strPath = QFileDialog::getSaveFileName(this, QString(), CertificateDialogPath(),
                                                 DialogFilter("pdf files|*.pdf||"));
  if (strPath.isEmpty())
    return;
  // "cert" becomes "cert.pdf", while "CERT.PDF" is kept as it is.
  if (!strPath.endsWith(".pdf", Qt::CaseInsensitive))
    strPath += ".pdf";
  if (const CResult<void> exported = ExportCertificate(strPath.toStdString()); !exported)
    GraderMessageBox(this, QString::fromStdString(exported.Message()));
}

CResult<void> CGraderView::ExportCertificate(const std::string& strPath) {
  if (!m_bMeasured)
    return CResult<void>::Failure("No scan is measured.");
  // The page size of the chosen printer sets the PDF's page size.
  return WriteCertificatePdf(CertificateData(), QString::fromStdString(strPath),
                             Printer().pageLayout().pageSize(), CERTIFICATE_PDF_DPI);
}

void CGraderView::OnPreferences() {
  if (m_pPreferences == nullptr)
    return;
  CPreferencesDlg dlg(*m_pPreferences, this);
  if (dlg.DoModal() != IDOK)
    return;
  // Every field is copied before the save, so the new settings apply even when SavePreferences
  // fails.
  m_pPreferences->m_nResolution = dlg.m_nResolution;
  m_pPreferences->m_strImageDir = dlg.m_strImageDir;
  m_pPreferences->m_strAcrobatDir = dlg.m_strAcrobatDir;
  m_pPreferences->m_bColorPrinter = dlg.m_nPrinterType;
  m_pPage->SetDefaultDpi(dlg.m_nResolution);
  m_pPreferences->m_strImageFormat = dlg.m_strImageFormat;
  m_pPreferences->m_method = dlg.m_method;
  // The settings apply to this run even when the file cannot take them.
  if (!SavePreferences(*m_pPreferences))
    GraderMessageBox(
        this, "The preferences could not be saved.",
        QString("%1\nThey apply until the program ends.").arg(Native(m_pPreferences->m_strPath)));
  // The open scan is measured again by the method now chosen, so that the figures shown are
  // that method's; lines placed by hand stay, and the collector is asked first.
  if (m_bMeasured && Snapshot()->m_method != dlg.m_method) {
    const QString strMethod = MethodName(dlg.m_method);
    // The user is asked only when lines are placed by hand. Declining keeps the old figures and
    // says that the next scan uses the new method.
    if (!Snapshot()->m_handLines.IsEmpty() &&
        !GraderAskYesNo(this, QString("Lines are placed by hand on %1.\nMeasure it again with the "
                                      "%2 method? The placed lines stay where they are.")
                                  .arg(Native(m_strImagePath), strMethod))) {
      emit StatusMessage(QString("The %1 method measures the next scan opened.").arg(strMethod));
      return;
    }
    RedrawNow();
    CWaitCursor wait;
    // The page measures with the new method, and the hand lines stay.
    m_pPage->SetMethod(dlg.m_method);
    m_pPage->Measure();
    m_strOutputPath = "";
    ShowIdentifiedFeatures();
  }
}

void CGraderView::UpdateFormButtons() {
  // The form's buttons follow the same rules as their menu commands.
  const struct {
    int m_nButton;
    int m_nCommand;
  } kButtons[] = {{IDC_SPECIFY_FEATURES, ID_OPTIONS_SPECIFY},
                  {IDC_VIEW_PERFORATIONS, ID_OPTIONS_PERFORATIONS},
                  {IDC_PRINT_CERTIFICATE, ID_FILE_PRINT}};
  for (const auto& button : kButtons) {
    // A command state built for the menu command and filled by OnUpdateCmdUI. The Print
    // Certificate button, for example, stays disabled until a scan is measured.
    CCmdUI state(button.m_nCommand);
    OnUpdateCmdUI(&state);
    if (QWidget* pButton = GetControl(button.m_nButton))
      pButton->setEnabled(state.m_bEnabled);
  }
}

// --- What collectors write down ---

CResolution CGraderView::ScanResolution() const {
  const std::shared_ptr<const CScanGrading> pSnapshot = Snapshot();
  return pSnapshot->Resolution();
}

void CGraderView::SetGivenDpi(int nDpi) { m_pPage->SetGivenDpi(nDpi); }

const CStampDetails& CGraderView::StampDetails() const { return Document().Settings().m_details; }

void CGraderView::OnFileStampDetails() {
  if (!m_bImageLoaded)
    return;
  CStampDetailsDlg dlg(StampDetails(), this);
  if (dlg.DoModal() != IDOK || dlg.m_details == StampDetails())
    return;
  Document().SetDetails(dlg.m_details);
  emit StampDetailsEdited(StampDetails());
}

const std::vector<std::string>& CGraderView::RecentFiles() const {
  // A static empty list, so the reference stays valid when there are no preferences.
  static const std::vector<std::string> kNone;
  return m_pPreferences ? m_pPreferences->m_recentFiles : kNone;
}

void CGraderView::RememberRecentFile(const std::string& strPath) {
  if (m_pPreferences == nullptr)
    return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(strPath, error);
  // Stored as an absolute, normalized path; if that cannot be formed, the path is stored as given.
  AddRecentFile(*m_pPreferences, error ? strPath : absolute.lexically_normal().string());
  // The list is a convenience: a settings file that cannot be written is not worth a message.
  m_pPreferences->Save();
}

void CGraderView::OpenRecentFile(int nIndex) {
  const std::vector<std::string>& recent = RecentFiles();
  // Out-of-range indices do nothing.
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= recent.size())
    return;
  // Copied before opening, because opening the file updates the recent list this reference points
  // into.
  const std::string strPath = recent[static_cast<std::size_t>(nIndex)];
  OpenImageFile(strPath);
}

void CGraderView::OnUpdateScanPath(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_strImagePath.empty()); }

void CGraderView::OnViewNextScan() {
  // 1 steps forward and -1 back through the folder; an empty result means there is no neighbour.
  const std::string strNext = NeighbourScan(m_strImagePath, 1);
  if (strNext.empty()) {
    emit StatusMessage("No next scan in this folder");
    return;
  }
  OpenImageFile(strNext);
}

void CGraderView::OnViewPrevScan() {
  const std::string strPrevious = NeighbourScan(m_strImagePath, -1);
  if (strPrevious.empty()) {
    emit StatusMessage("No previous scan in this folder");
    return;
  }
  OpenImageFile(strPrevious);
}

QString CGraderView::SaveDialogPath(ESaveKind kind) const {
  if (m_strImagePath.empty())
    return QString();
  // From the scan's name: ".bmp" for the source, "-measured.bmp" for the measured image, and
  // "-perforations.bmp" for the perforations.
  const char* pszSuffix = kind == ESaveKind::Source     ? ".bmp"
                          : kind == ESaveKind::Measured ? "-measured.bmp"
                                                        : "-perforations.bmp";
  return QString::fromStdString(SuggestedName(m_strImagePath, pszSuffix));
}

QString CGraderView::CertificateDialogPath() const {
  if (m_strImagePath.empty())
    return QString();
  return QString::fromStdString(SuggestedName(m_strImagePath, ".pdf"));
}

void CGraderView::WatchForDrops(QWidget* pWindow) {
  // Every popup is watched by the one filter, so every dropped file goes through OpenImageFile.
  if (m_pDropFilter != nullptr)
    m_pDropFilter->Watch(pWindow);
}
