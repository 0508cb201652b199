#include "QtCertificateCanvas.h"

#include "StampImage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstddef>

namespace {

std::int32_t Int32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
int Int16At(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// Widens a 5-bit channel so that 31 gives 255.
int Widen5(int nValue) { return nValue << 3 | nValue >> 2; }

}  // namespace

QImage CertificateDibToQImage(const std::uint8_t* pInfo, const std::uint8_t* pBits) {
  if (!pInfo || !pBits) return QImage();
  const std::int32_t nWidth = Int32At(pInfo + 4);
  const std::int32_t nStoredHeight = Int32At(pInfo + 8);
  const int nBitCount = Int16At(pInfo + 14);
  const std::int32_t nCompression = Int32At(pInfo + 16);
  if (nWidth <= 0 || nStoredHeight == 0 || nStoredHeight == INT32_MIN || nCompression != 0) return QImage();
  if (nBitCount != 1 && nBitCount != 4 && nBitCount != 8 && nBitCount != 16 && nBitCount != 24 && nBitCount != 32)
    return QImage();
  const bool bBottomUp = nStoredHeight > 0;
  const int nHeight = bBottomUp ? nStoredHeight : -nStoredHeight;
  const std::ptrdiff_t nStride = CStampImage::RowBytes(nBitCount, nWidth);

  QRgb table[256] = {};
  if (nBitCount <= 8) {
    const std::uint8_t* pTable = pInfo + DIB_INFO_HEADER;
    for (int i = 0; i < (1 << nBitCount); ++i) table[i] = qRgb(pTable[4 * i + 2], pTable[4 * i + 1], pTable[4 * i]);
  }

  QImage image(nWidth, nHeight, QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < nHeight; ++y) {
    const std::uint8_t* pRow = pBits + (bBottomUp ? nHeight - 1 - y : y) * nStride;
    auto* pOut = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < nWidth; ++x) {
      switch (nBitCount) {
        case 1: pOut[x] = table[(pRow[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: pOut[x] = table[(x & 1) ? (pRow[x >> 1] & 0x0F) : (pRow[x >> 1] >> 4)]; break;
        case 8: pOut[x] = table[pRow[x]]; break;
        case 16: {
          const int nWord = Int16At(pRow + 2 * x);
          pOut[x] = qRgb(Widen5((nWord >> 10) & 31), Widen5((nWord >> 5) & 31), Widen5(nWord & 31));
          break;
        }
        case 24: pOut[x] = qRgb(pRow[3 * x + 2], pRow[3 * x + 1], pRow[3 * x]); break;
        case 32: pOut[x] = qRgb(pRow[4 * x + 2], pRow[4 * x + 1], pRow[4 * x]); break;
      }
    }
  }
  return image;
}

int CQtDibSurface::DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) {
  const QImage image = CertificateDibToQImage(pInfo, pBits);
  if (image.isNull()) return 0;
  m_painter.drawImage(x, y, image);
  return image.height();
}

CFaceChoice ResolveFace(const QString& strFace) {
  static const QStringList installed = QFontDatabase::families();
  if (installed.contains(strFace, Qt::CaseInsensitive)) return {strFace, QFont::Normal};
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
  font.setPixelSize(std::max(1, FontPixelHeight(nTenths, nDpiY)));
  font.setWeight(static_cast<QFont::Weight>(face.m_nWeight));
  font.setItalic(false);
  // Widths as the page's fonts define them, the same on every device and without kerning pairs.
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

CQtCertificateCanvas::CQtCertificateCanvas(QPainter& painter)
    : m_painter(painter), m_surface(painter), m_nDpiY(painter.device() ? painter.device()->logicalDpiY() : 72) {
  m_painter.setPen(QPen(Qt::black, 1));
  m_painter.setBrush(Qt::NoBrush);
}

void CQtCertificateCanvas::SelectFont(const std::string& strFace, int nTenths) {
  if (strFace == m_font.m_strFace && nTenths == m_font.m_nTenths) return;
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
  if (strText.empty()) return;
  const QString strQText = QString::fromStdString(strText);
  const QFontMetrics metrics = m_painter.fontMetrics();
  const int nLeft = m_align == ETextAlign::Center ? x - metrics.horizontalAdvance(strQText) / 2 : x;
  m_painter.drawText(QPoint(nLeft, y + metrics.ascent()), strQText);
}

void CQtCertificateCanvas::DrawLine(int x0, int y0, int x1, int y1) { m_painter.drawLine(x0, y0, x1, y1); }
