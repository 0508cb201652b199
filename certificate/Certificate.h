#pragma once
// Drawing the certificate page on a canvas: the layout of CertificateLayout.h, drawn in
// order, with the two pictures made from temporary copies of the scan.

#include "certificate/CertificateCanvas.h"
#include "certificate/CertificateData.h"
#include "certificate/CertificateLayout.h"

// The whole page, nPageWidth x nPageHeight device units. The caller refreshes the results
// first; data must hold a finished measurement and the scan. Restores the canvas's font.
void DrawCertificate(CCertificateCanvas& canvas, const CCertificateData& data, int nPageWidth,
                     int nPageHeight);

// Draws an already computed layout (DrawCertificate's second half).
void DrawCertificateLayout(CCertificateCanvas& canvas, const CCertificateData& data,
                           const CCertificateLayout& layout);

// The brand word at (x, y) in the current alignment, the trademark sign after it; restores the
// font and leaves the alignment left.
void DrawBrandMark(CCertificateCanvas& canvas, int nPoints, int x, int y);

// A line under a text of extent w x h drawn at (x, y): 'C' for a centred text, 'R' for a
// right-aligned one, anything else for a left-aligned one.
void UnderlineText(char chKind, CCertificateCanvas& canvas, int x, int y, int w, int h);
// Left end of that line.
int UnderlineStart(char chKind, int x, int w);

// The colours of the identified features on the second picture, by printer type.
struct COverlayColours {
  unsigned char m_lines[3];
  unsigned char m_points[3];
};
COverlayColours OverlayColours(int bColorPrinter);
