// Lines placed by hand: their fit from two ends, and the grading with them in place.

#include "grading/HandLines.h"

#include "engine/PerfRow.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"

#include "tests/grading/MeasurementFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(HandLineFit, PositionAtTheMiddleSlopeFromTheEnds) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    ESide side;
    CHandLine line;
    bool bFits;
    double dPosition, dSlope;
  } kCases[] = {
      {ESide::Left, {30, 0, 50, 200}, true, 40, 0.1},
      {ESide::Right, {140, 200, 140, 0}, true, 140, 0},
      {ESide::Top, {0, 10, 100, 20}, true, 15, 0.1},
      {ESide::Bottom, {100, 150, 0, 140}, true, 145, 0.1},
      {ESide::Left, {10, 50, 20, 50}, false, 0, 0},    // both ends on one row
      {ESide::Top, {10, 50, 10, 70}, false, 0, 0},     // both ends in one column
      {ESide::Left, {kNaN, 0, 10, 100}, false, 0, 0},  // not finite
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(LineKey(c.side, ELineKind::Frame));
    double dPosition = -1, dSlope = -1, dIntercept = -1;
    ASSERT_EQ(HandLineFit(c.line, c.side, dPosition, dSlope, dIntercept), c.bFits);
    if (!c.bFits)
      continue;
    EXPECT_DOUBLE_EQ(dPosition, c.dPosition);
    EXPECT_DOUBLE_EQ(dSlope, c.dSlope);
    // The line passes through both ends.
    const bool bVertical = IsVerticalSide(c.side);
    EXPECT_NEAR(dSlope * (bVertical ? c.line.m_dFromY : c.line.m_dFromX) + dIntercept,
                bVertical ? c.line.m_dFromX : c.line.m_dFromY, 1e-9);
  }
}

TEST(HandLines, NamesInSideOrderEdgeBeforeFrame) {
  CHandLines lines;
  EXPECT_TRUE(lines.IsEmpty());
  EXPECT_EQ(lines.Names(), "");
  lines.At(ESide::Bottom, ELineKind::Edge) = CHandLine{0, 1, 10, 1};
  lines.At(ESide::Left, ELineKind::Frame) = CHandLine{1, 0, 1, 10};
  lines.At(ESide::Bottom, ELineKind::Frame) = CHandLine{0, 2, 10, 2};
  EXPECT_FALSE(lines.IsEmpty());
  EXPECT_EQ(lines.Names(), "left frame, bottom edge, bottom frame");
}

TEST(HandLines, CheckRefusesWhatCannotBeALine) {
  const struct {
    ESide side;
    ELineKind kind;
    CHandLine line;
    const char* pszReason;  // empty: accepted
  } kCases[] = {
      {ESide::Left, ELineKind::Frame, {30, 0, 50, 200}, ""},
      {ESide::Left, ELineKind::Frame, {-90, -150, -10, 340}, ""},  // past the border, not far
      // Nearly parallel to the top: it would stand for a left line of absurd slope.
      {ESide::Left,
       ELineKind::Frame,
       {0, 60, 130, 60.000001},
       "left_frame: the line is tilted more than 45 degrees"},
      {ESide::Top, ELineKind::Edge, {10, 10, 20, 30}, "top_edge: the line is tilted more"},
      {ESide::Right, ELineKind::Edge, {1e300, 0, 1e300, 10}, "the point (1e+300, 0) lies far"},
      {ESide::Left, ELineKind::Frame, {30, 0, 30, 0}, "left_frame: both ends are at one point"},
      {ESide::Top, ELineKind::Edge, {5, 9, 5, 30}, "top_edge: both ends are in one column"},
      {ESide::Right, ELineKind::Edge, {5, 9, 40, 9}, "right_edge: both ends are on one row"},
      {ESide::Bottom, ELineKind::Frame, {0, 150, 100, 401}, "far outside the image of 200 x 200"},
      {ESide::Bottom, ELineKind::Frame, {-201, 150, 100, 150}, "far outside"},
      {ESide::Left,
       ELineKind::Edge,
       {INFINITY, 0, 1, 10},
       "left_edge: a coordinate is not a finite"},
  };
  for (const auto& c : kCases) {
    CHandLines lines;
    lines.At(c.side, c.kind) = c.line;
    const CResult<void> checked = CheckHandLines(lines, 200, 200);
    EXPECT_EQ(checked.IsOk(), *c.pszReason == '\0') << checked.Message();
    EXPECT_NE(checked.Message().find(c.pszReason), std::string::npos) << checked.Message();
  }
}

