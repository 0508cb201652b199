/*
 * Validates, fits, applies and draws lines placed by hand along a stamp's edges and frame lines. A
 * placed line is two end points; HandLineFit turns them into position, slope and intercept in the
 * side's own axes, with the coordinate along the side as the variable. CheckHandLines tests each
 * placed line alone and then the order of opposite sides, CheckPlacedAmongMeasured runs the same
 * order test against the measured lines, ApplyHandLines replaces the measurement's line in each
 * placed slot, and DrawHandLineOverlays paints the placed lines onto the measured image.
 * EndsOfLine goes the other way, turning a measured line into two end points of the same form.
 */
#include "grading/HandLines.h"

#include "engine/PixelGrid.h"
#include "image/PixelEditor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Only edges and frames can be placed, and every loop over placed lines goes through these two
// kinds.
constexpr ELineKind kPlaceable[] = {ELineKind::Edge, ELineKind::Frame};

// Returns the owning pointer itself, so assigning to it replaces the measurement's line of that
// side and kind.
std::unique_ptr<CFeatureLine>& Slot(CMeasurement& m, ESide side, ELineKind kind) {
  return kind == ELineKind::Frame ? m.m_pFrame[side] : m.m_pMargin[side];
}

// A placed line whose ends make a line: its side, kind and fit.
struct CHandFit {
  ESide m_side;
  ELineKind m_kind;
  double m_dPosition, m_dSlope, m_dIntercept;
};

// Lines whose ends give no fit are dropped here without a message.
std::vector<CHandFit> HandFits(const CHandLines& lines) {
  std::vector<CHandFit> fits;
  for (ESide side : kSides)
    for (ELineKind kind : kPlaceable) {
      const auto& hand = lines.At(side, kind);
      CHandFit fit{side, kind, 0, 0, 0};
      if (hand && HandLineFit(*hand, side, fit.m_dPosition, fit.m_dSlope, fit.m_dIntercept))
        fits.push_back(fit);
    }
  return fits;
}

}  // namespace

bool CHandLines::IsEmpty() const {
  for (ESide side : kSides)
    if (m_edge[side] || m_frame[side])
      return false;
  return true;
}

// Labels are joined with ", " in side order, the edge before the frame of each side.
std::string CHandLines::Names() const {
  std::string strNames;
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      if (!At(side, kind))
        continue;
      if (!strNames.empty())
        strNames += ", ";
      strNames += LineLabel(side, kind);
    }
  }
  return strNames;
}

// For left and right the along coordinate is y and the fit gives x from y; for top and bottom the
// roles swap. Position is the across value at the ends' midpoint and the intercept the across
// value at along 0. Example: a left line from (100, 0) to (104, 400) gives slope 0.01, position
// 102 and intercept 100.
bool HandLineFit(const CHandLine& line, ESide side, double& dPosition, double& dSlope,
                 double& dIntercept) {
  const bool bVertical = IsVerticalSide(side);
  const double dAlong1 = bVertical ? line.m_dFromY : line.m_dFromX;
  const double dAlong2 = bVertical ? line.m_dToY : line.m_dToX;
  const double dAcross1 = bVertical ? line.m_dFromX : line.m_dFromY;
  const double dAcross2 = bVertical ? line.m_dToX : line.m_dToY;
  // Equal along values would divide by zero; the finiteness test after the division catches
  // overflow from nearly equal ones.
  if (!std::isfinite(dAlong1) || !std::isfinite(dAlong2) || !std::isfinite(dAcross1) ||
      !std::isfinite(dAcross2) || dAlong1 == dAlong2)
    return false;
  const double dSlope1 = (dAcross2 - dAcross1) / (dAlong2 - dAlong1);
  const double dPosition1 = (dAcross1 + dAcross2) / 2;
  const double dIntercept1 = dPosition1 - dSlope1 * ((dAlong1 + dAlong2) / 2);
  if (!std::isfinite(dSlope1) || !std::isfinite(dPosition1) || !std::isfinite(dIntercept1))
    return false;
  dPosition = dPosition1;
  dSlope = dSlope1;
  dIntercept = dIntercept1;
  return true;
}

