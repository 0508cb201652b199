#pragma once
// The certificate canvas over a QPainter (printer, print preview or PDF); our image blocks
// are drawn on it with the program's one Qt adapter.

#include "certificate/CertificateCanvas.h"
#include "app/ImageAdapter.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

class QPainter;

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
  // The painter must be active on the page's device. nUnitsPerInch: the page's units when
  // the painter scales them to the device (0: the device's own dots).
  explicit CQtCertificateCanvas(QPainter& painter, int nUnitsPerInch = 0);

  void SelectFont(const std::string& strFace, int nTenths) override;
  CFontChoice SelectedFont() const override { return m_font; }
  CTextExtent GetTextExtent(const std::string& strText) override;
  int GetCellHeight() override;
  void SetTextAlign(ETextAlign align) override { m_align = align; }
  ETextAlign GetTextAlign() const override { return m_align; }
  void TextOut(int x, int y, const std::string& strText) override;
  void DrawLine(int x0, int y0, int x1, int y1) override;
  void SetLinePen(const CLinePen& pen) override;
  int UnitsPerInch() const override { return m_nDpiY; }
  CDrawSurface* Surface() override { return &m_surface; }

private:
  QPainter& m_painter;
  CQtDrawSurface m_surface;
  CFontChoice m_font;
  ETextAlign m_align = ETextAlign::Left;
  int m_nDpiY = 0;
};
