// Renders each dialog to PNG files in the build folder (screenshots/) for review, and a sheet
// of the stamp picture for every kind of edge and frame.

#include "tests/dialogs/DialogTestEnvironment.h"

#include "dialogs/DialogIds.h"
#include "tools/featureart/FeatureArt.h"
#include "dialogs/FeatureSpecDlg.h"
#include "engine/Measurement.h"
#include "engine/MeasuringPass.h"
#include "dialogs/PerfMeasureDlg.h"
#include "dialogs/StampDetailsDlg.h"
#include "engine/PixelGrid.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesDlg.h"
#include "tests/common/SampleRun.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace {

using DialogScreenshotTest = CDialogFixture;

// The dialog is shown before grab so it has its layout. A null image stops the test, while a
// failed save only marks it failed; both messages name the file.
void Save(QWidget& dialog, const char* pszName) {
  dialog.show();
  const QImage image = dialog.grab().toImage();
  ASSERT_FALSE(image.isNull()) << pszName;
  EXPECT_TRUE(image.save(ScreenshotDir() + "/" + pszName)) << pszName;
}

TEST_F(DialogScreenshotTest, FeatureSpecificationDialog) {
  CMeasurement measurement;
  CFeatureSpecDlg dlg(&measurement, 1);
  dlg.OnInitDialog();
  Save(dlg, "feature-spec-dialog.png");
  // Five clicks give sides of different kinds, so the second screenshot shows several pictures at
  // once.
  for (const int nId : {IDC_FS_LEFT_IMPERF, IDC_FS_TOP_ORNATE, IDC_FS_RIGHT_FREEFORM,
                        IDC_FS_BOTTOM_PARTIAL, IDC_FS_LEFT_PERFS_CUT})
    dlg.FeatureButton(nId)->click();
  Save(dlg, "feature-spec-dialog-mixed.png");
}

TEST_F(DialogScreenshotTest, PerforationMeasuringDialog) {
  CSampleSpec spec;
  spec.m_nDpi = 600;
  // Prepare copies these edge codes into the measurement. Left and right are set to 'I'.
  spec.m_chEdge[SideIndex(ESide::Left)] = spec.m_chEdge[SideIndex(ESide::Right)] = 'I';
  CSampleRun run;
  ASSERT_TRUE(run.Prepare(spec));
  // The dialog only has measured lines and perforation rows to show once Measure has returned 1.
  ASSERT_EQ(
      CMeasuringPass(run.working, run.bank, run.pMeasurement, run.pMeasured, run.pPerf).Measure(),
      1);
  CPerfMeasureDlg dlg(run.pMeasurement.get(), 600);
  dlg.OnInitDialog();
  Save(dlg, "perf-measure-dialog.png");
}

TEST_F(DialogScreenshotTest, StampDetailsDialog) {
  CStampDetailsDlg dlg({"Ruritania", "SG 12a", "thin spot at top, gum disturbed"});
  dlg.OnInitDialog();
  Save(dlg, "stamp-details-dialog.png");
}

TEST_F(DialogScreenshotTest, PreferencesDialog) {
  CPreferences prefs;
  prefs.m_strImageDir = "/home/collector/scans";
  prefs.m_strAcrobatDir = "acro";
  CPreferencesDlg dlg(prefs);
  dlg.OnInitDialog();
  Save(dlg, "preferences-dialog.png");
}

// Every edge and frame kind on every side, three times enlarged.
TEST_F(DialogScreenshotTest, SheetOfStampPictures) {
  // In each row the first four letters are the edge codes and the last four the frame codes; the
  // caption splits them that way.
  const char* rows[] = {"PPPPSSSS", "IIIISSSS", "PPPPOOOO", "PPPPPPPP",
                        "PPPPFFFF", "PPPPNNNN", "IPIPOSFN", "PIPINFOP"};
  const int nScale = 3;
  const QImage first = ComposeFeaturePictures(rows[0]);
  // A cell is the picture enlarged three times, plus 12 pixels of width and 26 of height for the
  // 20-pixel caption and margins. For example, a 100 x 80 picture gives a 312 x 266 cell.
  const QSize cell = first.size() * nScale + QSize(12, 26);
  QImage sheet(cell.width() * 4, cell.height() * 2, QImage::Format_RGB32);
  sheet.fill(QColor(0xe8, 0xe8, 0xe8));
  QPainter p(&sheet);
  p.setFont(QFont("Liberation Sans", 12));
  for (int i = 0; i < 8; ++i) {
    // i % 4 picks the column and i / 4 the row, so the eight rows fill the 4 x 2 grid exactly; for
    // example, i = 5 lands in column 1, row 1.
    const QPoint at((i % 4) * cell.width() + 6, (i / 4) * cell.height() + 4);
    p.drawText(QRect(at, QSize(cell.width(), 20)), Qt::AlignLeft,
               QString("edges %1  frames %2")
                   .arg(QString::fromLatin1(rows[i], 4))
                   .arg(QString::fromLatin1(rows[i] + 4, 4)));
    // Each picture is scaled to the first one's enlarged size, so it fits its cell even if its own
    // size differs.
    p.drawImage(at + QPoint(0, 20), ComposeFeaturePictures(rows[i]).scaled(first.size() * nScale));
  }
  p.end();
  EXPECT_TRUE(sheet.save(ScreenshotDir() + "/feature-spec-pictures.png"));
}

}  // namespace
