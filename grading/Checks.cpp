#include "grading/Checks.h"

#include "engine/fast/LazyGrid.h"
#include "grading/GradeReport.h"
#include "grading/PerfGauge.h"
#include "grading/ScanGrader.h"
#include "grading/Units.h"
#include "image/PixelEditor.h"
#include "image/StampImage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr double MM_PER_INCH = 25.4;
// Share of an edge under a cancellation from which the edge is in doubt.
constexpr double MIN_INKED_EDGE_SHARE = 0.5;

// Figures in messages read the same in every locale.
std::string Fixed(double dValue, int nDecimals) {
  char szText[64];
  const auto result =
      std::to_chars(szText, szText + sizeof szText, dValue, std::chars_format::fixed, nDecimals);
  return result.ec == std::errc() ? std::string(szText, result.ptr) : std::string("?");
}

std::string Pixels(double dValue) { return Fixed(dValue, 0) + " px"; }

bool Usable(const CFeatureLine* pLine) {
  return pLine != nullptr && pLine->m_bFitDefined && std::isfinite(pLine->m_dPosition) &&
         std::isfinite(pLine->m_dSlope) && std::isfinite(pLine->m_dIntercept);
}

char CodeOf(const char* pchCodes, ESide side) { return pchCodes[SideIndex(side)]; }

// The stamp's turn, as the slope a top or bottom line would have: the mean of the two
// middle estimates of the four edges, so that one wrong edge does not move it.
std::optional<double> Rotation(const CMeasurement& m) {
  std::vector<double> estimates;
  for (ESide side : kSides) {
    const CFeatureLine* pEdge = m.m_pMargin[side].get();
    if (Usable(pEdge))
      estimates.push_back(IsVerticalSide(side) ? -pEdge->m_dSlope : pEdge->m_dSlope);
  }
  if (estimates.size() < 2)
    return std::nullopt;
  std::sort(estimates.begin(), estimates.end());
  const std::size_t n = estimates.size();
  return n % 2 == 1 ? estimates[n / 2] : (estimates[n / 2 - 1] + estimates[n / 2]) / 2;
}

// What a line of this side would have for slope on a stamp turned by dRotation.
double ExpectedSlope(ESide side, double dRotation) {
  return IsVerticalSide(side) ? -dRotation : dRotation;
}

class CChecker {
public:
  CChecker(const CMeasurement& m, const CStampImage* pWorking, int nDpi, EDpiSource dpiSource,
           const CCheckTolerances& tol)
      : m_m(m), m_nDpi(nDpi), m_dpiSource(dpiSource), m_tol(tol) {
    m_rotation = Rotation(m);
    if (pWorking != nullptr && pWorking->HasPixels()) {
      // Read in place: no copy of a large scan.
      m_pGray = std::make_unique<fastpass::CGrayLevels>(*pWorking);
      m_nWidth = m_pGray->m_nCols;
      m_nHeight = m_pGray->m_nRows;
    } else if (pWorking != nullptr) {
      m_nWidth = pWorking->GetWidth();
      m_nHeight = pWorking->GetHeight();
    }
  }

  // Every check, or with pLines only those that name one of its lines (and the background's
  // when an edge is among them): the signals that cannot name them are not computed.
  std::vector<CCheck> Run(const std::vector<CCheckLine>* pLines = nullptr) {
    auto wanted = [&](ESide side, ELineKind kind) {
      return pLines == nullptr ||
             std::any_of(pLines->begin(), pLines->end(), [&](const CCheckLine& line) {
               return line.m_side == side && line.m_kind == kind;
             });
    };
    auto anyWanted = [&](ELineKind kind) {
      return std::any_of(kSides.begin(), kSides.end(),
                         [&](ESide side) { return wanted(side, kind); });
    };
    auto forSides = [&](ELineKind kind, void (CChecker::*pCheck)(ESide)) {
      for (ESide side : kSides)
        if (wanted(side, kind))
          (this->*pCheck)(side);
    };
    auto forPairs = [&](ELineKind kind, void (CChecker::*pCheck)(ESide)) {
      for (ESide first : {ESide::Left, ESide::Top})
        if (wanted(first, kind) || wanted(OppositeSide(first), kind))
          (this->*pCheck)(first);
    };
    forSides(ELineKind::Frame, &CChecker::CheckFrameTilt);
    forSides(ELineKind::Frame, &CChecker::CheckFrameSpread);
    forSides(ELineKind::Frame, &CChecker::CheckFewPoints);
    forSides(ELineKind::Frame, &CChecker::CheckFrameOutside);
    forSides(ELineKind::Frame, &CChecker::CheckMarginStep);
    forSides(ELineKind::Edge, &CChecker::CheckEdgeOnBorder);
    forPairs(ELineKind::Edge, &CChecker::CheckEdgesParallel);
    if (anyWanted(ELineKind::Edge))
      CheckBackground();
    forSides(ELineKind::Perf, &CChecker::CheckGauge);
    forPairs(ELineKind::Perf, &CChecker::CheckRows);
    forSides(ELineKind::Perf, &CChecker::CheckRowHoles);
    if (pLines == nullptr)
      CheckBetweenQuarters();
    forSides(ELineKind::Frame, &CChecker::CheckFrameCandidates);
    for (ESide side : kSides)
      if (wanted(side, ELineKind::Edge) || wanted(side, ELineKind::Frame))
        CheckCancellation(side);
    forSides(ELineKind::Edge, &CChecker::CheckHolesHidden);
    for (const ELineKind kind : {ELineKind::Edge, ELineKind::Frame})
      for (ESide side : kSides)
        if (wanted(side, kind))
          CheckLineMissing(side, kind);
    // A pair's check names one of its two lines.
    if (pLines != nullptr)
      std::erase_if(m_checks, [&](const CCheck& check) {
        return check.m_line && !wanted(check.m_line->m_side, check.m_line->m_kind);
      });
    return std::move(m_checks);
  }

private:
  void Add(std::optional<CCheckLine> line, const char* pszCode, std::string strMessage) {
    m_checks.push_back(CCheck{line, pszCode, std::move(strMessage)});
  }

