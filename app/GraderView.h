#pragma once
// The form view: the results panel of dialog 101, a view of the open scan's document
// (grading/ScanDocument.h). It asks the document to change (open, measure, resolution,
// details, placed lines) and shows the document's snapshot whenever it changes: the form,
// the checks, the image windows, the dialogs, the certificate and the saved images all read
// that snapshot. It handles nearly every command.

#include "app/ImagePopupWnd.h"
#include "app/PageWnd.h"
#include "grading/PageDocument.h"
#include "grading/Checks.h"
#include "grading/Corrections.h"
#include "engine/MeasuringMethod.h"
#include "engine/Side.h"
#include "grading/Resolution.h"
#include "grading/StampDetails.h"
#include "image/Result.h"

#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CStampImage;
class CChecksWnd;
class QToolButton;
class CMeasurement;
class CLineEditor;
class CZoomImageView;
class CFileDropFilter;
class CKernelBank;
class CPreferences;
class CScanDocument;
class CScanGrading;
struct CCertificateData;
class QPrinter;

// Enabled state of one command, as the view's update handlers set it.
class CCmdUI {
public:
  explicit CCmdUI(int nID) : m_nID(nID) {}
  virtual ~CCmdUI() = default;
  void Enable(bool bOn = true) { m_bEnabled = bOn; }
  int m_nID;
  bool m_bEnabled = true;
};

struct CViewOptions {
  bool m_bSplash = true;  // show the start-up picture for 4 seconds beside the work
  // The printer the certificate is printed on, chosen with Print Setup and kept by the
  // caller; null: the view keeps one of its own.
  QPrinter* m_pPrinter = nullptr;
};

// Name of the PDF viewer program looked for in the preferences' viewer folder.
inline constexpr const char* MANUAL_VIEWER_PROGRAM = "pdfviewer";
inline constexpr const char* MANUAL_FILE_NAME = "Cvoman.pdf";
inline constexpr const char* STARTUP_PICTURE_FILE = "cvospl.bmp";
inline constexpr const char* CERTIFICATE_LOGO_FILE = "CertLogo.bmp";
inline constexpr int STARTUP_PICTURE_MS = 4000;
// Where the image windows' places are remembered, beside the preferences.
inline constexpr const char* WINDOW_PLACES_FILE = "CvoWindows.ini";

class CGraderView : public QScrollArea {
  Q_OBJECT

public:
  explicit CGraderView(const CViewOptions& options = CViewOptions(), QWidget* pParent = nullptr);
  ~CGraderView() override;

  // The form's data exchange, then the frame shrinks to fit the form.
  void OnInitialUpdate();
  // Members to controls (false) or controls to members (true; the panel is read-only).
  bool UpdateData(bool bSaveAndValidate = true);
  virtual void DoDataExchange(bool bSaveAndValidate);
  // Fills the form's boxes from a snapshot (DoDataExchange shows the document's).
  void ShowSnapshot(const CScanGrading& snapshot);

  // Runs the view's handler of a command; false when it has none.
  bool OnCmdMsg(int nCommand);
  // Sets the enabled state by the view's rules; false when the view does not handle it.
  bool OnUpdateCmdUI(CCmdUI* pCmdUI);

  void CloseImage();
  // Opens m_strImagePath as a page (a message names the file when it cannot be read): its
  // stamps graded with the preferences' method and default resolution, the resolution, known
  // size and details given, and its corrections file.
  int LoadScan(int nGivenDpi, const CStampDetails& details, const CKnownSize& knownSize);
  // Measures the current stamp again with its codes.
  int Measure();
  // The Auto button of the feature codes dialog: the edge codes read from the working image.
  std::function<bool(char chEdge[4])> EdgeReader() const;
  void ShowIdentifiedFeatures();
  void ShowPerforations();
  // Enables the form's buttons as their menu commands are.
  void UpdateFormButtons();
  void LoadPreferences();
  // The method the preferences choose; standard before they are loaded.
  EMethod MeasuringMethod() const;