namespace {

// The image library reads no image wider or higher than this: a line beyond it fits none.
constexpr int MAX_IMAGE_SIDE = 32768;
// Opposite lines closer than this leave a stamp or design of no size.
constexpr double MIN_LINE_GAP = 1.0;

// A coordinate for a message: whole pixels, or a short exponent form for absurd ones.
std::string Coordinate(double dValue) {
  // Below 1e15 a value rounds exactly to a long long; larger ones print with three significant
  // digits in the "%.3g" form.
  if (std::fabs(dValue) < 1e15)
    return std::to_string(std::llround(dValue));
  char szText[32];
  std::snprintf(szText, sizeof szText, "%.3g", dValue);
  return szText;
}

// A line of a side and kind as the order check sees it.
struct COrderLine {
  // m_bHave means a fit is known for the slot, m_bPlaced that a hand line stands there; pairs of
  // two unplaced lines are skipped.
  bool m_bHave = false;
  bool m_bPlaced = false;
  double m_dSlope = 0, m_dIntercept = 0;
  double m_dAlongLow = 0, m_dAlongHigh = 0;  // the placed ends' extent along the side
  // The across coordinate of the line at a given point along its side.
  double At(double dAlong) const { return m_dSlope * dAlong + m_dIntercept; }
};
using COrderLines = CSideArray<std::array<COrderLine, 2>>;  // [side][0 edge, 1 frame]

// Every line of the left or top side lies before every line of the opposite side: at the
// middle of the image (or of the ends when the size is not known) by a pixel at least, and at
// both ends without crossing. Only pairs with a placed line are checked.
CResult<void> CheckOrder(const COrderLines& lines, int nWidth, int nHeight) {
  // Both kinds of the first side meet both kinds of the opposite side, so left edge and left frame
  // are each checked against right edge and right frame, and likewise top against bottom.
  constexpr ELineKind kKinds[] = {ELineKind::Edge, ELineKind::Frame};
  for (ESide first : {ESide::Left, ESide::Top}) {
    const ESide second = OppositeSide(first);
    const bool bVertical = IsVerticalSide(first);
    const int nAlong = bVertical ? nHeight : nWidth;
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) {
        const COrderLine& lineA = lines[first][a];
        const COrderLine& lineB = lines[second][b];
        if (!lineA.m_bHave || !lineB.m_bHave || !(lineA.m_bPlaced || lineB.m_bPlaced))
          continue;
        // With no image size the test spans from the lower to the higher of both lines' along
        // extents.
        double dLow = 0, dHigh = nAlong;
        if (nAlong <= 0) {
          dLow = std::min(lineA.m_dAlongLow, lineB.m_dAlongLow);
          dHigh = std::max(lineA.m_dAlongHigh, lineB.m_dAlongHigh);
        }
        const std::string strA = LineLabel(first, kKinds[a]);
        const std::string strB = LineLabel(second, kKinds[b]);
        const double dMiddle = (dLow + dHigh) / 2;
        // The gap is the across distance from the left or top line to the opposite one at the
        // middle. Example: a left line at 100 and a right line at 100.5 there fail with "less than
        // a pixel apart".
        const double dGap = lineB.At(dMiddle) - lineA.At(dMiddle);
        if (dGap < 0)
          return CResult<void>::Failure(
              "the " + strA + (bVertical ? " lies right of the " : " lies below the ") + strB);
        if (dGap < MIN_LINE_GAP)
          return CResult<void>::Failure("the " + strA + " and the " + strB +
                                        " are less than a pixel apart");
        // At the two ends only crossing is tested, so lines closer than a pixel there still pass.
        for (double dAlong : {dLow, dHigh})
          if (lineB.At(dAlong) - lineA.At(dAlong) < 0)
            return CResult<void>::Failure("the " + strA + " crosses the " + strB +
                                          (nAlong > 0 ? " inside the image" : ""));
      }
    }
  }
  return {};
}

}  // namespace

