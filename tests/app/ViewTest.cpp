/*
 * Drives the grader view through the frame fixture and checks what a user would see: the form's
 * boxes, which commands and buttons are enabled, the scan, result and checks windows, the files
 * written and the messages the hook records. Most tests open a scan rendered by the sample
 * generator. ExpectPanelShows grades the same file outside the view, so the form is compared with
 * the grader's own report texts. ShowTexts instead pushes hand-set texts through ShowSnapshot
 * without grading. Steps within a test run in order on one view, and each relies on the state the
 * previous open, save or reload left behind.
 */
#include "tests/app/QtTestEnvironment.h"

#include "resources/CommandIds.h"
#include "resources/ControlIds.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "certificate/CertificateData.h"
#include "engine/Measurement.h"
#include "preferences/Preferences.h"
#include "tools/samplegen/SampleScan.h"
#include "grading/ScanDocument.h"
#include "image/StampImage.h"
#include "tests/common/CommaLocale.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include "resources/DialogBuilder.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "app/ChecksWnd.h"
#include "app/ZoomImageView.h"
#include "grading/Checks.h"
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// The fourteen result boxes of the form; tests require them to be empty before any measurement and
// after a failed load, and to hold no comma under a comma locale.
const int kResultBoxes[] = {
    IDC_HORZ_CENTERING, IDC_VERT_CENTERING, IDC_STAMP_PERCENT, IDC_BALANCE,      IDC_HORZ_OFFSET,
    IDC_VERT_OFFSET,    IDC_GRADE_WORD,     IDC_GRADE_LINE,    IDC_BALANCE_KIND, IDC_TOP_RATIO,
    IDC_LEFT_RATIO,     IDC_RIGHT_RATIO,    IDC_BOTTOM_RATIO,  IDC_EDGE_RATIO};

class ViewTest : public CFrameFixture {
protected:
  bool Enabled(int nCommand) const {
    // Command states are refreshed from the view before reading, so the answer reflects the latest
    // open, reload or failure rather than an earlier state.
    m_pFrame->UpdateCommandUI();
    const QAction* pAction = m_pFrame->GetAction(nCommand);
    // An unknown id is reported here and still yields false, so the caller's own expectation fails
    // as well.
    EXPECT_NE(pAction, nullptr) << nCommand;
    return pAction != nullptr && pAction->isEnabled();
  }
  // Every control of the panel with the text the grader gives for the same file.
  void ExpectPanelShows(const std::string& strPath) const {
    // The file is graded again outside the view, with the method held in the view's preferences,
    // so both sides produce the same report texts.
    CScanRequest request;
    request.m_strPath = strPath;
    request.m_method = m_pView->m_pPreferences->m_method;  // robust unless chosen otherwise
    const auto pGrading = GradeScan(request);
    // An ASSERT here returns only from this helper; the calling test carries on.
    ASSERT_TRUE(pGrading->m_bGraded) << strPath;
    const CGradeReport report(*pGrading->m_pResult);
    const struct {
      int id;
      std::string text;
    } expected[] = {
        {IDC_HORZ_CENTERING, report.m_strHorzPercent},
        {IDC_VERT_CENTERING, report.m_strVertPercent},
        {IDC_HORZ_OFFSET, report.m_strHorzVerdict},
        {IDC_VERT_OFFSET, report.m_strVertVerdict},
        {IDC_GRADE_WORD, report.m_strGrade},
        {IDC_GRADE_LINE, report.m_strGradeText},
        {IDC_BALANCE_KIND, report.m_strBalanceLabel},
        {IDC_BALANCE, report.m_strBalancePercent},
        {IDC_STAMP_PERCENT, report.m_strMarginAreaPercent},
        {IDC_TOP_RATIO, report.m_strTopRatio},
        {IDC_LEFT_RATIO, report.m_strLeftRatio},
        {IDC_RIGHT_RATIO, report.m_strRightRatio},
        {IDC_BOTTOM_RATIO, report.m_strBottomRatio},
        {IDC_EDGE_RATIO, report.m_strEdgeRatio},
    };
    for (const auto& e : expected)
      EXPECT_EQ(m_pView->ControlText(e.id).toStdString(), e.text) << "control " << e.id;
    // Texts alone could match a previous stamp's figures, so two raw sizes tie the view's snapshot
    // to this file's result.
    EXPECT_EQ(m_pView->Snapshot()->m_pResult->m_nStampWidth, pGrading->m_pResult->m_nStampWidth);
    EXPECT_EQ(m_pView->Snapshot()->m_pResult->m_nDesignHeight,
              pGrading->m_pResult->m_nDesignHeight);
  }
  // The texts the panel shows, made from an empty measurement when nothing is graded yet.
  // The form showing a snapshot whose texts are set by hand.
  void ShowTexts(const std::function<void(CGradeReport&)>& setTexts) {
    // Copying the current snapshot keeps its images and result as they are shown; only the report
    // is replaced.
    CScanGrading shown = *m_pView->Snapshot();
    auto pReport = std::make_shared<CGradeReport>(CGradeResult(CMeasurement()));
    setTexts(*pReport);
    shown.m_pReport = pReport;
    m_pView->ShowSnapshot(shown);
  }
  void ExpectNoNonFiniteText() const {
    for (const int nId :
         {IDC_HORZ_CENTERING, IDC_VERT_CENTERING, IDC_HORZ_OFFSET, IDC_VERT_OFFSET, IDC_GRADE_WORD,
          IDC_GRADE_LINE, IDC_BALANCE_KIND, IDC_BALANCE, IDC_STAMP_PERCENT, IDC_TOP_RATIO,
          IDC_LEFT_RATIO, IDC_RIGHT_RATIO, IDC_BOTTOM_RATIO, IDC_EDGE_RATIO}) {
      // Lower-casing catches NaN, Inf and inf alike in any box.
      const QString strText = m_pView->ControlText(nId).toLower();
      EXPECT_FALSE(strText.contains("nan") || strText.contains("inf"))
          << nId << ": " << strText.toStdString();
    }
  }
};

