#include "tests/app/QtTestEnvironment.h"

#include "app/ImageAdapter.h"
#include "app/ImagePopupWnd.h"
#include "grading/ScanGrader.h"
#include "image/StampImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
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

TEST_F(PopupTest, ResultWindowHasACaptionButNoCloseBox) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  const CImagePopupWnd* pWnd = m_pView->m_pResultWnd.get();
  ASSERT_NE(pWnd, nullptr);
  EXPECT_TRUE(pWnd->windowFlags() & Qt::WindowTitleHint);
  EXPECT_FALSE(pWnd->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(pWnd->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(pWnd->size(), QSize(m_pView->Snapshot()->m_pMeasuredImage->GetWidth() + 4,
                                m_pView->Snapshot()->m_pMeasuredImage->GetHeight() + 4));
  EXPECT_EQ(pWnd->minimumSize(), pWnd->maximumSize());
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
