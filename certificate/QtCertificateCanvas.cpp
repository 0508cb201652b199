#include "certificate/QtCertificateCanvas.h"

#include "image/StampImage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstddef>

CFaceChoice ResolveFace(const QString& strFace) {
  // Read once, on the first call, and kept for the rest of the process; families installed later
  // are not seen.
  static const QStringList installed = QFontDatabase::families();
  if (installed.contains(strFace, Qt::CaseInsensitive))
    return {strFace, QFont::Normal};
  const struct {
    const char* pszFace;
    const char* pszStandIn;
    int nWeight;
  } kStandIns[] = {
      {"Times New Roman", "Liberation Serif", QFont::Normal},
      {"Arial", "Liberation Sans", QFont::Normal},
      {"Arial Narrow", "Liberation Sans Narrow", QFont::Normal},
      {"Arial Black", "Liberation Sans", QFont::Black},
  };
  for (const auto& standIn : kStandIns)
    if (strFace.compare(QLatin1String(standIn.pszFace), Qt::CaseInsensitive) == 0 &&
        installed.contains(QLatin1String(standIn.pszStandIn), Qt::CaseInsensitive))
      return {QLatin1String(standIn.pszStandIn), standIn.nWeight};
  // Nothing better known: let the font matcher pick.
  return {strFace, QFont::Normal};
}

QFont CertificateFont(const std::string& strFace, int nTenths, int nDpiY) {
  const CFaceChoice face = ResolveFace(QString::fromStdString(strFace));
  QFont font(face.m_strFamily);
  // Example: a size that rounds to 0 pixels still yields a 1-pixel font.
  font.setPixelSize(std::max(1, FontPixelHeight(nTenths, nDpiY)));
  font.setWeight(static_cast<QFont::Weight>(face.m_nWeight));
  font.setItalic(false);
  // Widths as the page's fonts define them, the same on every device and without kerning pairs.
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

CQtCertificateCanvas::CQtCertificateCanvas(QPainter& painter, int nUnitsPerInch)
    : m_painter(painter),
      m_surface(painter),
      m_nDpiY(nUnitsPerInch > 0  ? nUnitsPerInch
              : painter.device() ? painter.device()->logicalDpiY()
                                 : 72) {
  SetLinePen(CLinePen());
  m_painter.setBrush(Qt::NoBrush);
}

void CQtCertificateCanvas::SetLinePen(const CLinePen& pen) {
  // A width of 0 or less is drawn 1 unit wide; dash lengths are counted in pen widths, so dashes
  // grow with the line.
  QPen qpen(QColor(pen.m_rgb[0], pen.m_rgb[1], pen.m_rgb[2]), std::max(1, pen.m_nWidth));
  qpen.setCapStyle(Qt::FlatCap);
  if (pen.m_bDashed)
    qpen.setDashPattern({4.0, 3.0});  // in line widths
  m_painter.setPen(qpen);
}

void CQtCertificateCanvas::SelectFont(const std::string& strFace, int nTenths) {
  // Same face and size as the last selection: the painter already has this font.
  if (strFace == m_font.m_strFace && nTenths == m_font.m_nTenths)
    return;
  m_painter.setFont(CertificateFont(strFace, nTenths, m_nDpiY));
  m_font.m_strFace = strFace;
  m_font.m_nTenths = nTenths;
}

CTextExtent CQtCertificateCanvas::GetTextExtent(const std::string& strText) {
  const QFontMetrics metrics = m_painter.fontMetrics();
  return {metrics.horizontalAdvance(QString::fromStdString(strText)), metrics.height()};
}

int CQtCertificateCanvas::GetCellHeight() { return m_painter.fontMetrics().height(); }

void CQtCertificateCanvas::TextOut(int x, int y, const std::string& strText) {
  if (strText.empty())
    return;
  const QString strQText = QString::fromStdString(strText);
  const QFontMetrics metrics = m_painter.fontMetrics();
  // Centring makes x the middle of the text. Example: an advance of 101 at x 500 gives a left edge
  // of 500 - 50 = 450.
  const int nLeft = m_align == ETextAlign::Center ? x - metrics.horizontalAdvance(strQText) / 2 : x;
  // drawText places the baseline; adding the ascent puts the top of the text cell at y.
  m_painter.drawText(QPoint(nLeft, y + metrics.ascent()), strQText);
}

void CQtCertificateCanvas::DrawLine(int x0, int y0, int x1, int y1) {
  m_painter.drawLine(x0, y0, x1, y1);
}
