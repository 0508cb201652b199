// The gauge as a catalogue states it from rows fitted to their holes: the notation, its
// figures, the gauge with its uncertainty, and the checks on such rows.

#include "grading/Checks.h"
#include "grading/GradeReport.h"
#include "grading/PerfGauge.h"
#include "grading/Resolution.h"
#include "grading/Units.h"
#include "tests/grading/MeasurementFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int DPI = 600;

// A row fitted to nHoles holes giving the gauge with the uncertainty at 600 dpi.
std::unique_ptr<CPerfRow> FittedRow(double dGauge, double dUncertainty, int nHoles = 20) {
  auto pRow = std::make_unique<CPerfRow>();
  pRow->m_nHoles = nHoles;
  pRow->m_nGaps = nHoles - 1;
  pRow->m_dPitch = dGauge > 0 ? 2.0 * DPI / (2.54 * dGauge) : 0;
  pRow->m_dPitchError = dGauge > 0 ? dUncertainty * pRow->m_dPitch / dGauge : 0;
  return pRow;
}

// Sides left, top, right, bottom; gauge 0 on a perforated side: a fitted row without a pitch.
std::unique_ptr<CMeasurement> Fitted(const char* pszEdges, const double dGauge[4],
                                     const double dUncertainty[4]) {
  auto pM = MakeMeasurement(20, 20, 20, 20);
  for (const ESide side : kSides) {
    const std::size_t i = SideIndex(side);
    pM->m_chEdge[i] = pszEdges[i];
    if (pszEdges[i] == 'P')
      pM->m_pPerfRow[side] = FittedRow(dGauge[i], dUncertainty[i], dGauge[i] > 0 ? 20 : 2);
  }
  return pM;
}