  static CCheckLine Line(ESide side, ELineKind kind) { return CCheckLine{side, kind}; }

  // The larger of a length in pixels and one in millimetres at the scan's resolution.
  double Tolerance(double dPx, double dMm) const {
    return m_nDpi > 0 ? std::max(dPx, dMm * m_nDpi / MM_PER_INCH) : dPx;
  }

  // The length of a side's design (between the frames across it), else of its paper, else
  // of the image, along the side.
  double SideLength(ESide side) const {
    const ESide first = IsVerticalSide(side) ? ESide::Top : ESide::Left;
    const ESide second = OppositeSide(first);
    for (const auto* pLines : {&m_m.m_pFrame, &m_m.m_pMargin}) {
      const CFeatureLine* pA = (*pLines)[first].get();
      const CFeatureLine* pB = (*pLines)[second].get();
      if (Usable(pA) && Usable(pB) && std::fabs(pB->m_dPosition - pA->m_dPosition) >= 1)
        return std::fabs(pB->m_dPosition - pA->m_dPosition);
    }
    return IsVerticalSide(side) ? m_nHeight : m_nWidth;
  }

  // The middle of the side's design along it, where positions across are compared.
  double SideMiddle(ESide side) const {
    const ESide first = IsVerticalSide(side) ? ESide::Top : ESide::Left;
    const CFeatureLine* pA = m_m.m_pFrame[first].get();
    const CFeatureLine* pB = m_m.m_pFrame[OppositeSide(first)].get();
    if (Usable(pA) && Usable(pB))
      return (pA->m_dPosition + pB->m_dPosition) / 2;
    return (IsVerticalSide(side) ? m_nHeight : m_nWidth) / 2.0;
  }

  bool FrameChecked(ESide side) const {
    const char chCode = CodeOf(m_m.m_chFrame, side);
    return chCode != 'N';
  }

  // A frame not parallel to its own edge nor to the stamp's turn, over the side's length.
  void CheckFrameTilt(ESide side) {
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    const CFeatureLine* pEdge = m_m.m_pMargin[side].get();
    // An ornate or free-form frame is set parallel to its edge by the pass.
    const char chCode = CodeOf(m_m.m_chFrame, side);
    if (!Usable(pFrame) || chCode == 'N' || chCode == 'O' || chCode == 'F')
      return;
    const double dLength = SideLength(side);
    double dBest = HUGE_VAL;
    if (Usable(pEdge))
      dBest = std::fabs(pFrame->m_dSlope - pEdge->m_dSlope) * dLength;
    if (m_rotation)
      dBest =
          std::min(dBest, std::fabs(pFrame->m_dSlope - ExpectedSlope(side, *m_rotation)) * dLength);
    if (!std::isfinite(dBest) || dBest <= Tolerance(m_tol.m_dTiltPx, m_tol.m_dTiltMm))
      return;
    const std::string strEdge = Usable(pEdge) ? LineLabel(side, ELineKind::Edge) : "stamp";
    Add(Line(side, ELineKind::Frame), CHECK_FRAME_TILT,
        "The " + LineLabel(side, ELineKind::Frame) + " leans " + Pixels(dBest) + " against the " +
            strEdge +
            ", so it may follow lettering or the picture instead of the frame. Look at "
            "it, and drag it onto the frame or try the code O or F.");
  }

  // Root mean square distance of a line's points from its fitted line.
  static double Residual(const CFeatureLine& line) {
    double dSum = 0;
    for (int i = 0; i < line.m_nCount; ++i) {
      const double d = line.Across(line.m_pPoints[i]) - line.Predict(line.Along(line.m_pPoints[i]));
      dSum += d * d;
    }
    return std::sqrt(dSum / line.m_nCount);
  }

  void CheckFrameSpread(ESide side) {
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    const char chCode = CodeOf(m_m.m_chFrame, side);
    if (!Usable(pFrame) || pFrame->m_nCount < 3 || (chCode != 'S' && chCode != 'P'))
      return;
    const double dResidual = Residual(*pFrame);
    if (!(dResidual > Tolerance(m_tol.m_dSpreadPx, m_tol.m_dSpreadMm)))
      return;
    Add(Line(side, ELineKind::Frame), CHECK_FRAME_SPREAD,
        "The " + LineLabel(side, ELineKind::Frame) +
            " may run along two different features. Look at it, and drag it onto the frame or "
            "try the code F.");
  }

