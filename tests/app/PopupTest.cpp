#include "tests/app/QtTestEnvironment.h"

#include "app/ChecksWnd.h"
#include "app/ImageAdapter.h"
#include "app/ImagePopupWnd.h"
#include "grading/ScanGrader.h"
#include "image/StampImage.h"
#include "tools/samplegen/SampleScan.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QImage>
#include <QPainter>

namespace {

TEST(PopupPlacement, FollowsTheMode) {
  const QSize screen(1000, 800);
  const struct {
    int mode;
    QSize window;
    QSize image;
    QPoint at;
  } cases[] = {
      {1, {300, 200}, {296, 176}, {350, 300}},
      {1, {700, 200}, {696, 176}, {250, 300}},   // wider than half the screen: a quarter in
      {1, {300, 760}, {296, 736}, {350, 40}},    // (800 - 760) / 2 = 20 is above 5 %: 800 / 20
      {1, {300, 1300}, {296, 1276}, {350, 40}},  // negative top
      {2, {300, 200}, {296, 176}, {675, 20}},    // 975 - 300, 2.5 % of 800
      {2, {1100, 200}, {1096, 176}, {-125, 20}},
      {-1, {306, 206}, {300, 200}, {350, 300}},  // centred on the image's size, not the window's
      {0, {306, 206}, {301, 201}, {349, 299}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CImagePopupWnd::PlacePopup(c.mode, screen, c.window, c.image), c.at)
        << "mode " << c.mode;
  // Truncation toward zero of products with a fraction.
  EXPECT_EQ(CImagePopupWnd::PlacePopup(2, QSize(1001, 799), QSize(100, 100), QSize()),
            QPoint(875, 19));
}

class PopupTest : public CFrameFixture {};

TEST_F(PopupTest, NoImageNoWindow) {
  CImagePopupWnd wnd(nullptr, "Identified Features", 1);
  EXPECT_FALSE(wnd.CreatePopup());
  EXPECT_FALSE(wnd.testAttribute(Qt::WA_WState_Created));
  EXPECT_EQ(wnd.m_nWinWidth, 0);
}

TEST_F(PopupTest, StartUpPictureWindowHasNoCaptionAndIsCentredOnTheImage) {
  ASSERT_TRUE(
      QFile::copy(QString(CENTROVA_BINARY_DIR) + "/bin/cvospl.bmp", m_dir.filePath("cvospl.bmp")));
  CStampImage picture("cvospl.bmp");
  ASSERT_GT(picture.GetWidth(), 0);
  CImagePopupWnd wnd(&picture, "a title", -1);
  ASSERT_TRUE(wnd.CreatePopup());
  EXPECT_TRUE(wnd.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(wnd.windowTitle(), "");
  EXPECT_EQ(wnd.m_nWinWidth, picture.GetWidth() + 6);
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_EQ(wnd.pos(), QPoint((screen.width() - picture.GetWidth()) / 2,
                              (screen.height() - picture.GetHeight()) / 2));
  // The picture is painted inside the dialog frame, pixel for pixel.
  wnd.show();
  const QImage shot = wnd.grab().toImage();
  const QImage expected = StampImageToQImage(picture);
  EXPECT_EQ(shot.pixel(3 + 100, 3 + 50), expected.pixel(100, 50));
}

TEST_F(PopupTest, TheViewKeepsTheStartUpPictureAsItsMeasuredImage) {
  // Started without the picture file: the image is there but empty.
  EXPECT_NE(m_pView->m_pShownImage, nullptr);
  EXPECT_EQ(m_pView->m_pShownImage->GetWidth(), 0);
  EXPECT_EQ(m_pView->m_pScanWnd, nullptr);
}

TEST(PopupPlacement, ImageWindowsStandBesideTheMainWindow) {
  const QRect available(0, 0, 1366, 738);  // a laptop screen under a 30-pixel panel
  const struct {
    QRect main;
    int mode;
    QRect slot;
  } kCases[] = {
      {{20, 20, 470, 560}, 1, {494, 0, 436, 738}},  // results next to the form
      {{20, 20, 470, 560}, 2, {930, 0, 436, 738}},  // the scan beyond them
      {{20, 20, 1000, 560}, 1, {0, 0, 683, 738}},   // no room beside: the whole area is shared
      {{20, 20, 1000, 560}, 2, {683, 0, 683, 738}}, {{}, 2, {683, 0, 683, 738}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CImagePopupWnd::PopupSlot(c.mode, available, c.main), c.slot)
        << c.main.width() << " mode " << c.mode;
}

// The checks list opens at the foot of the screen, clear of the form where there is room.
TEST(PopupPlacement, ChecksListOpensUnderTheImagesNotOverTheForm) {
  const QRect available(0, 0, 1366, 768);
  const struct {
    QRect main;
    QRect place;
  } kCases[] = {
      {{20, 20, 468, 596}, {500, 539, 520, 220}},
      {{20, 20, 1200, 596}, {8, 539, 520, 220}},  // no room beside: under the form
  };
  for (const auto& c : kCases) {
    const QRect place = CChecksWnd::FirstPlace(c.main, available);
    EXPECT_EQ(place, c.place) << c.main.width();
    EXPECT_TRUE(available.contains(place.adjusted(-8, -30, 8, 8)));
  }
}

// Both image windows are ordinary windows: a caption with a close box, resizable, fitted
// beside the form and clear of each other.
TEST_F(PopupTest, ImageWindowsCanBeMovedAndResizedAndLeaveTheFormFree) {
  CSampleSpec spec;
  spec.m_nDpi = 1200;  // larger than the screen: fitted
  m_pView->OpenImageFile(RenderScan("stamp.bmp", spec));
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect form = m_pFrame->frameGeometry();
  const CImagePopupWnd* pResult = m_pView->m_pResultWnd.get();
  const CImagePopupWnd* pScan = m_pView->m_pScanWnd.get();
  for (const CImagePopupWnd* pWnd : {pResult, pScan}) {
    ASSERT_NE(pWnd, nullptr);
    SCOPED_TRACE(pWnd->windowTitle().toStdString());
    EXPECT_TRUE(pWnd->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(pWnd->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_LT(pWnd->minimumSize().height(), pWnd->maximumSize().height());
    // Title bar included, whatever frame the window manager gives.
    const QRect outer = pWnd->geometry().marginsAdded(pWnd->FrameMargins());
    EXPECT_TRUE(available.contains(outer));
    EXPECT_FALSE(outer.intersects(form));
  }
  EXPECT_FALSE(pResult->geometry()
                   .marginsAdded(pResult->FrameMargins())
                   .intersects(pScan->geometry().marginsAdded(pScan->FrameMargins())));
  EXPECT_LT(pResult->frameGeometry().left(), pScan->frameGeometry().left());
}

// A place remembered from an earlier run is used again, kept on the screen.
TEST_F(PopupTest, RememberedPlacesAreUsedInsideTheScreen) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    QRect remembered;
    QPoint at;
  } kCases[] = {
      {{600, 100, 400, 500}, {600, 100}},
      {{1200, -50, 400, 500}, {available.right() + 1 - 400, 0}},  // off the screen's corner
  };
  const std::string strScan = RenderScan("stamp.bmp");
  for (const auto& c : kCases) {
    {
      QSettings places(m_dir.filePath(WINDOW_PLACES_FILE), QSettings::IniFormat);
      places.setValue("windows/features", c.remembered);
    }
    m_pView->OpenImageFile(strScan);
    const CImagePopupWnd* pWnd = m_pView->m_pResultWnd.get();
    ASSERT_NE(pWnd, nullptr);
    const QRect outer = pWnd->geometry().marginsAdded(pWnd->FrameMargins());
    EXPECT_EQ(outer.topLeft(), c.at);
    EXPECT_LE(outer.width(), 400);
    EXPECT_LE(outer.height(), 500);
  }
}

TEST(DibToQImage, ReadsEveryDepthBottomUp) {
  // 2 x 2 pixels: top row red, green; bottom row blue, white — in each depth.
  const struct {
    int bits;
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> rows;
  } cases[] = {
      {24, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}},
      {32, {}, {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}},
      {16, {}, {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}},
      {8, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}, {2, 3, 0, 0, 0, 1, 0, 0}},
      {4,
       {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0},
       {0x23, 0, 0, 0, 0x01, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const int nColors = c.bits <= 8 ? 1 << c.bits : 0;
    std::vector<std::uint8_t> info(40 + 4 * nColors, 0);
    info[0] = 40;
    info[4] = 2;
    info[8] = 2;
    info[12] = 1;
    info[14] = static_cast<std::uint8_t>(c.bits);
    std::copy(c.table.begin(), c.table.end(), info.begin() + 40);
    const QImage image = DibToQImage(info.data(), c.rows.data());
    ASSERT_EQ(image.size(), QSize(2, 2)) << c.bits;
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0)) << c.bits;
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0)) << c.bits;
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255)) << c.bits;
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255)) << c.bits;
  }
}

}  // namespace
