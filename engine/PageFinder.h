#pragma once
// The stamps on a page: each piece of paper that stands apart from the background of a scan.
//
// The background's colour is read from the scan's outermost rows and columns; a pixel whose
// colour differs from it by more than the border's own noise allows is paper. Pixels are
// judged in square cells of about a quarter millimetre. Pieces closer than about a millimetre
// join (so the holes between perforation teeth never split a stamp); pieces further apart stay
// apart. A piece shorter than PAGE_MIN_STAMP_MM on its short side, or with less paper than a
// quarter of such a square, is dust or a fibre and is dropped. The stamps come in reading order:
// rows from top to bottom (a row may drift up or down), left to right within a row.
//
// FindPageStamps never fails: a scan without any piece (a stamp cropped to its paper, or a blank
// page) has no stamps. Cut-outs (CutOutStamp) are exact copies of the page's pixels, with the
// pixels of every other stamp of the page painted in the background's colour.

#include "image/StampImage.h"

#include <cstdint>
#include <memory>
#include <vector>

// Least short side of a stamp; anything smaller is dust.
constexpr double PAGE_MIN_STAMP_MM = 8.0;
// Background kept all round a stamp's paper in its cut-out (less at the page's border).
constexpr double PAGE_CUT_MARGIN_MM = 3.0;

// A rectangle in the page's pixels: left column, top row (rows counted from the top), size.
struct CStampBox {
  int m_nX = 0;
  int m_nY = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool operator==(const CStampBox&) const = default;
};

struct CPageStamp {
  CStampBox m_box;                // its paper's pixels, perforation teeth included
  CStampBox m_cut;                // what its cut-out holds: the box and the margin, on the page
  bool m_bTouchesBorder = false;  // paper reaches the scan's edge: part of it may be missing
  // Its outline is not one piece of paper's: two or more stamps touching.
  bool m_bTouchesStamp = false;
};

class CPageLayout {
public:
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nDpi = 0;
  std::vector<CPageStamp> m_stamps;  // in reading order

  // Filled by FindPageStamps for CutOutStamp.
  int m_nCell = 1;  // pixels per cell side
  int m_nCellsX = 0;
  int m_nCellsY = 0;
  // Per cell, row by row from the top: 1 + the index of the stamp whose paper (grown by about
  // half a millimetre) covers it, or 0.
  std::vector<std::int32_t> m_owner;
  // The background's colour as one pixel of the page's depth (its colour-table index up to
  // 8 bits, 16-bit pixels in their own layout).
  std::uint8_t m_backgroundPixel[4] = {0, 0, 0, 0};
};

// Stamps of a loaded page whose resolution is nDpi (sizes in millimetres are read at it).
// An image without pixels, or of a depth that has no colour, gives no stamps.
CPageLayout FindPageStamps(const CStampImage& page, int nDpi);

// Stamp nIndex's cut-out: a new image of the page's depth, colour table and resolution holding
// the pixels of its m_cut box, with the pixels owned by the page's other stamps in the
// background's colour. Null when memory is short or the index is not a stamp of the layout.
std::unique_ptr<CStampImage> CutOutStamp(const CStampImage& page, const CPageLayout& layout,
                                         std::size_t nIndex);
