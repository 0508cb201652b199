#pragma once
// What the certificate needs from a page: fonts made from a face and a size in tenths of a
// point for the page's own resolution, text extents and metrics, top-aligned text, lines and
// images at one device pixel per image pixel. Device units, origin at the page's top-left; the
// page of a printer, preview or PDF is laid out in units of 1/600 inch over the whole paper.

#include <string>

class CDrawSurface;

struct CTextExtent {
  int m_nWidth = 0;
  int m_nHeight = 0;
};

// Fonts are named the way the page asks for them; the canvas decides which face on this
// system stands in for a missing one, and measures with that.
struct CFontChoice {
  std::string m_strFace;
  int m_nTenths = 0;  // 0: none selected yet
};

// Measuring only: enough for the layout.
class CTextMeasurer {
public:
  virtual ~CTextMeasurer() = default;
  virtual void SelectFont(const std::string& strFace, int nTenths) = 0;
  virtual CFontChoice SelectedFont() const = 0;
  // Width and height of a text in the selected font; the height is the font's cell height.
  virtual CTextExtent GetTextExtent(const std::string& strText) = 0;
  // Character-cell height (ascent plus descent) of the selected font.
  virtual int GetCellHeight() = 0;
  // Device units per inch of the page, for sizes in the world (0: not known).
  virtual int UnitsPerInch() const = 0;
};

// How the lines drawn next look: colour, width in device units, solid or dashed. A canvas
// starts with a solid black line one unit wide.
struct CLinePen {
  unsigned char m_rgb[3] = {0, 0, 0};
  int m_nWidth = 1;
  bool m_bDashed = false;
};

enum class ETextAlign { Left, Center };

class CCertificateCanvas : public CTextMeasurer {
public:
  virtual void SetTextAlign(ETextAlign align) = 0;
  virtual ETextAlign GetTextAlign() const = 0;
  // Text with its top at y; x is its left end or its centre, by the alignment.
  virtual void TextOut(int x, int y, const std::string& strText) = 0;
  virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
  virtual void SetLinePen(const CLinePen& pen) = 0;
  // Where raster images are drawn (CStampImage::Draw).
  virtual CDrawSurface* Surface() = 0;
};

// Character height in device units of a font of nTenths tenths of a point on a device of
// nDpiY dots per inch.
constexpr int FontPixelHeight(int nTenths, int nDpiY) { return nTenths * nDpiY / 720; }
