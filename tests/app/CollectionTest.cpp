// The desktop program with a collection: the same gauges, notation and millimetres as the
// command-line grader on every bundled sample, the scan's resolution, recent files, stepping
// through a folder, dropped files and where the file dialogs start.

#include "tests/app/QtTestEnvironment.h"

#include "app/ScanFolder.h"
#include "app/ZoomImageView.h"
#include "dialogs/PerfMeasureDlg.h"
#include "engine/Measurement.h"
#include "grading/ScanDocument.h"
#include "grading/Units.h"
#include "preferences/Preferences.h"
#include "resources/CommandIds.h"
#include "resources/ControlIds.h"
#include "tools/samplegen/SampleScan.h"

#include <QTest>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <fstream>

namespace {

// The tests drive the base fixture's frame, view and temporary folder directly. These helpers open
// and re-measure a scan, render small scans into the folder, and read a form control back as a
// standard string.
class CollectionTest : public CFrameFixture {
protected:
  // Opens a scan and measures it again with its codes, as Specify Features would.
  void OpenWithCodes(const std::string& strPath, const char* pszEdges, const char* pszFrames) {
    m_pView->OpenImageFile(strPath);
    // An ASSERT in this void helper returns from the helper only. The calling test records the
    // failure and runs on.
    ASSERT_EQ(m_pView->m_bMeasured, 1) << strPath;
    CFeatureCodes codes;
    // Exactly four bytes are copied from each string, one code per side, with no terminator. The
    // caller's strings must have at least four characters, as "PPPP" and "PIPI" do.
    std::memcpy(codes.m_chEdge, pszEdges, 4);
    std::memcpy(codes.m_chFrame, pszFrames, 4);
    m_pView->Document().SetCodes(codes);
    m_pView->Measure();
  }
  std::string Text(int nId) const { return m_pView->ControlText(nId).toStdString(); }
  // A small scan written into the test's folder (the content does not matter for stepping).
  std::string Scan(const char* pszName) const {
    CSampleSpec spec;
    // 150 dpi is the value TheUsersResolutionBelongsToOneScan expects back as the file's own
    // resolution.
    spec.m_nDpi = 150;
    return RenderScan(pszName, spec);
  }
};

// Each sample goes through two paths: through the view, and through GradeScan with the same path,
// measuring method and codes. The dialog's and the form's texts must equal what GradeScan's
// results give.
TEST_F(CollectionTest, EverySampleShowsTheCommandLineGaugesNotationAndMillimetres) {
  const struct {
    const char* pszFile;
    const char* pszEdges;
    const char* pszFrames;
  } kSamples[] = {{"sample.bmp", "PPPP", "SSSS"},
                  {"imperforate.bmp", "IIII", "SSSS"},
                  {"freeform.bmp", "PPPP", "FFFF"},
                  {"ornate-gray.bmp", "PPPP", "OOOO"},
                  {"coil.jpg", "PIPI", "PSPS"}};
  for (const auto& sample : kSamples) {
    // Names the sample in every failure message from this iteration.
    SCOPED_TRACE(sample.pszFile);
    const std::string strPath = std::string(CENTROVA_SAMPLES_DIR) + "/" + sample.pszFile;
    OpenWithCodes(strPath, sample.pszEdges, sample.pszFrames);

    CScanRequest request;
    request.m_strPath = strPath;
    // Copying the view's preferred measuring method makes both paths measure the same way.
    request.m_method = m_pView->m_pPreferences->m_method;
    std::memcpy(request.m_chEdge, sample.pszEdges, 4);
    std::memcpy(request.m_chFrame, sample.pszFrames, 4);
    const auto pGrading = GradeScan(request);
    // This ASSERT stops the whole test, not just this sample, because the checks below dereference
    // m_pGauge, m_pMeasurement and m_pResult.
    ASSERT_TRUE(pGrading->m_bGraded);

    // The Perforation Measuring dialog as the view opens it.
    const CResolution resolution = m_pView->ScanResolution();
    EXPECT_EQ(resolution.m_nDpi, pGrading->m_nDpi);
    // The bundled samples carry their own resolution, so the source must be File; that is why the
    // dialog's source text is "(from the file)".
    EXPECT_EQ(resolution.m_source, EDpiSource::File);
    CPerfMeasureDlg dlg(m_pView->Snapshot()->m_pMeasurement.get(), resolution.m_nDpi, m_pView);
    dlg.m_dpiSource = resolution.m_source;
    // The dialog is built and initialised by hand without being shown, so its member strings can
    // be read right after OnInitDialog fills them.
    dlg.OnInitDialog();
    const CGaugeReport& gauge = *pGrading->m_pGauge;
    EXPECT_EQ(dlg.m_strLeftGauge, gauge.m_strGauge[ESide::Left]);
    EXPECT_EQ(dlg.m_strTopGauge, gauge.m_strGauge[ESide::Top]);
    EXPECT_EQ(dlg.m_strRightGauge, gauge.m_strGauge[ESide::Right]);
    EXPECT_EQ(dlg.m_strBottomGauge, gauge.m_strGauge[ESide::Bottom]);
    const std::string strNotation =
        PerforationNotation(*pGrading->m_pMeasurement, pGrading->m_nDpi);
    EXPECT_EQ(dlg.m_strNotation, strNotation);
    EXPECT_EQ(dlg.m_strDpiSource, "(from the file)");

    // The form's column.
    EXPECT_EQ(Text(IDC_SCAN_RESOLUTION), std::to_string(pGrading->m_nDpi) + " dpi (from the file)");
    EXPECT_EQ(Text(IDC_PERF_NOTATION), strNotation);
    const CMetricSizes mm = MetricSizes(*pGrading->m_pResult, pGrading->m_nDpi);
    // A margin reads as hundredths in millimetres, then the pixel figure in brackets after two
    // spaces. Only the left margin and the stamp size are checked here.
    EXPECT_EQ(Text(IDC_LEFT_MM), HundredthsText(mm.m_dMarginMm[ESide::Left]) + " mm  (" +
                                     HundredthsText(mm.m_dMarginPx[ESide::Left]) + " px)");
    // Width and height are joined by a multiplication sign with a space on each side.
    EXPECT_EQ(Text(IDC_STAMP_MM), HundredthsText(mm.m_dStampMm[0]) + " \u00d7 " +
                                      HundredthsText(mm.m_dStampMm[1]) + " mm");
  }
}

// The given resolution is tied to the scan that was open when it was set. Leaving that scan
// unsaved raises a question. Discarding restores the file's value, and saving makes 600 come back
// as Given.
TEST_F(CollectionTest, TheUsersResolutionBelongsToOneScan) {
  const std::string strFirst = Scan("a.bmp");
  m_pView->OpenImageFile(strFirst);
  EXPECT_EQ(Text(IDC_SCAN_RESOLUTION), "150 dpi (from the file)");
  m_pView->SetGivenDpi(600);
  EXPECT_EQ(Text(IDC_SCAN_RESOLUTION), "600 dpi (given)");
  // Like a placed line, a resolution given and not saved is asked about before it is left.
  std::vector<ESaveAnswer> answers;
  QStringList asked;
  // The hook records each question and pops the next queued answer. answers must hold one entry
  // per expected question, since calling front on an empty vector is undefined.
  SetSaveQuestionHook([&](const QString& strText) {
    asked << strText;
    const ESaveAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  answers = {ESaveAnswer::Discard};
  // The reload asks too, so asked is now one, yet Discard still keeps 600 because the same scan
  // stays open.
  m_pView->OnFileReload();  // the same scan keeps it
  EXPECT_EQ(m_pView->ScanResolution().m_nDpi, 600);
  answers = {ESaveAnswer::Discard};
  const std::string strSecond = Scan("b.bmp");
  m_pView->OpenImageFile(strSecond);
  EXPECT_EQ(m_pView->ScanResolution().m_nDpi, 150);
  EXPECT_EQ(m_pView->ScanResolution().m_source, EDpiSource::File);
  ASSERT_EQ(asked.size(), 2);
  // The second question, asked when leaving for b.bmp, names a.bmp, the scan whose resolution
  // would be lost.
  EXPECT_TRUE(asked[1].contains("a.bmp")) << asked[1].toStdString();
  m_pView->OpenImageFile(strFirst);  // discarded: the file's again, and nothing to ask
  EXPECT_EQ(m_pView->ScanResolution().m_nDpi, 150);
  // Still two: once the given value is discarded, reopening a.bmp has nothing unsaved to ask
  // about.
  EXPECT_EQ(asked.size(), 2);

  // Saved, it is the scan's own when the scan is opened again.
  m_pView->SetGivenDpi(600);
  // 600 is given on a.bmp again, and the third question, raised by leaving for b.bmp, is answered
  // Save. Reopening a.bmp then reads 600 back as Given without asking.
  answers = {ESaveAnswer::Save};
  m_pView->OpenImageFile(strSecond);
  ASSERT_EQ(asked.size(), 3);
  m_pView->OpenImageFile(strFirst);
  EXPECT_EQ(m_pView->ScanResolution().m_nDpi, 600);
  EXPECT_EQ(m_pView->ScanResolution().m_source, EDpiSource::Given);
  EXPECT_EQ(asked.size(), 3);
  // Clears the hook so no later test calls a lambda holding references to this test's locals.
  SetSaveQuestionHook({});
}

TEST_F(CollectionTest, RecentFilesAreKeptInTheSettingsMostRecentFirst) {
  std::vector<std::string> scans;
  for (int i = 0; i < 10; ++i)
    scans.push_back(Scan((std::string("s") + std::to_string(i) + ".bmp").c_str()));
  for (const std::string& strScan : scans)
    m_pView->OpenImageFile(strScan);
  // Ten opens keep the eight most recent, so s0 and s1 fall off. Reopening s4 moves it to the
  // front without a second copy, giving s4, s9 down to s5, s3, s2.
  m_pView->OpenImageFile(scans[4]);  // moves to the front, once
  const std::vector<std::string> expected = {scans[4], scans[9], scans[8], scans[7],
                                             scans[6], scans[5], scans[3], scans[2]};
  EXPECT_EQ(m_pView->RecentFiles(), expected);
  m_pView->OpenImageFile(PathInDir("missing.bmp"));  // a file that cannot be read is not kept
  EXPECT_EQ(m_pView->RecentFiles(), expected);

  // The menu names them; a command opens one.
  m_pFrame->UpdateCommandUI();
  const QAction* pFirst = m_pFrame->GetAction(ID_FILE_MRU_FILE1);
  ASSERT_NE(pFirst, nullptr);
  EXPECT_TRUE(pFirst->isVisible());
  // After UpdateCommandUI, the first recent-file action must be visible and name the most recent
  // scan, s4.bmp.
  EXPECT_TRUE(pFirst->text().endsWith("s4.bmp")) << pFirst->text().toStdString();
  // Later list entries are reached by offset from ID_FILE_MRU_FILE1: +2 is the third, s8.
  m_pFrame->OnCommand(ID_FILE_MRU_FILE1 + 2);
  EXPECT_EQ(m_pView->m_strImagePath, scans[8]);

  // Read back by the next run; a settings file from before has no such lines and loads.
  CPreferences prefs;
  // A fresh CPreferences reads the settings file the view wrote. Opening s8 moved it to the front,
  // and the list is still full at RECENT_FILE_COUNT entries.
  prefs.m_strPath = m_pView->m_pPreferences->m_strPath;
  ASSERT_EQ(prefs.Load(), 1);
  EXPECT_EQ(prefs.m_recentFiles.front(), scans[8]);
  EXPECT_EQ(prefs.m_recentFiles.size(), RECENT_FILE_COUNT);
  // Overwrites the settings with an older file that has no recent-file lines. It must still load,
  // with an empty list and the resolution 600 read from it.
  std::ofstream(prefs.m_strPath, std::ios::binary) << "R0000600\r\nP 1\r\nF.jpg\r\n";
  CPreferences older;
  older.m_strPath = prefs.m_strPath;
  ASSERT_EQ(older.Load(), 1);
  EXPECT_TRUE(older.m_recentFiles.empty());
  EXPECT_EQ(older.m_nResolution, 600);
}

TEST_F(CollectionTest, NextAndPreviousScanStepThroughTheFolderInNameOrder) {
  for (const char* pszName : {"b.bmp", "A.bmp", "c.bmp"})
    Scan(pszName);
  // A text file and a JSON side file share the folder, and neither may be stepped to.
  std::ofstream(PathInDir("notes.txt")) << "not a scan\n";
  std::ofstream(PathInDir("b.centrova.json")) << "{}\n";
  const struct {
    const char* pszFrom;
    int nStep;
    const char* pszTo;
  } kCases[] = {{"A.bmp", 1, "b.bmp"},  {"b.bmp", 1, "c.bmp"}, {"c.bmp", 1, ""},
                {"c.bmp", -1, "b.bmp"}, {"A.bmp", -1, ""},     {"ab-gone.bmp", 1, "b.bmp"}};
  for (const auto& c : kCases) {
    const std::string strTo = NeighbourScan(PathInDir(c.pszFrom), c.nStep);
    // *c.pszTo is the first character, so an empty target expects an empty path.
    EXPECT_EQ(strTo, *c.pszTo ? PathInDir(c.pszTo) : "") << c.pszFrom << " " << c.nStep;
  }

  m_pView->OpenImageFile(PathInDir("A.bmp"));
  m_pFrame->OnCommand(ID_VIEW_NEXT_SCAN);
  EXPECT_EQ(m_pView->m_strImagePath, PathInDir("b.bmp"));
  // Stepping also measures the neighbour, not just opens it.
  EXPECT_EQ(m_pView->m_bMeasured, 1);
  m_pFrame->OnCommand(ID_VIEW_NEXT_SCAN);
  m_pFrame->OnCommand(ID_VIEW_NEXT_SCAN);  // nothing after c.bmp: it stays
  EXPECT_EQ(m_pView->m_strImagePath, PathInDir("c.bmp"));
  // Stepping past the end leaves the current scan open and reports this in the message pane
  // instead.
  EXPECT_EQ(m_pFrame->GetMessagePane()->text(), "No next scan in this folder");
  m_pFrame->OnCommand(ID_VIEW_PREV_SCAN);
  EXPECT_EQ(m_pView->m_strImagePath, PathInDir("b.bmp"));
  // Page Down and Page Up are the keys.
  EXPECT_TRUE(
      m_pFrame->GetAction(ID_VIEW_NEXT_SCAN)->shortcuts().contains(QKeySequence(Qt::Key_PageDown)));
  EXPECT_TRUE(
      m_pFrame->GetAction(ID_VIEW_PREV_SCAN)->shortcuts().contains(QKeySequence(Qt::Key_PageUp)));
}

// The menu keys act whichever of the program's windows has the focus: Page Down pressed in
// the Identified Features window, which each step opens, keeps stepping.
TEST_F(CollectionTest, MenuKeysWorkInTheImageWindows) {
  for (const char* pszName : {"a.bmp", "b.bmp", "c.bmp"})
    Scan(pszName);
  m_pFrame->show();
  m_pView->OpenImageFile(PathInDir("a.bmp"));
  // Each press makes the popup the active window and waits for it, so the key reaches that popup's
  // zoom view rather than the frame. A failed wait returns from the lambda only.
  const auto press = [](CImagePopupWnd* pWnd, Qt::Key key) {
    ASSERT_NE(pWnd, nullptr);
    pWnd->show();
    pWnd->activateWindow();
    QApplication::setActiveWindow(pWnd);
    ASSERT_TRUE(QTest::qWaitForWindowActive(pWnd));
    QTest::keyClick(pWnd->ZoomView(), key);
  };
  // m_pResultWnd is read again for each press, so the second press goes to the window the first
  // step opened; the last press uses the scan window.
  press(m_pView->m_pResultWnd.get(), Qt::Key_PageDown);
  EXPECT_EQ(m_pView->m_strImagePath, PathInDir("b.bmp"));
  press(m_pView->m_pResultWnd.get(), Qt::Key_PageDown);
  EXPECT_EQ(m_pView->m_strImagePath, PathInDir("c.bmp"));
  press(m_pView->m_pScanWnd.get(), Qt::Key_PageUp);
  EXPECT_EQ(m_pView->m_strImagePath, PathInDir("b.bmp"));
}

TEST_F(CollectionTest, AFileDroppedOnAnyWindowIsOpened) {
  const std::string strFirst = Scan("first.bmp");
  const std::string strSecond = Scan("second.bmp");
  const auto drop = [](QWidget* pWindow, const std::string& strPath) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(strPath))});
    // The drag-enter must be accepted before the drop is sent, as in a real drag. sendEvent
    // delivers both events synchronously.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pWindow, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pWindow, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    // Runs pending events so that any work the drop posted finishes before the path is checked.
    QCoreApplication::processEvents();
  };
  drop(m_pFrame.get(), strFirst);
  EXPECT_EQ(m_pView->m_strImagePath, strFirst);
  ASSERT_NE(m_pView->m_pResultWnd, nullptr);
  drop(m_pView->m_pResultWnd.get(), strSecond);  // the window it lands on is replaced
  EXPECT_EQ(m_pView->m_strImagePath, strSecond);
  EXPECT_EQ(m_pView->m_bMeasured, 1);

  // Text without a file is refused.
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // Cleared first, so an accepted result can come only from the frame's handler.
  enter.setAccepted(false);
  QApplication::sendEvent(m_pFrame.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(CollectionTest, FileDialogsStartInTheScansFolderWithANameFromIt) {
  // With no scan open there is no folder or name to suggest, so the path is empty.
  EXPECT_EQ(m_pView->SaveDialogPath(CGraderView::ESaveKind::Measured), "");
  m_pView->OpenImageFile(Scan("stamp.12.bmp"));
  const QString strFolder = m_dir.path();
  EXPECT_EQ(m_pView->OpenDialogFolder(), strFolder);
  // Only the part before the first dot is kept: stamp.12.bmp suggests stamp.bmp,
  // stamp-measured.bmp, stamp-perforations.bmp and stamp.pdf, all in the scan's folder.
  EXPECT_EQ(m_pView->SaveDialogPath(CGraderView::ESaveKind::Source), strFolder + "/stamp.bmp");
  EXPECT_EQ(m_pView->SaveDialogPath(CGraderView::ESaveKind::Measured),
            strFolder + "/stamp-measured.bmp");
  EXPECT_EQ(m_pView->SaveDialogPath(CGraderView::ESaveKind::Perf),
            strFolder + "/stamp-perforations.bmp");
  EXPECT_EQ(m_pView->CertificateDialogPath(), strFolder + "/stamp.pdf");
  EXPECT_EQ(SuggestedName("stamp.tif", ".pdf"), "stamp.pdf");
  // A name that is only an extension falls back to "scan" and keeps the folder part, so /.hidden
  // gives /scan.pdf.
  EXPECT_EQ(SuggestedName("/.hidden", ".pdf"), "/scan.pdf");
}

}  // namespace
