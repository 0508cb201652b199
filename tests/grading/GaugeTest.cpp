/*
 * Checks how perforation pitch and frame positions become gauge and design-size figures and their
 * report text. MakeRow and the fixture's MakeMeasurement build measurements; CMeasurement's
 * getters return 0 for a side or axis with no usable data, and CGaugeReport turns that 0 into "SE"
 * for a gauge or into empty text with a withheld flag for a design size. A half hundredth is added
 * before printing two decimals, so 10.0009 becomes 10.0059 and prints "10.01". The last test
 * covers the name used for saving a BMP.
 */
#include "grading/GradeReport.h"
#include "tests/grading/MeasurementFixture.h"
#include "grading/ScanGrader.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a row along a line at position 0 on the given side. Only the pitch is set, and the gauge
// depends on nothing else.
std::unique_ptr<CPerfRow> MakeRow(ESide nSide, double dPitch) {
  const auto pLine = MakeLine(nSide, 0);
  auto pRow = std::make_unique<CPerfRow>(*pLine);
  pRow->m_dPitch = dPitch;
  return pRow;
}

// Zero, negative, NaN and infinite values give "SE" as gauge text and empty text as size. Values
// under 10 are padded to width 5 with a leading space.
TEST(GaugeText, TwoDecimalsWithTheHalfAddedOrSE) {
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  const struct {
    double dValue;
    const char* pszGauge;
    const char* pszSize;
  } kCases[] = {
      {9.4488188976377945, " 9.45", " 9.45"},
      {10.0009, "10.01", "10.01"},
      {1000.0 / 600, " 1.67", " 1.67"},
      {12.994, "13.00", "13.00"},
      {0.001, " 0.01", " 0.01"},
      {0, "SE", ""},
      {-3, "SE", ""},
      {dNaN, "SE", ""},
      {dInf, "SE", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GaugeText(c.dValue), c.pszGauge) << c.dValue;
    EXPECT_EQ(DesignSizeText(c.dValue), c.pszSize) << c.dValue;
  }
}

TEST(CMeasurement, PerfGaugeBySide) {
  CMeasurement m;
  m.m_pPerfRow[ESide::Left] = MakeRow(ESide::Left, 50);
  m.m_pPerfRow[ESide::Top] = MakeRow(ESide::Top, 23.62);
  m.m_pPerfRow[ESide::Right] = MakeRow(ESide::Right, 0);  // fewer than two holes
  // Bottom: imperforate, no row.
  EXPECT_DOUBLE_EQ(m.GetPerfGauge(ESide::Left, 600), 1200 / (50 * 2.54));
  EXPECT_EQ(GaugeText(m.GetPerfGauge(ESide::Left, 600)), " 9.45");
  EXPECT_EQ(GaugeText(m.GetPerfGauge(ESide::Top, 300)), "10.01");
  EXPECT_EQ(m.GetPerfGauge(ESide::Right, 600), 0);
  EXPECT_EQ(m.GetPerfGauge(ESide::Bottom, 600), 0);
  // A side value outside the enumeration gives 0.
  EXPECT_EQ(m.GetPerfGauge(static_cast<ESide>(7), 600), 0);
  EXPECT_EQ(m.GetPerfGauge(static_cast<ESide>(7), 600), 0);

  const CGaugeReport report(m, 600);
  EXPECT_EQ(report.m_strGauge[ESide::Left], " 9.45");
  EXPECT_EQ(report.m_strGauge[ESide::Right], "SE");
  EXPECT_EQ(report.m_strGauge[ESide::Bottom], "SE");
}

TEST(CMeasurement, DesignSizeByAxis) {
  auto pM = MakeMeasurement(50, 40, 50, 40, 1000, 600);
  // The size is the frame distance divided by the dpi: 1000 / 600 = 1.667 horizontally. Vertically
  // the size is 2.0 at 300 dpi, and so " 1.00" at 600 dpi in the report below.
  EXPECT_DOUBLE_EQ(pM->GetDesignSize(EAxis::Horizontal, 600), 1000.0 / 600);
  EXPECT_DOUBLE_EQ(pM->GetDesignSize(EAxis::Vertical, 300), 2.0);
  EXPECT_EQ(pM->GetDesignSize(static_cast<EAxis>(7), 600), 0);
  EXPECT_EQ(pM->GetDesignSize(static_cast<EAxis>(8), 600), 0);

  const CGaugeReport report(*pM, 600);
  EXPECT_EQ(report.m_strDesignWidth, " 1.67");
  EXPECT_EQ(report.m_strDesignHeight, " 1.00");

  // A design of no width has no size; a missing frame line neither.
  auto pFlat = MakeMeasurement(50, 40, 50, 40, 0, 600);
  EXPECT_EQ(pFlat->GetDesignSize(EAxis::Horizontal, 600), 0);
  EXPECT_EQ(CGaugeReport(*pFlat, 600).m_strDesignWidth, "");
  // With the top frame line removed, the vertical size is 0 and the report marks it withheld.
  pFlat->m_pFrame[ESide::Top].reset();
  EXPECT_EQ(pFlat->GetDesignSize(EAxis::Vertical, 600), 0);
  const CGaugeReport missing(*pFlat, 600);
  EXPECT_TRUE(missing.m_bDesignHeightWithheld);
  EXPECT_EQ(missing.m_strDesignHeight, "");
}

// A frame line without a fit gives no size, even though its position field holds a number.
TEST(CGaugeReport, WithholdsSizeOfUndefinedFrame) {
  auto pM = MakeMeasurement(50, 40, 50, 40, 1000, 600);
  // Clearing m_bFitDefined makes the right frame count as absent, so only the width is withheld.
  pM->m_pFrame[ESide::Right]->m_bFitDefined = false;
  const CGaugeReport report(*pM, 600);
  EXPECT_TRUE(report.m_bDesignWidthWithheld);
  EXPECT_FALSE(report.m_bDesignHeightWithheld);
  EXPECT_EQ(report.m_strDesignWidth, "");
  EXPECT_EQ(report.m_strDesignHeight, " 1.00");
}

// Everything from the first dot of the last path component is dropped before ".bmp" is added. Dots
// in folder names stay, and "dir/.hidden" becomes "dir/.bmp".
TEST(BmpSaveName, DropsFromTheFirstDotOfTheFileName) {
  const struct {
    const char* pszIn;
    const char* pszOut;
  } kCases[] = {
      {"out/scan", "out/scan.bmp"},
      {"out/scan.bmp", "out/scan.bmp"},
      {"out/scan.final.jpg", "out/scan.bmp"},
      {"out.d/scan", "out.d/scan.bmp"},
      {"./scan.x", "./scan.bmp"},
      {"scan", "scan.bmp"},
      {"dir/.hidden", "dir/.bmp"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(BmpSaveName(c.pszIn), c.pszOut) << c.pszIn;
}

}  // namespace