TEST_F(ViewTest, PanelBeforeAnyMeasurementShowsEmptyBoxes) {
  // The fixture has opened nothing, so every result box starts blank.
  for (const int nId : kResultBoxes)
    EXPECT_EQ(m_pView->ControlText(nId), "") << nId;
  EXPECT_FALSE(m_pView->m_bImageLoaded);
  EXPECT_FALSE(m_pView->m_bMeasured);
}

TEST_F(ViewTest, MarginRatiosLandInTheBoxesAroundTheLogo) {
  // Four different values show whether any side's text lands in the wrong box.
  ShowTexts([](CGradeReport& report) {
    report.m_strLeftRatio = "25";
    report.m_strRightRatio = "50";
    report.m_strTopRatio = "75";
    report.m_strBottomRatio = "100";
  });
  EXPECT_EQ(m_pView->ControlText(IDC_TOP_RATIO), "75");
  EXPECT_EQ(m_pView->ControlText(IDC_LEFT_RATIO), "25");
  EXPECT_EQ(m_pView->ControlText(IDC_RIGHT_RATIO), "50");
  EXPECT_EQ(m_pView->ControlText(IDC_BOTTOM_RATIO), "100");
}

TEST_F(ViewTest, AFigureWiderThanItsBoxIsSetSmallerNotCut) {
  ShowTexts([](CGradeReport& report) { report.m_strGradeText = "Superb 100"; });
  const auto* pBox = qobject_cast<CReadOnlyBox*>(m_pView->GetControl(IDC_GRADE_LINE));
  ASSERT_NE(pBox, nullptr);
  EXPECT_EQ(pBox->text(), "Superb 100");
  // The test relies on this grade line being wider than the box at the form's font; it must fit by
  // shrinking, with the full text kept.
  EXPECT_LE(QFontMetrics(pBox->font()).horizontalAdvance(pBox->text()),
            pBox->contentsRect().width());
  ShowTexts([](CGradeReport& report) { report.m_strGradeText = "VG 45"; });
  // After a shorter text the box returns to the view's font size, so the reduction does not carry
  // over to later grades.
  EXPECT_EQ(pBox->font().pointSizeF(), m_pView->widget()->font().pointSizeF());
}

TEST_F(ViewTest, OpeningAScanShowsTheGradersFiguresAndBothWindows) {
  const std::string strPath = RenderScan("stamp.bmp");
  m_pView->OpenImageFile(strPath);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(m_pView->m_bImageLoaded, 1);
  EXPECT_EQ(m_pView->m_bMeasured, 1);
  ExpectPanelShows(strPath);
  ExpectNoNonFiniteText();
  ASSERT_NE(m_pView->m_pScanWnd, nullptr);
  // The scan window's mode is 2 after opening and 1 after the source is saved, as a later test
  // shows.
  EXPECT_EQ(m_pView->m_pScanWnd->m_nMode, 2);
  EXPECT_EQ(m_pView->m_pScanWnd->windowTitle().toStdString(), strPath);
  // The windows show the snapshot's source image and the view's shown image themselves, compared
  // by address.
  EXPECT_EQ(m_pView->m_pScanWnd->m_pImage, m_pView->Snapshot()->m_pSourceImage.get());
  ASSERT_NE(m_pView->m_pResultWnd, nullptr);
  EXPECT_EQ(m_pView->m_pResultWnd->windowTitle(), "Identified Features");
  EXPECT_EQ(m_pView->m_pResultWnd->m_pImage, m_pView->m_pShownImage.get());
  EXPECT_TRUE(m_pView->m_pResultWnd->isVisible());
  // With no checks and nothing withheld, the status bar reads Ready.
  EXPECT_EQ(m_pFrame->GetMessagePane()->text(), "Ready");
}

