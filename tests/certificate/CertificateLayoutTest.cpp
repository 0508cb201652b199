// The page's geometry and the place of every block, from a canvas with made-up fonts.

#include "certificate/CertificateLayout.h"
#include "tests/certificate/CertificateTestSupport.h"
#include "grading/GradeResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using certtest::CFakeCanvas;

namespace {

// Page size in device units. With the 1/600-inch units CLaidOut uses, this is 8.5 by 11 inches
// (5100/600 and 6600/600).
constexpr int kLetterW = 5100, kLetterH = 6600;

// Bundles what LayOutCertificate needs, so each test changes only the fields it is about and then
// calls Run. Run may be called again after data or sizes change, as the logo and hand-line tests
// do.
struct CLaidOut {
  CMeasurement m_measurement;
  CCertificateData m_data;
  CFakeCanvas m_canvas;
  // The scan is 1000 x 1200 pixels, which are the figures printed in the first dimensions row.
  // There is no logo, and both scan and page are at 600 per inch.
  CCertificateSizes m_sizes{1000, 1200, 0, 0, 600, 600};  // a 600-dpi scan on 1/600 inch units
  // The pointer is set here rather than at construction, so it always points at this object's own
  // m_measurement. That includes any codes a test writes into it before calling Run.
  CCertificateLayout Run(int nWidth = kLetterW, int nHeight = kLetterH) {
    m_data.m_pMeasurement = &m_measurement;
    return LayOutCertificate(m_data, nWidth, nHeight, m_sizes, m_canvas);
  }
};

// Keeps the layout's order, which the tests index into. For example, the first line is the left
// part of the top frame, and the first brand mark is the one above the title.
std::vector<CCertItem> ItemsOf(const CCertificateLayout& layout, CCertItem::EKind kind) {
  std::vector<CCertItem> items;
  for (const CCertItem& item : layout.m_items)
    if (item.m_kind == kind)
      items.push_back(item);
  return items;
}

// ASSERT_NE returns from this helper only. A missing text therefore fails the test, but the caller
// still goes on to its next check.
void ExpectText(const CCertificateLayout& layout, const std::string& strText, int x, int y,
                ETextAlign align) {
  const CCertItem* pItem = layout.FindText(strText);
  ASSERT_NE(pItem, nullptr) << strText;
  EXPECT_EQ(pItem->m_nX, x) << strText;
  EXPECT_EQ(pItem->m_nY, y) << strText;
  EXPECT_EQ(pItem->m_align, align) << strText;
}

}  // namespace

// In every row g equals M/4 truncated toward zero, so -29 gives -7 where flooring would give -8.
// Likewise xL is M + g, xR is cx + 3g and xC is xR - g, so the negative-margin row pins the
// truncation through each of these steps.
TEST(CertificateGeometry, DerivedStepsTruncateTowardZero) {
  const struct {
    int W, H, M, g, cx, cy, xL, xE, xF, xC, xR, xV;
  } kCases[] = {
      {5100, 6600, 560, 140, 2550, 3300, 700, 1445, 2082, 2830, 2970, 3715},  // Letter, 600 dpi
      {2480, 3508, 251, 62, 1240, 1754, 313, 684, 994, 1364, 1426, 1797},     // A4, 300 dpi
      {100, 130, -29, -7, 50, 65, -36, -8, 4, 36, 29, 57},                    // negative margin
  };
  for (const auto& c : kCases) {
    // Built from page width and height alone, with no canvas, so none of these steps depend on
    // fonts.
    const CPageGeometry page(c.W, c.H);
    SCOPED_TRACE(c.W);
    EXPECT_EQ(page.m_nM, c.M);
    EXPECT_EQ(page.m_nG, c.g);
    EXPECT_EQ(page.m_nCx, c.cx);
    EXPECT_EQ(page.m_nCy, c.cy);
    EXPECT_EQ(page.m_nXL, c.xL);
    EXPECT_EQ(page.m_nXE, c.xE);
    EXPECT_EQ(page.m_nXF, c.xF);
    EXPECT_EQ(page.m_nXC, c.xC);
    EXPECT_EQ(page.m_nXR, c.xR);
    EXPECT_EQ(page.m_nXV, c.xV);
  }
}

