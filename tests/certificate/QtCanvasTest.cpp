// The canvas over QPainter: image blocks into QImage, the stand-in fonts of this system,
// text placed by its top and centre, and images drawn pixel for pixel.

#include "tests/certificate/CertificateTestSupport.h"
#include "certificate/QtCertificateCanvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Information header, colour table and rows of a 2 x 2 bitmap.
struct CDib {
  // m_info is a 40-byte information header followed by 4 bytes per colour-table entry; m_bits
  // holds the rows exactly as given.
  std::vector<std::uint8_t> m_info;
  std::vector<std::uint8_t> m_bits;
};

// The width is always 2; a negative nHeight gives top-down rows, and nCompression fills the
// header's compression field.
CDib MakeDib(int nBits, int nHeight, const std::vector<QRgb>& table,
             const std::vector<std::vector<std::uint8_t>>& rows, int nCompression = 0) {
  CDib dib;
  dib.m_info.assign(40 + 4 * table.size(), 0);
  const auto put32 = [&](int nOffset, std::uint32_t n) {
    for (int i = 0; i < 4; ++i)
      dib.m_info[static_cast<std::size_t>(nOffset + i)] = static_cast<std::uint8_t>(n >> (8 * i));
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, static_cast<std::uint32_t>(nHeight));
  dib.m_info[12] = 1;
  dib.m_info[14] = static_cast<std::uint8_t>(nBits);
  put32(16, static_cast<std::uint32_t>(nCompression));
  for (std::size_t i = 0; i < table.size(); ++i) {
    dib.m_info[40 + 4 * i] = static_cast<std::uint8_t>(qBlue(table[i]));
    dib.m_info[40 + 4 * i + 1] = static_cast<std::uint8_t>(qGreen(table[i]));
    dib.m_info[40 + 4 * i + 2] = static_cast<std::uint8_t>(qRed(table[i]));
  }
  // Rows are joined as given, so each one must already be padded to 4 bytes; a 24-bit row of two
  // pixels is 6 bytes plus 2 padding bytes.
  for (const auto& row : rows)
    dib.m_bits.insert(dib.m_bits.end(), row.begin(), row.end());
  return dib;
}

// Entry i is (i, 255 - i, i / 2), so every index maps to a distinct colour that a test can look
// for.
std::vector<QRgb> Table(int nEntries) {
  std::vector<QRgb> table;
  for (int i = 0; i < nEntries; ++i)
    table.push_back(qRgb(i, 255 - i, i / 2));
  return table;
}

// Bounding box of the non-white pixels.
QRect InkBounds(const QImage& image) {
  QRect bounds;
  // Pixels darker than grey 128 are united into the bounds; a page with no dark pixel gives a null
  // rectangle.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128)
        bounds |= QRect(x, y, 1, 1);
  return bounds;
}

