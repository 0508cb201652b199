/*
 * Lays out the certificate page as an ordered list of items (texts, lines, boxes for the two
 * pictures, brand marks, logo and measured lines) in page units, so that drawing only has to walk
 * the list. CPageGeometry derives the margin, gap and column positions from the page width, and
 * LayOutPictures fits two copies of the scan either side by side or stacked. LayOutPage writes
 * every block through a CLayoutWriter, which measures each text in its own font as it is added,
 * because the measurer keeps whichever font was selected last. LayOutCertificate runs LayOutPage
 * once, and runs it again with room kept above the divider when the checks found no band to fit
 * in.
 */
#include "certificate/CertificateLayout.h"

#include "grading/FigureText.h"
#include "grading/GradeResult.h"
#include "engine/Measurement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>

// Maps each font role to a face and a size in tenths of a point, so 180 is 18 points.
CCertFontSpec CertFontSpec(ECertFont font) {
  switch (font) {
    case ECertFont::Title:
      return {"Times New Roman", 180};
    case ECertFont::Text:
      return {"Arial", 100};
    case ECertFont::Value:
      return {"Arial Black", 100};
    case ECertFont::Heading:
      return {"Arial Black", 120};
  }
  // Reached only for a value outside the four enumerators, which falls back to the text font.
  return {"Arial", 100};
}

// Both take the mark's size in points: 14 gives the word 140 tenths and the sign 84 tenths, three
// fifths as tall.
CCertFontSpec BrandWordFont(int nPoints) { return {"Arial Black", nPoints * 10}; }
CCertFontSpec BrandSignFont(int nPoints) { return {"Arial Narrow", nPoints * 6}; }

// Turns a measurement's edge code into its table word. Any other code, including the '\0' that
// LayOutPage passes when there is no measurement, prints "INVALID TYPE".
const char* EdgeKindName(char chCode) {
  switch (chCode) {
    case 'P':
      return "Perforate";
    case 'I':
      return "Imperf.";
    default:
      return "INVALID TYPE";
  }
}

// Turns a frame code into its table word, in the same way as EdgeKindName: an unknown code or '\0'
// gives "INVALID TYPE".
const char* FrameKindName(char chCode) {
  switch (chCode) {
    case 'S':
      return "Straight";
    case 'O':
      return "Ornate";
    case 'P':
      return "Partial";
    case 'F':
      return "Free Form";
    case 'N':
      return "Cut Into";
    default:
      return "INVALID TYPE";
  }
}

CPageGeometry::CPageGeometry(int nWidth, int nHeight) : m_nW(nWidth), m_nH(nHeight) {
  // Integer arithmetic throughout. For a page 1700 units wide: M = 3400/17 - 40 = 160, G = 40, Cx
  // = 850, C8 = 212, Q8 = 690/8 = 86.
  m_nM = 2 * nWidth / 17 - 40;
  m_nG = m_nM / 4;
  m_nCx = nWidth / 2;
  m_nCy = nHeight / 2;
  m_nC8 = nWidth / 8;
  m_nQ8 = (m_nCx - m_nM) / 8;
  // Columns used by LayOutPage: XL for left labels, XE and XF as the centres of the Edge and Frame
  // columns. At 1700 these give 200, 458 and 670.
  m_nXL = m_nM + m_nG;
  m_nXE = m_nM + m_nC8 + m_nQ8;
  m_nXF = m_nM + 2 * m_nC8 + m_nQ8;
  // The right column: XC for its headings, XR for its labels and XV as the centre of its values.
  // At 1700 these give 930, 970 and 1228.
  m_nXC = m_nCx + 2 * m_nG;
  m_nXR = m_nCx + 3 * m_nG;
  m_nXV = m_nCx + 2 * m_nG + m_nC8 + m_nQ8;
}