TEST(CertificateGeometry, FrameBreaksAroundTheTitleAndDividerSplitsThePage) {
  CLaidOut page;
  const CCertificateLayout layout = page.Run();
  // Title font: 150 device units high, cell 172, each character 86 wide.
  ASSERT_EQ(layout.m_nHT, 172);
  // The title measures 36 characters of 86 units each. The top frame leaves a gap g = 140 on each
  // side of it.
  const int tw = 36 * 86;
  ASSERT_EQ(layout.m_nTitleWidth, tw);
  // The frame's top edge runs through the middle of the title cell: 560 - 86 = 474.
  const int y0 = 560 - 172 / 2;
  const std::vector<CCertItem> lines = ItemsOf(layout, CCertItem::EKind::Line);
  ASSERT_EQ(lines.size(), 6u);
  // The frame stands g outside the margin: 420 = 560 - 140, 4680 = 5100 - 420 and 6180 = 6600 -
  // 420. The sixth line is the divider at half the page height, 3300, running from 1120 to 3980,
  // which is twice the margin in from each side.
  const int kExpected[6][4] = {
      {420, y0, 2550 - tw / 2 - 140, y0},
      {2550 + tw / 2 + 140, y0, 4680, y0},
      {420, y0, 420, 6180},
      {4680, y0, 4680, 6180},
      {420, 6180, 4680, 6180},
      {1120, 3300, 3980, 3300},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].m_nX, kExpected[i][0]);
    EXPECT_EQ(lines[i].m_nY, kExpected[i][1]);
    EXPECT_EQ(lines[i].m_nX2, kExpected[i][2]);
    EXPECT_EQ(lines[i].m_nY2, kExpected[i][3]);
  }
  const std::vector<CCertItem> marks = ItemsOf(layout, CCertItem::EKind::BrandMark);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].m_nX, 2550);
  // Two title cells above the margin, 560 - 344 = 216. This is the same place the drawing test
  // uses for the 14-point mark.
  EXPECT_EQ(marks[0].m_nY, 560 - 2 * 172);
  EXPECT_EQ(marks[0].m_align, ETextAlign::Center);
  EXPECT_EQ(marks[0].m_nPoints, 14);
  // The smaller 12-point mark is left-aligned at xR on the grade row R3.
  EXPECT_EQ(marks[1].m_nX, 2970);
  EXPECT_EQ(marks[1].m_nY, layout.m_nR3);
  EXPECT_EQ(marks[1].m_align, ETextAlign::Left);
  EXPECT_EQ(marks[1].m_nPoints, 12);
  // The title sits one title cell above the margin: 560 - 172 = 388.
  ExpectText(layout, CERTIFICATE_TITLE, 2550, 560 - 172, ETextAlign::Center);
}

TEST(CertificateGeometry, PictureArrangementsAndScaleSentences) {
  const struct {
    int iw, ih;
    bool bStacked;
    int sw, sh, x1, y1, x2, y2;
    const char* pszSentence;
  } kCases[] = {
      {1000, 1200, false, 1851, 2221, 652, 819, 2595, 819, "Stamp Images enlarged 1.85 times"},
      {3000, 1000, true, 3396, 1132, 852, 718, 852, 2008, "Stamp Images enlarged 1.13 times"},
      {1925, 1200, false, 1920, 1196, 606, 1332, 2572, 1332, "Stamp Images printed unchanged"},
      {1935, 1200, false, 1920, 1191, 606, 1334, 2572, 1334, "Stamp Images reduced 0.99 times"},
      // Both arrangements fit at exactly 5: a tie keeps them side by side.
      {328, 64, false, 1640, 320, 793, 1770, 2666, 1770, "Stamp Images enlarged 5.00 times"},
  };
  // Sizes truncate: 1000 x 1.8514 is 1851.4 and gives 1851, while 1200 x 1.8514 gives 2221. The
  // 3000 x 1000 scan is stacked at 1.1322. The 1925 and 1935 wide scans land at 0.9974 and 0.9922:
  // the first reads as unchanged and the second as reduced 0.99, so the boundary lies between
  // them.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.iw) + " x " + std::to_string(c.ih));
    const CPictureLayout p = LayOutPictures(kLetterW, kLetterH, c.iw, c.ih);
    EXPECT_EQ(p.m_bStacked, c.bStacked);
    EXPECT_EQ(p.m_nWidth, c.sw);
    EXPECT_EQ(p.m_nHeight, c.sh);
    EXPECT_EQ(p.m_nX1, c.x1);
    EXPECT_EQ(p.m_nY1, c.y1);
    EXPECT_EQ(p.m_nX2, c.x2);
    EXPECT_EQ(p.m_nY2, c.y2);
    EXPECT_EQ(ScaleSentence(p.m_fScale), c.pszSentence);
  }
  // This is an exact float comparison, so the scale must be this same single-precision quotient,
  // not a double converted afterwards.
  EXPECT_EQ(LayOutPictures(kLetterW, kLetterH, 1000, 1200).m_fScale, 2740.0f / 1480.0f);
  EXPECT_EQ(LayOutPictures(kLetterW, kLetterH, 3000, 1000).m_fScale, 2740.0f / 2420.0f);
}

