// Drawing on a recording canvas: the brand mark, underlines, the two pictures and their
// overlay colours, and what the drawing leaves behind.

#include "certificate/Certificate.h"
#include "tests/certificate/CertificateTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using certtest::CFakeCanvas;

namespace {

std::set<QRgb> ColoursOf(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      colours.insert(image.pixel(x, y) | 0xFF000000u);
  return colours;
}

// A scan 40 x 48 with its working copy, the stamp's edges and frame as straight lines.
struct CScanFixture {
  CScanFixture() {
    certtest::MakeImage24(m_source, 40, 48, qRgb(200, 220, 240));
    certtest::MakeImage24(m_working, 40, 48, qRgb(128, 128, 128));
    certtest::MakeImage24(m_logo, 16, 8, qRgb(10, 20, 30));
    const int edges[4] = {3, 4, 36, 43};
    const int frames[4] = {9, 10, 30, 37};
    m_pMeasurement = certtest::MakeMeasurement(edges, frames, 40, 48);
    m_data.m_pMeasurement = m_pMeasurement.get();
    m_data.m_pSourceImage = &m_source;
    m_data.m_pWorkingImage = &m_working;
    m_data.m_pCertLogo = &m_logo;
    m_data.m_strDate = "July 04, 2025";
  }
  CStampImage m_source, m_working, m_logo;
  std::unique_ptr<CMeasurement> m_pMeasurement;
  CCertificateData m_data;
};

}  // namespace

TEST(CertificateDrawing, BrandMarkSignFollowsTheWord) {
  const struct {
    ETextAlign align;
    int nPoints, x, y;
    int nSignX;
  } kCases[] = {
      // 14 pt: 116 high, cell 133, "Scorix" 6 x 66 = 396 wide.
      {ETextAlign::Center, 14, 2550, 216, 2550 + 396 / 2},
      // 12 pt: 100 high, cell 115, 6 x 57 = 342 wide.
      {ETextAlign::Left, 12, 2970, 3800, 2970 + 342},
  };
  for (const auto& c : kCases) {
    CFakeCanvas canvas;
    canvas.SelectFont("Arial", 100);
    canvas.SetTextAlign(c.align);
    DrawBrandMark(canvas, c.nPoints, c.x, c.y);
    ASSERT_EQ(canvas.m_texts.size(), 2u);
    EXPECT_EQ(canvas.m_texts[0].m_strText, "Scorix");
    EXPECT_EQ(canvas.m_texts[0].m_nX, c.x);
    EXPECT_EQ(canvas.m_texts[0].m_nY, c.y);
    EXPECT_EQ(canvas.m_texts[0].m_align, c.align);
    EXPECT_EQ(canvas.m_texts[0].m_font.m_strFace, "Arial Black");
    EXPECT_EQ(canvas.m_texts[0].m_font.m_nTenths, c.nPoints * 10);
    EXPECT_EQ(canvas.m_texts[1].m_strText, "\u2122");
    EXPECT_EQ(canvas.m_texts[1].m_nX, c.nSignX);
    EXPECT_EQ(canvas.m_texts[1].m_nY, c.y);
    EXPECT_EQ(canvas.m_texts[1].m_align, ETextAlign::Left);
    EXPECT_EQ(canvas.m_texts[1].m_font.m_strFace, "Arial Narrow");
    EXPECT_EQ(canvas.m_texts[1].m_font.m_nTenths, c.nPoints * 6);
    // The caller's font comes back; the alignment is left.
    EXPECT_EQ(canvas.m_font.m_strFace, "Arial");
    EXPECT_EQ(canvas.m_font.m_nTenths, 100);
    EXPECT_EQ(canvas.m_align, ETextAlign::Left);
  }
}

TEST(CertificateDrawing, UnderlineByAlignment) {
  const struct {
    char chKind;
    int x0;
  } kCases[] = {{'C', 80}, {'R', 60}, {'L', 100}, {'?', 100}};
  for (const auto& c : kCases) {
    CFakeCanvas canvas;
    UnderlineText(c.chKind, canvas, 100, 10, 40, 8);
    ASSERT_EQ(canvas.m_lines.size(), 1u);
    EXPECT_EQ(canvas.m_lines[0].m_nX0, c.x0) << c.chKind;
    EXPECT_EQ(canvas.m_lines[0].m_nX1, c.x0 + 40) << c.chKind;
    EXPECT_EQ(canvas.m_lines[0].m_nY0, 18);
    EXPECT_EQ(canvas.m_lines[0].m_nY1, 18);
  }
  EXPECT_EQ(UnderlineStart('C', 100, 41), 80);  // w div 2
}

