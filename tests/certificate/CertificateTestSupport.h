/*
 * Test helpers for certificate drawing without a real printer: CFakeCanvas acts as both the
 * certificate canvas and its drawing surface, answers font metrics by fixed arithmetic instead of
 * real fonts, and records every text, line and image drawn so tests can look them up afterwards.
 * The font, alignment and pen in effect when TextOut or DrawLine is called are the ones recorded,
 * so the order of calls matters. MakeImage24 builds a solid-colour 24-bit bitmap in memory byte by
 * byte, and MakeLine and MakeMeasurement build straight horizontal or vertical feature lines so
 * that a CMeasurement exists without detecting anything in an image.
 */
#pragma once
// A canvas that measures with made-up but predictable fonts and records what is drawn, small
// images built byte by byte, and a hand-made measurement.

#include "certificate/CertificateCanvas.h"
#include "image/DrawSurface.h"
#include "engine/Measurement.h"
#include "engine/PixelGrid.h"
#include "certificate/QtCertificateCanvas.h"
#include "image/StampImage.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace certtest {

// One TextOut call, with the alignment and font that were current when it was made.
struct CRecordedText {
  std::string m_strText;
  int m_nX, m_nY;
  ETextAlign m_align;
  CFontChoice m_font;
};
struct CRecordedLine {
  int m_nX0, m_nY0, m_nX1, m_nY1;
  CLinePen m_pen;
};
struct CRecordedImage {
  int m_nX, m_nY;
  QImage m_image;
};

// Cell height 115 % of the character height; every character is half a cell wide. The text
// font's height can be set to show the steps derived from it.
class CFakeCanvas : public CCertificateCanvas, public CDrawSurface {
public:
  // The units per inch are used both for UnitsPerInch and for converting font sizes to pixels.
  explicit CFakeCanvas(int nDpi = 600) : m_nDpi(nDpi) {}

  void SelectFont(const std::string& strFace, int nTenths) override { m_font = {strFace, nTenths}; }
  CFontChoice SelectedFont() const override { return m_font; }
  // Arial at 100 tenths returns m_nTextHeight directly when that is set; otherwise, at 600 dpi, a
  // 100-tenths font is FontPixelHeight 83 and 83 * 115 / 100 = 95.
  int GetCellHeight() override {
    if (m_nTextHeight > 0 && m_font.m_strFace == "Arial" && m_font.m_nTenths == 100)
      return m_nTextHeight;
    return FontPixelHeight(m_font.m_nTenths, m_nDpi) * 115 / 100;
  }
  CTextExtent GetTextExtent(const std::string& strText) override {
    // The width is the number of code points times half a cell, in integers; for example "HHHH"
    // with a 95 cell gives 4 * 47 = 188.
    const int nCell = GetCellHeight();
    int nChars = 0;
    for (unsigned char ch : strText)
      nChars += (ch & 0xC0) != 0x80;  // code points of UTF-8
    return {nChars * (nCell / 2), nCell};
  }
  void SetTextAlign(ETextAlign align) override { m_align = align; }
  ETextAlign GetTextAlign() const override { return m_align; }
  void TextOut(int x, int y, const std::string& strText) override {
    m_texts.push_back({strText, x, y, m_align, m_font});
  }
  void DrawLine(int x0, int y0, int x1, int y1) override {
    m_lines.push_back({x0, y0, x1, y1, m_pen});
  }
  void SetLinePen(const CLinePen& pen) override { m_pen = pen; }
  int UnitsPerInch() const override { return m_nDpi; }
  CDrawSurface* Surface() override { return this; }

  // Returns the drawn height, which is 0 when the bitmap cannot be converted and the QImage is
  // null.
  int DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) override {
    QImage image = DibToQImage(pInfo, pBits);
    m_images.push_back({x, y, image});
    return image.height();
  }
  int ScreenBitsPerPixel() const override { return 32; }

  // Returns the first exact match, or nullptr when no such text was drawn.
  const CRecordedText* FindText(const std::string& strText) const {
    for (const CRecordedText& text : m_texts)
      if (text.m_strText == strText)
        return &text;
    return nullptr;
  }

  int m_nDpi;
  int m_nTextHeight = 0;
  CLinePen m_pen;
  CFontChoice m_font;
  ETextAlign m_align = ETextAlign::Left;
  std::vector<CRecordedText> m_texts;
  std::vector<CRecordedLine> m_lines;
  std::vector<CRecordedImage> m_images;
};