TEST_F(ViewTest, EachBundledSampleOpensAndShowsFigures) {
  // Samples come from a folder fixed at build time; each one is opened over the one before it, in
  // the same view.
  const QString strSamples = CENTROVA_SAMPLES_DIR;
  QDirIterator files(strSamples, {"*.bmp", "*.jpg", "*.tif", "*.gif", "*.png"}, QDir::Files);
  int nOpened = 0;
  while (files.hasNext()) {
    const std::string strPath = files.next().toStdString();
    // Messages are cleared for each file, so a failure is pinned to the sample that caused it.
    m_messages.clear();
    m_pView->OpenImageFile(strPath);
    EXPECT_TRUE(m_messages.empty()) << strPath;
    EXPECT_EQ(m_pView->m_bMeasured, 1) << strPath;
    EXPECT_NE(m_pView->m_pResultWnd, nullptr) << strPath;
    ExpectPanelShows(strPath);
    ExpectNoNonFiniteText();
    ++nOpened;
  }
  // Without any sample the test skips rather than passing with nothing checked.
  if (nOpened == 0)
    GTEST_SKIP() << "no bundled samples in " << CENTROVA_SAMPLES_DIR;
}

TEST_F(ViewTest, CommandsFollowTheTwoFlags) {
  // Commands fall into four groups: always on, on once an image is loaded, on once it is measured,
  // and never on.
  const int kAlways[] = {ID_FILE_OPEN, ID_SPECIFY_FEATURES, ID_EDIT_PREFERENCES, ID_HELP_MANUAL,
                         ID_APP_ABOUT, ID_FILE_PRINT_SETUP, ID_APP_EXIT};
  const int kLoaded[] = {ID_FILE_RELOAD, ID_FILE_SAVE_SOURCE, ID_FILE_PRINT_PREVIEW,
                         ID_OPTIONS_SPECIFY};
  const int kMeasured[] = {ID_FILE_SAVE_MEASURED, ID_FILE_SAVE_PERF, ID_FILE_PRINT,
                           ID_OPTIONS_PERFORATIONS, ID_FILE_EXPORT_CERTIFICATE};
  const int kNever[] = {ID_FILE_SCAN, ID_EDIT_PASTE_IMAGE};
  auto check = [&](bool bLoaded, bool bMeasured, const char* pszState) {
    for (int n : kAlways)
      EXPECT_TRUE(Enabled(n)) << pszState << ' ' << n;
    for (int n : kLoaded)
      EXPECT_EQ(Enabled(n), bLoaded) << pszState << ' ' << n;
    for (int n : kMeasured)
      EXPECT_EQ(Enabled(n), bMeasured) << pszState << ' ' << n;
    for (int n : kNever)
      EXPECT_FALSE(Enabled(n)) << pszState << ' ' << n;
    // The form's buttons follow their menu commands.
    EXPECT_EQ(m_pView->GetControl(IDC_SPECIFY_FEATURES)->isEnabled(), bLoaded) << pszState;
    for (int n : {IDC_PRINT_CERTIFICATE, IDC_VIEW_PERFORATIONS})
      EXPECT_EQ(m_pView->GetControl(n)->isEnabled(), bMeasured) << pszState << ' ' << n;
  };
  check(false, false, "start");
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  check(true, true, "measured");
  // Pointing the path at a file that does not exist makes the reload fail, which must drop both
  // flags back to their start state.
  m_pView->m_strImagePath = PathInDir("missing.bmp");
  m_pView->OnFileReload();
  check(false, false, "failed reload");
}

// The exported page is the certificate of the scan on show, with the panel's grade line.
TEST_F(ViewTest, ExportedCertificateHoldsTheGradeLine) {
  const QString strPdf = QString::fromStdString(PathInDir("certificate.pdf"));
  // Before any scan is opened the export fails, and the CResult converts to false.
  EXPECT_FALSE(m_pView->ExportCertificate(strPdf.toStdString()));  // nothing measured yet
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  const CResult<void> exported = m_pView->ExportCertificate(strPdf.toStdString());
  ASSERT_TRUE(exported) << exported.Message();
  // The export itself is checked first; only reading the page back needs pdftotext, and the test
  // skips without it.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no pdftotext";
  const QString strText = strPdf + ".txt";
  // Single quotes keep a temporary path with spaces as one argument; an exit status of 0 means the
  // text file was written.
  ASSERT_EQ(std::system(("pdftotext '" + strPdf + "' '" + strText + "'").toStdString().c_str()), 0);
  QFile text(strText);
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QString strPage = QString::fromUtf8(text.readAll());
  EXPECT_TRUE(strPage.contains("Certificate of Measurement & Grading"));
  // The grade line is taken from the snapshot's report, the same text the panel shows.
  EXPECT_TRUE(
      strPage.contains(QString::fromStdString(m_pView->Snapshot()->m_pReport->m_strGradeText)))
      << strPage.toStdString();
}