// The sentence states how many times the stamp itself is enlarged on paper: the pictures'
// scale in page units per scan pixel, through the scan's and the page's units per inch.
TEST(CertificateGeometry, EnlargementIsTheStampsOnPaper) {
  const struct {
    double dScale;
    int nScanDpi, nPageDpi;
    const char* pszSentence;
  } kCases[] = {
      {1.851, 600, 600, "Stamp Images enlarged 1.85 times"},
      {1.851, 1200, 600, "Stamp Images enlarged 3.70 times"},  // a finer scan is a smaller stamp
      {0.729, 2400, 600, "Stamp Images enlarged 2.92 times"},  // the 8-megapixel scan
      {1.851, 300, 600, "Stamp Images reduced 0.93 times"},
      {2.0, 600, 1200, "Stamp Images printed unchanged"},
      {1.851, 0, 600, ""},  // no resolution: nothing to say
      {1.851, 600, 0, ""},
  };
  // In these cases the enlargement is the scale times scan dpi over page dpi. So 1.851 x 1200 /
  // 600 = 3.702, 0.729 x 2400 / 600 = 2.916, and 2.0 x 600 / 1200 = 1, which reads as unchanged. A
  // zero dpi on either side leaves no sentence.
  for (const auto& c : kCases)
    EXPECT_EQ(ScaleSentence(static_cast<float>(StampEnlargement(c.dScale, c.nScanDpi, c.nPageDpi))),
              c.pszSentence)
        << c.dScale << " " << c.nScanDpi << " " << c.nPageDpi;
  CLaidOut page;
  // Only the scan dpi changes, so the picture scale stays 2740/1480 and the enlargement doubles to
  // about 3.70.
  page.m_sizes.m_nScanDpi = 1200;
  const CCertificateLayout layout = page.Run();
  EXPECT_NEAR(layout.m_dEnlargement, 2740.0 / 1480.0 * 2, 1e-6);
  EXPECT_NE(layout.FindText("Stamp Images enlarged 3.70 times"), nullptr);
}

TEST(CertificateGeometry, NoPicturesWithoutRoomOrImage) {
  // A wide, low page leaves no height above the divider; an empty image has no size.
  const CPictureLayout pWide = LayOutPictures(17000, 3000, 1000, 1200);
  EXPECT_FALSE(pWide.HasPictures());
  EXPECT_EQ(ScaleSentence(pWide.m_fScale), "");
  EXPECT_FALSE(LayOutPictures(kLetterW, kLetterH, 0, 0).HasPictures());
  EXPECT_EQ(ScaleSentence(0.0f), "");
  EXPECT_EQ(ScaleSentence(-2.0f), "");

  CLaidOut page;
  // With a zero image size, the full layout also drops both picture items, not only
  // LayOutPictures.
  page.m_sizes = {0, 0, 0, 0};
  const CCertificateLayout layout = page.Run();
  EXPECT_TRUE(ItemsOf(layout, CCertItem::EKind::SourcePicture).empty());
  EXPECT_TRUE(ItemsOf(layout, CCertItem::EKind::MarkedPicture).empty());
}

