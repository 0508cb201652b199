// The page as PDF (export and printing to a PDF printer), read back with poppler's tools, and
// rendered to PNG in the build folder for a look by eye; preview and Print Setup.

#include "certificate/CertificateLayout.h"
#include "certificate/CertificatePrint.h"
#include "tests/certificate/CertificateTestSupport.h"
#include "grading/GradeResult.h"
#include "tools/samplegen/SampleScan.h"
#include "certificate/ScanCertificate.h"
#include "grading/ScanGrader.h"
#include "grading/ScanDocument.h"
#include "grading/Units.h"
#include "certificate/CertificateData.h"
#include "image/WorkingImage.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Output of a poppler tool; null when the tool cannot be run.
QString RunTool(const QString& strProgram, const QStringList& arguments, bool* pRan) {
  QProcess process;
  process.start(strProgram, arguments);
  *pRan = process.waitForStarted() && process.waitForFinished(120000) &&
          process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  // Standard output is returned whatever happened, so callers must check *pRan before trusting the
  // text; *pRan is true only when the tool started, finished within 120 seconds, exited normally
  // and returned code 0.
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString OutputDir() {
  // Each test writes into a certificate folder under the build directory named by
  // CENTROVA_BINARY_DIR; mkpath creates it when missing and leaves it alone when present, so every
  // test can call this before writing.
  const QString strDir = QStringLiteral(CENTROVA_BINARY_DIR "/certificate");
  QDir().mkpath(strDir);
  return strDir;
}

// A generated scan of a stamp, its working copy, the lines at its true edges and frame, and
// the grading record of those lines.
struct CStampFixture {
  CStampFixture() {
    CSampleSpec spec;
    spec.m_nDpi = 300;
    // Left and right margins differ (1.7 and 2.3 mm), and so do top and bottom (2.0 and 2.2 mm),
    // so the generated stamp is off centre both ways.
    const double kMargins[4] = {1.7, 2.0, 2.3, 2.2};  // left, top, right, bottom
    std::copy(kMargins, kMargins + 4, spec.m_dMarginMm);
    CSampleTruth truth;
    // m_bReady is true only when both the render and the working copy succeed; the rest of the
    // constructor runs either way, and tests that care assert it.
    m_bReady = RenderSampleScan(spec, m_source, truth) && MakeWorkingImage(m_source, m_working);
    // The measurement is built straight from the generated truth, with 12 points per line, so
    // grading sees the exact geometry rather than a detection result.
    m_pMeasurement = certtest::MakeMeasurement(truth.m_nPaperEdge, truth.m_nDesignEdge,
                                               truth.m_nWidth, truth.m_nHeight, 12);
    std::copy(spec.m_chEdge, spec.m_chEdge + 4, m_pMeasurement->m_chEdge);
    std::copy(spec.m_chFrame, spec.m_chFrame + 4, m_pMeasurement->m_chFrame);
    // The results are derived from the measurement before the pointers are set, and
    // SetCertificateResults fills the page's texts, such as the grade line the first test expects
    // to be non-empty.
    const CGradeResult result(*m_pMeasurement);
    SetCertificateResults(m_data, result);
    certtest::MakeImage24(m_logo, 240, 240, qRgb(30, 60, 140));
    // m_data holds raw pointers to this fixture's own members, so it is valid only while the
    // fixture lives.
    m_data.m_pMeasurement = m_pMeasurement.get();
    m_data.m_pSourceImage = &m_source;
    m_data.m_pWorkingImage = &m_working;
    m_data.m_pCertLogo = &m_logo;
    // The path and date are fixed so that the text pdftotext extracts can be matched exactly.
    m_data.m_strImagePath = "/home/collector/scans/sample-stamp.bmp";
    m_data.m_strDate = "July 04, 2025";
    m_data.m_bColorPrinter = 1;
  }
  bool m_bReady = false;
  CStampImage m_source, m_working, m_logo;
  std::unique_ptr<CMeasurement> m_pMeasurement;
  CCertificateData m_data;
};

}  // namespace