TEST_F(ViewTest, UnreadableFileReportsLoadErrorAndClosesThePreviousScan) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  ASSERT_NE(m_pView->ControlText(IDC_GRADE_WORD), "");
  // The file begins with BM, the BMP signature, but holds no bitmap after it.
  const std::string strBad = PathInDir("not-an-image.bmp");
  QFile bad(QString::fromStdString(strBad));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("BM this is not a bitmap");
  bad.close();

  // The message stands over an empty form, not over the previous stamp's figures.
  QStringList shownBehind;
  // This hook reads every result box and the resolution box at the moment the message is raised,
  // which proves the form is cleared before the message appears, not after.
  SetMessageHook([&](EMessageKind kind, const QString& strText, const QString& strDetail) {
    for (const int nId : kResultBoxes)
      shownBehind << m_pView->ControlText(nId);
    shownBehind << m_pView->ControlText(IDC_SCAN_RESOLUTION);
    m_messages.push_back({kind, strText, strDetail});
    return true;
  });
  m_pView->OpenImageFile(strBad);
  ASSERT_EQ(m_messages.size(), 1u);
  // Joining all captured texts gives an empty string only when every box was blank.
  EXPECT_EQ(shownBehind.join("").toStdString(), "");
  EXPECT_EQ(m_messages[0].m_strText, "? File Load Error");
  EXPECT_TRUE(m_messages[0].m_strDetail.startsWith(QString::fromStdString(strBad)));
  EXPECT_EQ(m_pView->m_bImageLoaded, 0);
  EXPECT_EQ(m_pView->m_bMeasured, 0);
  EXPECT_EQ(m_pView->m_pScanWnd, nullptr);
  EXPECT_EQ(m_pView->m_pResultWnd, nullptr);
  EXPECT_EQ(m_pView->Snapshot()->m_pSourceImage, nullptr);
  EXPECT_EQ(m_pView->Snapshot()->m_pMeasurement, nullptr);
  // The failed file's path is kept, and the open dialog later uses it as its starting folder.
  EXPECT_EQ(m_pView->m_strImagePath, strBad);
  // A clean form: no figure of the previous stamp, and its buttons disabled.
  for (const int nId : kResultBoxes)
    EXPECT_EQ(m_pView->ControlText(nId), "") << nId;
  for (const int nButton : {IDC_SPECIFY_FEATURES, IDC_PRINT_CERTIFICATE, IDC_VIEW_PERFORATIONS})
    EXPECT_FALSE(m_pView->GetControl(nButton)->isEnabled()) << nButton;
  for (const int nCommand :
       {ID_FILE_RELOAD, ID_FILE_SAVE_SOURCE, ID_FILE_SAVE_MEASURED, ID_FILE_SAVE_PERF,
        ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_OPTIONS_PERFORATIONS})
    EXPECT_FALSE(Enabled(nCommand)) << nCommand;
  // The buttons' handlers do nothing without a measurement.
  m_pView->OnViewPerforations();
  EXPECT_EQ(m_pView->m_pResultWnd, nullptr);
}

// Opened from the menu or the command line, a file that cannot be loaded says why.
TEST_F(ViewTest, LoadErrorsSayWhatHappened) {
  // A folder named like an image, an empty file and a text file each give a different reason; the
  // missing file is never created.
  ASSERT_TRUE(QDir(m_dir.path()).mkpath("folder.bmp"));
  // Opening for writing creates the zero-length file, and the temporary QFile closes it at the end
  // of the statement.
  QFile(m_dir.filePath("empty.bmp")).open(QIODevice::WriteOnly);
  QFile text(m_dir.filePath("text.bmp"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not an image");
  text.close();
  const struct {
    const char* pszName;
    const char* pszReason;
  } kCases[] = {{"missing.bmp", "The file cannot be opened or read"},
                {"folder.bmp", "The file cannot be opened or read"},
                {"empty.bmp", "The file is empty"},
                {"text.bmp", "The file type is not recognised: Centrova reads BMP, JPEG, PNG, TIFF, "
                             "WebP, HEIC, AVIF, GIF, PCX and TGA files"}};
  for (const auto& c : kCases) {
    m_messages.clear();
    m_pView->OpenImageFile(PathInDir(c.pszName));
    ASSERT_EQ(m_messages.size(), 1u) << c.pszName;
    // The detail is the path with native separators, a newline, then the reason; a missing file
    // and a folder share the same reason.
    EXPECT_EQ(m_messages[0].m_strDetail,
              QDir::toNativeSeparators(QString::fromStdString(PathInDir(c.pszName))) + '\n' +
                  c.pszReason);
  }
}

// The saved perforation image carries the hole points whether or not they were viewed.
TEST_F(ViewTest, SavedPerforationImageCarriesItsPointsBeforeAndAfterViewing) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  // Counts pixels of exactly the point colour; BMP keeps colours exact, so the count survives the
  // save.
  auto pointPixels = [](const std::string& strPath) {
    const QImage image(QString::fromStdString(strPath));
    int nPoints = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        nPoints += image.pixel(x, y) == qRgb(255, 20, 0);
    return nPoints;
  };
  // The first save happens before the perforations are ever shown; equal counts after showing mean
  // that viewing neither adds nor removes points.
  ASSERT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Perf, PathInDir("before.bmp")));
  m_pView->ShowPerforations();
  ASSERT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Perf, PathInDir("after.bmp")));
  EXPECT_GT(pointPixels(PathInDir("before.bmp")), 0);
  EXPECT_EQ(pointPixels(PathInDir("before.bmp")), pointPixels(PathInDir("after.bmp")));
}

