/*
 * Turns a bitmap in BMP layout into a 32-bit QImage and draws it with a QPainter. DibToQImage
 * reads width, height, depth and compression from the information header, rejects what it cannot
 * draw, builds a colour table for depths up to 8, then unpacks each stored row into the image, top
 * row first. StampImageToQImage locks the image's block, finds the information header after the
 * file header and the pixels after the colour table, converts and unlocks. CQtDrawSurface draws
 * through the same conversion.
 */
#include "app/ImageAdapter.h"

#include "image/DibHeader.h"
#include "image/StampImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cstring>

QImage DibToQImage(const std::uint8_t* pInfo, const std::uint8_t* pBits) {
  if (pInfo == nullptr || pBits == nullptr)
    return QImage();
  const int nWidth = DibGetI32(pInfo + DIB_INFO_WIDTH);
  const int nStoredHeight = DibGetI32(pInfo + DIB_INFO_HEIGHT);
  const int nBitCount = DibGetU16(pInfo + DIB_INFO_BITCOUNT);
  const std::int32_t nCompression = DibGetI32(pInfo + DIB_INFO_COMPRESSION);
  // INT32_MIN is refused because its negation overflows; a compression other than 0 means rows
  // this loop cannot unpack.
  if (nWidth <= 0 || nStoredHeight == 0 || nStoredHeight == INT32_MIN || nCompression != 0)
    return QImage();
  if (nBitCount != 1 && nBitCount != 4 && nBitCount != 8 && nBitCount != 16 && nBitCount != 24 &&
      nBitCount != 32)
    return QImage();
  // A positive height means rows stored bottom-up; a stored height of -600 is a 600-row image
  // stored top-down.
  const bool bBottomUp = nStoredHeight > 0;
  const int nHeight = bBottomUp ? nStoredHeight : -nStoredHeight;
  const int nStride = CStampImage::RowBytes(nBitCount, nWidth);

  // Colour table as ready-made pixels.
  QRgb table[256] = {};
  // Entries are four bytes, blue, green, red, then one unused; 1, 4 and 8 bits read 2, 16 and 256
  // entries.
  if (nBitCount <= 8) {
    const std::uint8_t* pTable = pInfo + DIB_INFO_HEADER;
    for (int i = 0; i < (1 << nBitCount); ++i)
      table[i] = qRgb(pTable[4 * i + 2], pTable[4 * i + 1], pTable[4 * i]);
  }

  QImage image(nWidth, nHeight, QImage::Format_RGB32);
  if (image.isNull())
    return image;
  for (int y = 0; y < nHeight; ++y) {
    // Bottom-up, output row 0 reads the last stored row; nStride includes each row's padding.
    const std::uint8_t* pRow =
        pBits + static_cast<std::ptrdiff_t>(bBottomUp ? nHeight - 1 - y : y) * nStride;
    auto* pOut = reinterpret_cast<QRgb*>(image.scanLine(y));
    switch (nBitCount) {
      case 1:
        // The leftmost pixel is the high bit: x = 10 reads byte 1, bit 5.
        for (int x = 0; x < nWidth; ++x)
          pOut[x] = table[(pRow[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        // Even x takes the high nibble, odd x the low one.
        for (int x = 0; x < nWidth; ++x)
          pOut[x] = table[(x & 1) ? (pRow[x >> 1] & 0x0F) : (pRow[x >> 1] >> 4)];
        break;
      case 8:
        for (int x = 0; x < nWidth; ++x)
          pOut[x] = table[pRow[x]];
        break;
      case 16:
        for (int x = 0; x < nWidth; ++x) {
          const int nWord = DibGetU16(pRow + 2 * x);
          // Five bits a channel, widened so that 31 gives 255.
          const int r = (nWord >> 10) & 31, g = (nWord >> 5) & 31, b = nWord & 31;
          // r = 31 gives 248 | 7 = 255; r = 16 gives 128 | 4 = 132.
          pOut[x] = qRgb(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
        }
        break;
      case 24:
        for (int x = 0; x < nWidth; ++x, pRow += 3)
          pOut[x] = qRgb(pRow[2], pRow[1], pRow[0]);
        break;
      // The fourth byte of each pixel is ignored; the image is opaque RGB32.
      case 32:
        for (int x = 0; x < nWidth; ++x, pRow += 4)
          pOut[x] = qRgb(pRow[2], pRow[1], pRow[0]);
        break;
    }
  }
  return image;
}

QImage StampImageToQImage(CStampImage& image) {
  std::uint8_t* pBlock = image.Lock();
  if (pBlock == nullptr)
    return QImage();
  QImage result =
      DibToQImage(pBlock + DIB_FILE_HEADER, pBlock + DIB_HEADERS + 4 * image.GetColorCount());
  // The QImage holds its own pixels, so the block can be unlocked once converted.
  image.Unlock();
  return result;
}

int CQtDrawSurface::DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) {
  const QImage image = DibToQImage(pInfo, pBits);
  if (image.isNull())
    return 0;
  m_painter.drawImage(x, y, image);
  // Returns the rows drawn, 0 when the layout could not be converted.
  return image.height();
}

int CQtDrawSurface::ScreenBitsPerPixel() const {
  const QScreen* pScreen = QGuiApplication::primaryScreen();
  return pScreen != nullptr ? pScreen->depth() : 32;
}