// Writes one Letter PDF at 600 dpi for a colour printer and one for a black-and-white printer,
// then checks page count, page size and texts, and leaves a PNG of each for a look by eye.
TEST(CertificatePdf, OneLetterPageWithTheTextsRenderedForALook) {
  CStampFixture stamp;
  ASSERT_TRUE(stamp.m_bReady);
  ASSERT_FALSE(stamp.m_data.m_strGradeLine.empty());
  const struct {
    const char* pszName;
    int bColorPrinter;
  } kPrinters[] = {{"certificate-colour", 1}, {"certificate-bw", 0}};
  for (const auto& printer : kPrinters) {
    SCOPED_TRACE(printer.pszName);
    // The same fixture is reused; only the printer flag changes between the two passes.
    stamp.m_data.m_bColorPrinter = printer.bColorPrinter;
    const QString strPdf = OutputDir() + "/" + printer.pszName + ".pdf";
    // Removing the old file first keeps a PDF from an earlier run from passing the checks.
    QFile::remove(strPdf);
    const CResult<void> written =
        WriteCertificatePdf(stamp.m_data, strPdf, QPageSize(QPageSize::Letter), 600);
    ASSERT_TRUE(written) << written.Message();

    bool bRan = false;
    const QString strInfo = RunTool("pdfinfo", {strPdf}, &bRan);
    // GTEST_SKIP returns from the whole test, so without poppler only the first PDF is written and
    // nothing is checked.
    if (!bRan)
      GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_TRUE(strInfo.contains(QRegularExpression("Pages:\\s+1\\n"))) << strInfo.toStdString();
    // Letter is 8.5 by 11 inches, and at 72 points per inch that is 612 by 792 points.
    EXPECT_TRUE(strInfo.contains("612 x 792 pts")) << strInfo.toStdString();

    // "-layout" keeps the page's columns together on each line, and "-" sends the text to standard
    // output, where RunTool collects it.
    const QString strText = RunTool("pdftotext", {"-layout", strPdf, "-"}, &bRan);
    ASSERT_TRUE(bRan);
    for (const QString& strExpected :
         {QString(CERTIFICATE_TITLE), QString::fromStdString(stamp.m_data.m_strGradeLine),
          QString("July 04, 2025"), QString("Version 1.77.01"), QString("Feature Specifications"),
          QString("Perforate"), QString("Source: /home/collector/scans/sample-stamp.bmp"),
          QString::fromUtf8("Scorix\u2122")})
      EXPECT_TRUE(strText.contains(strExpected)) << strExpected.toStdString() << "\n"
                                                 << strText.toStdString();

    const QString strPrefix = OutputDir() + "/" + printer.pszName;
    // -singlefile drops pdftoppm's page-number suffix, so the picture is exactly strPrefix plus
    // ".png".
    RunTool("pdftoppm", {"-r", "100", "-png", "-singlefile", strPdf, strPrefix}, &bRan);
    ASSERT_TRUE(bRan);
    const QImage png(strPrefix + ".png");
    // At 100 dpi a Letter page is 8.5 x 100 = 850 by 11 x 100 = 1100 pixels.
    ASSERT_EQ(png.size(), QSize(850, 1100));
  }
}

TEST(CertificatePdf, OverlaysKeepThePrinterColoursOnThePage) {
  CStampFixture stamp;
  ASSERT_TRUE(stamp.m_bReady);
  const QString strPdf = OutputDir() + "/certificate-overlay-check.pdf";
  // Written with WriteCertificatePdf's default page size and resolution.
  ASSERT_TRUE(WriteCertificatePdf(stamp.m_data, strPdf));
  bool bRan = false;
  const QString strPrefix = OutputDir() + "/certificate-overlay-check";
  RunTool("pdftoppm", {"-r", "150", "-png", "-singlefile", strPdf, strPrefix}, &bRan);
  if (!bRan)
    GTEST_SKIP() << "poppler-utils are not installed";
  const QImage png(strPrefix + ".png");
  ASSERT_FALSE(png.isNull());
  // Orange lines only in the second picture (the right half of the upper page).
  int nLeftOrange = 0, nRightOrange = 0;
  // Only the top half of the rendered page is scanned.
  for (int y = 0; y < png.height() / 2; ++y)
    for (int x = 0; x < png.width(); ++x) {
      const QRgb p = png.pixel(x, y);
      // A pixel counts as orange when red is above 200, green is between 90 and 170 and blue is
      // below 60; for example (255, 128, 0) counts, while pure red (255, 0, 0) does not.
      if (qRed(p) > 200 && qGreen(p) > 90 && qGreen(p) < 170 && qBlue(p) < 60) {
        // Pixels are split between the halves at width / 2.
        ++(x < png.width() / 2 ? nLeftOrange : nRightOrange);
      }
    }
  EXPECT_EQ(nLeftOrange, 0);
  // The left half must have no orange at all, while the right half needs more than 100 orange
  // pixels.
  EXPECT_GT(nRightOrange, 100);
}