// QApplication sets the C library's numbers from the environment; the form, the certificate
// and the settings file keep a period under a comma locale.
TEST_F(ViewTest, FiguresKeepTheirPeriodUnderACommaLocale) {
  CCommaLocale locale;
  ASSERT_COMMA_LOCALE(locale);
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  for (const int nId : kResultBoxes)
    EXPECT_FALSE(m_pView->ControlText(nId).contains(',')) << nId;
  // The edge ratio must read digits, a period and exactly two decimals, for example 1.25, with no
  // comma.
  EXPECT_TRUE(
      QRegularExpression("^\\d+\\.\\d\\d$").match(m_pView->ControlText(IDC_EDGE_RATIO)).hasMatch())
      << m_pView->ControlText(IDC_EDGE_RATIO).toStdString();
  // The certificate's data holds the same string as the box, so both are formatted the same way.
  EXPECT_EQ(m_pView->CertificateData().m_strEdgeRatio,
            m_pView->ControlText(IDC_EDGE_RATIO).toStdString());
  m_pView->m_pPreferences->m_nResolution = 1200;
  ASSERT_TRUE(m_pView->m_pPreferences->Save());
  QFile settings(m_dir.filePath("CvoPrefs.txt"));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  // Preferences store the resolution as R followed by seven zero-padded digits and CR LF, so 1200
  // becomes R0001200.
  EXPECT_TRUE(settings.readAll().contains("R0001200\r\n"));
}

TEST_F(ViewTest, SavedNamesEndInBmpAfterTheFirstDotOfTheFileName) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  // The folder with a dot in its name shows that the dot is looked for in the file name only.
  ASSERT_TRUE(QDir(m_dir.path()).mkpath("out") && QDir(m_dir.path()).mkpath("scans.2001"));
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"out/stamp.copy.jpg", "out/stamp.bmp"},
      {"scans.2001/front", "scans.2001/front.bmp"},
      {"out/.hidden", "out/.bmp"},
      {"out/plain.bmp", "out/plain.bmp"},
  };
  // Each chosen name loses everything from its first dot and gains .bmp: stamp.copy.jpg becomes
  // stamp.bmp, front gains .bmp, .hidden leaves only .bmp, and plain.bmp stays as it is.
  for (const auto& c : cases) {
    const std::string strChosen = PathInDir(c.chosen), strWritten = PathInDir(c.written);
    ASSERT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Measured, strChosen)) << c.chosen;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strWritten))) << c.written;
    // m_strOutputPath records the name that was written, not the one that was chosen.
    EXPECT_EQ(m_pView->m_strOutputPath, strWritten);
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(PathInDir("out/stamp.copy.jpg"))));
  // The first case's file is read back and matched against the snapshot's measured image in width
  // and colour depth.
  CStampImage measured(PathInDir("out/stamp.bmp").c_str());
  EXPECT_EQ(measured.GetWidth(), m_pView->Snapshot()->m_pMeasuredImage->GetWidth());
  EXPECT_EQ(measured.GetBitCount(), m_pView->Snapshot()->m_pMeasuredImage->GetBitCount());
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ViewTest, ReplacingAFileIsAskedAndAFailedSaveIsReported) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  const std::string strTarget = PathInDir("perf.bmp");
  QFile existing(QString::fromStdString(strTarget));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep me");
  existing.close();

  // With No as the answer the save stops, leaving one replace question naming the .bmp target, the
  // seven bytes of keep me untouched and no output path recorded.
  m_bAnswerYes = false;
  EXPECT_FALSE(m_pView->SaveImageAs(CGraderView::ESaveKind::Perf, PathInDir("perf.tif")));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_kind, EMessageKind::ReplaceQuestion);
  EXPECT_TRUE(m_messages[0].m_strText.contains(QString::fromStdString(strTarget)));
  EXPECT_EQ(QFileInfo(QString::fromStdString(strTarget)).size(), 7);
  EXPECT_EQ(m_pView->m_strOutputPath, "");

  m_bAnswerYes = true;
  // Messages are not cleared here; with Yes the file is overwritten by an image larger than seven
  // bytes.
  EXPECT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Perf, PathInDir("perf.tif")));
  EXPECT_GT(QFileInfo(QString::fromStdString(strTarget)).size(), 7);

  m_messages.clear();
  const std::string strUnwritable = PathInDir("no-such-folder/stamp.bmp");
  // A folder that does not exist makes the write fail, with a notice naming the path.
  EXPECT_FALSE(m_pView->SaveImageAs(CGraderView::ESaveKind::Source, strUnwritable));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_kind, EMessageKind::Notice);
  EXPECT_TRUE(m_messages[0].m_strDetail.contains(QString::fromStdString(strUnwritable)));
  EXPECT_NE(m_pView->m_strImagePath, strUnwritable);  // the scan keeps its file
}

