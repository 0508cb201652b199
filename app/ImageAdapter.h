#pragma once
// The one place where our image block meets Qt: a drawing surface over a QPainter, and the
// conversion of a block in BMP layout into a QImage.

#include "image/DrawSurface.h"

#include <QImage>

#include <cstdint>

class CStampImage;
class QPainter;

// Pixels of a bitmap in BMP layout as a 32-bit QImage, top row first. pInfo points at the
// information header (the colour table follows it), pBits at the first stored row. A null
// image for a layout this program does not draw (compressed rows, unknown depth).
QImage DibToQImage(const std::uint8_t* pInfo, const std::uint8_t* pBits);
// The whole image; a null QImage when it holds no pixels.
QImage StampImageToQImage(CStampImage& image);

class CQtDrawSurface : public CDrawSurface {
public:
  explicit CQtDrawSurface(QPainter& painter) : m_painter(painter) {}
  int DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) override;
  int ScreenBitsPerPixel() const override;

private:
  QPainter& m_painter;
};
