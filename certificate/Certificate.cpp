/*
 * DrawCertificate gathers the sizes of the scan and the logo, the page's units per inch and the
 * scan's dpi, asks LayOutCertificate for a list of positioned items, and hands that list to
 * DrawCertificateLayout, which draws each item in list order by its kind. Pictures are drawn from
 * temporary copies, so the caller's images are never marked or resized. The canvas's font is saved
 * before drawing and put back after it. Each feature line sets its own pen and returns the canvas
 * to the default pen afterwards.
 */
#include "certificate/Certificate.h"

#include "engine/Measurement.h"
#include "image/StampImage.h"

#include <algorithm>

namespace {

void SelectCertFont(CCertificateCanvas& canvas, const CCertFontSpec& spec) {
  canvas.SelectFont(spec.m_pszFace, spec.m_nTenths);
}

// A saved choice of zero tenths means no font had been selected, so nothing is reselected and the
// canvas keeps whatever font was used last.
void RestoreFont(CCertificateCanvas& canvas, const CFontChoice& font) {
  if (font.m_nTenths > 0)
    canvas.SelectFont(font.m_strFace, font.m_nTenths);
}

// A temporary copy of an image, with the points of the identified features marked on it when
// a measurement is given, resampled to the picture's size and drawn at its place.
void DrawPicture(CCertificateCanvas& canvas, const CStampImage& image, const CCertItem& item,
                 const CMeasurement* pOverlays, const COverlayColours& colours) {
  // Working on a copy keeps the marks and the resize out of the caller's image. An empty copy
  // draws nothing.
  CStampImage copy;
  copy.CopyFrom(image);
  if (!copy.HasPixels())
    return;
  // The lines are drawn over the picture on the page (a pixel wide line would fade when the
  // picture is reduced); only the points are marked in its pixels.
  if (pOverlays)
    pOverlays->DrawFeaturePoints(&copy, colours.m_points[0], colours.m_points[1],
                                 colours.m_points[2]);
  // The item's m_nX2 and m_nY2 are passed as the target size. A failed resize leaves the picture
  // out.
  if (!copy.Resize(item.m_nX2, item.m_nY2))
    return;
  // Set the position directly: Draw reads -1 as "keep the old one".
  copy.m_nDrawX = item.m_nX;
  copy.m_nDrawY = item.m_nY;
  copy.Draw(canvas.Surface());
}

}  // namespace

// Example with x = 1000 and w = 300: a centred text starts at 850, a right-aligned one at 700, and
// a left-aligned one at 1000.
int UnderlineStart(char chKind, int x, int w) {
  if (chKind == 'C')
    return x - w / 2;
  if (chKind == 'R')
    return x - w;
  return x;
}

void UnderlineText(char chKind, CCertificateCanvas& canvas, int x, int y, int w, int h) {
  const int x0 = UnderlineStart(chKind, x, w);
  // Text is drawn with its top at y, so y + h is the bottom of the text cell.
  canvas.DrawLine(x0, y + h, x0 + w, y + h);
}

void DrawBrandMark(CCertificateCanvas& canvas, int nPoints, int x, int y) {
  const CFontChoice saved = canvas.SelectedFont();
  SelectCertFont(canvas, BrandWordFont(nPoints));
  const int w = canvas.GetTextExtent(BRAND_WORD).m_nWidth;
  canvas.TextOut(x, y, BRAND_WORD);
  // A centred word spans x - w/2 to x + w/2, so the sign starts at x + w/2; a left-aligned word
  // ends at x + w. For example, x = 500 and w = 200 put the sign at 600 when centred and at 700
  // when left-aligned.
  const int xSign = canvas.GetTextAlign() == ETextAlign::Center ? x + w / 2 : x + w;
  SelectCertFont(canvas, BrandSignFont(nPoints));
  // Left alignment makes the sign start at xSign instead of centring on it. The alignment is not
  // restored, and the layout loop sets it again for each item.
  canvas.SetTextAlign(ETextAlign::Left);
  canvas.TextOut(xSign, y, TRADEMARK_SIGN);
  RestoreFont(canvas, saved);
}