QImage WhitePage(int nWidth, int nHeight, int nDpi) {
  QImage image(nWidth, nHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  // 600 dpi gives 600 / 0.0254 = 23622.05 dots per metre, which rounds to 23622.
  const int nDotsPerMetre = static_cast<int>(nDpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(nDotsPerMetre);
  image.setDotsPerMeterY(nDotsPerMetre);
  return image;
}

}  // namespace

TEST(DibToQImage, EveryDepthBottomUpAndTopDown) {
  const std::vector<QRgb> two = {qRgb(10, 20, 30), qRgb(200, 100, 50)};
  // In bottom-up cases the first row given is the bottom one: for 1 bit, 0x80 puts index 1 at
  // bottom left and 0 at bottom right. For 5-5-5, 0x4210 has 16 in each channel, and 16 expands to
  // 132. Rows of 24 bits carry 2 padding bytes, and 32-bit pixels ignore their fourth byte.
  const struct {
    const char* pszName;
    CDib dib;
    QRgb topLeft, topRight, bottomLeft, bottomRight;
  } kCases[] = {
      {"1 bit", MakeDib(1, 2, two, {{0x80, 0, 0, 0}, {0x40, 0, 0, 0}}), two[0], two[1], two[1],
       two[0]},
      {"4 bits", MakeDib(4, 2, Table(16), {{0xF0, 0, 0, 0}, {0x3C, 0, 0, 0}}), Table(16)[3],
       Table(16)[12], Table(16)[15], Table(16)[0]},
      {"8 bits", MakeDib(8, 2, Table(256), {{255, 0, 0, 0}, {7, 200, 0, 0}}), Table(256)[7],
       Table(256)[200], Table(256)[255], Table(256)[0]},
      {"16 bits 5-5-5", MakeDib(16, 2, {}, {{0x1F, 0x00, 0x10, 0x42}, {0x00, 0x7C, 0xE0, 0x03}}),
       qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(132, 132, 132)},
      {"24 bits", MakeDib(24, 2, {}, {{9, 8, 7, 12, 11, 10, 0, 0}, {3, 2, 1, 6, 5, 4, 0, 0}}),
       qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)},
      {"32 bits", MakeDib(32, 2, {}, {{9, 8, 7, 0, 12, 11, 10, 0}, {3, 2, 1, 0, 6, 5, 4, 0}}),
       qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)},
      {"24 bits top-down",
       MakeDib(24, -2, {}, {{3, 2, 1, 6, 5, 4, 0, 0}, {9, 8, 7, 12, 11, 10, 0, 0}}), qRgb(1, 2, 3),
       qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // Each case's 2 x 2 bitmap is converted and its four corners compared.
    const QImage image = DibToQImage(c.dib.m_info.data(), c.dib.m_bits.data());
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), c.topLeft);
    EXPECT_EQ(image.pixel(1, 0), c.topRight);
    EXPECT_EQ(image.pixel(0, 1), c.bottomLeft);
    EXPECT_EQ(image.pixel(1, 1), c.bottomRight);
  }
}

// Returns a null image for compression 1, a 2-bit depth, zero height and a missing header.
TEST(DibToQImage, LayoutsNotDrawnGiveNullImages) {
  const std::vector<std::uint8_t> bits(64, 0);
  EXPECT_TRUE(DibToQImage(MakeDib(8, 2, Table(256), {}, 1).m_info.data(), bits.data()).isNull());
  EXPECT_TRUE(DibToQImage(MakeDib(2, 2, Table(4), {}).m_info.data(), bits.data()).isNull());
  EXPECT_TRUE(DibToQImage(MakeDib(24, 0, {}, {}).m_info.data(), bits.data()).isNull());
  EXPECT_TRUE(DibToQImage(nullptr, bits.data()).isNull());
}

TEST(CertificateFonts, MissingFacesUseTheirMetricCompatibleStandIns) {
  const QStringList installed = QFontDatabase::families();
  const struct {
    const char* pszFace;
    const char* pszStandIn;
    int nWeight;
  } kCases[] = {
      {"Times New Roman", "Liberation Serif", QFont::Normal},
      {"Arial", "Liberation Sans", QFont::Normal},
      {"Arial Narrow", "Liberation Sans Narrow", QFont::Normal},
      {"Arial Black", "Liberation Sans", QFont::Black},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszFace);
    const CFaceChoice choice = ResolveFace(c.pszFace);
    if (installed.contains(c.pszFace, Qt::CaseInsensitive)) {
      EXPECT_EQ(choice.m_strFamily, c.pszFace);
      continue;
    }
    if (!installed.contains(c.pszStandIn, Qt::CaseInsensitive))
      GTEST_SKIP() << c.pszStandIn << " is not installed";
    EXPECT_EQ(choice.m_strFamily, c.pszStandIn);
    EXPECT_EQ(choice.m_nWeight, c.nWeight);
    // The font really used is the stand-in, at the size the page asks for.
    const QFont font = CertificateFont(c.pszFace, 100, 600);
    // 100 tenths of a point at 600 dpi is 10 / 72 * 600 = 83.3, truncated to 83 pixels.
    EXPECT_EQ(font.pixelSize(), 83);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), c.pszStandIn);
    if (c.nWeight == QFont::Black) {
      // The Black weight only has to come out at least bold.
      EXPECT_GE(info.weight(), static_cast<int>(QFont::Bold));
    }
  }
}

