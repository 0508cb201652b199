// Millimetres, quarters, the catalogue notation and the resolution rule.

#include "engine/Measurement.h"
#include "engine/PixelGrid.h"
#include "grading/GradeResult.h"
#include "grading/Resolution.h"
#include "grading/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// Builds the perforated flags from four code letters indexed by SideIndex. Only 'P' counts as
// perforated, and any other letter as cut.
CSideArray<bool> Perforated(const char* pszEdges) {
  CSideArray<bool> perforated;
  for (const ESide side : kSides)
    perforated[side] = pszEdges[SideIndex(side)] == 'P';
  return perforated;
}

TEST(PerforationNotation, FollowsTheCatalogueRules) {
  const struct {
    const char* pszEdges;  // left, top, right, bottom
    double dGauge[4];
    const char* pszNotation;
  } kCases[] = {
      // Every side to the same quarter, measuring noise included.
      {"PPPP", {12, 12, 12, 12}, "Perf 12"},
      {"PPPP", {11.99, 12.02, 12.01, 12.1}, "Perf 12"},
      // Top and bottom first, then left and right.
      {"PPPP", {13.5, 14, 13.5, 14}, "Perf 14 \u00d7 13\u00bd"},
      {"PPPP", {11.49, 12.5, 11.49, 12.5}, "Perf 12\u00bd \u00d7 11\u00bd"},
      {"PPPP", {12.26, 12.74, 12.24, 12.76}, "Perf 12\u00be \u00d7 12\u00bc"},
      // One pair only.
      {"PIPI", {12, 0, 12, 0}, "Perf 12 vertically"},
      {"IPIP", {0, 10, 0, 10}, "Perf 10 horizontally"},
      {"IIII", {0, 0, 0, 0}, "Imperf"},
      // The two sides of a pair differ: all four clockwise from the top.
      {"PPPP", {12.5, 13, 13.5, 13}, "Perf 13 \u00d7 13\u00bd \u00d7 13 \u00d7 12\u00bd"},
      {"PPPP", {12, 12, 12, 12.25}, "Perf 12 \u00d7 12 \u00d7 12\u00bc \u00d7 12"},
      // Cut sides are named, top, right, bottom, left.
      {"PPPI", {12, 12, 12, 0}, "Perf 12, imperf. at bottom"},
      {"PPPI", {11, 12, 11, 0}, "Perf 12 \u00d7 11, imperf. at bottom"},
      {"IPPP", {0, 12, 12, 12}, "Perf 12, imperf. at left"},
      {"PIIP", {12, 0, 0, 12}, "Perf 12, imperf. at top and right"},
      {"IPII", {0, 9.75, 0, 0}, "Perf 9\u00be, imperf. at right and bottom and left"},
      {"PIPP", {12, 0, 12.5, 12}, "Perf 12\u00bd \u00d7 12 \u00d7 12, imperf. at top"},
      // A perforated side without a gauge takes its pair's other side, else "?".
      {"PPPP", {12, 0, 12, 12}, "Perf 12"},
      {"PIPI", {0, 0, 0, 0}, "Perf ? vertically"},
      {"PPPP", {12, std::numeric_limits<double>::infinity(), 12, 12}, "Perf 12"},
  };
  // Worked: gauges 13.5, 14, 13.5, 14 in left, top, right, bottom order put top and bottom first,
  // as "14 × 13½". In the fourth case 11.49 rounds to the quarter 11½.
  for (const auto& c : kCases) {
    CSideArray<double> gauges;
    for (const ESide side : kSides)
      gauges[side] = c.dGauge[SideIndex(side)];
    // The gauges are placed by SideIndex, in the same order as the edge letters.
    EXPECT_EQ(PerforationNotation(Perforated(c.pszEdges), gauges), c.pszNotation) << c.pszEdges;
  }
}