  void OnFileOpen();
  void OnFileReload();
  void OnFileSaveSource();
  void OnFileSaveMeasured();
  void OnFileSavePerf();
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnFileExportCertificate();
  // Writes the certificate page of the snapshot to a PDF file; a failure with the reason when
  // nothing is measured or it cannot be written.
  CResult<void> ExportCertificate(const std::string& strPath);
  // What the certificate page shows: the snapshot's figures and images, the view's path, logo
  // and printer type. Valid while the snapshot is the document's.
  CCertificateData CertificateData() const;
  void OnHelpManual();
  void OnPlaceholder();
  void OnSpecifyFeatures();
  void OnViewPerforations();
  void OnPrintCertificate();
  void OnPreferences();
  // Opens (or brings up) the window that lists the checks.
  void OnViewChecks();
  void OnUpdateImageLoaded(CCmdUI* pCmdUI);
  void OnUpdateMeasured(CCmdUI* pCmdUI);
  void OnUpdateDisabled(CCmdUI* pCmdUI);

  // What the open command does once a file has been chosen (also the command line's scan).
  void OpenImageFile(const std::string& strPath);
  enum class ESaveKind { Source, Measured, Perf };
  // What the save commands do once a name has been chosen; true when the file was written.
  bool SaveImageAs(ESaveKind kind, const std::string& strChosenPath);
  // Filter list and initial folder of the open dialog.
  QString OpenDialogFilter() const;
  QString OpenDialogFolder() const;

  struct CManualCommand {
    QString m_strProgram;
    QStringList m_arguments;
  };
  // The viewer in the viewer folder and the manual in the start-up directory, as separate
  // arguments: blanks in either path need no quoting.
  static CManualCommand ManualCommand(const std::string& strViewerDir,
                                      const std::string& strStartDir);

  QWidget* GetControl(int nId) const;
  QString ControlText(int nId) const;
  QSize FormSize() const;
  // The status bar's message after the last measurement: the sides that could not be measured,
  // and the lines the checks flag.
  QString MeasurementNotice() const { return m_strNotice; }
  // Why the perforation shows "?" (sides coded perforate without holes found), or empty.
  std::string PerforationNote() const;
  // "Check: bottom frame, left edge (2 checks; Options > Checks lists them)." or empty.
  QString ChecksNotice() const;
  // The warning sign beside the grade: shown with the count when there are checks.
  QToolButton* ChecksSign() const { return m_pChecksSign; }
  CChecksWnd* ChecksWindow() const { return m_pChecksWnd.get(); }

  QPrinter& Printer() const { return *m_pPrinter; }

  // The open scan as a page, the current stamp's document and the snapshot the form shows.
  CPageDocument& Page() const { return *m_pPage; }
  CScanDocument& Document() const { return m_pPage->CurrentDocument(); }
  std::shared_ptr<const CScanGrading> Snapshot() const;
  // What the result window shows: the start-up picture, or a snapshot's image with its
  // overlays drawn.
  std::unique_ptr<CStampImage> m_pShownImage;

  std::unique_ptr<CImagePopupWnd> m_pResultWnd;
  std::unique_ptr<CImagePopupWnd> m_pScanWnd;
  std::string m_strStartDir;
  std::unique_ptr<CStampImage> m_pCertLogo;
  std::unique_ptr<CPreferences> m_pPreferences;
  std::string m_strOutputPath;
  // The file shown and saved as the source: the scan's path until it is saved under another.
  std::string m_strImagePath;
  int m_bImageLoaded = 0;
  int m_bMeasured = 0;

  // Dragging the lines placed by hand over the current stamp (app/LineEditor.h).
  std::unique_ptr<CLineEditor> m_pLineEditor;
  // Asks Save / Discard / Cancel when the corrections are not saved; false on Cancel.
  bool MaybeSaveCorrections();
  // Writes the corrections file beside the scan; false, with a message shown, when it cannot.
  bool SaveCorrections();
  // "placed by hand: left frame, bottom edge", or empty.
  QString HandLinesNotice() const;
  void OnSaveCorrections();
  void OnEditUndo();
  void OnEditRedo();
  void OnResetLines();
  void OnViewFit();
  void OnViewActualSize();
  void OnViewZoomIn();
  void OnViewZoomOut();
  void OnUpdateUndo(CCmdUI* pCmdUI);
  void OnUpdateRedo(CCmdUI* pCmdUI);
  void OnUpdateHandLines(CCmdUI* pCmdUI);
  void OnUpdateZoom(CCmdUI* pCmdUI);
  // --- What collectors write down: resolution rule, millimetres, details, collection. ---
  // The resolution graded at: the user's for this scan (Perforation Measuring dialog), else
  // the file's, else the preferences'. A new scan forgets the user's.
  CResolution ScanResolution() const;
  // Sets the user's resolution for this scan (0: none); the document grades again.
  void SetGivenDpi(int nDpi);

