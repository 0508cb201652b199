#pragma once
// Where everything on the certificate page goes. Pure: page size, the extents a measurer
// reports and the image sizes give positions; nothing is drawn here. The result is the page
// as a list of items in drawing order, plus the figures the positions were derived from.

#include "certificate/CertificateCanvas.h"
#include "certificate/CertificateData.h"

#include <string>
#include <vector>

inline constexpr const char* CERTIFICATE_TITLE = "Certificate of Measurement & Grading";
inline constexpr const char* CERTIFICATE_VERSION = "1.77.01";
inline constexpr const char* BRAND_WORD = "Scorix";
inline constexpr const char* TRADEMARK_SIGN = "\u2122";

enum class ECertFont { Title, Text, Value, Heading };

struct CCertFontSpec {
  const char* m_pszFace;
  int m_nTenths;
};
CCertFontSpec CertFontSpec(ECertFont font);
// The brand mark's fonts at p points: the word, and the trademark sign at 6/10 of its size.
CCertFontSpec BrandWordFont(int nPoints);
CCertFontSpec BrandSignFont(int nPoints);

// Display words of the feature codes.
const char* EdgeKindName(char chCode);
const char* FrameKindName(char chCode);

// Page margin and the derived steps, all in device units with truncating division.
struct CPageGeometry {
  CPageGeometry(int nWidth, int nHeight);
  int m_nW, m_nH;
  int m_nM;  // page margin
  int m_nG;  // small gap
  int m_nCx, m_nCy;
  int m_nC8, m_nQ8;
  int m_nXL, m_nXE, m_nXF;  // left block: labels, first and second value columns
  int m_nXC, m_nXR, m_nXV;  // right block: headings, labels, values
};

// The two pictures above the divider: side by side or one above the other, at one scale.
struct CPictureLayout {
  float m_fScale = 0.0f;
  bool m_bStacked = false;
  int m_nWidth = 0;  // of each picture
  int m_nHeight = 0;
  int m_nX1 = 0, m_nY1 = 0;  // scan as loaded
  int m_nX2 = 0, m_nY2 = 0;  // working image with the identified features
  // False when the area above the divider or the image is empty: no pictures then.
  bool HasPictures() const { return m_nWidth > 0 && m_nHeight > 0; }
};
// The reserves keep bands of those heights free under the top margin (the stamp's details)
// and above the divider (the resolution and perforation line, and the checks).
CPictureLayout LayOutPictures(int nPageWidth, int nPageHeight, int nImageWidth, int nImageHeight,
                              int nTopReserve = 0, int nBottomReserve = 0);
// The stamp's details as the top of the page prints them ("Ruritania  ·  SG 12a  ·  note");
// empty when none is written down.
std::string StampDetailsText(const CStampDetails& details);
// "Stamp Images enlarged 1.85 times" and the like; empty for a scale that is not positive.
std::string ScaleSentence(float fScale);
// How many times the stamp itself is enlarged on paper when its picture is drawn at dScale
// page units per scan pixel: the scan's resolution gives the stamp's real size, the page's
// units per inch its printed size. 0 when either is not known.
double StampEnlargement(double dScale, int nScanDpi, int nPageDpi);

struct CCertItem {
  // FeatureLine: a measured line over the second picture, from (m_nX, m_nY) to (m_nX2,
  // m_nY2), m_nPoints wide, dashed when the checks doubt it.
  enum class EKind { Text, Line, BrandMark, SourcePicture, MarkedPicture, Logo, FeatureLine };
  EKind m_kind = EKind::Text;
  ECertFont m_font = ECertFont::Text;
  ETextAlign m_align = ETextAlign::Left;
  int m_nX = 0, m_nY = 0;
  int m_nX2 = 0, m_nY2 = 0;  // a line's end; a picture's width and height
  std::string m_strText;
  char m_chUnderline = 0;  // 'L' or 'C' for an underlined text
  CTextExtent m_extent;    // of the text, in its font
  int m_nPoints = 0;       // size of a brand mark, width of a feature line
  bool m_bDashed = false;
};

struct CCertificateSizes {
  int m_nImageWidth = 0;  // the scan as loaded
  int m_nImageHeight = 0;
  int m_nLogoWidth = 0;  // 0 x 0 without a logo
  int m_nLogoHeight = 0;
  int m_nPageDpi = 0;  // the page's units per inch; 0: not known
  int m_nScanDpi = 0;  // the scan's resolution; 0: not known
};

struct CCertificateLayout : CPageGeometry {
  explicit CCertificateLayout(int nWidth, int nHeight) : CPageGeometry(nWidth, nHeight) {}

  int m_nHT = 0;  // cell height of the title font
  int m_nTitleWidth = 0;
  int m_nY0 = 0;  // top edge of the frame
  int m_nHX = 0;  // height of "X" in the text font
  int m_nD = 0;   // row pitch of the tables
  int m_nK = 0;
  int m_nS = 0;  // row pitch of the Margins block
  int m_nY1 = 0, m_nY2 = 0, m_nY3 = 0, m_nY4 = 0, m_nY5 = 0, m_nY6 = 0;
  int m_nR1 = 0, m_nR2 = 0, m_nR3 = 0, m_nR4 = 0, m_nR5 = 0, m_nR6 = 0, m_nR7 = 0, m_nR8 = 0,
      m_nR9 = 0;
  CPictureLayout m_pictures;
  // Height kept free above the divider for the checks when they do not fit under the figures;
  // 0 when they do, or there are none.
  int m_nChecksReserve = 0;
  double m_dEnlargement = 0;  // of the stamp on paper; 0: not known
  std::string m_strScaleSentence;
  std::vector<CCertItem> m_items;

  // First text item with this text; null when there is none.
  const CCertItem* FindText(const std::string& strText) const;
};

// Lays out the page for the results in data (its images are not read: their sizes come in
// sizes). The measurer is left with some font selected.
CCertificateLayout LayOutCertificate(const CCertificateData& data, int nPageWidth, int nPageHeight,
                                     const CCertificateSizes& sizes, CTextMeasurer& measurer);