TEST(CertificateGeometry, RowStepsFromTheHeightOfX) {
  CLaidOut page;
  // The fake canvas reports this height for "x", and each row step below grows by a factor of 1.4
  // with truncation. D is 35, 1.4 x 35 is 49, and 1.4 x 49 = 68.6 gives 68. S = 1.4 x 1.4 x 25
  // comes out just under 49 in binary floating point, so it is 48, and the half step R9 - R8 is
  // 24.
  page.m_canvas.m_nTextHeight = 25;
  const CCertificateLayout layout = page.Run();
  EXPECT_EQ(layout.m_nHX, 25);
  EXPECT_EQ(layout.m_nD, 35);
  EXPECT_EQ(layout.m_nR2 - layout.m_nR1, 35);
  EXPECT_EQ(layout.m_nR3 - layout.m_nR2, 49);
  EXPECT_EQ(layout.m_nR4 - layout.m_nR3, 68);
  EXPECT_EQ(layout.m_nS, 48);  // 1.4 x 1.4 falls just short of 1.96
  EXPECT_EQ(layout.m_nR6 - layout.m_nR5, 48);
  EXPECT_EQ(layout.m_nR8 - layout.m_nR7, 48);
  EXPECT_EQ(layout.m_nR9 - layout.m_nR8, 24);
  // The pixel table holds five rows of D plus a gap g = 140 below them.
  EXPECT_EQ(layout.m_nY3 - layout.m_nY2, 5 * 35 + 140);
  EXPECT_EQ(layout.m_nY5 - layout.m_nY4, 5 * 35 + 43);  // px rows, then mm rows
  EXPECT_EQ(layout.m_nK, 52);
  EXPECT_EQ(layout.m_nY6 - layout.m_nY5, 52);
  ExpectText(layout, "Margins", 2830, layout.m_nR4, ETextAlign::Left);
  ExpectText(layout, "Size", 2970, layout.m_nR6, ETextAlign::Left);
  // The "(% of Stamp)" label is indented one g past the Size label on the next row.
  ExpectText(layout, "(% of Stamp)", 2970 + 140, layout.m_nR7, ETextAlign::Left);
  // Value font "X": 83 high, cell 95.
  EXPECT_EQ(layout.m_nR7 - layout.m_nR6, 95);
  // The scale sentence sits one K step below Y6, at the left margin.
  ExpectText(layout, "Stamp Images enlarged 1.85 times", 560, layout.m_nY6 + 52, ETextAlign::Left);
}

TEST(CertificateGeometry, HeadingsAndTheirUnderlines) {
  CLaidOut page;
  const CCertificateLayout layout = page.Run();
  // Heading font: 100 high, cell 115; 1.4 x 115 = 161.
  EXPECT_EQ(layout.m_nY1, 3440);
  EXPECT_EQ(layout.m_nY2, 3440 + 161);
  EXPECT_EQ(layout.m_nR1, 3440 + 161);
  // The underline code 'L' or 'C' follows the text's alignment, and 0 means the text is not
  // underlined.
  const struct {
    const char* pszText;
    int x, y;
    char chUnderline;
    ETextAlign align;
  } kCases[] = {
      {"Feature Specifications", 560, layout.m_nY1, 'L', ETextAlign::Left},
      {"Edge", 1445, layout.m_nY2, 'C', ETextAlign::Center},
      {"Frame", 2082, layout.m_nY2, 'C', ETextAlign::Center},
      {"Dimensions", 560, layout.m_nY3, 'L', ETextAlign::Left},
      {"Width", 1445, layout.m_nY4, 'C', ETextAlign::Center},
      {"Height", 2082, layout.m_nY4, 'C', ETextAlign::Center},
      {"(in pixels)", 700, layout.m_nY4, 0, ETextAlign::Left},
      {"Centering", 2830, layout.m_nY1, 'L', ETextAlign::Left},
      {"Margins", 2830, layout.m_nR4, 'L', ETextAlign::Left},
      {"Ratios:", 2970, layout.m_nR8, 0, ETextAlign::Left},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    const CCertItem* pItem = layout.FindText(c.pszText);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->m_nX, c.x);
    EXPECT_EQ(pItem->m_nY, c.y);
    EXPECT_EQ(pItem->m_chUnderline, c.chUnderline);
    EXPECT_EQ(pItem->m_align, c.align);
  }
  // Centering is set in the heading font, while the Edge column heading uses the plain text font
  // even though it is underlined.
  EXPECT_EQ(layout.FindText("Centering")->m_font, ECertFont::Heading);
  EXPECT_EQ(layout.FindText("Edge")->m_font, ECertFont::Text);
}

TEST(CertificateContent, FeatureTableReadsTheCodesOfEachSide) {
  CLaidOut page;
  // Codes are stored left, top, right, bottom, but the table prints Left, Right, Top, Bottom. Its
  // second row therefore reads index 2 and its third row index 1. 'X' is no edge code and prints
  // INVALID TYPE.
  const char kEdges[4] = {'P', 'I', 'X', 'P'};  // left, top, right, bottom
  const char kFrames[4] = {'N', 'S', 'F', 'O'};
  std::copy(kEdges, kEdges + 4, page.m_measurement.m_chEdge);
  std::copy(kFrames, kFrames + 4, page.m_measurement.m_chFrame);
  const CCertificateLayout layout = page.Run();
  const int d = layout.m_nD;
  const struct {
    const char* pszSide;
    const char* pszEdge;
    const char* pszFrame;
  } kRows[] = {{"Left", "Perforate", "Cut Into"},
               {"Right", "INVALID TYPE", "Free Form"},
               {"Top", "Imperf.", "Straight"},
               {"Bottom", "Perforate", "Ornate"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kRows[i].pszSide);
    // Row i sits i + 1 steps of D below the column headings on Y2.
    const int y = layout.m_nY2 + (i + 1) * d;
    // Returns the first text at exactly this point, or "(none)" so that a missing cell shows in
    // the failure message.
    const auto at = [&](int x) -> std::string {
      for (const CCertItem& item : layout.m_items)
        if (item.m_kind == CCertItem::EKind::Text && item.m_nX == x && item.m_nY == y)
          return item.m_strText;
      return "(none)";
    };
    EXPECT_EQ(at(700), kRows[i].pszSide);
    EXPECT_EQ(at(1445), kRows[i].pszEdge);
    EXPECT_EQ(at(2082), kRows[i].pszFrame);
  }
}