  void CheckFewPoints(ESide side) {
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    const char chCode = CodeOf(m_m.m_chFrame, side);
    // A line placed by hand has only its two ends; partial, ornate and free-form frames have few.
    if (!Usable(pFrame) || pFrame->m_bPlaced || pFrame->m_nCount == 0 || chCode != 'S')
      return;
    // So has a frame set on the outermost design, which touches it at a few places.
    if (m_m.m_frameFinding[side].m_bOutermostDesign)
      return;
    const double dLength = SideLength(side);
    if (!(dLength >= 1))
      return;
    if (pFrame->m_nCount >= m_tol.m_dMinCoverage * dLength)
      return;
    Add(Line(side, ELineKind::Frame), CHECK_FEW_POINTS,
        "The " + LineLabel(side, ELineKind::Frame) + " was found from only " +
            std::to_string(pFrame->m_nCount) +
            " points, so the frame may be faint or not straight. Look at it, and drag it onto "
            "the frame or try the code O or P.");
  }

  // Across-position of a line at an along-position.
  static double At(const CFeatureLine& line, double dAlong) {
    return line.m_dSlope * dAlong + line.m_dIntercept;
  }

  void CheckFrameOutside(ESide side) {
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    const CFeatureLine* pEdge = m_m.m_pMargin[side].get();
    if (!Usable(pFrame) || !Usable(pEdge) || !FrameChecked(side))
      return;
    // Inwards is +1 for left and top, -1 for right and bottom.
    const double dInwards = side == ESide::Left || side == ESide::Top ? 1.0 : -1.0;
    const double dMargin = (pFrame->m_dPosition - pEdge->m_dPosition) * dInwards;
    const double dMiddle = SideMiddle(side);
    const double dMarginMiddle = (At(*pFrame, dMiddle) - At(*pEdge, dMiddle)) * dInwards;
    if (dMargin < -m_tol.m_dMinMarginPx || dMarginMiddle < -m_tol.m_dMinMarginPx) {
      Add(Line(side, ELineKind::Frame), CHECK_FRAME_OUTSIDE,
          "The " + LineLabel(side, ELineKind::Frame) + " lies outside the " +
              LineLabel(side, ELineKind::Edge) +
              ", so one of the two is on the wrong feature. Look at both, and drag the wrong "
              "one into place.");
    } else if (std::fabs(dMargin) < m_tol.m_dMinMarginPx) {
      Add(Line(side, ELineKind::Frame), CHECK_ZERO_MARGIN,
          "The " + std::string(SideName(side)) +
              " margin measures nothing, so the frame may have been found on the paper's edge. "
              "Look at it, and drag it onto the frame; if the perforations cut into the "
              "design, give the frame the code N.");
    }
  }

  void CheckEdgeOnBorder(ESide side) {
    const CFeatureLine* pEdge = m_m.m_pMargin[side].get();
    if (!Usable(pEdge) || m_nWidth <= 0 || m_nHeight <= 0)
      return;
    const double dLimit = IsVerticalSide(side) ? m_nWidth - 1 : m_nHeight - 1;
    const double dAlongLimit = IsVerticalSide(side) ? m_nHeight - 1 : m_nWidth - 1;
    // Both ends of the line over the image.
    double dNearest = HUGE_VAL;
    for (double dAlong : {0.0, dAlongLimit}) {
      const double dAcross = At(*pEdge, dAlong);
      dNearest = std::min(dNearest,
                          side == ESide::Left || side == ESide::Top ? dAcross : dLimit - dAcross);
    }
    if (!(dNearest <= m_tol.m_dBorderPx))
      return;
    Add(Line(side, ELineKind::Edge), CHECK_EDGE_ON_BORDER,
        "The " + LineLabel(side, ELineKind::Edge) +
            " lies on the border of the scan, so the paper may run off the picture. Scan the "
            "stamp again with background all round it.");
  }

  // Opposite edges not parallel: the one further from the turn of the other two is named.
  void CheckEdgesParallel(ESide first) {
    const ESide second = OppositeSide(first);
    const CFeatureLine* pA = m_m.m_pMargin[first].get();
    const CFeatureLine* pB = m_m.m_pMargin[second].get();
    if (!Usable(pA) || !Usable(pB))
      return;
    const double dLength = SideLength(first);
    const double dTilt = std::fabs(pA->m_dSlope - pB->m_dSlope) * dLength;
    if (!(dTilt > Tolerance(m_tol.m_dEdgeTiltPx, m_tol.m_dEdgeTiltMm)))
      return;
    ESide named = second;
    const ESide across = IsVerticalSide(first) ? ESide::Top : ESide::Left;
    const CFeatureLine* pC = m_m.m_pMargin[across].get();
    const CFeatureLine* pD = m_m.m_pMargin[OppositeSide(across)].get();
    if (Usable(pC) && Usable(pD)) {
      // Perpendicular lines have opposite slopes.
      const double dExpected = -(pC->m_dSlope + pD->m_dSlope) / 2;
      if (std::fabs(pA->m_dSlope - dExpected) > std::fabs(pB->m_dSlope - dExpected))
        named = first;
    }
    Add(Line(named, ELineKind::Edge), CHECK_EDGES_NOT_PARALLEL,
        "The " + std::string(SideName(first)) + " and " + SideName(second) +
            " edges are not parallel (" + Pixels(dTilt) + " apart over the side), so the " +
            LineLabel(named, ELineKind::Edge) +
            " may not be on the paper's edge. Look at it, and drag it onto the edge.");
  }