TEST(CertificatePdf, PaperSizeAndUnwritablePath) {
  CStampFixture stamp;
  const QString strPdf = OutputDir() + "/certificate-a4.pdf";
  ASSERT_TRUE(WriteCertificatePdf(stamp.m_data, strPdf, QPageSize(QPageSize::A4), 300));
  bool bRan = false;
  const QString strInfo = RunTool("pdfinfo", {strPdf}, &bRan);
  // Without pdfinfo only the paper-size check is skipped; the unwritable-path part below still
  // runs.
  if (bRan) {
    EXPECT_TRUE(strInfo.contains("(A4)")) << strInfo.toStdString();
  }

  // The folder named here is never created, so the file cannot be opened.
  const QString strBad = OutputDir() + "/no such folder/certificate.pdf";
  const CResult<void> bad =
      WriteCertificatePdf(stamp.m_data, strBad, QPageSize(QPageSize::Letter), 600);
  EXPECT_FALSE(bad);
  // The failure message has to name the full path that could not be written.
  EXPECT_NE(bad.Message().find(strBad.toStdString()), std::string::npos) << bad.Message();
  EXPECT_FALSE(QFile::exists(strBad));
}

TEST(CertificatePrinting, OnePagePerCopyWhateverRangeWasAskedFor) {
  CStampFixture stamp;
  const QString strPdf = OutputDir() + "/certificate-printed.pdf";
  QFile::remove(strPdf);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(strPdf);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  // A page range of 2 to 5 and two copies are asked for, to show PrintCertificate resets the range
  // to its single page.
  printer.setFromTo(2, 5);
  printer.setCopyCount(2);
  const CResult<void> printed = PrintCertificate(printer, stamp.m_data);
  ASSERT_TRUE(printed) << printed.Message();
  EXPECT_EQ(printer.fromPage(), 1);
  EXPECT_EQ(printer.toPage(), 1);
  EXPECT_EQ(printer.docName(), "Centrova");
  bool bRan = false;
  const QString strInfo = RunTool("pdfinfo", {strPdf}, &bRan);
  if (!bRan)
    GTEST_SKIP() << "poppler-utils are not installed";
  // When the printer makes copies itself the PDF holds one page; otherwise the two copies appear
  // as two pages.
  const int nPages = printer.supportsMultipleCopies() ? 1 : 2;
  EXPECT_TRUE(strInfo.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(nPages))))
      << strInfo.toStdString();
  const QString strText = RunTool("pdftotext", {strPdf, "-"}, &bRan);
  // The title appears once per page, so its count must equal the page count.
  EXPECT_EQ(strText.count(CERTIFICATE_TITLE), nPages);
}

TEST(CertificatePrinting, JobThatCannotStartIsReported) {
  CStampFixture stamp;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The output file lies in a folder that does not exist, so the job cannot start.
  printer.setOutputFileName(OutputDir() + "/no such folder/printed.pdf");
  const CResult<void> printed = PrintCertificate(printer, stamp.m_data);
  EXPECT_FALSE(printed);
  EXPECT_EQ(printed.Message(), "Could not start print job.");
}

TEST(CertificatePrinting, PrintDialogOffersPageOneOnlyAndCancelPrintsNothing) {
  CStampFixture stamp;
  const QString strPdf = OutputDir() + "/certificate-cancelled.pdf";
  QFile::remove(strPdf);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(strPdf);
  int nMin = -1, nMax = -1;
  // The zero-delay timer fires once the modal dialog's event loop runs; it reads the offered
  // range, then rejects. If the active modal widget is not a QPrintDialog, nMin and nMax stay -1
  // and the checks fail.
  QTimer::singleShot(0, [&] {
    auto* pDialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!pDialog)
      return;
    nMin = pDialog->minPage();
    nMax = pDialog->maxPage();
    pDialog->reject();
  });
  const CResult<EPrintOutcome> outcome = PrintCertificateWithDialog(printer, stamp.m_data, nullptr);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome.Value(), EPrintOutcome::Cancelled);
  EXPECT_EQ(nMin, 1);
  EXPECT_EQ(nMax, 1);
  // Cancelling the dialog must leave no output file behind.
  EXPECT_FALSE(QFile::exists(strPdf));
}

TEST(CertificatePrinting, PreviewShowsOnePage) {
  CStampFixture stamp;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  int nPages = -1;
  // Records the preview's page count, saves a 700 x 900 screenshot fitted to the page, then
  // rejects so that PreviewCertificate returns.
  QTimer::singleShot(0, [&nPages] {
    auto* pDialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!pDialog)
      return;
    if (auto* pWidget = pDialog->findChild<QPrintPreviewWidget*>()) {
      nPages = pWidget->pageCount();
      pDialog->resize(700, 900);
      pWidget->fitInView();
      pDialog->grab().save(OutputDir() + "/certificate-preview.png");
    }
    pDialog->reject();
  });
  // Blocks until the preview dialog is closed; nPages stays -1 if the timer found no preview
  // dialog.
  PreviewCertificate(printer, stamp.m_data, nullptr);
  EXPECT_EQ(nPages, 1);
}

