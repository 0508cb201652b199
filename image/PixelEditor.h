#pragma once
// Edits the pixels of one image in place: gray conversion, freeing of a palette index,
// marking of points and drawing of fitted lines. Lives for one job; holds the target's lock.

#include "image/StampImage.h"

#include <cstdint>

// Holds the target by pointer and edits its block through its lock; it is not an image itself.
class CPixelEditor {
public:
  explicit CPixelEditor(CStampImage* pTarget);
  ~CPixelEditor();
  CPixelEditor(const CPixelEditor&) = delete;
  CPixelEditor& operator=(const CPixelEditor&) = delete;

  void ConvertToGray();
  void FreeIndex(int nIndex);

  // Works on any line type with m_nCount and m_pPoints[i].m_nX / m_nY (the engine's
  // feature lines).
  template <class TLine>
  void MarkPoints(const TLine& line, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    SetTableEntry(255, red, green, blue);
    for (int i = 0; i < line.m_nCount; ++i)
      PaintPixel(line.m_pPoints[i].m_nX, line.m_pPoints[i].m_nY, 255, red, green, blue);
  }
  // A fitted line: bColumnOfRow for the line of a left or right side (x = slope * y +
  // intercept), otherwise y = slope * x + intercept.
  void DrawFittedLine(bool bColumnOfRow, double dSlope, double dIntercept, std::uint8_t red,
                      std::uint8_t green, std::uint8_t blue);

  // Colours one pixel (origin top-left); positions outside the image are skipped.
  void PaintPixel(int x, int y, int nIndex, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue);
  // Sets a colour-table entry of an 8-bit target; other depths are left alone.
  void SetTableEntry(int nIndex, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  CStampImage* m_pTarget = nullptr;
  std::uint8_t* m_pBlock = nullptr;
  std::uint8_t* m_pBits = nullptr;
  std::uint8_t* m_pRow = nullptr;
  std::uint8_t* m_pInfo = nullptr;
  std::uint8_t* m_pColorTable = nullptr;
  int m_nRowBytes = 0;
  int m_nColors = 0;
};