  static int Median(std::vector<int>& values) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
  }

  // Gray levels of a side's margin over the middle half of the image along the side, a few
  // pixels clear of both lines; dFrom and dTo are shares of the way from the edge to the frame.
  void AddMarginSamples(ESide side, double dFrom, double dTo, std::vector<int>& samples) const {
    const CFeatureLine* pEdge = m_m.m_pMargin[side].get();
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    if (m_pGray == nullptr || !Usable(pEdge) || !Usable(pFrame))
      return;
    const fastpass::CGrayLevels& g = *m_pGray;
    const bool bVertical = IsVerticalSide(side);
    const int nAlong = bVertical ? m_nHeight : m_nWidth;
    // No margin is wider than the image: a line far off it or lying across the side would
    // otherwise make the walk below endless.
    const double dAcrossLimit = bVertical ? m_nWidth : m_nHeight;
    for (int a = nAlong / 4; a < 3 * nAlong / 4; a += 2) {
      const double dEdge = At(*pEdge, a), dFrame = At(*pFrame, a);
      const double dDirection = dFrame >= dEdge ? 1.0 : -1.0;
      const double dClear = 3;
      const double dLength = std::min(std::fabs(dFrame - dEdge), dAcrossLimit) - 2 * dClear;
      for (double d = dFrom * dLength; d <= dTo * dLength; d += 2) {
        const int n = static_cast<int>(std::floor(dEdge + dDirection * (dClear + d)));
        const int r = bVertical ? a : n, c = bVertical ? n : a;
        if (r >= 0 && r < m_nHeight && c >= 0 && c < m_nWidth)
          samples.push_back(g.At(r, c));
      }
    }
  }

  // Design beyond the frame: the half of the margin next to the frame is darker than the half
  // next to the edge, as when the frame was taken on lettering inside a tinted panel.
  void CheckMarginStep(ESide side) {
    if (CodeOf(m_m.m_chFrame, side) == 'N')
      return;
    std::vector<int> outer, inner;
    AddMarginSamples(side, 0.0, 0.5, outer);
    AddMarginSamples(side, 0.5, 1.0, inner);
    if (outer.size() < 16 || inner.size() < 16)
      return;
    const int nOuter = Median(outer), nInner = Median(inner);
    if (nInner + m_tol.m_nMarginStep > nOuter)
      return;
    Add(Line(side, ELineKind::Frame), CHECK_DESIGN_BEYOND,
        "The " + std::string(SideName(side)) + " margin darkens towards the frame, so the " +
            LineLabel(side, ELineKind::Frame) +
            " may lie inside the design. Look at it, and drag it out to the design's outer "
            "edge.");
  }

  // The scan's border against the paper between the edges and the frames.
  void CheckBackground() {
    if (m_pGray == nullptr || m_nWidth < 8 || m_nHeight < 8)
      return;
    const fastpass::CGrayLevels& g = *m_pGray;
    std::vector<int> border;
    const int nRing = 2;
    for (int r = 0; r < m_nHeight; ++r) {
      const bool bRingRow = r < nRing || r >= m_nHeight - nRing;
      for (int c = 0; c < m_nWidth; c = bRingRow || c + 1 != nRing ? c + 1 : m_nWidth - nRing)
        border.push_back(g.At(r, c));
    }
    std::vector<int> paper;
    for (ESide side : kSides)
      AddMarginSamples(side, 0.0, 1.0, paper);
    if (paper.size() < 16)
      return;
    const int nBorder = Median(border);
    const int nPaper = Median(paper);
    if (nBorder + m_tol.m_nBackgroundContrast <= nPaper)
      return;
    Add(std::nullopt, CHECK_BACKGROUND,
        std::string("The background around the stamp is not darker than the paper, so the "
                    "edges may have been found inside the paper or on the border. Look at them, "
                    "and drag them onto the paper's edges, or scan the stamp again on a dark "
                    "background."));
  }

  void CheckGauge(ESide side) {
    const CPerfRow* pRow = m_m.m_pPerfRow[side].get();
    // At a guessed resolution the gauge means nothing: the scan's note says so once.
    if (CodeOf(m_m.m_chEdge, side) != 'P' || pRow == nullptr || !(pRow->m_dPitch > 0) ||
        m_nDpi <= 0 || IsGuessedDpi(m_dpiSource))
      return;
    const double dGauge = m_m.GetPerfGauge(side, m_nDpi);
    if (dGauge >= m_tol.m_dMinGauge && dGauge <= m_tol.m_dMaxGauge)
      return;
    Add(Line(side, ELineKind::Perf), CHECK_GAUGE_RANGE,
        "The " + std::string(SideName(side)) + " perforation measures " + Fixed(dGauge, 2) +
            " at " + std::to_string(m_nDpi) + " dpi, outside the " + Fixed(m_tol.m_dMinGauge, 0) +
            " to " + Fixed(m_tol.m_dMaxGauge, 0) +
            " of stamps: the resolution or the holes found may be wrong. Check the resolution "
            "in Perforation Measuring, and the holes in View Perforations." +
            (pRow->IsFitted() ? " It stays out of the notation." : ""));
  }

  void CheckRows(ESide first) {
    const ESide second = OppositeSide(first);
    const CPerfRow* pA = m_m.m_pPerfRow[first].get();
    const CPerfRow* pB = m_m.m_pPerfRow[second].get();
    if (pA != nullptr && pB != nullptr && pA->IsFitted() && pB->IsFitted()) {
      CheckFittedRows(first);
      return;
    }
    if (CodeOf(m_m.m_chEdge, first) != 'P' || CodeOf(m_m.m_chEdge, second) != 'P' ||
        pA == nullptr || pB == nullptr || !(pA->m_dPitch > 0) || !(pB->m_dPitch > 0))
      return;
    const double dMean = (pA->m_dPitch + pB->m_dPitch) / 2;
    const double dShare = std::fabs(pA->m_dPitch - pB->m_dPitch) / dMean;
    if (!(dShare > m_tol.m_dRowDisagreement))
      return;
    // The row with fewer gaps measured its pitch on less: it is named.
    const ESide named = pA->m_nGaps < pB->m_nGaps ? first : second;
    Add(Line(named, ELineKind::Perf), CHECK_ROWS_DISAGREE,
        "The " + std::string(SideName(first)) + " and " + SideName(second) +
            " perforations have different hole spacings (" + Fixed(pA->m_dPitch, 1) + " and " +
            Fixed(pB->m_dPitch, 1) +
            " px), so a hole may have been missed or counted twice. Look at the holes in View "
            "Perforations.");
  }

  // The gauge rules of the notation with this checker's tolerances.
  CGaugeRules GaugeRules() const {
    CGaugeRules rules;
    rules.m_dMinGauge = m_tol.m_dMinGauge;
    rules.m_dMaxGauge = m_tol.m_dMaxGauge;
    rules.m_dTenthUncertainty = m_tol.m_dTenthUncertainty;
    rules.m_dAgreement = m_tol.m_dGaugeAgreement;
    return rules;
  }

  // "13.94 ± 0.03"
  static std::string GaugeFigure(const CSideGauge& gauge) {
    return GaugeWithUncertaintyText(gauge.m_dGauge, gauge.m_dUncertainty);
  }

  // Rows fitted to their holes disagree when their gauges differ beyond their uncertainty;
  // the less certain row is named.
  void CheckFittedRows(ESide first) {
    const ESide second = OppositeSide(first);
    if (m_nDpi <= 0 || CodeOf(m_m.m_chEdge, first) != 'P' || CodeOf(m_m.m_chEdge, second) != 'P')
      return;
    const CGaugeRules rules = GaugeRules();
    const CSideArray<CSideGauge> gauges = SideGauges(m_m, m_nDpi, rules);
    const CSideGauge& a = gauges[first];
    const CSideGauge& b = gauges[second];
    if (!GaugesDisagree(a, b, rules))
      return;
    const ESide named = a.m_dUncertainty > b.m_dUncertainty ? first : second;
    Add(Line(named, ELineKind::Perf), CHECK_ROWS_DISAGREE,
        "The " + std::string(SideName(first)) + " and " + SideName(second) +
            " perforation rows disagree beyond their uncertainty (gauges " + GaugeFigure(a) +
            " and " + GaugeFigure(b) + "): a hole may have been missed or doubled, or the " +
            "sides differ.");
  }

  // A fitted row whose holes are too few, or too scattered, for a gauge to a tenth.
  void CheckRowHoles(ESide side) {
    const CPerfRow* pRow = m_m.m_pPerfRow[side].get();
    if (m_nDpi <= 0 || CodeOf(m_m.m_chEdge, side) != 'P' || pRow == nullptr || !pRow->IsFitted())
      return;
    const CSideGauge gauge = SideGauges(m_m, m_nDpi, GaugeRules())[side];
    const std::string strRow = "The " + std::string(SideName(side)) + " perforation row";
    const std::string strHoles =
        std::to_string(pRow->m_nHoles) + (pRow->m_nHoles == 1 ? " hole" : " holes");
    if (gauge.m_state == ESideGauge::None)
      Add(Line(side, ELineKind::Perf), CHECK_FEW_HOLES,
          strRow + " has " + strHoles + ", too few for a gauge.");
    else if (gauge.m_state == ESideGauge::FewHoles)
      Add(Line(side, ELineKind::Perf), CHECK_FEW_HOLES,
          strRow + " gives its gauge from " + strHoles + " (" + GaugeFigure(gauge) +
              "): too few for a gauge to a tenth; it stays out of the notation.");
  }

  // A figure of the notation that lies between quarters is given to a tenth. Said only where
  // that is measured: at a known resolution, and farther from the quarter than twice the
  // figure's uncertainty, the resolution's own included.
  void CheckBetweenQuarters() {
    if (m_nDpi <= 0 || IsGuessedDpi(m_dpiSource) || !HasFittedRows(m_m))
      return;
    const CGaugeRules rules = GaugeRules();
    const CSideArray<CSideGauge> gauges = SideGauges(m_m, m_nDpi, rules);
    for (const ESide first : {ESide::Top, ESide::Left}) {
      const ESide second = OppositeSide(first);
      const CPairGauge pair = PairGauge(gauges[first], gauges[second], rules);
      std::vector<std::tuple<std::string, double, double>> figures;
      if (pair.m_bSplit) {
        figures.emplace_back(SideName(first), gauges[first].m_dGauge,
                             gauges[first].m_dUncertainty);
        figures.emplace_back(SideName(second), gauges[second].m_dGauge,
                             gauges[second].m_dUncertainty);
      } else if (pair.m_dGauge > 0) {
        const bool bBoth = gauges[first].m_state == ESideGauge::Usable &&
                           gauges[second].m_state == ESideGauge::Usable;
        const ESide only = gauges[first].m_state == ESideGauge::Usable ? first : second;
        figures.emplace_back(bBoth ? std::string(SideName(first)) + " and " + SideName(second)
                                   : std::string(SideName(only)),
                             pair.m_dGauge, pair.m_dUncertainty);
      }
      for (const auto& [strSides, dGauge, dUncertainty] : figures) {
        const double dTotal = std::hypot(dUncertainty, dGauge * m_tol.m_dResolutionShare);
        if (!BetweenQuarters(dGauge, rules) ||
            std::fabs(dGauge - NearestQuarter(dGauge)) < m_tol.m_dQuarterSureness * dTotal)
          continue;
        const double dLow = std::floor(dGauge * 4) / 4;
        Add(std::nullopt, CHECK_BETWEEN_QUARTERS,
            "The " + strSides + " perforation gauge " + HundredthsText(dGauge) + " lies between " +
                QuarterText(dLow) + " and " + QuarterText(dLow + 0.25) +
                ": the notation gives it to a tenth.");
      }
    }
  }

  // A frame the pass put on a straight edge while design stands beyond it on part of the side,
  // or the other way round: both are candidates and the collector chooses.
  void CheckFrameCandidates(ESide side) {
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    const std::optional<double>& other = m_m.m_frameFinding[side].m_otherPosition;
    if (!Usable(pFrame) || !other || !std::isfinite(*other))
      return;
    Add(Line(side, ELineKind::Frame), CHECK_FRAME_CANDIDATES,
        "The " + LineLabel(side, ELineKind::Frame) + " lies on a straight edge at " +
            Pixels(pFrame->m_dPosition) + ", but design stands beyond it up to " + Pixels(*other) +
            ": drag it to the design's outer limit if that is the frame.");
  }

  // Postmark ink across a side: an edge measured on less than half its length, and a frame that
  // moves when the scan lines near the ink are left out.
  void CheckCancellation(ESide side) {
    const CMeasurement::CInkFinding& ink = m_m.m_inkFinding[side];
    if (ink.m_dEdgeShare >= MIN_INKED_EDGE_SHARE && Usable(m_m.m_pMargin[side].get()))
      Add(Line(side, ELineKind::Edge), CHECK_CANCELLATION,
          "A cancellation covers " + std::to_string(std::lround(100 * ink.m_dEdgeShare)) +
              " % of the " + LineLabel(side, ELineKind::Edge) +
              ", which was measured on the rest. Look at it, and drag it onto the paper's edge.");
    const CFeatureLine* pFrame = m_m.m_pFrame[side].get();
    if (!ink.m_frameWithInk || !Usable(pFrame))
      return;
    const std::string strWith = std::isfinite(*ink.m_frameWithInk)
                                    ? ", " + Pixels(*ink.m_frameWithInk) + " counting the ink"
                                    : "";
    Add(Line(side, ELineKind::Frame), CHECK_CANCELLATION,
        "A cancellation crosses the " + LineLabel(side, ELineKind::Frame) + ": clear of its ink " +
            "the frame lies at " + Pixels(pFrame->m_dPosition) + strWith +
            ". Look at it, and drag it onto the frame.");
  }

  // A perforated edge along whose middle holes show only in places or nowhere.
  void CheckHolesHidden(ESide side) {
    if (!m_m.m_bHolesHidden[side] || !Usable(m_m.m_pMargin[side].get()))
      return;
    Add(Line(side, ELineKind::Edge), CHECK_HOLES_HIDDEN,
        "Along the " + LineLabel(side, ELineKind::Edge) +
            " holes show only in places (unpunched, closed or misread), so the edge may lie on "
            "the teeth's tips. Look at it, and drag it onto the hole bottoms.");
  }

  // A line the pass could not place leaves the grade withheld: say which and why.
  void CheckLineMissing(ESide side, ELineKind kind) {
    const CFeatureLine* pLine =
        kind == ELineKind::Edge ? m_m.m_pMargin[side].get() : m_m.m_pFrame[side].get();
    if (Usable(pLine))
      return;
    // A frame on the edge is missing with its edge, which is named already.
    if (kind == ELineKind::Frame && CodeOf(m_m.m_chFrame, side) == 'N' &&
        !Usable(m_m.m_pMargin[side].get()))
      return;
    const std::string strWhy =
        kind == ELineKind::Edge
            ? ": the paper's outline was not found there (it may run off the scan or be as "
              "light as the background)."
            : ": no boundary of the design was found between the edges.";
    Add(Line(side, kind), CHECK_LINE_MISSING,
        "The " + LineLabel(side, kind) + " could not be measured" + strWhy +
            " Place it by hand to grade the scan.");
  }

  const CMeasurement& m_m;
  int m_nDpi;
  EDpiSource m_dpiSource;
  const CCheckTolerances& m_tol;
  std::optional<double> m_rotation;
  std::unique_ptr<fastpass::CGrayLevels> m_pGray;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<CCheck> m_checks;
};

}  // namespace