// The points are marked in the second picture's pixels; the eight lines are drawn over it on
// the page, in the printer's colours (black in black and white), dashed where a check doubts
// them, 1/150 inch wide whatever the picture's scale.
TEST(CertificateDrawing, PicturesAtTheirPlacesWithLinesInThePrinterColours) {
  const struct {
    int bColorPrinter;
    QRgb line, point;
  } kCases[] = {{1, qRgb(239, 132, 0), qRgb(255, 20, 0)}, {0, qRgb(0, 0, 0), qRgb(255, 255, 255)}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bColorPrinter);
    CScanFixture scan;
    scan.m_data.m_bColorPrinter = c.bColorPrinter;
    scan.m_data.m_flaggedLines = {{ESide::Bottom, ELineKind::Frame}};
    CFakeCanvas canvas;
    DrawCertificate(canvas, scan.m_data, 5100, 6600);
    const CPictureLayout place = LayOutPictures(5100, 6600, 40, 48);
    ASSERT_EQ(canvas.m_images.size(), 3u);  // source, marked, logo
    const auto& first = canvas.m_images[0];
    const auto& second = canvas.m_images[1];
    EXPECT_EQ(first.m_nX, place.m_nX1);
    EXPECT_EQ(first.m_nY, place.m_nY1);
    EXPECT_EQ(second.m_nX, place.m_nX2);
    EXPECT_EQ(second.m_nY, place.m_nY2);
    EXPECT_EQ(first.m_image.size(), QSize(place.m_nWidth, place.m_nHeight));
    EXPECT_EQ(second.m_image.size(), QSize(place.m_nWidth, place.m_nHeight));
    EXPECT_EQ(ColoursOf(first.m_image), std::set<QRgb>{qRgb(200, 220, 240)});
    EXPECT_EQ(ColoursOf(second.m_image), (std::set<QRgb>{qRgb(128, 128, 128), c.point}));

    std::vector<certtest::CRecordedLine> features;
    for (const auto& line : canvas.m_lines)
      if (line.m_pen.m_nWidth > 1)
        features.push_back(line);
    ASSERT_EQ(features.size(), 8u);  // four frames, then four edges
    for (const auto& line : features) {
      EXPECT_EQ(qRgb(line.m_pen.m_rgb[0], line.m_pen.m_rgb[1], line.m_pen.m_rgb[2]), c.line);
      EXPECT_EQ(line.m_pen.m_nWidth, 4);
    }
    // The left frame at column 9 runs down the whole picture through its pixels' middle; the
    // bottom frame alone is dashed.
    const double dScale = static_cast<double>(place.m_nWidth) / 40;
    EXPECT_EQ(features[0].m_nX0, place.m_nX2 + static_cast<int>(9.5 * dScale));
    EXPECT_EQ(features[0].m_nX1, features[0].m_nX0);
    EXPECT_EQ(features[0].m_nY0, place.m_nY2);
    EXPECT_EQ(features[0].m_nY1, place.m_nY2 + place.m_nHeight);
    for (std::size_t i = 0; i < features.size(); ++i)
      EXPECT_EQ(features[i].m_pen.m_bDashed, i == 3) << i;
    // The page's own lines stay black and thin.
    EXPECT_EQ(canvas.m_lines.size(), 6u + 8u + 8u);
    EXPECT_EQ(canvas.m_pen.m_nWidth, 1);
    EXPECT_FALSE(canvas.m_pen.m_bDashed);

    // The logo at its own size in the footer's corner.
    EXPECT_EQ(canvas.m_images[2].m_image.size(), QSize(16, 8));
    EXPECT_EQ(canvas.m_images[2].m_nX, 560);
    EXPECT_EQ(canvas.m_images[2].m_nY, 6600 - 560 - 8);

    // The view's images stay as they were: the pictures are drawn from copies.
    std::uint8_t* pBlock = scan.m_working.Lock();
    const std::uint8_t* pPixel =
        pBlock + DIB_HEADERS + (48 - 1 - 20) * CStampImage::RowBytes(24, 40) + 3 * 3;
    EXPECT_EQ(pPixel[0], 128);
    EXPECT_EQ(pPixel[2], 128);
    scan.m_working.Unlock();
  }
}

TEST(CertificateDrawing, TextsFontsAndUnderlinesOfThePage) {
  CScanFixture scan;
  scan.m_data.m_strGradeLine = "VF 80";
  CFakeCanvas canvas;
  canvas.SelectFont("Courier", 90);
  DrawCertificate(canvas, scan.m_data, 5100, 6600);
  const struct {
    const char* pszText;
    const char* pszFace;
    int nTenths;
  } kCases[] = {
      {CERTIFICATE_TITLE, "Times New Roman", 180},
      {"Feature Specifications", "Arial Black", 120},
      {"Left", "Arial", 100},
      {"VF 80", "Arial Black", 120},
      {"July 04, 2025", "Arial", 100},
      {"Version 1.77.01", "Arial", 100},
  };
  for (const auto& c : kCases) {
    const certtest::CRecordedText* pText = canvas.FindText(c.pszText);
    ASSERT_NE(pText, nullptr) << c.pszText;
    EXPECT_EQ(pText->m_font.m_strFace, c.pszFace) << c.pszText;
    EXPECT_EQ(pText->m_font.m_nTenths, c.nTenths) << c.pszText;
  }
  // Six frame lines and eight underlines: four headings, Edge, Frame, Width, Height; and the
  // eight lines over the second picture.
  EXPECT_EQ(canvas.m_lines.size(), 6u + 8u + 8u);
  // "Edge" is centred at 1445: its underline runs under it.
  const certtest::CRecordedText* pEdge = canvas.FindText("Edge");
  const int w = 4 * 47, h = 95;
  bool bFound = false;
  for (const auto& line : canvas.m_lines)
    bFound |= line.m_nX0 == 1445 - w / 2 && line.m_nX1 == 1445 - w / 2 + w &&
              line.m_nY0 == pEdge->m_nY + h;
  EXPECT_TRUE(bFound);
  // The caller's font is selected again at the end.
  EXPECT_EQ(canvas.m_font.m_strFace, "Courier");
  EXPECT_EQ(canvas.m_font.m_nTenths, 90);
}

TEST(CertificateDrawing, EmptyLogoDrawsNothing) {
  CScanFixture scan;
  CStampImage empty;
  scan.m_data.m_pCertLogo = &empty;
  CFakeCanvas canvas;
  DrawCertificate(canvas, scan.m_data, 5100, 6600);
  EXPECT_EQ(canvas.m_images.size(), 2u);
  ASSERT_NE(canvas.FindText("Version 1.77.01"), nullptr);
  EXPECT_EQ(canvas.FindText("Version 1.77.01")->m_nX, 560);
}