// A side coded perforate whose holes were not found shows "?": the note names it and what to do.
TEST(PerforationNotation, UnknownGaugesAreExplained) {
  const struct {
    const char* pszEdges;  // left, top, right, bottom
    const char* pszText;
  } kCases[] = {
      {"IIII", ""},
      {"PIII",
       "No holes were found on the left side: if it is cut straight, give it the code I "
       "(Specify Features, or its Auto button)."},
      {"IPIP",
       "No holes were found on the top and bottom sides: if they are cut straight, give them "
       "the code I (Specify Features, or its Auto button)."},
      {"PPPI",
       "No holes were found on the left, top and right sides: if they are cut straight, "
       "give them the code I (Specify Features, or its Auto button)."},
  };
  for (const auto& c : kCases) {
    CMeasurement measurement;  // no perforation rows: no gauge on any side
    std::copy(c.pszEdges, c.pszEdges + 4, measurement.m_chEdge);
    // With no perforation rows, every side coded P lacks a gauge, so the text names those sides in
    // left, top, right, bottom order. A code with no P gives an empty text.
    EXPECT_EQ(PerforationUnknownText(measurement, 600), c.pszText) << c.pszEdges;
  }
}

TEST(Quarters, NearestQuarterAndItsText) {
  const struct {
    double dGauge;
    double dQuarter;
    const char* pszText;
  } kCases[] = {
      {12.0, 12.0, "12"},
      {11.49, 11.5, "11\u00bd"},
      {12.12, 12.0, "12"},
      {12.13, 12.25, "12\u00bc"},
      {13.8, 13.75, "13\u00be"},
      {0.3, 0.25, "\u00bc"},
      {0.0, 0.0, ""},
      {-3, 0.0, ""},
      {std::nan(""), 0.0, ""},
  };
  // Worked: 12.12 lies below the midpoint 12.125 and rounds to 12, and 12.13 lies above it and
  // rounds to 12¼. Zero, negative and NaN gauges give 0 and an empty text.
  for (const auto& c : kCases) {
    EXPECT_EQ(NearestQuarter(c.dGauge), c.dQuarter) << c.dGauge;
    EXPECT_EQ(QuarterText(NearestQuarter(c.dGauge)), c.pszText) << c.dGauge;
  }
}

TEST(Millimetres, HundredthsAreTheSameInEveryLocale) {
  // A locale with a decimal comma, where the system has one: the texts keep their point.
  const char* pszOld = std::setlocale(LC_ALL, nullptr);
  const std::string strOld = pszOld != nullptr ? pszOld : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const struct {
    double dValue;
    const char* pszText;
  } kCases[] = {{1.6, "1.60"},   {2.125, "2.13"},   {-0.5, "-0.50"},
                {0.004, "0.00"}, {19.999, "20.00"}, {123.4, "123.40"}};
  // Worked: 2.125 gives "2.13" and 19.999 gives "20.00", always two decimals with a point. NaN
  // gives an empty text.
  for (const auto& c : kCases)
    EXPECT_EQ(HundredthsText(c.dValue), c.pszText) << c.dValue;
  EXPECT_EQ(HundredthsText(std::nan("")), "");
  std::setlocale(LC_ALL, strOld.c_str());

  EXPECT_EQ(PixelsToMillimetres(300, 300), 25.4);
  // Millimetres are rounded to hundredths: 19 px at 300 dpi is 19 / 300 × 25.4 = 1.6087 mm, so
  // 1.61. A resolution of 0 gives 0.
  EXPECT_EQ(PixelsToMillimetres(19, 300), 1.61);     // 1.6087
  EXPECT_EQ(PixelsToMillimetres(21.28, 250), 2.16);  // 2.162
  EXPECT_EQ(PixelsToMillimetres(100, 0), 0);
}