// Opposite lines in the wrong order, on top of each other or crossing over the image are
// refused naming both; with the image size unknown the ends' extent stands for the image.
TEST(HandLines, CheckRefusesOppositeLinesOutOfOrder) {
  const CHandLine kLeft{20, 0, 20, 200}, kRight{180, 0, 180, 200};
  const CHandLine kTop{0, 20, 200, 20}, kBottom{0, 180, 200, 180};
  const struct {
    ESide sideA;
    ELineKind kindA;
    CHandLine lineA;
    ESide sideB;
    ELineKind kindB;
    CHandLine lineB;
    bool bSized;
    const char* pszReason;  // empty: accepted
  } kCases[] = {
      {ESide::Left, ELineKind::Edge, kLeft, ESide::Right, ELineKind::Edge, kRight, true, ""},
      {ESide::Left, ELineKind::Edge, kRight, ESide::Right, ELineKind::Edge, kLeft, true,
       "the left edge lies right of the right edge"},
      {ESide::Left,
       ELineKind::Frame,
       {100, 0, 100, 200},
       ESide::Right,
       ELineKind::Edge,
       {100.5, 0, 100.5, 200},
       true,
       "the left frame and the right edge are less than a pixel"},
      // Crossing in an X at the middle: a stamp of no width.
      {ESide::Left,
       ELineKind::Edge,
       {0, 0, 150, 200},
       ESide::Right,
       ELineKind::Edge,
       {150, 0, 0, 200},
       true,
       "the left edge and the right edge are less than a pixel apart"},
      // Crossing near the bottom of the image only.
      {ESide::Left,
       ELineKind::Edge,
       {40, 0, 120, 100},
       ESide::Right,
       ELineKind::Edge,
       {150, 0, 150, 100},
       true,
       "the left edge crosses the right edge inside the image"},
      {ESide::Left,
       ELineKind::Edge,
       {40, 0, 120, 100},
       ESide::Right,
       ELineKind::Edge,
       {150, 0, 150, 100},
       false,
       ""},
      {ESide::Top, ELineKind::Edge, kBottom, ESide::Bottom, ELineKind::Frame, kTop, true,
       "the top edge lies below the bottom frame"},
      {ESide::Top, ELineKind::Edge, kBottom, ESide::Bottom, ELineKind::Frame, kTop, false,
       "the top edge lies below the bottom frame"},
      {ESide::Top, ELineKind::Frame, kTop, ESide::Bottom, ELineKind::Edge, kBottom, true, ""},
  };
  for (const auto& c : kCases) {
    CHandLines lines;
    lines.At(c.sideA, c.kindA) = c.lineA;
    lines.At(c.sideB, c.kindB) = c.lineB;
    const CResult<void> checked =
        c.bSized ? CheckHandLines(lines, 200, 200) : CheckHandLines(lines, 0, 0);
    SCOPED_TRACE(c.pszReason);
    EXPECT_EQ(checked.IsOk(), *c.pszReason == '\0') << checked.Message();
    EXPECT_NE(checked.Message().find(c.pszReason), std::string::npos) << checked.Message();
  }
}