TEST_F(ViewTest, ReloadAfterSavingTheSourceReadsTheNewFileWithDefaultCodes) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  const std::string strSaved = PathInDir("saved.bmp");
  // Saving the source as saved.copy.tif writes saved.bmp and moves the view onto the new file,
  // including the scan window's title and mode.
  ASSERT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Source, PathInDir("saved.copy.tif")));
  EXPECT_EQ(m_pView->m_strImagePath, strSaved);
  EXPECT_EQ(m_pView->m_pScanWnd->windowTitle().toStdString(), strSaved);
  EXPECT_EQ(m_pView->m_pScanWnd->m_nMode, 1);

  CFeatureCodes codes;
  std::memcpy(codes.m_chEdge, "IIII", 4);
  std::memcpy(codes.m_chFrame, "NNNN", 4);
  // Codes set by hand on the document before the reload are not kept: the reload measures with the
  // codes the test expects as the defaults.
  m_pView->Document().SetCodes(codes);
  m_pView->OnFileReload();
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  // Each code array is read as four characters, so no terminator is needed.
  EXPECT_EQ(std::string(m_pView->Snapshot()->m_pMeasurement->m_chEdge, 4), "PPPP");
  EXPECT_EQ(std::string(m_pView->Snapshot()->m_pMeasurement->m_chFrame, 4), "SSSS");
  EXPECT_EQ(m_pView->Snapshot()->m_pSourceImage->GetFileName(), strSaved);
  ExpectPanelShows(strSaved);
}

TEST_F(ViewTest, WithheldFiguresShowAsEmptyBoxesAndTheStatusBarNamesTheSide) {
  // A plain black scan: no side has an edge point.
  QImage black(60, 50, QImage::Format_RGB888);
  black.fill(Qt::black);
  const std::string strPath = PathInDir("black.bmp");
  ASSERT_TRUE(black.save(QString::fromStdString(strPath)));
  m_pView->OpenImageFile(strPath);
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  EXPECT_TRUE(m_messages.empty());
  // The file is still measured and raises no message; the sides without edge points are counted in
  // m_nWithheld instead.
  ASSERT_NE(m_pView->Snapshot()->m_pResult->m_nWithheld, 0u);
  ExpectNoNonFiniteText();
  // These four boxes stay blank, and ExpectNoNonFiniteText above rules out NaN or Inf in the rest.
  for (const int nId : {IDC_HORZ_CENTERING, IDC_VERT_CENTERING, IDC_GRADE_WORD, IDC_EDGE_RATIO})
    EXPECT_EQ(m_pView->ControlText(nId), "") << nId;
  const QString strStatus = m_pFrame->GetMessagePane()->text();
  EXPECT_TRUE(strStatus.contains("could not be measured")) << strStatus.toStdString();
  // The notice names the Left side among those that could not be measured.
  EXPECT_TRUE(strStatus.contains("Left")) << strStatus.toStdString();

  // A good scan afterwards clears the notice.
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  EXPECT_EQ(m_pFrame->GetMessagePane()->text(), "Ready");
}

TEST_F(ViewTest, OpenDialogListsAllImagesThenThePreferredFormatFirstAndStartsInTheImageFolder) {
  // The filter lists all images first, then the preferred format, then the other of BMP and JPEG,
  // then the remaining types and All files.
  const char* pszAll = "All images (*.bmp *.jpg *.jpeg *.tif *.tiff *.png *.webp *.heic *.heif "
                       "*.avif *.gif *.pcx *.tga)";
  const char* pszOthers =
      "tiff files (*.tif *.tiff);;png files (*.png);;webp files (*.webp);;"
      "heic files (*.heic *.heif);;avif files (*.avif);;gif files (*.gif);;"
      "pcx files (*.pcx);;tga files (*.tga);;All files (*)";
  const struct {
    const char* format;
    const char* first;
  } cases[] = {{".bmp", "bmp files (*.bmp);;jpeg files (*.jpg *.jpeg)"},
               {".jpg", "jpeg files (*.jpg *.jpeg);;bmp files (*.bmp)"},
               {".BMP", "jpeg files (*.jpg *.jpeg);;bmp files (*.bmp)"}};
  // The preferred format is matched as written, so .BMP is not taken as .bmp and JPEG comes first.
  for (const auto& c : cases) {
    m_pView->m_pPreferences->m_strImageFormat = c.format;
    EXPECT_EQ(m_pView->OpenDialogFilter(), QString("%1;;%2;;%3").arg(pszAll, c.first, pszOthers))
        << c.format;
  }
  // Until a scan is chosen, the dialog starts in the image folder given by the preferences.
  m_pView->m_pPreferences->m_strImageDir = "/scans";
  EXPECT_EQ(m_pView->OpenDialogFolder(), "/scans");
  // Once a scan is chosen (even one that failed), the dialog starts in its folder.
  m_pView->OpenImageFile(PathInDir("missing.bmp"));
  EXPECT_EQ(m_pView->OpenDialogFolder(), m_dir.path());
}