TEST(CertificateContent, KindNames) {
  const struct {
    char ch;
    const char* pszEdge;
    const char* pszFrame;
  } kCases[] = {
      {'P', "Perforate", "Partial"},         {'I', "Imperf.", "INVALID TYPE"},
      {'S', "INVALID TYPE", "Straight"},     {'O', "INVALID TYPE", "Ornate"},
      {'F', "INVALID TYPE", "Free Form"},    {'N', "INVALID TYPE", "Cut Into"},
      {'p', "INVALID TYPE", "INVALID TYPE"}, {'\0', "INVALID TYPE", "INVALID TYPE"},
  };
  // Names are looked up per table: 'P' is Perforate as an edge but Partial as a frame, and edges
  // know only P and I. The lookup is case-sensitive, so 'p' and '\0' are invalid for both.
  for (const auto& c : kCases) {
    EXPECT_STREQ(EdgeKindName(c.ch), c.pszEdge) << c.ch;
    EXPECT_STREQ(FrameKindName(c.ch), c.pszFrame) << c.ch;
  }
}

TEST(CertificateContent, FiguresVerdictsAndRatios) {
  CLaidOut page;
  CCertificateData& data = page.m_data;
  data.m_nHorzCentering = 87;
  data.m_strHorzOffset = "Offset to Left";
  data.m_nVertCentering = 100;
  data.m_strVertOffset = " Perfect!";
  data.m_nBalance = 5;
  data.m_strBalanceKind = "H/V";
  data.m_nStampPercent = 31;
  data.m_strTopRatio = "75";
  data.m_strLeftRatio = "25";
  data.m_strRightRatio = "50";
  data.m_strBottomRatio = "100";
  data.m_strEdgeRatio = "1.24";
  data.m_strGradeLine = "VF 80";
  data.m_nStampWidthPx = 640;
  data.m_nStampHeightPx = 720;
  data.m_nDesignWidthPx = 500;
  data.m_nDesignHeightPx = 590;
  data.m_strImagePath = "/scans/stamp 1.bmp";
  const CCertificateLayout layout = page.Run();
  // These are the Letter-page values of g and xV from the geometry test.
  const int g = 140, xV = 3715;
  // Value font cell 95, so a character is 47 wide; the verdict starts a gap after the width.
  ExpectText(layout, "87", xV, layout.m_nR1, ETextAlign::Center);
  // A verdict starts at xV plus the full width of its figure plus g. "87" is two characters of 47,
  // "100" is three, and the balance "5" is one.
  ExpectText(layout, "Offset to Left", xV + 2 * 47 + g, layout.m_nR1, ETextAlign::Left);
  ExpectText(layout, " Perfect!", xV + 3 * 47 + g, layout.m_nR2, ETextAlign::Left);
  ExpectText(layout, "H/V", xV + 1 * 47 + g, layout.m_nR5, ETextAlign::Left);
  ExpectText(layout, "31", xV, layout.m_nR6, ETextAlign::Center);
  // The grade line shares the centring column but uses the heading font.
  ExpectText(layout, "VF 80", xV, layout.m_nR3, ETextAlign::Center);
  EXPECT_EQ(layout.FindText("VF 80")->m_font, ECertFont::Heading);
  EXPECT_EQ(layout.FindText("87")->m_font, ECertFont::Value);
  ExpectText(layout, "Top: 75", xV, layout.m_nR9, ETextAlign::Center);
  // Left and Right share one ratio row, eight blanks apart, and the three ratio rows are S apart
  // starting at R9.
  ExpectText(layout, "Left: 25        Right: 50", xV, layout.m_nR9 + layout.m_nS,
             ETextAlign::Center);
  ExpectText(layout, "Bottom: 100", xV, layout.m_nR9 + 2 * layout.m_nS, ETextAlign::Center);
  // The edge ratio sits at xL on row Y5, under the dimension rows.
  ExpectText(layout, "Edge Ratio (Horiz/Vert) 1.24", 700, layout.m_nY5, ETextAlign::Left);
  ExpectText(layout, "Source: /scans/stamp 1.bmp", 560, layout.m_nY6, ETextAlign::Left);
  const int d = layout.m_nD;
  // The first row after Y4 is the scan's pixel size from the sizes, then the stamp's size, then
  // the design's.
  ExpectText(layout, "1000", 1445, layout.m_nY4 + d, ETextAlign::Center);
  ExpectText(layout, "1200", 2082, layout.m_nY4 + d, ETextAlign::Center);
  ExpectText(layout, "640", 1445, layout.m_nY4 + 2 * d, ETextAlign::Center);
  ExpectText(layout, "720", 2082, layout.m_nY4 + 2 * d, ETextAlign::Center);
  ExpectText(layout, "500", 1445, layout.m_nY4 + 3 * d, ETextAlign::Center);
  ExpectText(layout, "590", 2082, layout.m_nY4 + 3 * d, ETextAlign::Center);
}