CResult<void> CheckHandLines(const CHandLines& lines, int nWidth, int nHeight) {
  // A size counts only when both sides are positive; otherwise the bounds use MAX_IMAGE_SIDE and
  // the order test uses the ends' span.
  const bool bSized = nWidth > 0 && nHeight > 0;
  COrderLines order;
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      const auto& line = lines.At(side, kind);
      if (!line)
        continue;
      const std::string strKey = LineKey(side, kind);
      const double ends[2][2] = {{line->m_dFromX, line->m_dFromY}, {line->m_dToX, line->m_dToY}};
      for (const auto& end : ends) {
        if (!std::isfinite(end[0]) || !std::isfinite(end[1]))
          return CResult<void>::Failure(strKey + ": a coordinate is not a finite number");
        // One image size of slack: a line may be drawn past the scan's border, not far off it.
        const double dWidth = bSized ? nWidth : MAX_IMAGE_SIDE;
        const double dHeight = bSized ? nHeight : MAX_IMAGE_SIDE;
        // Example: in a 1000 by 800 image x may run from -1000 to 2000 and y from -800 to 1600.
        if (end[0] < -dWidth || end[0] > 2.0 * dWidth || end[1] < -dHeight ||
            end[1] > 2.0 * dHeight) {
          const std::string strImage =
              bSized ? "the image of " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                           " pixels"
                     : "any image (at most " + std::to_string(MAX_IMAGE_SIDE) + " pixels a side)";
          return CResult<void>::Failure(strKey + ": the point (" + Coordinate(end[0]) + ", " +
                                        Coordinate(end[1]) + ") lies far outside " + strImage);
        }
      }
      // HandLineFit would refuse these ends too, but this gives them their own message before the
      // one-row or one-column case.
      if (line->m_dFromX == line->m_dToX && line->m_dFromY == line->m_dToY)
        return CResult<void>::Failure(strKey + ": both ends are at one point");
      double dPosition, dSlope, dIntercept;
      if (!HandLineFit(*line, side, dPosition, dSlope, dIntercept))
        return CResult<void>::Failure(strKey + (IsVerticalSide(side)
                                                    ? ": both ends are on one row"
                                                    : ": both ends are in one column"));
      // Steeper than a diagonal, the line runs along the neighbouring side, not this one.
      if (std::fabs(dSlope) > 1)
        return CResult<void>::Failure(strKey +
                                      ": the line is tilted more than 45 degrees from its side");
      // Index 1 holds the frame and 0 the edge, as COrderLines lays them out.
      COrderLine& entry = order[side][kind == ELineKind::Frame ? 1 : 0];
      entry.m_bHave = entry.m_bPlaced = true;
      entry.m_dSlope = dSlope;
      entry.m_dIntercept = dIntercept;
      const bool bVertical = IsVerticalSide(side);
      // The extent of the ends along the side is what CheckOrder spans when the image size is
      // unknown.
      entry.m_dAlongLow = std::min(bVertical ? line->m_dFromY : line->m_dFromX,
                                   bVertical ? line->m_dToY : line->m_dToX);
      entry.m_dAlongHigh = std::max(bVertical ? line->m_dFromY : line->m_dFromX,
                                    bVertical ? line->m_dToY : line->m_dToX);
    }
  }
  // Passing 0 for both sizes when either is missing makes CheckOrder use the ends' span.
  return CheckOrder(order, bSized ? nWidth : 0, bSized ? nHeight : 0);
}

CResult<void> CheckPlacedAmongMeasured(const CMeasurement& measurement, const CHandLines& lines,
                                       int nWidth, int nHeight) {
  COrderLines order;
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      const CFeatureLine* pLine = kind == ELineKind::Frame ? measurement.m_pFrame[side].get()
                                                           : measurement.m_pMargin[side].get();
      // Measured lines without a usable fit are left out of the order test altogether.
      if (pLine == nullptr || !pLine->m_bFitDefined || !std::isfinite(pLine->m_dSlope) ||
          !std::isfinite(pLine->m_dIntercept))
        continue;
      COrderLine& entry = order[side][kind == ELineKind::Frame ? 1 : 0];
      entry.m_bHave = true;
      // The compared line is always the measurement's; the placed flag only chooses which pairs
      // are tested.
      entry.m_bPlaced = lines.At(side, kind).has_value();
      entry.m_dSlope = pLine->m_dSlope;
      entry.m_dIntercept = pLine->m_dIntercept;
    }
  }
  return CheckOrder(order, nWidth, nHeight);
}

// The ends centre on the mean along coordinate of the line's points and reach the farthest point,
// but at least a sixth of the image each way; with no points they centre on the middle of the
// image. Example: points from y 100 to 500 with mean 300 in a 1200-high image give half 200 and
// ends at 100 and 500.
CHandLine EndsOfLine(const CFeatureLine& line, int nWidth, int nHeight) {
  const bool bVertical = IsVerticalSide(line.m_side);
  const double dLength = bVertical ? nHeight : nWidth;
  double dMean = dLength / 2;
  double dHalf = 0;
  if (line.m_nCount > 0) {
    double dSum = 0;
    int nLow = line.Along(line.m_pPoints[0]), nHigh = nLow;
    for (int i = 0; i < line.m_nCount; ++i) {
      const int nAlong = line.Along(line.m_pPoints[i]);
      dSum += nAlong;
      nLow = std::min(nLow, nAlong);
      nHigh = std::max(nHigh, nAlong);
    }
    dMean = dSum / line.m_nCount;
    dHalf = std::max(dMean - nLow, nHigh - dMean);
  }
  dHalf = std::max(dHalf, dLength / 6);
  const double dAlong1 = dMean - dHalf;
  const double dAlong2 = dMean + dHalf;
  // The fitted line passes through the points' mean: its position there is m_dPosition.
  double dSlope = line.m_bFitDefined && std::isfinite(line.m_dSlope) ? line.m_dSlope : 0.0;
  // Without a usable fit the line is flat and sits a tenth of the image in from its own side.
  double dPosition = line.m_bFitDefined && std::isfinite(line.m_dPosition)
                         ? line.m_dPosition
                         : (bVertical ? (line.m_side == ESide::Left ? 0.1 : 0.9) * nWidth
                                      : (line.m_side == ESide::Top ? 0.1 : 0.9) * nHeight);
  // Example: position 102 and slope 0.01 with a half of 200 give across values 100 and 104.
  const double dAcross1 = dPosition - dSlope * dHalf;
  const double dAcross2 = dPosition + dSlope * dHalf;
  CHandLine ends;
  if (bVertical)
    ends = {dAcross1, dAlong1, dAcross2, dAlong2};
  else
    ends = {dAlong1, dAcross1, dAlong2, dAcross2};
  return ends;
}