TEST(CertificatePrinting, PrintSetupChoosesPaperAndOrientation) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  CPrintSetupDialog dialog(printer);
  // findText returns -1 when A4 is not offered, which the next assertion catches.
  const int nA4 = dialog.PaperBox()->findText(QPageSize(QPageSize::A4).name());
  ASSERT_GE(nA4, 0);
  EXPECT_EQ(dialog.PaperBox()->currentText(), QPageSize(QPageSize::Letter).name());
  dialog.PaperBox()->setCurrentIndex(nA4);
  dialog.LandscapeButton()->setChecked(true);
  // The printer only changes when Apply is called; picking the combo entry and the radio button
  // alone does not change it.
  dialog.Apply();
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(CertificatePdf, CommandLineCertificateOfAGradedScan) {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  CStampImage scan;
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
  const QString strScan = OutputDir() + "/certificate-scan.bmp";
  // Save is checked against 1 for success.
  ASSERT_EQ(scan.Save(strScan.toStdString().c_str()), 1);
  CScanRequest request;
  request.m_strPath = strScan.toStdString();
  // The scan is kept with the grading; the end of this test shows that writing fails without it.
  request.m_bKeepScan = true;
  const std::shared_ptr<const CScanGrading> pGrading = GradeScan(request);
  ASSERT_TRUE(pGrading->m_bGraded) << pGrading->m_strError;

  // The existing test application must still be the instance after this object is constructed.
  const CCertificateApp app;  // an application exists already: this one must leave it alone
  EXPECT_NE(QCoreApplication::instance(), nullptr);
  CScanCertificateOptions options;
  // This test never writes this logo file, so the certificate is made without a logo.
  options.m_strLogoPath = (OutputDir() + "/no-logo-here.bmp").toStdString();
  options.m_strDate = "July 04, 2025";
  const QString strPdf = OutputDir() + "/certificate-cli.pdf";
  const CResult<void> written = WriteScanCertificatePdf(*pGrading, strPdf.toStdString(), options);
  ASSERT_TRUE(written) << written.Message();
  bool bRan = false;
  const QString strText = RunTool("pdftotext", {"-layout", strPdf, "-"}, &bRan);
  if (!bRan)
    GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_TRUE(strText.contains(QString::fromStdString(pGrading->m_pResult->m_strGradeText)))
      << strText.toStdString();
  EXPECT_TRUE(strText.contains("Source: " + strScan)) << strText.toStdString();
  // A stamp of a page names its place on the page after the scan.
  options.m_strStamp = "stamp 2 of 4";
  // Overwrites the same PDF, now with the stamp's place appended to the source line.
  ASSERT_TRUE(WriteScanCertificatePdf(*pGrading, strPdf.toStdString(), options));
  EXPECT_TRUE(RunTool("pdftotext", {"-layout", strPdf, "-"}, &bRan)
                  .contains("Source: " + strScan + ", stamp 2 of 4"));
  // strText is still the text of the first PDF; its image line must give the scan's width and
  // height.
  EXPECT_TRUE(strText.contains(
      QRegularExpression(QString("Image\\s+%1\\s+%2").arg(truth.m_nWidth).arg(truth.m_nHeight))));

  // A grading with only a path set has never been graded, so writing its certificate must fail.
  CScanGrading failed;
  failed.m_strPath = strScan.toStdString();
  EXPECT_FALSE(WriteScanCertificatePdf(failed, strPdf.toStdString(), options));

  // The page draws the grading's own scan and working image; it does not read the file again.
  request.m_bKeepScan = false;
  const std::shared_ptr<const CScanGrading> pNotKept = GradeScan(request);
  ASSERT_TRUE(pNotKept->m_bGraded);
  const CResult<void> notKept = WriteScanCertificatePdf(*pNotKept, strPdf.toStdString(), options);
  EXPECT_FALSE(notKept);
  EXPECT_NE(notKept.Message().find("not kept"), std::string::npos) << notKept.Message();
}