std::string CCheck::LineKey() const {
  return m_line ? ::LineKey(m_line->m_side, m_line->m_kind) : std::string();
}

std::vector<CCheck> CheckMeasurement(const CMeasurement& measurement, const CStampImage* pWorking,
                                     int nDpi, EDpiSource dpiSource,
                                     const CCheckTolerances& tolerances) {
  return CChecker(measurement, pWorking, nDpi, dpiSource, tolerances).Run();
}

std::optional<CCheck> ResolutionCheck(const CResolution& resolution, const CKnownSize& asked) {
  const bool bGuessed = IsGuessedDpi(resolution.m_source);
  const bool bSizeUnused = asked.IsSet() && resolution.m_source != EDpiSource::Size &&
                           resolution.m_source != EDpiSource::Given;
  if (!bGuessed && !bSizeUnused)
    return std::nullopt;
  const std::string strDpi = std::to_string(resolution.m_nDpi) + " dpi";
  const std::string strGive =
      " Give the scan's resolution, or a length of the stamp you know (its design's or paper's "
      "width or height in millimetres, from a catalogue), to measure them.";
  if (bSizeUnused)
    return CCheck{std::nullopt, bGuessed ? CHECK_RESOLUTION_UNKNOWN : CHECK_KNOWN_SIZE_UNUSED,
                  "The known size (" + KnownSizeText(asked) +
                      ") could not be measured, as its lines are missing or lie too close, so the "
                      "millimetres and the gauge are at " +
                      (bGuessed ? "a guessed " + strDpi + "." + strGive
                                : "the file's " + strDpi + ".")};
  const std::string strWhy =
      resolution.m_nCameraDpi > 0
          ? "The file's " + std::to_string(resolution.m_nCameraDpi) +
                " dpi is what a camera writes, not a scanner's resolution"
          : std::string("The scan holds no resolution");
  return CCheck{std::nullopt, CHECK_RESOLUTION_UNKNOWN,
                strWhy + ", so the millimetres and the gauge are at a guessed " + strDpi + "." +
                    strGive};
}