// Lines placed by hand are named under the figures; with none nothing is added.
TEST(CertificateContent, NamesTheLinesPlacedByHand) {
  CLaidOut page;
  // Without hand lines, no text mentions them at all.
  const CCertificateLayout measured = page.Run();
  for (const CCertItem& item : measured.m_items)
    EXPECT_EQ(item.m_strText.find("placed by hand"), std::string::npos) << item.m_strText;
  page.m_data.m_strHandLines = "left frame, bottom edge";
  const CCertificateLayout placed = page.Run();
  // This sentence is centred at xV, four S steps below R9, after the three ratio rows.
  ExpectText(placed, "Lines placed by hand: left frame, bottom edge", 3715,
             placed.m_nR9 + 4 * placed.m_nS, ETextAlign::Center);
}

TEST(CertificateContent, WithheldFiguresPrintAsEmptyCells) {
  CLaidOut page;
  page.m_data.m_nHorzCentering = 0;
  page.m_data.m_strHorzOffset = "";
  page.m_data.m_nVertCentering = 0;
  page.m_data.m_strVertOffset = "Offset to Top";
  // Horizontal centring and design width are in the mask, so they print as empty strings. Design
  // height is not in the mask and keeps its 590.
  page.m_data.m_nWithheld = GRADE_FIG_HORZ | GRADE_FIG_DESIGN_SIZE | GRADE_FIG_DESIGN_WIDTH;
  page.m_data.m_nDesignHeightPx = 590;
  const CCertificateLayout layout = page.Run();
  const auto textAt = [&](int x, int y) -> std::string {
    for (const CCertItem& item : layout.m_items)
      if (item.m_kind == CCertItem::EKind::Text && item.m_nX == x && item.m_nY == y)
        return item.m_strText;
    return "(none)";
  };
  EXPECT_EQ(textAt(3715, layout.m_nR1), "");
  EXPECT_EQ(textAt(3715, layout.m_nR2), "0");  // not withheld: a real 0
  EXPECT_EQ(textAt(1445, layout.m_nY4 + 3 * layout.m_nD), "");
  EXPECT_EQ(textAt(2082, layout.m_nY4 + 3 * layout.m_nD), "590");
  // The unwithheld 0 is one character wide, so its verdict starts 47 + g to the right of xV.
  ExpectText(layout, "Offset to Top", 3715 + 47 + 140, layout.m_nR2, ETextAlign::Left);
}

TEST(CertificateContent, FooterWithAndWithoutLogo) {
  CLaidOut page;
  page.m_data.m_strDate = "July 04, 2025";
  // Text font: 83 high, cell 95.
  const CCertificateLayout bare = page.Run();
  // The date is centred two text cells above the bottom margin, and the version sits one cell
  // above the margin at the left.
  ExpectText(bare, "July 04, 2025", 2550, 6600 - 560 - 2 * 95, ETextAlign::Center);
  ExpectText(bare, "Version 1.77.01", 560, 6600 - 560 - 95, ETextAlign::Left);
  EXPECT_TRUE(ItemsOf(bare, CCertItem::EKind::Logo).empty());

  // A 64 x 40 logo rests its bottom on the margin line (6600 - 560 - 40) and pushes the version
  // right by its width.
  page.m_sizes.m_nLogoWidth = 64;
  page.m_sizes.m_nLogoHeight = 40;
  const CCertificateLayout withLogo = page.Run();
  const std::vector<CCertItem> logos = ItemsOf(withLogo, CCertItem::EKind::Logo);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(logos[0].m_nX, 560);
  EXPECT_EQ(logos[0].m_nY, 6600 - 560 - 40);
  ExpectText(withLogo, "Version 1.77.01", 560 + 64, 6600 - 560 - 95, ETextAlign::Left);
}