TEST(CertificateData, MadeFromAGradedScanShowsItsReportAndImages) {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  // Only the top margin is changed from the spec's defaults.
  spec.m_dMarginMm[1] = 1.0;
  CStampImage scan;
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
  const std::string strScan = (OutputDir() + "/certificate-data.bmp").toStdString();
  ASSERT_EQ(scan.Save(strScan.c_str()), 1);
  CScanRequest request;
  request.m_strPath = strScan;
  request.m_bKeepScan = true;
  const std::shared_ptr<const CScanGrading> pGrading = GradeScan(request);
  ASSERT_TRUE(pGrading->m_bGraded);

  const CCertificateData data = MakeCertificateData(*pGrading);
  const CGradeReport& report = *pGrading->m_pReport;
  // Each pair binds references to one page string and the matching report string, so the loop
  // compares them field by field without copying.
  const struct {
    const std::string& strPage;
    const std::string& strReport;
  } kTexts[] = {{data.m_strHorzOffset, report.m_strHorzVerdict},
                {data.m_strVertOffset, report.m_strVertVerdict},
                {data.m_strTopRatio, report.m_strTopRatio},
                {data.m_strBottomRatio, report.m_strBottomRatio},
                {data.m_strEdgeRatio, report.m_strEdgeRatio},
                {data.m_strGradeWord, report.m_strGrade},
                {data.m_strBalanceKind, report.m_strBalanceLabel},
                {data.m_strGradeLine, report.m_strGradeText}};
  for (const auto& text : kTexts)
    EXPECT_EQ(text.strPage, text.strReport);
  EXPECT_FALSE(data.m_strGradeLine.empty());
  // The page stores the horizontal centering as an integer and the report stores it as text, so
  // they are compared through std::to_string.
  EXPECT_EQ(std::to_string(data.m_nHorzCentering), report.m_strHorzPercent);
  EXPECT_EQ(data.m_nStampWidthPx, pGrading->m_pResult->m_nStampWidth);
  // The data points at the grading's own measurement and images instead of copying them.
  EXPECT_EQ(data.m_pMeasurement, pGrading->m_pMeasurement.get());
  EXPECT_EQ(data.m_pSourceImage, pGrading->m_pSourceImage.get());
  EXPECT_EQ(data.m_pWorkingImage, pGrading->m_pWorkingImage.get());
  EXPECT_EQ(data.m_strImagePath, strScan);
}

// The page of a scan with a line placed by hand: its millimetres, placed lines and details are
// the snapshot's, not the measured lines'.
TEST(CertificateData, MadeFromASnapshotWithAPlacedLine) {
  CSampleSpec spec;
  spec.m_nDpi = 300;
  // Held by shared_ptr because the document's Open takes the scan that way.
  auto pScan = std::make_shared<CStampImage>();
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, *pScan, truth));
  CScanDocument document;
  ASSERT_TRUE(document.Open(pScan, "scan"));
  ASSERT_TRUE(document.Measure());
  // The certificate made before any line is placed by hand, to compare against.
  const CCertificateData measured = MakeCertificateData(*document.Snapshot());

  const CFeatureLine& frame = *document.Measured()->m_pFrame[ESide::Left];
  // Both ends move 40 pixels right, so the placed left frame stays parallel to the measured one.
  CHandLine moved = EndsOfLine(frame, truth.m_nWidth, truth.m_nHeight);
  moved.m_dFromX += 40;
  moved.m_dToX += 40;
  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Frame) = moved;
  document.SetHandLines(lines);
  document.SetDetails({"Ruritania", "SG 12a", "thin"});
  const std::shared_ptr<const CScanGrading> pSnapshot = document.Snapshot();
  const CCertificateData data = MakeCertificateData(*pSnapshot);

  // The expected millimetres are recomputed from the snapshot's result at its own dpi.
  const CMetricSizes mm = MetricSizes(*pSnapshot->m_pResult, pSnapshot->m_nDpi);
  EXPECT_EQ(data.m_strMarginMm[ESide::Left], HundredthsText(mm.m_dMarginMm[ESide::Left]));
  // Only the left margin follows the moved frame; the right margin text is unchanged.
  EXPECT_NE(data.m_strMarginMm[ESide::Left], measured.m_strMarginMm[ESide::Left]);
  EXPECT_EQ(data.m_strMarginMm[ESide::Right], measured.m_strMarginMm[ESide::Right]);
  EXPECT_EQ(data.m_pMeasurement, pSnapshot->m_pMeasurement.get());
  // The page names which lines were placed by hand, here only the left frame.
  EXPECT_EQ(data.m_strHandLines, "left frame");
  EXPECT_EQ(data.m_details.m_strCountry, "Ruritania");
  EXPECT_EQ(data.m_strNotation, measured.m_strNotation) << "the gauge stays with a placed line";
  EXPECT_EQ(data.m_strResolution, "300 dpi (from the file)");
}