std::vector<CCheck> CheckLines(const CMeasurement& measurement, const CStampImage* pWorking,
                               int nDpi, EDpiSource dpiSource, const std::vector<CCheckLine>& lines,
                               const CCheckTolerances& tolerances) {
  return CChecker(measurement, pWorking, nDpi, dpiSource, tolerances).Run(&lines);
}

std::vector<CCheck> CheckAgainstMethod(const CMeasurement& used, const char* pszUsed,
                                       const CMeasurement& other, const char* pszOther,
                                       const std::vector<CCheck>& otherChecks, int nDpi,
                                       const CCheckTolerances& tolerances) {
  std::vector<CCheck> checks;
  const double dTolerance =
      nDpi > 0 ? std::max(tolerances.m_dMethodsPx, tolerances.m_dMethodsMm * nDpi / MM_PER_INCH)
               : tolerances.m_dMethodsPx;
  auto doubted = [&](ESide side, ELineKind kind) {
    return std::any_of(otherChecks.begin(), otherChecks.end(), [&](const CCheck& check) {
      if (!check.m_line)
        return kind == ELineKind::Edge && check.m_strCode == CHECK_BACKGROUND;
      return check.m_line->m_side == side && check.m_line->m_kind == kind;
    });
  };
  auto lines = [](const CMeasurement& m,
                  ELineKind kind) -> const CSideArray<std::unique_ptr<CFeatureLine>>& {
    return kind == ELineKind::Edge ? m.m_pMargin : m.m_pFrame;
  };
  for (const ELineKind kind : {ELineKind::Edge, ELineKind::Frame})
    for (ESide side : kSides) {
      const CFeatureLine* pUsed = lines(used, kind)[side].get();
      const CFeatureLine* pOther = lines(other, kind)[side].get();
      if (!Usable(pUsed) || !Usable(pOther) || pUsed->m_nCount == 0 || doubted(side, kind) ||
          (kind == ELineKind::Frame && CodeOf(used.m_chFrame, side) == 'N'))
        continue;
      // Compared where the used method places the line, at the middle of the side's stamp.
      const ESide first = IsVerticalSide(side) ? ESide::Top : ESide::Left;
      const CFeatureLine* pA = used.m_pMargin[first].get();
      const CFeatureLine* pB = used.m_pMargin[OppositeSide(first)].get();
      double dUsed = pUsed->m_dPosition, dOther = pOther->m_dPosition;
      if (Usable(pA) && Usable(pB)) {
        const double dMiddle = (pA->m_dPosition + pB->m_dPosition) / 2;
        dUsed = pUsed->m_dSlope * dMiddle + pUsed->m_dIntercept;
        dOther = pOther->m_dSlope * dMiddle + pOther->m_dIntercept;
      }
      if (!(std::fabs(dUsed - dOther) > dTolerance))
        continue;
      checks.push_back(CCheck{CCheckLine{side, kind}, CHECK_METHODS_DISAGREE,
                              "The " + std::string(pszUsed) + " method puts the " +
                                  LineLabel(side, kind) + " at " + Pixels(dUsed) + ", the " +
                                  pszOther + " method at " + Pixels(dOther) +
                                  "; the figures use the " + pszUsed + " method's."});
    }
  return checks;
}