// Fits two copies of the image into the band between the margin and the divider, without the
// reserved strips. Of the two arrangements it keeps the one with the larger scale, and it writes a
// pixel size and two origins. Example: an area of 1380 by 600, an image of 1000 by 800 and g = 40
// give a side-by-side scale of min(1380/2040, 600/880) = 0.676 and a stacked scale of min(1.38,
// 600/1720) = 0.349. The pictures therefore go side by side at 676 by 541.
CPictureLayout LayOutPictures(int nPageWidth, int nPageHeight, int nImageWidth, int nImageHeight,
                              int nTopReserve, int nBottomReserve) {
  const CPageGeometry page(nPageWidth, nPageHeight);
  const int g = page.m_nG, cx = page.m_nCx;
  // The picture area runs from M to the divider, less the bands kept free for text lines.
  const int M = page.m_nM + (nTopReserve > 0 ? nTopReserve : 0);
  const int cy = page.m_nCy - (nBottomReserve > 0 ? nBottomReserve : 0);
  CPictureLayout pictures;
  const float fWa = static_cast<float>(nPageWidth - 2 * page.m_nM);
  const float fHa = static_cast<float>(cy - M);
  // A page too small for any picture, or no image, leaves the area empty (scale 0).
  if (nImageWidth <= 0 || nImageHeight <= 0 || !(fWa > 0.0f) || !(fHa > 0.0f) || g < 0)
    return pictures;

  // Widened to 64 bits so that 2 * iw + g and 2 * ih + 3 * g cannot overflow int for very large
  // images.
  const std::int64_t iw = nImageWidth, ih = nImageHeight;
  const float s1 =
      std::min(fWa / static_cast<float>(2 * iw + g), fHa / static_cast<float>(ih + 2 * g));
  const float s2 = std::min(fWa / static_cast<float>(iw), fHa / static_cast<float>(2 * ih + 3 * g));
  // On a tie, side by side wins.
  pictures.m_bStacked = s2 > s1;
  const float s = pictures.m_bStacked ? s2 : s1;
  pictures.m_fScale = s;

  const float fWidth = s * static_cast<float>(nImageWidth);
  const float fHeight = s * static_cast<float>(nImageHeight);
  // 2147483520 is the largest float below 2^31, so the casts below stay inside int. A scale that
  // would exceed this leaves the sizes at their defaults.
  if (!(fWidth >= 0.0f && fWidth < 2147483520.0f && fHeight >= 0.0f && fHeight < 2147483520.0f))
    return pictures;
  const int sw = static_cast<int>(fWidth);
  const int sh = static_cast<int>(fHeight);
  pictures.m_nWidth = sw;
  pictures.m_nHeight = sh;
  if (pictures.m_bStacked) {
    pictures.m_nX1 = pictures.m_nX2 = cx - sw / 2;
    // Stacked: the height left over is split into three equal gaps, above, between and below the
    // pictures.
    const int e = (cy - 2 * sh - M) / 3;
    pictures.m_nY1 = M + e;
    pictures.m_nY2 = M + 2 * e + sh;
  } else {
    pictures.m_nY1 = pictures.m_nY2 = M + (cy - M - sh) / 2;
    // Side by side: the width left over is split into three equal gaps. In the example above,
    // (1700 - 320 - 1352) / 3 = 9 gives x origins of 169 and 854.
    const int e = (nPageWidth - 2 * page.m_nM - 2 * sw) / 3;
    pictures.m_nX1 = page.m_nM + e;
    pictures.m_nX2 = page.m_nM + 2 * e + sw;
  }
  return pictures;
}

// Joins the country, catalogue and note in that order with a spaced middle dot and skips the empty
// ones. When all three are empty the result is empty, and LayOutPage then keeps no details band.
std::string StampDetailsText(const CStampDetails& details) {
  std::string strText;
  for (const std::string* pPart :
       {&details.m_strCountry, &details.m_strCatalogue, &details.m_strNote}) {
    if (pPart->empty())
      continue;
    if (!strText.empty())
      strText += "   \u00b7   ";
    strText += *pPart;
  }
  return strText;
}

// Differences below 0.005 count as unchanged. A zero or negative factor, which is what
// StampEnlargement returns when a resolution is unknown, gives an empty sentence.
std::string ScaleSentence(float fScale) {
  if (std::fabs(fScale - 1.0f) < 0.005)
    return "Stamp Images printed unchanged";
  if (fScale > 1.0f)
    return "Stamp Images enlarged " + FixedFigure(static_cast<double>(fScale), 2) + " times";
  if (fScale > 0.0f)
    return "Stamp Images reduced " + FixedFigure(static_cast<double>(fScale), 2) + " times";
  return std::string();
}

// The picture scale is page units per scan pixel, so scale * scanDpi / pageDpi is the printed size
// over the real size. Example: scale 1 with a 1200 dpi scan on a 600 dpi page prints the stamp 2
// times as large.
double StampEnlargement(double dScale, int nScanDpi, int nPageDpi) {
  if (!(dScale > 0) || nScanDpi <= 0 || nPageDpi <= 0)
    return 0;
  return dScale * nScanDpi / nPageDpi;
}

// Linear search over the items. It returns the first text item whose string matches exactly, or
// null if none does.
const CCertItem* CCertificateLayout::FindText(const std::string& strText) const {
  for (const CCertItem& item : m_items)
    if (item.m_kind == CCertItem::EKind::Text && item.m_strText == strText)
      return &item;
  return nullptr;
}

namespace {

// Truncation toward zero; values beyond int (never met on a real page) are clamped.
int Trunc(double dValue) {
  // NaN fails both comparisons, so it comes out as the int minimum.
  if (!(dValue > -2147483648.0))
    return std::numeric_limits<int>::min();
  if (!(dValue < 2147483648.0))
    return std::numeric_limits<int>::max();
  return static_cast<int>(dValue);
}

// Builds the item list, measuring each text in its own font as it goes.
class CLayoutWriter {
public:
  // Holds references only: the layout and the measurer must outlive the writer. Items are appended
  // in the order the calls are made.
  CLayoutWriter(CCertificateLayout& layout, CTextMeasurer& measurer)
      : m_layout(layout), m_measurer(measurer) {}