TEST(Millimetres, MetricSizesComeFromTheFiguresShown) {
  // An empty measurement is enough, because the figures are set by hand below.
  const CMeasurement empty;
  CGradeResult result(empty);
  result.m_nStampWidth = 259;
  result.m_nStampHeight = 306;
  result.m_nDesignWidth = 212;
  result.m_nDesignHeight = 261;
  const float kMargins[4] = {19.004f, 24.0f, 28.006f, 21.0f};
  for (const ESide side : kSides) {
    result.m_fMarginPx[side] = kMargins[SideIndex(side)];
    // Every margin but the bottom one counts as measured, so the bottom margin gets no metric
    // size.
    result.m_bMarginMeasured[side] = side != ESide::Bottom;
  }
  // Withheld figures come out unflagged: the design height is withheld, while the design width
  // stays shown.
  result.m_nWithheld = GRADE_FIG_DESIGN_HEIGHT | GRADE_FIG_DESIGN_SIZE;
  const CMetricSizes mm = MetricSizes(result, 300);
  // Worked: margins are kept to hundredths of a pixel, 19.004 as 19.0 and 28.006 as 28.01. At 300
  // dpi these make 1.61 mm and 2.37 mm.
  EXPECT_EQ(mm.m_dMarginPx[ESide::Left], 19.0);
  EXPECT_EQ(mm.m_dMarginMm[ESide::Left], 1.61);
  EXPECT_EQ(mm.m_dMarginPx[ESide::Right], 28.01);
  EXPECT_EQ(mm.m_dMarginMm[ESide::Right], 2.37);
  EXPECT_FALSE(mm.m_bMargin[ESide::Bottom]);
  EXPECT_TRUE(mm.m_bStamp[0] && mm.m_bStamp[1] && mm.m_bDesign[0]);
  EXPECT_FALSE(mm.m_bDesign[1]);
  // Worked: 259 px / 300 × 25.4 = 21.929 mm, so 21.93. Likewise 306 px gives 25.91, and the design
  // width of 212 px gives 17.95.
  EXPECT_EQ(mm.m_dStampMm[0], 21.93);
  EXPECT_EQ(mm.m_dStampMm[1], 25.91);
  EXPECT_EQ(mm.m_dDesignMm[0], 17.95);
}

// Frames 1000 px apart across and 600 down, edges 1200 and 800.
std::unique_ptr<CMeasurement> Lines() {
  auto pM = std::make_unique<CMeasurement>();
  // The 5 × 5 grid only serves to build the lines. Their positions are set directly and marked as
  // fitted.
  const CPixelGrid grid(5, 5);
  const auto line = [&](ESide side, double dPosition) {
    auto pLine = std::make_unique<CFeatureLine>(grid, side);
    pLine->m_dPosition = dPosition;
    pLine->m_bFitDefined = true;
    return pLine;
  };
  // In SideIndex order left, top, right, bottom: frames 1100 − 100 = 1000 apart across and 650 −
  // 50 = 600 down. Edges are 1200 − 0 = 1200 and 750 − (−50) = 800 apart.
  const double dFrame[4] = {100, 50, 1100, 650}, dEdge[4] = {0, -50, 1200, 750};
  for (const ESide side : kSides) {
    pM->m_pFrame[side] = line(side, dFrame[SideIndex(side)]);
    pM->m_pMargin[side] = line(side, dEdge[SideIndex(side)]);
  }
  return pM;
}