std::vector<CCheck> CrossCheckMethods(const CMeasurement& used, const char* pszUsed,
                                      const CMeasurement& other, const char* pszOther,
                                      const CStampImage* pWorking, int nDpi, EDpiSource dpiSource,
                                      const CCheckTolerances& tolerances) {
  std::vector<CCheck> disagreements =
      CheckAgainstMethod(used, pszUsed, other, pszOther, {}, nDpi, tolerances);
  if (disagreements.empty())
    return disagreements;
  // Only the disagreeing lines are looked up among the other measurement's own checks.
  const std::vector<CCheck> otherChecks =
      CheckLines(other, pWorking, nDpi, dpiSource, FlaggedLines(disagreements), tolerances);
  return CheckAgainstMethod(used, pszUsed, other, pszOther, otherChecks, nDpi, tolerances);
}

std::vector<CCheckLine> FlaggedLines(const std::vector<CCheck>& checks) {
  std::vector<CCheckLine> lines;
  for (const CCheck& check : checks) {
    if (!check.m_line)
      continue;
    const bool bSeen = std::any_of(lines.begin(), lines.end(), [&](const CCheckLine& line) {
      return line.m_side == check.m_line->m_side && line.m_kind == check.m_line->m_kind;
    });
    if (!bSeen)
      lines.push_back(*check.m_line);
  }
  return lines;
}