// A placed line is also put in order against the measured line it faces.
TEST(HandLines, PlacedLinesAreCheckedAgainstMeasuredOnes) {
  auto pMeasured = MakeMeasurement(20, 30, 40, 30);
  const double dRightEdge = pMeasured->m_pMargin[ESide::Right]->m_dPosition;
  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Edge) = CHandLine{dRightEdge + 5, 0, dRightEdge + 5, 100};
  ApplyHandLines(*pMeasured, lines);
  const CResult<void> checked = CheckPlacedAmongMeasured(*pMeasured, lines, 400, 300);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.Message(), "the left edge lies right of the right edge");

  // Measured lines alone are not the collector's to answer for.
  EXPECT_TRUE(CheckPlacedAmongMeasured(*pMeasured, CHandLines(), 400, 300));
}

// The grade from eight hand-placed lines, worked out by hand: margins 30, 60, 20, 20 around a
// design of 100 x 100 in a stamp of 190 x 140.
TEST(ApplyHandLines, GradesThePositionsOfTheEnds) {
  const auto pMeasured = MakeMeasurement(5, 5, 5, 5);
  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Edge) = CHandLine{10, 0, 10, 300};
  lines.At(ESide::Left, ELineKind::Frame) = CHandLine{30, 0, 50, 200};  // 40 at the middle
  lines.At(ESide::Right, ELineKind::Frame) = CHandLine{140, 20, 140, 120};
  lines.At(ESide::Right, ELineKind::Edge) = CHandLine{205, 0, 195, 100};  // 200
  lines.At(ESide::Top, ELineKind::Edge) = CHandLine{0, 10, 190, 10};
  lines.At(ESide::Top, ELineKind::Frame) = CHandLine{0, 25, 100, 35};  // 30
  lines.At(ESide::Bottom, ELineKind::Frame) = CHandLine{0, 130, 100, 130};
  lines.At(ESide::Bottom, ELineKind::Edge) = CHandLine{0, 150, 100, 150};

  CMeasurement graded = *pMeasured;
  ApplyHandLines(graded, lines);
  const CGradeResult r(graded);
  EXPECT_EQ(r.m_nWithheld, 0u);
  EXPECT_EQ(r.m_nHorzPercent, 50);
  EXPECT_EQ(r.m_strHorzVerdict, "Offset to Left");
  EXPECT_EQ(r.m_nVertPercent, 100);
  EXPECT_EQ(r.m_strVertVerdict, " Perfect!");
  EXPECT_EQ(r.m_strGrade, "Fine");
  EXPECT_EQ(r.m_strGradeText, "Fine 50");
  EXPECT_EQ(r.m_nLeftRatio, 50);
  EXPECT_EQ(r.m_nRightRatio, 100);
  EXPECT_EQ(r.m_nTopRatio, 33);
  EXPECT_EQ(r.m_nBottomRatio, 33);
  EXPECT_EQ(r.m_strBalanceLabel, "V/H");
  EXPECT_EQ(r.m_nBalancePercent, 44);     // 40 / 90
  EXPECT_EQ(r.m_nMarginAreaPercent, 62);  // 1 - 10000 / 26600
  EXPECT_EQ(r.m_nStampWidth, 190);
  EXPECT_EQ(r.m_nStampHeight, 140);
  EXPECT_EQ(r.m_nDesignWidth, 100);
  EXPECT_EQ(r.m_nDesignHeight, 100);
  EXPECT_EQ(EdgeRatioText(r.m_fEdgeRatio), "1.00");
  // 100 px at 600 dpi.
  EXPECT_EQ(CGaugeReport(graded, 600).m_strDesignWidth, DesignSizeText(100.0 / 600));

  // The measured measurement is untouched: its own grade is still the centred one.
  EXPECT_EQ(CGradeResult(*pMeasured).m_nHorzPercent, 100);
}