// Each placed slot gets a new line even where the measurement had none; only the old line's name
// is carried over, and the old line is released when the pointer is reassigned.
void ApplyHandLines(CMeasurement& measurement, const CHandLines& lines) {
  for (const CHandFit& fit : HandFits(lines)) {
    const CHandLine& hand = *lines.At(fit.m_side, fit.m_kind);
    std::unique_ptr<CFeatureLine>& pLine = Slot(measurement, fit.m_side, fit.m_kind);
    const CPixelGrid empty(1, 1);
    auto pPlaced = std::make_unique<CFeatureLine>(empty, fit.m_side);
    pPlaced->m_strName = pLine ? pLine->m_strName : std::string();
    // The collector's two ends are the line's only points: nothing the pass found is left on it.
    pPlaced->m_nCount = 0;
    // Room for exactly two points; m_nCount counts up to 2 as they are stored.
    pPlaced->m_pPoints = std::make_unique<CEdgePoint[]>(2);
    for (const auto& end :
         {std::pair{hand.m_dFromX, hand.m_dFromY}, std::pair{hand.m_dToX, hand.m_dToY}}) {
      CEdgePoint point;
      // The points are rounded to whole pixels, while the fit keeps the exact end coordinates.
      point.m_nX = static_cast<int>(std::lround(end.first));
      point.m_nY = static_cast<int>(std::lround(end.second));
      pPlaced->m_pPoints[pPlaced->m_nCount++] = point;
      pPlaced->ExtendBounds(point);
    }
    pPlaced->m_dPosition = fit.m_dPosition;
    pPlaced->m_dSlope = fit.m_dSlope;
    pPlaced->m_dIntercept = fit.m_dIntercept;
    // A line through two points has no scatter, so spread is 0 and correlation 1.
    pPlaced->m_dSpread = 0;
    pPlaced->m_dCorrelation = 1;
    pPlaced->m_bFitDefined = true;
    pPlaced->m_bSearchLimited = false;
    pPlaced->m_bPlaced = true;
    pLine = std::move(pPlaced);
  }
}

// Paints each placed line with one pixel per step along its side, taking the across coordinate
// from the fit and skipping steps that fall outside the image.
void DrawHandLineOverlays(const CHandLines& lines, CStampImage& measuredImage) {
  if (lines.IsEmpty())
    return;
  // Sky blue on a free palette index of its own: the measured lines are orange.
  constexpr int HAND_INDEX = 253;
  constexpr std::uint8_t HAND_RED = 0, HAND_GREEN = 170, HAND_BLUE = 255;
  CPixelEditor editor(&measuredImage);
  editor.FreeIndex(HAND_INDEX);
  editor.SetTableEntry(HAND_INDEX, HAND_RED, HAND_GREEN, HAND_BLUE);
  const int nWidth = measuredImage.GetWidth();
  const int nHeight = measuredImage.GetHeight();
  for (const CHandFit& fit : HandFits(lines)) {
    const bool bVertical = IsVerticalSide(fit.m_side);
    const int nAlong = bVertical ? nHeight : nWidth;
    const int nAcross = bVertical ? nWidth : nHeight;
    for (int a = 0; a < nAlong; ++a) {
      // floor of the value plus 0.5 rounds half up, and the negated range test also skips a NaN.
      const double d = std::floor(fit.m_dSlope * a + fit.m_dIntercept + 0.5);
      if (!(d >= 0 && d < nAcross))
        continue;
      const int n = static_cast<int>(d);
      if (bVertical)
        editor.PaintPixel(n, a, HAND_INDEX, HAND_RED, HAND_GREEN, HAND_BLUE);
      else
        editor.PaintPixel(a, n, HAND_INDEX, HAND_RED, HAND_GREEN, HAND_BLUE);
    }
  }
}