TEST(CertificateContent, DateIsEnglishWithTwoDigitDay) {
  std::tm date{};
  date.tm_year = 2025 - 1900;
  // tm_mon counts from 0, so 6 is July and 11 is December. The day is padded to two digits.
  date.tm_mon = 6;
  date.tm_mday = 4;
  EXPECT_EQ(FormatCertificateDate(date), "July 04, 2025");
  date.tm_mon = 11;
  date.tm_mday = 31;
  EXPECT_EQ(FormatCertificateDate(date), "December 31, 2025");
}

namespace {

// Text items as boxes: left-aligned and centred texts at their extents.
struct CBox {
  int nLeft, nTop, nRight, nBottom;
};
// A centred item spans half its width on each side of m_nX, and any other item starts at m_nX. The
// box takes m_nY as its top edge.
CBox BoxOf(const CCertItem& item) {
  const int nLeft =
      item.m_align == ETextAlign::Center ? item.m_nX - item.m_extent.m_nWidth / 2 : item.m_nX;
  return {nLeft, item.m_nY, nLeft + item.m_extent.m_nWidth, item.m_nY + item.m_extent.m_nHeight};
}

// The three line names repeat every three checks, and each message carries i + 4. Every check's
// text therefore differs and can be found on its own.
std::vector<CCertificateData::CCheckText> MakeChecks(int nCount) {
  std::vector<CCertificateData::CCheckText> checks;
  const char* kLines[] = {"Bottom frame", "Left edge", "Whole scan"};
  for (int i = 0; i < nCount; ++i)
    checks.push_back({kLines[i % 3], "frame_tilt",
                      "The line is tilted " + std::to_string(i + 4) +
                          " px against its edge: it may follow lettering, not the frame."});
  return checks;
}

}  // namespace

// Checks go where the page has room, inside the frame, clear of every other text: all their
// sentences when they fit, the codes per line when they do not, never over the footer.
TEST(CertificateContent, ChecksFitBetweenTheFiguresAndTheFooter) {
  // Runs zero, two and forty checks, each on two sizes: the 1000 x 1200 scan without a logo, and a
  // wide 1600 x 700 scan with a 300 x 200 logo.
  for (const int nChecks : {0, 2, 40}) {
    SCOPED_TRACE(nChecks);
    for (const CCertificateSizes& sizes :
         {CCertificateSizes{1000, 1200, 0, 0}, CCertificateSizes{1600, 700, 300, 200}}) {
      CLaidOut page;
      page.m_sizes = sizes;
      page.m_data.m_strDate = "July 04, 2025";
      page.m_data.m_checks = MakeChecks(nChecks);
      // Every optional row the page may hold, which the checks must keep clear of.
      page.m_data.m_strResolution = "300 dpi (from the preferences)";
      page.m_data.m_strNotation = "Perf 12";
      page.m_data.m_strMarginMm[ESide::Top] = "1.09";
      page.m_data.m_strHandLines = "left frame";
      const CCertificateLayout layout = page.Run();
      const CCertItem* pHeading = layout.FindText("Checks:");
      // The "Checks:" heading appears exactly when there are checks.
      ASSERT_EQ(pHeading != nullptr, nChecks > 0);
      if (nChecks == 0)
        continue;
      const CCertItem* pDate = layout.FindText("July 04, 2025");
      ASSERT_NE(pDate, nullptr);
      // The check texts are the ones laid out after the heading and before the date.
      std::vector<const CCertItem*> checkItems, others;
      // The heading itself lands in checkItems, because the flag is set before the push, and the
      // date lands in others. At least two items thus means at least one check line, and clearance
      // from the date is tested too.
      bool bInChecks = false;
      for (const CCertItem& item : layout.m_items) {
        if (item.m_kind != CCertItem::EKind::Text)
          continue;
        if (&item == pHeading)
          bInChecks = true;
        else if (&item == pDate)
          bInChecks = false;
        (bInChecks ? checkItems : others).push_back(&item);
      }
      ASSERT_GT(checkItems.size(), 1u);
      // Two checks are written out in full (wrapped at blanks).
      std::string strAll;
      for (const CCertItem* pItem : checkItems)
        strAll += pItem->m_strText + " ";
      // Forty checks may be cut to codes, so only the two-check run must hold every "line:
      // message" sentence. The pieces are joined with blanks because the text wraps at blanks.
      if (nChecks == 2)
        for (const auto& check : page.m_data.m_checks)
          EXPECT_NE(strAll.find(check.m_strLine + ": " + check.m_strMessage), std::string::npos)
              << strAll;
      for (const CCertItem* pItem : checkItems) {
        const CBox box = BoxOf(*pItem);
        EXPECT_GE(box.nLeft, layout.m_nM) << pItem->m_strText;
        EXPECT_LE(box.nRight, layout.m_nW - layout.m_nM) << pItem->m_strText;
        EXPECT_LT(box.nBottom, pDate->m_nY) << pItem->m_strText;
        for (const CCertItem* pOther : others) {
          const CBox other = BoxOf(*pOther);
          // Boxes that only touch along an edge still count as apart.
          const bool bApart = box.nRight <= other.nLeft || other.nRight <= box.nLeft ||
                              box.nBottom <= other.nTop || other.nBottom <= box.nTop;
          EXPECT_TRUE(bApart) << pItem->m_strText << " over " << pOther->m_strText;
        }
      }
    }
  }
}