TEST(CertificateFonts, SizeInTenthsOfAPointForTheDevice) {
  // 18 points is 18 / 72 inch, which is 150 pixels at 600 dpi; likewise 8.4 points gives 70, 7.2
  // gives 60, 12 at 300 dpi gives 50 and 12 at 1200 dpi gives 200.
  EXPECT_EQ(FontPixelHeight(180, 600), 150);
  EXPECT_EQ(FontPixelHeight(100, 600), 83);  // 83.3 truncated
  EXPECT_EQ(FontPixelHeight(84, 600), 70);
  EXPECT_EQ(FontPixelHeight(72, 600), 60);
  EXPECT_EQ(FontPixelHeight(120, 300), 50);
  EXPECT_EQ(CertificateFont("Arial", 120, 1200).pixelSize(), 200);
}

TEST(QtCertificateCanvas, TextIsPlacedByItsTopAndItsCentre) {
  QImage page = WhitePage(800, 400, 600);
  QPainter painter(&page);
  CQtCertificateCanvas canvas(painter);
  canvas.SelectFont("Arial", 100);
  EXPECT_EQ(canvas.SelectedFont().m_strFace, "Arial");
  EXPECT_EQ(canvas.SelectedFont().m_nTenths, 100);
  const QFontMetrics metrics = painter.fontMetrics();
  const int nCell = canvas.GetCellHeight();
  // The cell height is the font's ascent plus its descent.
  EXPECT_EQ(nCell, metrics.ascent() + metrics.descent());
  // The cell must be at least the 83-pixel font size and at most 110 pixels.
  EXPECT_GE(nCell, 83);
  EXPECT_LE(nCell, 110);
  const CTextExtent extent = canvas.GetTextExtent("HHHH");
  EXPECT_EQ(extent.m_nHeight, nCell);
  EXPECT_EQ(extent.m_nWidth, metrics.horizontalAdvance("HHHH"));

  canvas.SetTextAlign(ETextAlign::Center);
  // x = 400 is the text's centre and y = 100 is the top of its cell.
  canvas.TextOut(400, 100, "HHHH");
  painter.end();
  const QRect ink = InkBounds(page);
  ASSERT_FALSE(ink.isNull());
  // The capitals' tops sit a cap height below the ascent line; their centre on x.
  EXPECT_NEAR(ink.top(), 100 + metrics.ascent() - metrics.capHeight(), 3);
  // H has no descender, so its ink ends at the baseline, one ascent below the top.
  EXPECT_NEAR(ink.bottom() + 1, 100 + metrics.ascent(), 2);
  EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 400.0, 4.0);
}

TEST(QtCertificateCanvas, LeftTextLinesAndImagesPixelForPixel) {
  QImage page = WhitePage(400, 300, 600);
  {
    // The painter lives inside this block, so it has finished drawing before the pixels are read.
    QPainter painter(&page);
    CQtCertificateCanvas canvas(painter);
    canvas.SelectFont("Times New Roman", 180);
    canvas.SetTextAlign(ETextAlign::Left);
    // Left-aligned at x = 20; the ink may start up to 20 pixels later because of the letter's side
    // bearing.
    canvas.TextOut(20, 10, "H");
    canvas.DrawLine(10, 250, 390, 250);
    CStampImage image;
    certtest::MakeImage24(image, 30, 20, qRgb(0, 0, 200));
    // A 30 x 20 image at (300, 40) covers x 300 to 329 and y 40 to 59; the pixels just past each
    // edge stay white, which shows it is drawn without scaling.
    EXPECT_TRUE(image.Draw(canvas.Surface(), 300, 40));
  }
  const QRect text = InkBounds(page.copy(0, 0, 200, 200));
  EXPECT_GE(text.left(), 20);
  EXPECT_LE(text.left(), 20 + 20);
  EXPECT_EQ(page.pixel(200, 250), qRgb(0, 0, 0));
  // The pixel at y = 252 must stay white, so the line is not thick enough to reach it.
  EXPECT_EQ(page.pixel(200, 252), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(300, 40), qRgb(0, 0, 200));
  EXPECT_EQ(page.pixel(329, 59), qRgb(0, 0, 200));
  EXPECT_EQ(page.pixel(330, 59), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(329, 60), qRgb(255, 255, 255));
}
