#pragma once
// The drawing surface an image is drawn on: a window, a printer page or a test fake.
// Keeps the image model free of any window system.

#include <cstdint>
#include <vector>

struct CPaletteEntry {
  std::uint8_t m_nRed = 0;
  std::uint8_t m_nGreen = 0;
  std::uint8_t m_nBlue = 0;
  std::uint8_t m_nFlags = 0;
};

class CDrawSurface {
public:
  virtual ~CDrawSurface() = default;
  // Copies a bitmap at its own size with its top-left corner at (x, y).
  // pInfo points at the 40-byte information header followed by the colour table,
  // pBits at the first (bottom) pixel row. Returns the number of rows transferred.
  virtual int DrawDib(int x, int y, const std::uint8_t* pInfo, const std::uint8_t* pBits) = 0;
  // Bits per pixel of the screen this surface belongs to.
  virtual int ScreenBitsPerPixel() const = 0;
  // Selects and realises a logical palette before drawing (palette-based screens only).
  virtual void RealizePalette(const std::vector<CPaletteEntry>& palette) { (void)palette; }
};