  // The stamp's details, edited by File > Stamp Details.
  void OnFileStampDetails();
  const CStampDetails& StampDetails() const;

  // A collection: recent files, the next and previous scan of the folder, dropped files.
  void OpenRecentFile(int nIndex);
  void OnViewNextScan();
  void OnViewPrevScan();
  // A page of several stamps (app/GraderViewPage.cpp): the stamp after or before the current
  // one, then on to the next or previous scan.
  void OnViewNextStamp();
  void OnViewPrevStamp();
  // Makes a stamp of the page current: the form and image windows show it.
  void SelectStamp(int nIndex);
  CPageWnd* PageWindow() const { return m_pPageWnd.get(); }
  // The recent files, most recent first (at most RECENT_FILE_COUNT), kept in the settings.
  const std::vector<std::string>& RecentFiles() const;
  void OnUpdateScanPath(CCmdUI* pCmdUI);
  // Lets a window open the files dropped on it (the frame, the image windows).
  void WatchForDrops(QWidget* pWindow);
  // Where the save dialogs start: the scan's folder and a name made from it.
  QString SaveDialogPath(ESaveKind kind) const;
  QString CertificateDialogPath() const;

signals:
  // The two flags may have changed: the frame updates the commands' states.
  void StateChanged();
  // Text for the status bar's message pane; empty gives the idle text.
  void StatusMessage(const QString& strText);
  // The user changed the stamp's details: they should be written with the scan's corrections.
  void StampDetailsEdited(const CStampDetails& details);
  // A scan was opened (another file, not a reload): its corrections may be read now.
  void ScanOpened(const QString& strPath);

private:
  // The status bar's notice: withheld figures, checks, and the corrections or placed lines.
  void PublishNotice();
  void CreateChecksSign();
  // A new snapshot: the form, the checks and the notice show it.
  void OnDocumentChanged();
  // Shows the snapshot's checks on the form, the line editor and the checks window.
  void ShowChecks();
  // What the corrections file did for the current stamp, for the status bar: applied, not
  // applied, entries no stamp took; and the message box of a file (when the page has just
  // opened) or the stamp's entry that failed.
  QString CorrectionsNotice() const;
  void ReportCorrectionsError(bool bOpened);
  CZoomImageView* ActiveZoomView() const;

  void RememberRecentFile(const std::string& strPath);
  void RedrawNow();
  void ShowResultWindow(CStampImage* pImage, const char* pszTitle);
  void ShowStartupPicture();
  void SaveWithDialog(ESaveKind kind);
  void OnPopupClosed(CImagePopupWnd* pWnd);
  std::unique_ptr<CImagePopupWnd> MakePopup(CStampImage* pImage, const std::string& strTitle,
                                            int nMode);

  std::unique_ptr<CPageDocument> m_pPage;
  std::unique_ptr<QPrinter> m_pOwnPrinter;
  QPrinter* m_pPrinter = nullptr;
  CFileDropFilter* m_pDropFilter = nullptr;  // owned by the view as its child
  QWidget* m_pForm = nullptr;
  std::map<int, QWidget*> m_controls;
  QString m_strNotice;
  QToolButton* m_pChecksSign = nullptr;
  std::unique_ptr<CChecksWnd> m_pChecksWnd;

  // The scan window shows the current stamp as loaded.
  void ShowScanWindow();
  // The page window for a page of several stamps, hidden for a page of one.
  void ShowPageWindow();
  void RaisePageWindow();
  // The page window's marks, from each stamp's grade as it now stands.
  std::vector<CPageWnd::CStampMark> PageMarks() const;
  // The scan shown is a stamp of a page of several.
  bool ShowsPageStamp() const;
  std::unique_ptr<CPageWnd> m_pPageWnd;
};
