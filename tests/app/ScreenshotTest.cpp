// Renders the main window and the result window to PNG files in the build folder
// (screenshots/), so that a reviewer can look at them.

#include "tests/app/QtTestEnvironment.h"

#include "app/AboutDlg.h"
#include "tools/samplegen/SampleScan.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

namespace {

using ScreenshotTest = CFrameFixture;

TEST_F(ScreenshotTest, MainWindowAndResultWindowToPng) {
  // Files land under the build folder; mkpath also succeeds when the folder already exists.
  const QString strOut = QString(CENTROVA_BINARY_DIR) + "/screenshots";
  ASSERT_TRUE(QDir().mkpath(strOut));
  CSampleSpec spec;
  spec.m_nDpi = 300;
  spec.m_dMarginMm[0] = 1.2;
  spec.m_dMarginMm[1] = 2.4;
  spec.m_dMarginMm[2] = 2.6;
  spec.m_bTexture = true;
  spec.m_dNoise = 2;
  m_pFrame->show();
  m_pView->OpenImageFile(RenderScan("stamp.bmp", spec));
  // The grabs below need a measured scan, so both the measurement and the result window are
  // required before any picture is taken.
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  ASSERT_NE(m_pView->m_pResultWnd, nullptr);

  const struct {
    QWidget* widget;
    const char* name;
  } shots[] = {
      {m_pFrame.get(), "main-window.png"},
      {m_pView->m_pResultWnd.get(), "result-window.png"},
      {m_pView->m_pScanWnd.get(), "scan-window.png"},
  };
  for (const auto& shot : shots) {
    // grab renders the widget into a pixmap even on the offscreen platform; a null image means
    // nothing was drawn, and the name tells which shot failed.
    const QImage image = shot.widget->grab().toImage();
    ASSERT_FALSE(image.isNull()) << shot.name;
    EXPECT_TRUE(image.save(strOut + "/" + shot.name)) << shot.name;
  }
  m_pView->ShowPerforations();
  // ShowPerforations reuses the result window, so that window is grabbed again for the
  // perforations picture.
  EXPECT_TRUE(m_pView->m_pResultWnd->grab().save(strOut + "/perforations-window.png"));
  CAboutDlg about(m_pFrame.get());
  about.show();
  EXPECT_TRUE(about.grab().save(strOut + "/about-box.png"));
}

}  // namespace