TEST(CatalogueNotation, OneFigureForAgreeingSidesToAQuarterOrATenth) {
  const struct {
    const char* pszEdges;  // left, top, right, bottom
    double dGauge[4];
    double dUncertainty[4];
    const char* pszNotation;
  } cases[] = {
      // Vertical sides of 13.85 and 13.92 agree: one figure, 13.885, between quarters.
      {"PPPP", {13.85, 12.5, 13.92, 12.5}, {.02, .02, .02, .02}, "Perf 12\u00bd \u00d7 13.9"},
      {"PPPP", {13.5, 14, 13.5, 14}, {.01, .01, .01, .01}, "Perf 14 \u00d7 13\u00bd"},
      {"PPPP", {13.97, 14.03, 13.95, 14.01}, {.02, .02, .02, .02}, "Perf 14"},
      // The quarter's reach is 0.08 either way.
      {"PPPP", {13.92, 13.92, 13.92, 13.92}, {.01, .01, .01, .01}, "Perf 14"},
      {"PPPP", {13.58, 13.58, 13.58, 13.58}, {.01, .01, .01, .01}, "Perf 13\u00bd"},
      {"PPPP", {13.91, 13.91, 13.91, 13.91}, {.01, .01, .01, .01}, "Perf 13.9"},
      {"PPPP", {12.62, 12.62, 12.62, 12.62}, {.01, .01, .01, .01}, "Perf 12.6"},
      // Sides beyond their uncertainty apart are listed clockwise from the top.
      {"PPPP", {14, 14, 14.1, 14}, {.01, .01, .01, .01}, "Perf 14 \u00d7 14.1 \u00d7 14 \u00d7 14"},
      // An impossible side (3.92) and one of too few holes stay out of the notation.
      {"PPPP",
       {9.5, 12.25, 11, 3.92},
       {.02, .02, .02, .01},
       "Perf 12\u00bc \u00d7 11 \u00d7 ? \u00d7 9\u00bd"},
      {"PPPP", {13.5, 13.5, 13.1, 13.5}, {.01, .01, .04, .01}, "Perf 13\u00bd"},
      {"PPPP", {2.6, 2.6, 2.6, 2.6}, {.01, .01, .01, .01}, "Perf ?"},
      // A row without a pitch leaves its pair to the other side.
      {"PPPP", {12, 0, 12, 12}, {.01, 0, .01, .01}, "Perf 12"},
      // Cut sides as before.
      {"PPPI", {12, 12.01, 12, 0}, {.01, .01, .01, 0}, "Perf 12, imperf. at bottom"},
      {"PIPI", {12.6, 0, 12.62, 0}, {.02, 0, .02, 0}, "Perf 12.6 vertically"},
      {"IIII", {0, 0, 0, 0}, {0, 0, 0, 0}, "Imperf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszNotation);
    const auto pM = Fitted(c.pszEdges, c.dGauge, c.dUncertainty);
    EXPECT_EQ(PerforationNotation(*pM, DPI), c.pszNotation);
  }
}

// Rows built from a line's points (the standard method's) keep the notation by quarters.
TEST(CatalogueNotation, RowsNotFittedKeepTheQuarters) {
  const double dGauge[4] = {13.85, 12.5, 13.92, 12.5};
  auto pM = MakeMeasurement(20, 20, 20, 20);
  for (const ESide side : kSides) {
    pM->m_pPerfRow[side] = std::make_unique<CPerfRow>(*MakeLine(side, 0));
    pM->m_pPerfRow[side]->m_dPitch = 2.0 * DPI / (2.54 * dGauge[SideIndex(side)]);
  }
  EXPECT_FALSE(HasFittedRows(*pM));
  EXPECT_EQ(PerforationNotation(*pM, DPI),
            "Perf 12\u00bd \u00d7 14 \u00d7 12\u00bd \u00d7 13\u00be");
  EXPECT_EQ(CGaugeReport(*pM, DPI).m_dUncertainty[ESide::Left], 0.0);
}

TEST(CatalogueNotation, FiguresAndTheGaugeWithItsUncertainty) {
  const struct {
    double dGauge;
    const char* pszFigure;
  } figures[] = {{14, "14"},      {13.92, "14"},   {14.08, "14"},      {13.91, "13.9"},
                 {14.09, "14.1"}, {13.87, "13.9"}, {13.5, "13\u00bd"}, {10.38, "10.4"},
                 {0, "?"},        {-1, "?"}};
  for (const auto& c : figures)
    EXPECT_EQ(CatalogueFigure(c.dGauge), c.pszFigure) << c.dGauge;

  const struct {
    double dGauge, dUncertainty;
    const char* pszText;
  } texts[] = {
      {13.931, 0.0211, "13.94 \u00b1 0.03"},  // the uncertainty rounded up
      {10.0009, 0.004, "10.01 \u00b1 0.01"},  // never shown as 0.00
      {13.931, 0, "13.94"},                   // unknown: the gauge alone
      {0, 0.02, "SE"},
  };
  for (const auto& c : texts)
    EXPECT_EQ(GaugeWithUncertaintyText(c.dGauge, c.dUncertainty), c.pszText) << c.dGauge;
}

bool Has(const std::vector<CCheck>& checks, const std::string& strCode,
         const std::string& strLine) {
  return std::any_of(checks.begin(), checks.end(), [&](const CCheck& check) {
    return check.m_strCode == strCode && check.LineKey() == strLine;
  });
}

int Count(const std::vector<CCheck>& checks, const std::string& strCode) {
  return static_cast<int>(std::count_if(checks.begin(), checks.end(),
                                        [&](const CCheck& c) { return c.m_strCode == strCode; }));
}

// What the checks say of fitted rows: a pair apart beyond its uncertainty (the less certain row
// named), a row too uncertain for a tenth or without a gauge, a figure between quarters (only
// where that is measured: at a known resolution, and beyond twice the figure's uncertainty with
// the resolution's half percent in it: 13.87 is 0.13 from 14, but 14 at a resolution 0.5 % off
// reads 13.93), an impossible gauge left out of the notation (not at a
// guessed resolution, where the gauge means nothing).
TEST(Checks, FittedRowsAgainstTheirUncertainty) {
  constexpr EDpiSource GIVEN = EDpiSource::Given, GUESSED = EDpiSource::Default;
  const struct {
    const char* pszCase;
    double dGauge[4];
    double dUncertainty[4];
    EDpiSource source;
    const char* pszCode;
    const char* pszLine;  // "" for the whole scan; nullptr: no check of the code
  } cases[] = {
      {"agreeing", {13.9, 14, 13.95, 14}, {.02, .01, .02, .01}, GIVEN, CHECK_ROWS_DISAGREE,
       nullptr},
      {"apart", {13.9, 14, 14.0, 14}, {.01, .01, .015, .01}, GIVEN, CHECK_ROWS_DISAGREE,
       "right_perf"},
      {"uncertain", {14, 14, 14, 14.05}, {.01, .01, .01, .04}, GIVEN, CHECK_FEW_HOLES,
       "bottom_perf"},
      {"no gauge", {14, 0, 14, 14}, {.01, 0, .01, .01}, GIVEN, CHECK_FEW_HOLES, "top_perf"},
      {"to quarters", {14, 13.5, 14, 13.5}, {.01, .01, .01, .01}, GIVEN, CHECK_BETWEEN_QUARTERS,
       nullptr},
      {"between", {8.13, 8, 8.13, 8}, {.01, .01, .01, .01}, GIVEN, CHECK_BETWEEN_QUARTERS, ""},
      {"between, at a guessed resolution", {8.13, 8, 8.13, 8}, {.01, .01, .01, .01}, GUESSED,
       CHECK_BETWEEN_QUARTERS, nullptr},
      {"between within the resolution's doubt", {13.87, 14, 13.87, 14}, {.01, .01, .01, .01},
       GIVEN, CHECK_BETWEEN_QUARTERS, nullptr},
      {"impossible", {14, 3.9, 14, 14}, {.01, .01, .01, .01}, GIVEN, CHECK_GAUGE_RANGE,
       "top_perf"},
      {"impossible at a guessed resolution", {14, 3.9, 14, 14}, {.01, .01, .01, .01}, GUESSED,
       CHECK_GAUGE_RANGE, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    const auto pM = Fitted("PPPP", c.dGauge, c.dUncertainty);
    const std::vector<CCheck> checks = CheckMeasurement(*pM, nullptr, DPI, c.source);
    if (c.pszLine == nullptr) {
      EXPECT_EQ(Count(checks, c.pszCode), 0);
      continue;
    }
    EXPECT_TRUE(Has(checks, c.pszCode, c.pszLine));
    EXPECT_EQ(Count(checks, c.pszCode), 1);
  }
  const double dImpossible[4] = {14, 3.9, 14, 14}, dSmall[4] = {.01, .01, .01, .01};
  const std::vector<CCheck> checks =
      CheckMeasurement(*Fitted("PPPP", dImpossible, dSmall), nullptr, DPI, EDpiSource::Given);
  ASSERT_FALSE(checks.empty());
  EXPECT_NE(checks.front().m_strMessage.find("stays out of the notation"), std::string::npos);
}

}  // namespace