namespace {

// Palette index of the flag colour in 8-bit images; 254 and 255 carry the lines and points.
constexpr int FLAG_INDEX = 253;
constexpr int DASH_PX = 6;

void DrawDashed(CPixelEditor& editor, const CFeatureLine& line, int nWidth, int nHeight) {
  const bool bVertical = IsVerticalSide(line.m_side);
  const int nAlong = bVertical ? nHeight : nWidth;
  for (int a = 0; a < nAlong; ++a) {
    if ((a / DASH_PX) % 2 != 0)
      continue;
    const double dAcross = line.m_dSlope * a + line.m_dIntercept;
    if (!(dAcross > -2 && dAcross < (bVertical ? nWidth : nHeight) + 1))
      continue;
    const int n = static_cast<int>(std::floor(dAcross + 0.5));
    for (int k = 0; k < 2; ++k)
      editor.PaintPixel(bVertical ? n + k : a, bVertical ? a : n + k, FLAG_INDEX, FLAG_RED,
                        FLAG_GREEN, FLAG_BLUE);
  }
}

void DrawFlagged(const CMeasurement& m, const std::vector<CCheckLine>& lines, CStampImage& image,
                 bool bPerf) {
  std::vector<const CFeatureLine*> drawn;
  for (const CCheckLine& line : lines) {
    if ((line.m_kind == ELineKind::Perf) != bPerf)
      continue;
    const CFeatureLine* pLine = line.m_kind == ELineKind::Edge    ? m.m_pMargin[line.m_side].get()
                                : line.m_kind == ELineKind::Frame ? m.m_pFrame[line.m_side].get()
                                                                  : m.m_pPerf[line.m_side].get();
    if (Usable(pLine))
      drawn.push_back(pLine);
  }
  if (drawn.empty() || !image.HasPixels())
    return;
  CPixelEditor editor(&image);
  editor.FreeIndex(FLAG_INDEX);
  editor.SetTableEntry(FLAG_INDEX, FLAG_RED, FLAG_GREEN, FLAG_BLUE);
  for (const CFeatureLine* pLine : drawn)
    DrawDashed(editor, *pLine, image.GetWidth(), image.GetHeight());
}

}  // namespace

void DrawFlaggedLines(const CMeasurement& measurement, const std::vector<CCheck>& checks,
                      CStampImage* pMeasuredImage, CStampImage* pPerfImage) {
  const std::vector<CCheckLine> lines = FlaggedLines(checks);
  if (pMeasuredImage != nullptr)
    DrawFlagged(measurement, lines, *pMeasuredImage, false);
  if (pPerfImage != nullptr)
    DrawFlagged(measurement, lines, *pPerfImage, true);
}
