#pragma once
// The certificate canvas over a QPainter (printer, print preview or PDF), and the adapter
// that draws our BMP-layout image blocks with it.

#include "CertificateCanvas.h"
#include "DrawSurface.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

class QPainter;

// Pixels of a bitmap in BMP layout (1, 4, 8 bits with colour table, 16 bits 5-5-5, 24, 32;
// rows bottom-up, or top-down for a negative height) as a QImage. pInfo points at the
// information header, the colour table follows it; pBits at the first stored row. A null
// image for compressed or unknown layouts.
QImage CertificateDibToQImage(const std::uint8_t* pInfo, const std::uint8_t* pBits);

class CQtDibSurface : public CDrawSurface {
public:
  explicit CQtDibSurface(QPainter& painter) : m_painter(painter) {}
  int DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) override;
  // Printers and PDF pages take true colour.
  int ScreenBitsPerPixel() const override { return 32; }

private:
  QPainter& m_painter;
};

// The face this system uses for a face the page asks for: the face itself when installed,
// else its metric-compatible stand-in ("Times New Roman" -> "Liberation Serif", "Arial" ->
// "Liberation Sans", "Arial Narrow" -> "Liberation Sans Narrow", "Arial Black" -> the
// heaviest "Liberation Sans").
struct CFaceChoice {
  QString m_strFamily;
  int m_nWeight = QFont::Normal;
};
CFaceChoice ResolveFace(const QString& strFace);
// The font for nTenths tenths of a point on a device of nDpiY dots per inch.
QFont CertificateFont(const std::string& strFace, int nTenths, int nDpiY);

class CQtCertificateCanvas : public CCertificateCanvas {
public:
  // The painter must be active on the page's device.
  explicit CQtCertificateCanvas(QPainter& painter);

  void SelectFont(const std::string& strFace, int nTenths) override;
  CFontChoice SelectedFont() const override { return m_font; }
  CTextExtent GetTextExtent(const std::string& strText) override;
  int GetCellHeight() override;
  void SetTextAlign(ETextAlign align) override { m_align = align; }
  ETextAlign GetTextAlign() const override { return m_align; }
  void TextOut(int x, int y, const std::string& strText) override;
  void DrawLine(int x0, int y0, int x1, int y1) override;
  CDrawSurface* Surface() override { return &m_surface; }

private:
  QPainter& m_painter;
  CQtDibSurface m_surface;
  CFontChoice m_font;
  ETextAlign m_align = ETextAlign::Left;
  int m_nDpiY = 0;
};