TEST_F(ViewTest, ManualStartsTheViewerWithTheManualAsOneArgument) {
  const struct {
    const char* viewer;
    const char* start;
    const char* program;
    const char* manual;
  } cases[] = {
      {"/Viewer", "/Prog", "/Viewer/pdfviewer", "/Prog/Cvoman.pdf"},
      {"/My Viewer/", "/My Prog", "/My Viewer/pdfviewer", "/My Prog/Cvoman.pdf"},
  };
  for (const auto& c : cases) {
    // The program is the viewer folder plus pdfviewer, and the manual is Cvoman.pdf in the start
    // folder; a trailing slash adds no second separator, and spaces stay inside the single
    // argument.
    const auto command = CGraderView::ManualCommand(c.viewer, c.start);
    EXPECT_EQ(command.m_strProgram, c.program);
    EXPECT_EQ(command.m_arguments, QStringList{c.manual});
  }
  // A relative viewer folder lies in the start-up directory.
  EXPECT_EQ(CGraderView::ManualCommand("acro", m_dir.path().toStdString()).m_strProgram,
            QDir(m_dir.path()).filePath("acro/pdfviewer"));

  // An empty viewer folder stops before anything is started, with a message that points to the
  // preferences.
  m_pView->m_pPreferences->m_strAcrobatDir.clear();
  m_pView->OnHelpManual();
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_strText,
            "The Acrobat Reader path must be set in\n Edit/Preferences\n to read the Manual");

  // No viewer in the folder and no manual: the message names the manual's path.
  m_messages.clear();
  // The relative folder acro resolves inside the temporary directory, which holds neither a viewer
  // nor the manual.
  m_pView->m_pPreferences->m_strAcrobatDir = "acro";
  m_pView->OnHelpManual();
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].m_strText, "The manual cannot be found.");
  EXPECT_EQ(m_messages[0].m_strDetail, QDir::toNativeSeparators(m_dir.filePath("Cvoman.pdf")));
}

TEST_F(ViewTest, StartUpLoadsThePreferencesFromTheStartDirectory) {
  // The start directory is the current directory at construction, which SetUp made the temporary
  // directory.
  EXPECT_EQ(m_pView->m_strStartDir, QDir::current().absolutePath().toStdString());
  EXPECT_EQ(m_pView->m_pPreferences->m_strPath, PathInDir("CvoPrefs.txt"));
  // With no settings file in the fresh directory, start-up takes acro as the viewer folder and 300
  // as the default resolution, and writes the file.
  EXPECT_EQ(m_pView->m_pPreferences->m_strAcrobatDir, "acro");
  EXPECT_EQ(m_pView->Document().Settings().m_nDefaultDpi, 300);
  EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("CvoPrefs.txt")));
}

TEST_F(ViewTest, ClosingAScanOrResultWindowByHandIsNoticedOnce) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  ASSERT_NE(m_pView->m_pResultWnd, nullptr);
  // Closing by hand clears the view's pointers at once, before the deferred deletions run.
  m_pView->m_pResultWnd->close();
  m_pView->m_pScanWnd->close();
  EXPECT_EQ(m_pView->m_pResultWnd, nullptr);
  EXPECT_EQ(m_pView->m_pScanWnd, nullptr);
  // After this the closed windows are destroyed, so the steps below run with them truly gone.
  FlushDeferredDeletes();
  // Everything that deletes windows runs again without touching the closed ones.
  m_pView->ShowPerforations();
  EXPECT_EQ(m_pView->m_pResultWnd->windowTitle(), "Perforations");
  EXPECT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Source, PathInDir("again.bmp")));
  m_pView->OnFileReload();
  EXPECT_EQ(m_pView->m_bMeasured, 1);
  // Closing the scan and flushing again shows that the new windows are released the same way.
  m_pView->CloseImage();
  FlushDeferredDeletes();
}

TEST_F(ViewTest, PerforationsReplaceTheIdentifiedFeaturesWindow) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  m_pView->ShowPerforations();
  ASSERT_NE(m_pView->m_pResultWnd, nullptr);
  EXPECT_EQ(m_pView->m_pResultWnd->windowTitle(), "Perforations");
  EXPECT_EQ(m_pView->m_pResultWnd->m_pImage, m_pView->m_pShownImage.get());
  // Every hole point is ringed over the image, whatever the zoom.
  std::size_t nHoles = 0;
  // kSides lists the sides, and each side's perforation record holds its hole count.
  for (const ESide side : kSides)
    nHoles +=
        static_cast<std::size_t>(m_pView->Snapshot()->m_pMeasurement->m_pPerf[side]->m_nCount);
  EXPECT_GT(nHoles, 0u);
  // There is one ring per hole whatever the zoom, so the mark count must equal the hole total.
  EXPECT_EQ(m_pView->m_pResultWnd->ZoomView()->PointMarks().size(), nHoles);
  m_pView->ShowIdentifiedFeatures();
  EXPECT_EQ(m_pView->m_pResultWnd->windowTitle(), "Identified Features");
  int nResultWindows = 0;
  // Counting visible top-level windows by title shows that the features window replaced the
  // perforations window instead of opening beside it.
  for (const QWidget* pWindow : QApplication::topLevelWidgets())
    if (pWindow->isVisible() && (pWindow->windowTitle() == "Perforations" ||
                                 pWindow->windowTitle() == "Identified Features"))
      ++nResultWindows;
  EXPECT_EQ(nResultWindows, 1);
}