  // Selects the font before every measurement, because the measurer's state is whatever font was
  // selected last.
  CTextExtent Measure(ECertFont font, const std::string& strText) {
    const CCertFontSpec spec = CertFontSpec(font);
    m_measurer.SelectFont(spec.m_pszFace, spec.m_nTenths);
    return m_measurer.GetTextExtent(strText);
  }
  int CellHeight(ECertFont font) {
    const CCertFontSpec spec = CertFontSpec(font);
    m_measurer.SelectFont(spec.m_pszFace, spec.m_nTenths);
    return m_measurer.GetCellHeight();
  }
  // Stores the measured extent in the item and returns it, so callers can place the next text by
  // this one's width or height.
  CTextExtent Text(ECertFont font, ETextAlign align, int x, int y, const std::string& strText,
                   char chUnderline = 0) {
    CCertItem item;
    item.m_font = font;
    item.m_align = align;
    item.m_nX = x;
    item.m_nY = y;
    item.m_strText = strText;
    item.m_chUnderline = chUnderline;
    item.m_extent = Measure(font, strText);
    m_layout.m_items.push_back(item);
    return item.m_extent;
  }
  void Line(int x0, int y0, int x1, int y1) {
    CCertItem item;
    item.m_kind = CCertItem::EKind::Line;
    item.m_nX = x0;
    item.m_nY = y0;
    item.m_nX2 = x1;
    item.m_nY2 = y1;
    m_layout.m_items.push_back(item);
  }
  // For boxes, m_nX2 and m_nY2 hold the width and height, not an end point as they do for Line.
  // The returned reference belongs to the vector and becomes invalid at the next push_back.
  CCertItem& Place(CCertItem::EKind kind, int x, int y, int nWidth, int nHeight,
                   ETextAlign align = ETextAlign::Left, int nPoints = 0) {
    CCertItem item;
    item.m_kind = kind;
    item.m_align = align;
    item.m_nX = x;
    item.m_nY = y;
    item.m_nX2 = nWidth;
    item.m_nY2 = nHeight;
    item.m_nPoints = nPoints;
    m_layout.m_items.push_back(item);
    return m_layout.m_items.back();
  }

private:
  CCertificateLayout& m_layout;
  CTextMeasurer& m_measurer;
};

// Splits a sentence at blanks into lines no wider than nWidth in the font (a word wider than
// that stands alone on its line).
std::vector<std::string> WrapText(CLayoutWriter& out, ECertFont font, const std::string& strText,
                                  int nWidth) {
  std::vector<std::string> lines;
  std::string strLine;
  std::size_t nStart = 0;
  while (nStart < strText.size()) {
    std::size_t nEnd = strText.find(' ', nStart);
    if (nEnd == std::string::npos)
      nEnd = strText.size();
    const std::string strWord = strText.substr(nStart, nEnd - nStart);
    const std::string strLonger = strLine.empty() ? strWord : strLine + " " + strWord;
    // The first word of a line is never measured, so a word wider than nWidth still starts its own
    // line. Consecutive blanks produce empty words, which add extra blanks to the line.
    if (!strLine.empty() && out.Measure(font, strLonger).m_nWidth > nWidth) {
      lines.push_back(strLine);
      strLine = strWord;
    } else {
      strLine = strLonger;
    }
    // Steps past the blank. After the last word nEnd is the string's size, so the loop ends; an
    // empty text gives no lines.
    nStart = nEnd + 1;
  }
  if (!strLine.empty())
    lines.push_back(strLine);
  return lines;
}

// The most rows kept free for the checks above the divider.
constexpr int MAX_CHECK_ROWS = 10;

// The measured edges and frames over the second picture, drawn on the page rather than into
// the picture's pixels, so that they keep their width at any scale.
void LayOutFeatureLines(CLayoutWriter& out, const CCertificateData& data,
                        const CPictureLayout& pictures, const CCertificateSizes& sizes) {
  // Each fitted line is across = slope * along + intercept in image pixels. Along is y for the
  // left and right sides and x for the top and bottom. Frames are laid out first, then edges.
  const CMeasurement* pMeasurement = data.m_pMeasurement;
  const int iw = sizes.m_nImageWidth, ih = sizes.m_nImageHeight;
  if (pMeasurement == nullptr || !pictures.HasPictures() || iw <= 0 || ih <= 0)
    return;
  // A fine pen, 1/150 inch, that a printer still prints solid.
  const int nWidth = std::max(1, sizes.m_nPageDpi > 0 ? sizes.m_nPageDpi / 150 : 1);
  // Page units per image pixel; both pictures share these factors.
  const double dX = static_cast<double>(pictures.m_nWidth) / iw;
  const double dY = static_cast<double>(pictures.m_nHeight) / ih;
  for (const ELineKind kind : {ELineKind::Frame, ELineKind::Edge}) {
    for (const ESide side : kSides) {
      const CFeatureLine* pLine = kind == ELineKind::Edge ? pMeasurement->m_pMargin[side].get()
                                                          : pMeasurement->m_pFrame[side].get();
      if (pLine == nullptr || !pLine->m_bFitDefined)
        continue;
      // The stretch of the line inside the image.
      const bool bVertical = IsVerticalSide(side);
      const double dAlongMax = bVertical ? ih : iw, dAcrossMax = bVertical ? iw : ih;
      const double dSlope = pLine->m_dSlope, dIntercept = pLine->m_dIntercept;
      double dFrom = 0, dTo = dAlongMax;
      // A line of zero slope runs at a constant across value and is kept only if that value lies
      // within the image.
      if (std::fabs(dSlope) < 1e-12) {
        if (!(dIntercept >= 0 && dIntercept <= dAcrossMax))
          continue;
      } else {
        // t0 and t1 are where the line crosses across = 0 and across = max; the drawn stretch is
        // their overlap with 0..along max. Example: slope 0.1, intercept -5, along max 1000 and
        // across max 800 give t0 = 50 and t1 = 8050, so the line runs from 50 to 1000.
        const double t0 = -dIntercept / dSlope, t1 = (dAcrossMax - dIntercept) / dSlope;
        dFrom = std::max(dFrom, std::min(t0, t1));
        dTo = std::min(dTo, std::max(t0, t1));
        if (!(dFrom < dTo))
          continue;
      }
      // Across, the line runs through the middle of its pixels.
      const auto pageX = [&](double dAlong) {
        const double x = bVertical ? dSlope * dAlong + dIntercept + 0.5 : dAlong;
        // Offset by the origin of the marked (second) picture, where the lines belong.
        return pictures.m_nX2 + Trunc(x * dX);
      };
      const auto pageY = [&](double dAlong) {
        const double y = bVertical ? dAlong : dSlope * dAlong + dIntercept + 0.5;
        return pictures.m_nY2 + Trunc(y * dY);
      };
      CCertItem& item = out.Place(CCertItem::EKind::FeatureLine, pageX(dFrom), pageY(dFrom), 0, 0);
      item.m_nX2 = pageX(dTo);
      item.m_nY2 = pageY(dTo);
      item.m_nPoints = nWidth;
      // Dashed when any line the checks doubt has the same side and kind.
      item.m_bDashed = std::any_of(
          data.m_flaggedLines.begin(), data.m_flaggedLines.end(),
          [&](const CCheckLine& line) { return line.m_side == side && line.m_kind == kind; });
    }
  }
}

// Rows of text pitch d whose first top is yTop and whose last ends by yBottom.
int RowsBetween(int yTop, int yBottom, int nTextHeight, int d) {
  // Example: yTop 1000, yBottom 1200, text height 40 and pitch 56 give (200 - 40) / 56 + 1 = 3
  // rows, whose tops are 1000, 1056 and 1112. A band lower than one text, or a pitch of zero or
  // less, gives 0.
  return yBottom - yTop >= nTextHeight && d > 0 ? (yBottom - yTop - nTextHeight) / d + 1 : 0;
}

// Where the check texts start, after the heading, and how wide they may run.
int ChecksTextX(CLayoutWriter& out, const CPageGeometry& page) {
  // Must match the heading that LayOutChecks writes, so that FullCheckRows wraps to the same width
  // LayOutChecks uses.
  return page.m_nM + out.Measure(ECertFont::Heading, "Checks:").m_nWidth + page.m_nG;
}

// Rows the checks take written out in full.
int FullCheckRows(CLayoutWriter& out, const CCertificateData& data, const CPageGeometry& page) {
  // Uses the same entry text and width as the first attempt in LayOutChecks, so the count equals
  // the rows the full sentences will take.
  const int nWidth = page.m_nW - page.m_nM - ChecksTextX(out, page) - page.m_nG;
  int nRows = 0;
  for (const CCertificateData::CCheckText& check : data.m_checks)
    nRows += static_cast<int>(
        WrapText(out, ECertFont::Text, check.m_strLine + ": " + check.m_strMessage, nWidth).size());
  return nRows;
}

// The checks in a band of the page: a heading, then each sentence when all fit, else one entry
// per line with the codes of its checks, and a count of what still does not fit.
void LayOutChecks(CLayoutWriter& out, const CCertificateData& data, const CCertificateLayout& page,
                  int yTop, int nRows) {
  // Relies on m_nD, which LayOutPage sets before it lays out any checks. The forms tried in order
  // are: full sentences, then each sentence cut after its first ". ", then the codes grouped per
  // line, then all groups joined and cut to nRows.
  const int M = page.m_nM, g = page.m_nG, d = page.m_nD;
  out.Text(ECertFont::Heading, ETextAlign::Left, M, yTop, "Checks:");
  const int xFirst = ChecksTextX(out, page);
  const int nWidth = page.m_nW - M - xFirst - g;

  auto wrap = [&](const std::vector<std::string>& entries) {
    std::vector<std::vector<std::string>> wrapped;
    for (const std::string& strEntry : entries)
      wrapped.push_back(WrapText(out, ECertFont::Text, strEntry, nWidth));
    return wrapped;
  };
  std::vector<std::string> entries;
  for (const CCertificateData::CCheckText& check : data.m_checks)
    entries.push_back(check.m_strLine + ": " + check.m_strMessage);
  std::vector<std::vector<std::string>> wrapped = wrap(entries);
  int nNeeded = 0;
  for (const auto& lines : wrapped)
    nNeeded += static_cast<int>(lines.size());
  if (nNeeded > nRows) {
    // Shorter: each sentence's first part, what may be wrong, without what to do.
    entries.clear();
    for (const CCertificateData::CCheckText& check : data.m_checks) {
      // nStop + 1 keeps the full stop. A message with no ". " is kept whole.
      const std::size_t nStop = check.m_strMessage.find(". ");
      entries.push_back(check.m_strLine + ": " +
                        (nStop == std::string::npos ? check.m_strMessage
                                                    : check.m_strMessage.substr(0, nStop + 1)));
    }
    wrapped = wrap(entries);
    nNeeded = 0;
    for (const auto& lines : wrapped)
      nNeeded += static_cast<int>(lines.size());
  }
  if (nNeeded > nRows) {
    // Short form: "Bottom frame: frame_tilt, frame_spread".
    entries.clear();
    std::vector<std::string> lineNames;
    for (const CCertificateData::CCheckText& check : data.m_checks) {
      // lineNames and entries stay index-aligned, so each line keeps the position of its first
      // check and later codes are appended to it.
      const auto it = std::find(lineNames.begin(), lineNames.end(), check.m_strLine);
      if (it == lineNames.end()) {
        lineNames.push_back(check.m_strLine);
        entries.push_back(check.m_strLine + ": " + check.m_strCode);
      } else {
        entries[static_cast<std::size_t>(it - lineNames.begin())] += ", " + check.m_strCode;
      }
    }
    wrapped = wrap(entries);
    nNeeded = 0;
    for (const auto& lines : wrapped)
      nNeeded += static_cast<int>(lines.size());
    if (nNeeded > nRows) {
      // Shorter still: the entries one after another.
      std::string strJoined;
      for (const std::string& strEntry : entries)
        strJoined += (strJoined.empty() ? "" : "; ") + strEntry;
      wrapped = wrap({strJoined});
      // A single joined entry cut to nRows always fits, so the loop below writes it whole. Empty
      // entries wrap to no lines and write nothing.
      if (static_cast<int>(wrapped[0].size()) > nRows)
        wrapped[0].resize(static_cast<std::size_t>(nRows));
    }
  }
  int nRow = 0;
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    const int nLines = static_cast<int>(wrapped[i].size());
    const bool bLast = i + 1 == wrapped.size();
    // Every entry except the last must leave one spare row for the "... and N more" line. Example
    // with nRows 5 and three entries of 2 lines: the first two fit (0+2+1 and 2+2+1), and the
    // third, at 4+2 > 5, is replaced by "... and 1 more" on row 4.
    if (nRow + nLines + (bLast ? 0 : 1) > nRows) {
      if (nRow < nRows)
        out.Text(ECertFont::Text, ETextAlign::Left, xFirst, yTop + nRow * d,
                 "... and " + std::to_string(wrapped.size() - i) + " more in the program's list");
      return;
    }
    for (int j = 0; j < nLines; ++j)
      out.Text(ECertFont::Text, ETextAlign::Left, xFirst, yTop + (nRow + j) * d,
               wrapped[i][static_cast<std::size_t>(j)]);
    nRow += nLines;
  }
}