// A 24-bit image of one colour.
inline void MakeImage24(CStampImage& image, int nWidth, int nHeight, QRgb colour) {
  // RowBytes gives each row's padded length; the buffer holds DIB_HEADERS bytes of headers
  // followed by nHeight such rows.
  const int nStride = CStampImage::RowBytes(24, nWidth);
  const std::size_t nSize = DIB_HEADERS + static_cast<std::size_t>(nStride) * nHeight;
  HDIB hDib = DibAlloc(nSize);
  std::uint8_t* p = DibLock(hDib);
  const auto put32 = [](std::uint8_t* q, std::uint32_t n) {
    for (int i = 0; i < 4; ++i)
      q[i] = static_cast<std::uint8_t>(n >> (8 * i));
  };
  // Standard BMP fields: signature, total size and pixel offset, then a 40-byte info header with
  // width, positive height (rows stored bottom-up), one plane, 24 bits and the image size.
  p[0] = 'B';
  p[1] = 'M';
  put32(p + 2, static_cast<std::uint32_t>(nSize));
  put32(p + 10, DIB_HEADERS);
  put32(p + 14, 40);
  put32(p + 18, static_cast<std::uint32_t>(nWidth));
  put32(p + 22, static_cast<std::uint32_t>(nHeight));
  p[26] = 1;
  p[28] = 24;
  put32(p + 34, static_cast<std::uint32_t>(nStride * nHeight));
  for (int y = 0; y < nHeight; ++y)
    for (int x = 0; x < nWidth; ++x) {
      // Pixels are stored blue, green, red; the padding bytes at the end of each row are not
      // written.
      std::uint8_t* q = p + DIB_HEADERS + y * nStride + 3 * x;
      q[0] = static_cast<std::uint8_t>(qBlue(colour));
      q[1] = static_cast<std::uint8_t>(qGreen(colour));
      q[2] = static_cast<std::uint8_t>(qRed(colour));
    }
  DibUnlock(hDib);
  // The image takes the handle only after it is unlocked.
  image.Attach(hDib);
}

// A line of a side at a position, with nPoints points spread along it.
inline std::unique_ptr<CFeatureLine> MakeLine(ESide nSide, int nPosition, int nLength,
                                              int nPoints) {
  // The 5 x 5 grid is only needed to construct the line; its fit and points are then set directly.
  CPixelGrid grid(5, 5);
  auto pLine = std::make_unique<CFeatureLine>(grid, nSide);
  pLine->m_dPosition = nPosition;
  // With slope 0 and intercept nPosition, the fitted line sits at the same coordinate along its
  // whole length.
  pLine->m_dSlope = 0;
  pLine->m_dIntercept = nPosition;
  pLine->m_bFitDefined = true;
  pLine->m_pPoints = std::make_unique<CEdgePoint[]>(static_cast<std::size_t>(nPoints));
  pLine->m_nCount = nPoints;
  const bool bVertical = nSide == ESide::Left || nSide == ESide::Right;
  for (int i = 0; i < nPoints; ++i) {
    // Points are spread evenly and leave out both ends; for example, a length of 100 with 3 points
    // gives 25, 50 and 75.
    const int nAlong = (i + 1) * nLength / (nPoints + 1);
    pLine->m_pPoints[i].m_nX = bVertical ? nPosition : nAlong;
    pLine->m_pPoints[i].m_nY = bVertical ? nAlong : nPosition;
  }
  return pLine;
}

// Stamp edges and design frame as straight lines: edges[] and frames[] left, top, right, bottom.
inline std::unique_ptr<CMeasurement> MakeMeasurement(const int edges[4], const int frames[4],
                                                     int nWidth, int nHeight, int nPoints = 6) {
  auto p = std::make_unique<CMeasurement>();
  // Left and right lines run along the height, while top and bottom lines run along the width.
  p->m_pMargin[ESide::Left] = MakeLine(ESide::Left, edges[0], nHeight, nPoints);
  p->m_pMargin[ESide::Top] = MakeLine(ESide::Top, edges[1], nWidth, nPoints);
  p->m_pMargin[ESide::Right] = MakeLine(ESide::Right, edges[2], nHeight, nPoints);
  p->m_pMargin[ESide::Bottom] = MakeLine(ESide::Bottom, edges[3], nWidth, nPoints);
  p->m_pFrame[ESide::Left] = MakeLine(ESide::Left, frames[0], nHeight, nPoints);
  p->m_pFrame[ESide::Top] = MakeLine(ESide::Top, frames[1], nWidth, nPoints);
  p->m_pFrame[ESide::Right] = MakeLine(ESide::Right, frames[2], nHeight, nPoints);
  p->m_pFrame[ESide::Bottom] = MakeLine(ESide::Bottom, frames[3], nWidth, nPoints);
  return p;
}

}  // namespace certtest