COverlayColours OverlayColours(int bColorPrinter) {
  // On a colour printer, lines and points get two different colours.
  if (bColorPrinter != 0)
    return {{239, 132, 0}, {255, 20, 0}};
  // In black and white the lines are as dark as the page's print.
  return {{0, 0, 0}, {255, 255, 255}};
}

void DrawCertificateLayout(CCertificateCanvas& canvas, const CCertificateData& data,
                           const CCertificateLayout& layout) {
  using EKind = CCertItem::EKind;
  const COverlayColours colours = OverlayColours(data.m_bColorPrinter);
  // Items are drawn in layout order, so a later item paints over an earlier one where they
  // overlap.
  for (const CCertItem& item : layout.m_items) {
    switch (item.m_kind) {
      case EKind::Text:
        SelectCertFont(canvas, CertFontSpec(item.m_font));
        canvas.SetTextAlign(item.m_align);
        canvas.TextOut(item.m_nX, item.m_nY, item.m_strText);
        // The underline uses the extent stored in the item, not a new measurement of the text.
        if (item.m_chUnderline != 0)
          UnderlineText(item.m_chUnderline, canvas, item.m_nX, item.m_nY, item.m_extent.m_nWidth,
                        item.m_extent.m_nHeight);
        break;
      case EKind::Line:
        canvas.DrawLine(item.m_nX, item.m_nY, item.m_nX2, item.m_nY2);
        break;
      case EKind::BrandMark:
        canvas.SetTextAlign(item.m_align);
        DrawBrandMark(canvas, item.m_nPoints, item.m_nX, item.m_nY);
        break;
      case EKind::SourcePicture:
        // A picture whose image is missing is skipped without a placeholder.
        if (data.m_pSourceImage)
          DrawPicture(canvas, *data.m_pSourceImage, item, nullptr, colours);
        break;
      case EKind::MarkedPicture:
        if (data.m_pWorkingImage)
          DrawPicture(canvas, *data.m_pWorkingImage, item, data.m_pMeasurement, colours);
        break;
      case EKind::Logo:
        if (data.m_pCertLogo)
          DrawPicture(canvas, *data.m_pCertLogo, item, nullptr, colours);
        break;
      case EKind::FeatureLine: {
        CLinePen pen;
        // Only the line colour goes into the pen; the point colour is used inside DrawPicture.
        std::copy(colours.m_lines, colours.m_lines + 3, pen.m_rgb);
        pen.m_nWidth = item.m_nPoints;
        pen.m_bDashed = item.m_bDashed;
        canvas.SetLinePen(pen);
        canvas.DrawLine(item.m_nX, item.m_nY, item.m_nX2, item.m_nY2);
        // Putting back the default pen keeps later Line items solid, black and one unit wide.
        canvas.SetLinePen(CLinePen());
        break;
      }
    }
  }
}

void DrawCertificate(CCertificateCanvas& canvas, const CCertificateData& data, int nPageWidth,
                     int nPageHeight) {
  const CFontChoice saved = canvas.SelectedFont();
  CCertificateSizes sizes;
  // Sizes stay at their defaults for an image without pixels, so the layout can tell that the
  // picture is absent.
  if (data.m_pSourceImage && data.m_pSourceImage->HasPixels()) {
    sizes.m_nImageWidth = data.m_pSourceImage->GetWidth();
    sizes.m_nImageHeight = data.m_pSourceImage->GetHeight();
  }
  if (data.m_pCertLogo && data.m_pCertLogo->HasPixels()) {
    sizes.m_nLogoWidth = data.m_pCertLogo->GetWidth();
    sizes.m_nLogoHeight = data.m_pCertLogo->GetHeight();
  }
  sizes.m_nPageDpi = canvas.UnitsPerInch();
  sizes.m_nScanDpi = data.m_nScanDpi;
  const CCertificateLayout layout = LayOutCertificate(data, nPageWidth, nPageHeight, sizes, canvas);
  DrawCertificateLayout(canvas, data, layout);
  RestoreFont(canvas, saved);
}