// Lines not placed keep their measured positions; a side with no line gains one; a hand line
// at a measured line's own ends grades like the measured line.
TEST(ApplyHandLines, UnplacedLinesStayMeasured) {
  auto pMeasured = MakeMeasurement(20, 30, 40, 30);
  pMeasured->m_pFrame[ESide::Bottom].reset();
  EXPECT_TRUE(CGradeResult(*pMeasured).IsWithheld(GRADE_FIG_VERT));

  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Frame) = EndsOfLine(*pMeasured->m_pFrame[ESide::Left], 400, 300);
  lines.At(ESide::Bottom, ELineKind::Frame) = CHandLine{0, 130, 400, 130};  // margin 30 below
  CMeasurement graded = *pMeasured;
  ApplyHandLines(graded, lines);
  const CGradeResult r(graded);
  EXPECT_FALSE(r.IsWithheld(GRADE_FIG_VERT));
  EXPECT_EQ(r.m_nVertPercent, 100);  // 30 against 30
  EXPECT_EQ(r.m_nHorzPercent, 50);   // 20 against 40, the left frame where it was
  EXPECT_NEAR(graded.m_pFrame[ESide::Left]->m_dPosition, 20, 1e-9);
  EXPECT_EQ(graded.m_pFrame[ESide::Right]->m_dPosition, 120);
}

// A placed line is the collector's two ends and nothing the pass found; everything not placed,
// perforation rows included, is what was measured, so the gauge survives a placed line.
TEST(ApplyHandLines, PlacedLineIsItsTwoEndsAndTheRowsStay) {
  auto pMeasured = MakeMeasurement(20, 30, 40, 30);
  CFeatureLine& measuredFrame = *pMeasured->m_pFrame[ESide::Left];
  measuredFrame.m_nCount = 3;
  measuredFrame.m_pPoints = std::make_unique<CEdgePoint[]>(3);
  for (int i = 0; i < 3; ++i)
    measuredFrame.m_pPoints[i] = CEdgePoint{20 + 9 * (i % 2), 40 * i, 0};
  for (const ESide side : kSides) {
    pMeasured->m_pPerf[side] = std::make_unique<CFeatureLine>(*pMeasured->m_pMargin[side]);
    pMeasured->m_pPerfRow[side] = std::make_unique<CPerfRow>(*pMeasured->m_pPerf[side]);
    pMeasured->m_pPerfRow[side]->m_nGaps = 10;
    pMeasured->m_pPerfRow[side]->m_dPitch = 23.6;
  }
  const CGaugeReport measuredGauge(*pMeasured, 300);

  CHandLines lines;
  lines.At(ESide::Left, ELineKind::Frame) = CHandLine{24.4, 10, 26, 110.6};
  CMeasurement graded = *pMeasured;
  ApplyHandLines(graded, lines);

  const CFeatureLine& placed = *graded.m_pFrame[ESide::Left];
  EXPECT_TRUE(placed.m_bPlaced);
  ASSERT_EQ(placed.m_nCount, 2);
  EXPECT_EQ(placed.m_pPoints[0].m_nX, 24);
  EXPECT_EQ(placed.m_pPoints[0].m_nY, 10);
  EXPECT_EQ(placed.m_pPoints[1].m_nX, 26);
  EXPECT_EQ(placed.m_pPoints[1].m_nY, 111);
  EXPECT_EQ(placed.m_nMinY, 10);
  EXPECT_EQ(placed.m_nMaxY, 111);
  EXPECT_EQ(placed.m_dSpread, 0);
  EXPECT_DOUBLE_EQ(placed.m_dPosition, 25.2);
  EXPECT_FALSE(graded.m_pFrame[ESide::Right]->m_bPlaced);
  EXPECT_EQ(pMeasured->m_pFrame[ESide::Left]->m_nCount, 3) << "the measurement itself stays";

  const CGaugeReport gauge(graded, 300);
  for (const ESide side : kSides) {
    ASSERT_NE(graded.m_pPerfRow[side], nullptr) << side;
    EXPECT_EQ(gauge.m_strGauge[side], measuredGauge.m_strGauge[side]) << side;
    EXPECT_NE(gauge.m_strGauge[side], "SE") << side;
  }
}

}  // namespace