// Given, then a known size, then the file's unless a camera wrote it, then the default.
TEST(Resolution, GivenThenSizeThenFileThenDefault) {
  const std::unique_ptr<CMeasurement> pLines = Lines();
  CMeasurement noDesign;
  // noDesign holds only a left edge line, so no design or stamp size can be measured from it.
  noDesign.m_pMargin[ESide::Left] = std::move(Lines()->m_pMargin[ESide::Left]);
  const CKnownSize none, design{EKnownLength::DesignWidth, 25.4},
      stamp{EKnownLength::StampHeight, 80}, tiny{EKnownLength::StampWidth, 0.001};
  const struct {
    int nGiven;
    CKnownSize size;
    const CMeasurement* pMeasurement;
    int nFile, nDefault;
    int nDpi;
    EDpiSource source;
    int nCamera;
  } kCases[] = {
      {600, none, nullptr, 250, 300, 600, EDpiSource::Given, 0},
      {0, none, nullptr, 250, 300, 250, EDpiSource::File, 0},
      {0, none, nullptr, 0, 300, 300, EDpiSource::Default, 0},
      {0, none, nullptr, 0, 1200, 1200, EDpiSource::Default, 0},
      {-5, none, nullptr, 10001, 400, 400, EDpiSource::Default, 0},
      {10000, none, nullptr, 0, 300, 10000, EDpiSource::Given, 0},
      {0, none, nullptr, 0, 0, 300, EDpiSource::Default, 0},
      {0, none, nullptr, 72, 300, 300, EDpiSource::Default, 72},
      {0, none, nullptr, 96, 300, 300, EDpiSource::Default, 96},
      {0, none, nullptr, 100, 300, 100, EDpiSource::File, 0},
      {72, none, nullptr, 96, 300, 72, EDpiSource::Given, 0},
      {0, design, pLines.get(), 250, 300, 1000, EDpiSource::Size, 0},
      {0, stamp, pLines.get(), 72, 300, 254, EDpiSource::Size, 0},
      {600, design, pLines.get(), 250, 300, 600, EDpiSource::Given, 0},
      {0, design, nullptr, 250, 300, 250, EDpiSource::File, 0},
      {0, design, &noDesign, 0, 300, 300, EDpiSource::Default, 0},
      {0, tiny, pLines.get(), 250, 300, 250, EDpiSource::File, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.nGiven) + " " + KnownSizeText(c.size) + " " +
                 std::to_string(c.nFile));
    // Worked: a design width of 25.4 mm, one inch, spanning the 1000 px between frames gives 1000
    // dpi. A stamp height of 80 mm over the 800 px between edges gives 800 / (80 / 25.4) = 254. A
    // size of 0.001 mm is not used, so the file's value applies. File values 72 and 96 are
    // reported in m_nCameraDpi and replaced by the default, while 100 is kept. A given value wins
    // over all of these.
    const CResolution resolution =
        ResolveDpi(c.nGiven, c.size, c.pMeasurement, c.nFile, c.nDefault);
    EXPECT_EQ(resolution.m_nDpi, c.nDpi);
    EXPECT_EQ(resolution.m_source, c.source);
    EXPECT_EQ(resolution.m_nCameraDpi, c.nCamera);
    // The known size is reported only when it decided the resolution.
    EXPECT_EQ(resolution.m_size, c.source == EDpiSource::Size ? c.size : none);
  }
  EXPECT_STREQ(DpiSourceKey(EDpiSource::Given), "option");
  EXPECT_STREQ(DpiSourceKey(EDpiSource::File), "file");
  EXPECT_STREQ(DpiSourceKey(EDpiSource::Default), "default");
  EXPECT_STREQ(DpiSourceKey(EDpiSource::Size), "size");
  EXPECT_EQ(ResolutionText({600, EDpiSource::File}), "600 dpi (from the file)");
  // ResolveDpi also takes fewer arguments: here without a default, and below with only the given,
  // file and default values.
  EXPECT_EQ(ResolutionText(ResolveDpi(0, design, pLines.get(), 0)),
            "1000 dpi (from the design width 25.4 mm)");
  // Worked: with 0 given, the file's 72 is set aside as a camera value, and the 300 default is
  // shown as coming from the preferences.
  EXPECT_EQ(ResolutionText(ResolveDpi(0, 72, 300)), "300 dpi (from the preferences)");
}

// A known size as it is typed: the length's name in any spelling, the millimetres with or
// without "mm".
TEST(Resolution, KnownSizeAsTyped) {
  const struct {
    const char* pszText;
    EKnownLength length;  // None: refused
    double dMm;
  } kCases[] = {
      {"design_width=22.5", EKnownLength::DesignWidth, 22.5},
      {"design width 22.5 mm", EKnownLength::DesignWidth, 22.5},
      {"  Design-Height = 30mm ", EKnownLength::DesignHeight, 30},
      {"stamp_width=1000", EKnownLength::StampWidth, 1000},
      {"stamp height 26", EKnownLength::StampHeight, 26},
      {"stamp_height=0.5", EKnownLength::None, 0},
      {"stamp_height=1001", EKnownLength::None, 0},
      {"stamp_height=nan", EKnownLength::None, 0},
      {"design_width=22,5", EKnownLength::None, 0},
      {"design_width=", EKnownLength::None, 0},
      {"width=22.5", EKnownLength::None, 0},
      {"frame_width=22.5", EKnownLength::None, 0},
      {"", EKnownLength::None, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    // Worked: names match in any case, with an underscore, space or hyphen. Refused are a decimal
    // comma, 0.5 mm and 1001 mm (while 1000 passes), NaN, an empty value, and unknown names such
    // as "width" or "frame_width".
    const CResult<CKnownSize> size = ParseKnownSize(c.pszText);
    // Only success is asserted first, so a wrong refusal stops the case before Value is read.
    ASSERT_EQ(size.IsOk(), c.length != EKnownLength::None) << size.Message();
    if (!size)
      continue;
    EXPECT_EQ(size.Value().m_length, c.length);
    EXPECT_EQ(size.Value().m_dMm, c.dMm);
  }
}

}  // namespace