// A doubtful scan: the sign beside the grade counts the checks, the status bar names the
// lines, the list window shows them and the flagged line is drawn in the flag colour.
TEST_F(ViewTest, ChecksAreSignedNamedListedAndDrawn) {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  CStampImage image;
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, image, truth));
  const QString strPath = QString::fromStdString(PathInDir("white.bmp"));
  ASSERT_EQ(image.Save(strPath.toStdString().c_str(), -1), 1);
  QImage scan(strPath);
  ASSERT_FALSE(scan.isNull());
  // A white background: the scan-wide check, whatever the lines do.
  for (int y = 0; y < scan.height(); ++y)
    for (int x = 0; x < scan.width(); ++x)
      if (qGray(scan.pixel(x, y)) < 60)
        scan.setPixel(x, y, qRgb(250, 250, 250));
  ASSERT_TRUE(scan.save(strPath));

  m_pView->OpenImageFile(strPath.toStdString());
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  const std::shared_ptr<const CScanGrading> pSnapshot = m_pView->Snapshot();
  const std::vector<CCheck>& checks = pSnapshot->m_checks;
  ASSERT_FALSE(checks.empty());
  QToolButton* pSign = m_pView->ChecksSign();
  ASSERT_NE(pSign, nullptr);
  // isVisibleTo checks the sign relative to the view, so the result does not depend on the frame
  // being shown.
  EXPECT_TRUE(pSign->isVisibleTo(m_pView));
  // The sign's text ends in the number of checks, so three checks give a text ending in 3.
  EXPECT_TRUE(pSign->text().endsWith(QString::number(checks.size())))
      << pSign->text().toStdString();
  const QString strStatus = m_pFrame->GetMessagePane()->text();
  EXPECT_TRUE(strStatus.contains("Check: ")) << strStatus.toStdString();
  // Each flagged line's label must appear in the status bar after Check:.
  for (const CCheckLine& line : FlaggedLines(checks))
    EXPECT_TRUE(strStatus.contains(QString::fromStdString(LineLabel(line.m_side, line.m_kind))))
        << strStatus.toStdString();
  EXPECT_TRUE(Enabled(ID_OPTIONS_CHECKS));

  // The flagged lines are in the flag colour in the Identified Features image.
  if (!FlaggedLines(checks).empty()) {
    const QString strSaved = QString::fromStdString(PathInDir("measured.bmp"));
    // The shown image is saved as BMP so that the flag colour survives exactly for the comparison.
    ASSERT_EQ(m_pView->m_pShownImage->Save(strSaved.toStdString().c_str(), -1), 1);
    const QImage measured(strSaved);
    bool bFlagColour = false;
    for (int y = 0; y < measured.height() && !bFlagColour; ++y)
      for (int x = 0; x < measured.width() && !bFlagColour; ++x)
        bFlagColour = measured.pixel(x, y) == qRgb(FLAG_RED, FLAG_GREEN, FLAG_BLUE);
    EXPECT_TRUE(bFlagColour);
  }

  // Clicking the sign lists every check, as the menu command does.
  pSign->click();
  CChecksWnd* pWnd = m_pView->ChecksWindow();
  ASSERT_NE(pWnd, nullptr);
  EXPECT_TRUE(pWnd->isVisible());
  // The list holds one item per check, in the snapshot's order, each ending with its message.
  ASSERT_EQ(pWnd->m_pList->count(), static_cast<int>(checks.size()));
  for (int i = 0; i < pWnd->m_pList->count(); ++i)
    EXPECT_TRUE(pWnd->m_pList->item(i)->text().endsWith(
        QString::fromStdString(checks[static_cast<std::size_t>(i)].m_strMessage)));
  pWnd->close();
  // After the window is closed, the menu command returns true and shows the same window object
  // again.
  EXPECT_TRUE(m_pView->OnCmdMsg(ID_OPTIONS_CHECKS));
  EXPECT_TRUE(pWnd->isVisible());

  // A scan measured right clears the sign, the notice and the list.
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  // The checks window stays alive, but its list is emptied along with the sign and the notice.
  EXPECT_TRUE(m_pView->Snapshot()->m_checks.empty());
  EXPECT_FALSE(pSign->isVisibleTo(m_pView));
  EXPECT_EQ(m_pFrame->GetMessagePane()->text(), "Ready");
  EXPECT_EQ(pWnd->m_pList->count(), 0);
}

}  // namespace