// A figure as the certificate prints it: "%d", or nothing when the grading withheld it.
std::string Figure(const CCertificateData& data, unsigned nFigure, int nValue) {
  // nFigure is one GRADE_FIG_* bit tested against the withheld mask.
  return (data.m_nWithheld & nFigure) != 0 ? std::string() : std::to_string(nValue);
}

}  // namespace

namespace {

// The page with nReserve kept above the divider for the checks (0: none kept). Checks that find
// no room under the figures or below the pictures set m_nChecksReserve and are not laid out.
CCertificateLayout LayOutPage(const CCertificateData& data, int nPageWidth, int nPageHeight,
                              const CCertificateSizes& sizes, CTextMeasurer& measurer,
                              int nReserve) {
  // With nReserve at 0, checks that find no room only set m_nChecksReserve and are not laid out.
  // With nReserve above 0, the checks always go into that reserved band.
  CCertificateLayout page(nPageWidth, nPageHeight);
  CLayoutWriter out(page, measurer);
  const int W = page.m_nW, H = page.m_nH, M = page.m_nM, g = page.m_nG, cx = page.m_nCx,
            cy = page.m_nCy;
  const int xL = page.m_nXL, xE = page.m_nXE, xF = page.m_nXF, xC = page.m_nXC, xR = page.m_nXR,
            xV = page.m_nXV;
  constexpr ETextAlign kLeft = ETextAlign::Left;
  constexpr ETextAlign kCenter = ETextAlign::Center;
  using EKind = CCertItem::EKind;

  // Brand mark and title.
  const int hT = out.CellHeight(ECertFont::Title);
  page.m_nHT = hT;
  // The brand mark sits two title cells above the margin and the title one cell above it. Both are
  // centred on the page.
  out.Place(EKind::BrandMark, cx, M - 2 * hT, 0, 0, kCenter, 14);
  const int tw = out.Text(ECertFont::Title, kCenter, cx, M - hT, CERTIFICATE_TITLE).m_nWidth;
  page.m_nTitleWidth = tw;

  // Frame, its top edge broken around the title, and the divider.
  const int y0 = M - hT / 2;
  page.m_nY0 = y0;
  out.Line(M - g, y0, cx - tw / 2 - g, y0);
  out.Line(cx + tw / 2 + g, y0, W - M + g, y0);
  // The frame lies g outside the margin on three sides. The divider at cy is inset by 2M on both
  // sides.
  out.Line(M - g, y0, M - g, H - M + g);
  out.Line(W - M + g, y0, W - M + g, H - M + g);
  out.Line(M - g, H - M + g, W - M + g, H - M + g);
  out.Line(2 * M, cy, W - 2 * M, cy);

  // Feature Specifications.
  const int Y1 = cy + g;
  const int Y2 =
      Y1 +
      Trunc(1.4 *
            out.Text(ECertFont::Heading, kLeft, M, Y1, "Feature Specifications", 'L').m_nHeight);
  const int hX = out.Measure(ECertFont::Text, "X").m_nHeight;
  // The row pitch of both columns is 1.4 times the X height: an X 40 units high gives 56.
  const int d = Trunc(1.4 * hX);
  page.m_nHX = hX;
  page.m_nD = d;
  out.Text(ECertFont::Text, kCenter, xE, Y2, "Edge", 'C');
  out.Text(ECertFont::Text, kCenter, xF, Y2, "Frame", 'C');
  // The certificate lists the sides left, right, top, bottom.
  const struct {
    const char* pszSide;
    ESide side;
  } kSideRows[] = {{"Left", ESide::Left},
                   {"Right", ESide::Right},
                   {"Top", ESide::Top},
                   {"Bottom", ESide::Bottom}};
  for (int i = 0; i < 4; ++i) {
    const int y = Y2 + (i + 1) * d;
    // With no measurement, the codes are '\0' and the cells print "INVALID TYPE".
    const char chEdge =
        data.m_pMeasurement ? data.m_pMeasurement->EdgeCode(kSideRows[i].side) : '\0';
    const char chFrame =
        data.m_pMeasurement ? data.m_pMeasurement->FrameCode(kSideRows[i].side) : '\0';
    out.Text(ECertFont::Text, kLeft, xL, y, kSideRows[i].pszSide);
    out.Text(ECertFont::Text, kCenter, xE, y, EdgeKindName(chEdge));
    out.Text(ECertFont::Text, kCenter, xF, y, FrameKindName(chFrame));
  }

  // Dimensions.
  const int Y3 = Y2 + 5 * d + g;
  const int Y4 =
      Y3 + Trunc(1.4 * out.Text(ECertFont::Heading, kLeft, M, Y3, "Dimensions", 'L').m_nHeight);
  out.Text(ECertFont::Text, kLeft, xL, Y4, "(in pixels)");
  out.Text(ECertFont::Text, kCenter, xE, Y4, "Width", 'C');
  out.Text(ECertFont::Text, kCenter, xF, Y4, "Height", 'C');
  const struct {
    const char* pszLabel;
    std::string strWidth, strHeight;
  } kRows[] = {
      {"Image", std::to_string(sizes.m_nImageWidth), std::to_string(sizes.m_nImageHeight)},
      {"Stamp", Figure(data, GRADE_FIG_STAMP_WIDTH, data.m_nStampWidthPx),
       Figure(data, GRADE_FIG_STAMP_HEIGHT, data.m_nStampHeightPx)},
      {"Design", Figure(data, GRADE_FIG_DESIGN_WIDTH, data.m_nDesignWidthPx),
       Figure(data, GRADE_FIG_DESIGN_HEIGHT, data.m_nDesignHeightPx)},
      {"Stamp (mm)", data.m_strStampMm[0], data.m_strStampMm[1]},
      {"Design (mm)", data.m_strDesignMm[0], data.m_strDesignMm[1]},
  };
  constexpr int kDimensionRows = static_cast<int>(std::size(kRows));
  for (int i = 0; i < kDimensionRows; ++i) {
    const int y = Y4 + (i + 1) * d;
    out.Text(ECertFont::Text, kLeft, xL, y, kRows[i].pszLabel);
    out.Text(ECertFont::Text, kCenter, xE, y, kRows[i].strWidth);
    out.Text(ECertFont::Text, kCenter, xF, y, kRows[i].strHeight);
  }
  // The edge ratio goes one and a quarter rows below the last dimension row.
  const int Y5 = Y4 + kDimensionRows * d + Trunc(1.25 * d);
  out.Text(ECertFont::Text, kLeft, xL, Y5, "Edge Ratio (Horiz/Vert) " + data.m_strEdgeRatio);
  const int k = Trunc(1.5 * d);
  const int Y6 = Y5 + k;
  // The source path starts at the margin rather than the label column, leaving more width for long
  // paths.
  out.Text(ECertFont::Text, kLeft, M, Y6, "Source: " + data.m_strImagePath);
  page.m_nK = k;

  // The stamp's details at the top, and the resolution and perforation above the divider, in
  // bands the pictures keep free.
  const std::string strDetails = StampDetailsText(data.m_details);
  int nDetailsBand = 0;
  if (!strDetails.empty()) {
    out.Text(ECertFont::Value, kCenter, cx, M + g / 3, strDetails);
    // The band covers the cell plus g/3 above it and g/2 below it, so the pictures start clear of
    // the details line.
    nDetailsBand = out.CellHeight(ECertFont::Value) + g / 3 + g / 2;
  }
  std::string strScanLine;
  if (!data.m_strResolution.empty())
    strScanLine = "Measured at " + data.m_strResolution;
  // Only the parts that are present are joined, six blanks apart; when none is present there is no
  // scan line and no band.
  if (!data.m_strNotation.empty())
    strScanLine += (strScanLine.empty() ? "" : "      ") + data.m_strNotation;
  if (!data.m_strMethod.empty())
    strScanLine += (strScanLine.empty() ? "" : "      ") + ("Method: " + data.m_strMethod);
  int nScanBand = 0;
  if (!strScanLine.empty()) {
    const int hLine = out.CellHeight(ECertFont::Text);
    // The scan line sits g/2 above the divider, and its band is what LayOutPictures keeps free at
    // the bottom.
    out.Text(ECertFont::Text, kCenter, cx, cy - g / 2 - hLine, strScanLine);
    nScanBand = hLine + g / 2;
  }

  // Pictures, and the sentence about their scale.
  page.m_pictures = LayOutPictures(W, H, sizes.m_nImageWidth, sizes.m_nImageHeight, nDetailsBand,
                                   nScanBand + nReserve);
  const CPictureLayout& pictures = page.m_pictures;
  if (pictures.HasPictures()) {
    out.Place(EKind::SourcePicture, pictures.m_nX1, pictures.m_nY1, pictures.m_nWidth,
              pictures.m_nHeight);
    out.Place(EKind::MarkedPicture, pictures.m_nX2, pictures.m_nY2, pictures.m_nWidth,
              pictures.m_nHeight);
    LayOutFeatureLines(out, data, pictures, sizes);
  }
  // The stamp's enlargement on paper: the pictures' scale is page units per scan pixel.
  page.m_dEnlargement =
      StampEnlargement(static_cast<double>(pictures.m_fScale), sizes.m_nScanDpi, sizes.m_nPageDpi);
  page.m_strScaleSentence = ScaleSentence(static_cast<float>(page.m_dEnlargement));
  // The scale sentence goes one step of k below the source line.
  out.Text(ECertFont::Text, kLeft, M, Y6 + k, page.m_strScaleSentence);

  // Centering.
  const int R1 =
      Y1 + Trunc(1.4 * out.Text(ECertFont::Heading, kLeft, xC, Y1, "Centering", 'L').m_nHeight);
  const int R2 = R1 + d;
  const struct {
    const char* pszLabel;
    std::string strValue;
    // A reference to data's offset text, not a copy.
    const std::string& strVerdict;
    int y;
  } kCentering[] = {
      {"Horizontal", Figure(data, GRADE_FIG_HORZ, data.m_nHorzCentering), data.m_strHorzOffset, R1},
      {"Vertical", Figure(data, GRADE_FIG_VERT, data.m_nVertCentering), data.m_strVertOffset, R2},
  };
  for (const auto& row : kCentering) {
    out.Text(ECertFont::Text, kLeft, xR, row.y, row.pszLabel);
    // The verdict is placed by the value's measured width, so a withheld, empty value brings the
    // verdict close to xV.
    const int wv = out.Text(ECertFont::Value, kCenter, xV, row.y, row.strValue).m_nWidth;
    out.Text(ECertFont::Text, kLeft, xV + wv + g, row.y, row.strVerdict);
  }
  const double t = 1.4 * d;
  const int R3 = R2 + Trunc(t);
  out.Place(EKind::BrandMark, xR, R3, 0, 0, kLeft, 12);
  out.Text(ECertFont::Heading, kCenter, xV, R3, data.m_strGradeLine);

  // Margins.
  const int R4 = R3 + Trunc(t * 1.4);
  const int R5 =
      R4 + Trunc(1.4 * out.Text(ECertFont::Heading, kLeft, xC, R4, "Margins", 'L').m_nHeight);
  out.Text(ECertFont::Text, kLeft, xR, R5, "Balance");
  const int wb =
      out.Text(ECertFont::Value, kCenter, xV, R5, Figure(data, GRADE_FIG_BALANCE, data.m_nBalance))
          .m_nWidth;
  out.Text(ECertFont::Text, kLeft, xV + wb + g, R5, data.m_strBalanceKind);
  // 1.4 x 1.4 is one unit in the last place below 1.96: 25 gives 48, not 49.
  const double f = 1.4 * 1.4;
  const int s = Trunc(hX * f);
  page.m_nS = s;
  const int R6 = R5 + s;
  out.Text(ECertFont::Text, kLeft, xR, R6, "Size");
  out.Text(ECertFont::Value, kCenter, xV, R6,
           Figure(data, GRADE_FIG_MARGIN_AREA, data.m_nStampPercent));
  // "(% of Stamp)" goes one X height of the value font below the size figure.
  const int R7 = R6 + out.Measure(ECertFont::Value, "X").m_nHeight;
  out.Text(ECertFont::Text, kLeft, xR + g, R7, "(% of Stamp)");
  const int R8 = R7 + s;
  out.Text(ECertFont::Text, kLeft, xR, R8, "Ratios:");
  // The ratio rows start half a step below "Ratios:" and follow one step s apart.
  const int R9 = R8 + Trunc(0.5 * s);
  out.Text(ECertFont::Text, kCenter, xV, R9, "Top: " + data.m_strTopRatio);
  out.Text(ECertFont::Text, kCenter, xV, R9 + s,
           "Left: " + data.m_strLeftRatio + "        Right: " + data.m_strRightRatio);
  out.Text(ECertFont::Text, kCenter, xV, R9 + 2 * s, "Bottom: " + data.m_strBottomRatio);
  bool bMarginMm = false;
  for (const std::string& strMm : data.m_strMarginMm)
    bMarginMm = bMarginMm || !strMm.empty();
  if (bMarginMm) {
    // Shown only when at least one side has millimetres; the sides without them print "--".
    const auto mm = [](const std::string& strMm) { return strMm.empty() ? "--" : strMm; };
    out.Text(ECertFont::Text, kLeft, xR, R9 + 3 * s, "In mm:");
    out.Text(ECertFont::Text, kCenter, xV, R9 + 3 * s + Trunc(0.5 * s),
             "Left " + mm(data.m_strMarginMm[ESide::Left]) + "   Top " +
                 mm(data.m_strMarginMm[ESide::Top]) + "   Right " +
                 mm(data.m_strMarginMm[ESide::Right]) + "   Bottom " +
                 mm(data.m_strMarginMm[ESide::Bottom]));
  }
  // Figures that rest on lines the collector placed say so.
  if (!data.m_strHandLines.empty())
    out.Text(ECertFont::Text, kCenter, xV, R9 + 4 * s,
             "Lines placed by hand: " + data.m_strHandLines);

  // Footer.
  const int hX2 = out.Measure(ECertFont::Text, "X").m_nHeight;
  if (!data.m_checks.empty()) {
    // Under the figures, down to the footer; else below the pictures; else in room kept free
    // above the divider, made by setting the pictures smaller.
    const int nLogoTop = sizes.m_nLogoWidth > 0 && sizes.m_nLogoHeight > 0
                             ? H - M - sizes.m_nLogoHeight
                             : H - M - 2 * hX2;
    // Below the last row of the right column: the ratios, the millimetres, the placed lines.
    const int yLastRight = !data.m_strHandLines.empty() ? R9 + 4 * s
                           : bMarginMm                  ? R9 + 3 * s + Trunc(0.5 * s)
                                                        : R9 + 2 * s;
    // Starts one row below whichever column ends lower.
    const int yUnder = std::max(Y6 + k, yLastRight) + d;
    // Ends g above the higher of the logo's top and the date line.
    const int nUnder = RowsBetween(yUnder, std::min(nLogoTop, H - M - 2 * hX2) - g, hX, d);
    // With no pictures, the band starts at the margin.
    const int yBand = pictures.HasPictures()
                          ? std::max(pictures.m_nY1, pictures.m_nY2) + pictures.m_nHeight + g
                          : M;
    // Above the divider the resolution and perforation line keeps its own band.
    const int yBandEnd = cy - nScanBand - g;
    const int nBand = RowsBetween(yBand, yBandEnd, hX, d);
    // The sentences in full where they fit: under the figures, else below the pictures, else
    // in room kept above the divider; shortened only when none of these holds them.
    const int nFull = FullCheckRows(out, data, page);
    const int nReserveRows = std::min(nFull, MAX_CHECK_ROWS);
    // In the second pass, the band from cy - nScanBand - nReserve to cy - nScanBand - g holds
    // (rows * d - hX) / d + 1 rows, which is exactly nReserveRows whenever hX is at most d.
    if (nReserve > 0)
      LayOutChecks(out, data, page, cy - nScanBand - nReserve,
                   RowsBetween(cy - nScanBand - nReserve, yBandEnd, hX, d));
    else if (nUnder >= nFull)
      LayOutChecks(out, data, page, yUnder, nUnder);
    else if (nBand >= nFull)
      LayOutChecks(out, data, page, yBand, nBand);
    else if (nReserveRows > std::max(nUnder, nBand))
      page.m_nChecksReserve = nReserveRows * d + g;
    else if (nUnder >= nBand)
      LayOutChecks(out, data, page, yUnder, nUnder);
    else
      LayOutChecks(out, data, page, yBand, nBand);
  }
  // The date is taken when the page is laid out if the data gives none.
  const std::string strDate =
      data.m_strDate.empty() ? FormatCertificateDate(std::time(nullptr)) : data.m_strDate;
  out.Text(ECertFont::Text, kCenter, cx, H - M - 2 * hX2, strDate);
  if (sizes.m_nLogoWidth > 0 && sizes.m_nLogoHeight > 0)
    out.Place(EKind::Logo, M, H - M - sizes.m_nLogoHeight, sizes.m_nLogoWidth, sizes.m_nLogoHeight);
  // The version line moves right past the logo when one is placed, and otherwise starts at the
  // margin.
  const int nLogoWidth = sizes.m_nLogoWidth > 0 && sizes.m_nLogoHeight > 0 ? sizes.m_nLogoWidth : 0;
  out.Text(ECertFont::Text, kLeft, M + nLogoWidth, H - M - hX2,
           std::string("Version ") + CERTIFICATE_VERSION);

  // The row positions are stored in the layout along with the items.
  page.m_nY1 = Y1;
  page.m_nY2 = Y2;
  page.m_nY3 = Y3;
  page.m_nY4 = Y4;
  page.m_nY5 = Y5;
  page.m_nY6 = Y6;
  page.m_nR1 = R1;
  page.m_nR2 = R2;
  page.m_nR3 = R3;
  page.m_nR4 = R4;
  page.m_nR5 = R5;
  page.m_nR6 = R6;
  page.m_nR7 = R7;
  page.m_nR8 = R8;
  page.m_nR9 = R9;
  return page;
}

}  // namespace

// The second pass runs the whole layout again with the reserve and replaces the first pass's
// items, so the measurer is called for every text twice. The reserve is copied into the result
// because the second pass never sets it.
CCertificateLayout LayOutCertificate(const CCertificateData& data, int nPageWidth, int nPageHeight,
                                     const CCertificateSizes& sizes, CTextMeasurer& measurer) {
  const CCertificateLayout page = LayOutPage(data, nPageWidth, nPageHeight, sizes, measurer, 0);
  if (page.m_nChecksReserve <= 0)
    return page;
  CCertificateLayout reserved =
      LayOutPage(data, nPageWidth, nPageHeight, sizes, measurer, page.m_nChecksReserve);
  reserved.m_nChecksReserve = page.m_nChecksReserve;
  return reserved;
}