// Checks in a collector's words run to two sentences each: five of them are printed whole,
// the pictures giving up room above the divider, not cut to codes.
TEST(CertificateContent, ChecksAreSentencesWhileThePageHasRoom) {
  CLaidOut page;
  // Five long two-sentence messages share one code. The page must print every sentence and never
  // the code.
  for (const char* pszLine : {"Left frame", "Top frame", "Right edge", "Bottom frame", "Top edge"})
    page.m_data.m_checks.push_back(
        {pszLine, "frame_spread",
         "The line may run along two different features. Look at it, and drag it onto the "
         "frame or try the code F."});
  const CCertificateLayout layout = page.Run();
  std::string strAll;
  for (const CCertItem& item : layout.m_items)
    if (item.m_kind == CCertItem::EKind::Text)
      strAll += item.m_strText + " ";
  for (const auto& check : page.m_data.m_checks)
    EXPECT_NE(strAll.find(check.m_strLine + ": " + check.m_strMessage), std::string::npos)
        << strAll;
  EXPECT_EQ(strAll.find("frame_spread"), std::string::npos);
}

// The details take a band under the title and the scan line one above the divider: the
// pictures shrink into what is left and touch neither.
TEST(CertificateCollectorLines, DetailsAndScanLineKeepTheirBandsFree) {
  CLaidOut plain;
  const CCertificateLayout before = plain.Run();
  // With no resolution, notation or method set, the scan line is absent.
  EXPECT_EQ(before.FindText("Measured at 600 dpi (from the file)      Perf 12"), nullptr);

  CLaidOut page;
  // The empty third detail is left out, and the other two are joined by a middle dot with three
  // blanks on each side.
  page.m_data.m_details = {"Ruritania", "SG 12a", ""};
  page.m_data.m_strResolution = "600 dpi (from the file)";
  page.m_data.m_strNotation = "Perf 12";
  page.m_data.m_strMethod = "robust";
  page.m_data.m_strStampMm[0] = "21.93";
  page.m_data.m_strMarginMm[ESide::Top] = "2.03";
  const CCertificateLayout layout = page.Run();
  const CCertItem* pDetails = layout.FindText("Ruritania   \u00b7   SG 12a");
  ASSERT_NE(pDetails, nullptr);
  EXPECT_EQ(pDetails->m_nX, 2550);
  // The details band starts a third of g below the margin: 560 + 46 = 606.
  EXPECT_EQ(pDetails->m_nY, 560 + 140 / 3);
  const CCertItem* pScan =
      layout.FindText("Measured at 600 dpi (from the file)      Perf 12      Method: robust");
  ASSERT_NE(pScan, nullptr);
  EXPECT_LT(pScan->m_nY, 3300);
  const CPictureLayout& pictures = layout.m_pictures;
  EXPECT_GT(pictures.m_nY1, pDetails->m_nY + pDetails->m_extent.m_nHeight);
  // The pictures must fit strictly between the bottom of the details and the scan line, so they
  // come out smaller than on the plain page.
  EXPECT_LT(pictures.m_nY1 + pictures.m_nHeight, pScan->m_nY);
  EXPECT_LT(pictures.m_nHeight, before.m_pictures.m_nHeight);
  EXPECT_NE(layout.FindText("21.93"), nullptr);
  // Sides without a millimetre margin print as "--".
  EXPECT_NE(layout.FindText("Left --   Top 2.03   Right --   Bottom --"), nullptr);
  // The rows below the tables stay where they were, two rows lower for the millimetres.
  EXPECT_EQ(layout.m_nY5, before.m_nY5);
}
