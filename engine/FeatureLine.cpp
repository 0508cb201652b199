/*
 * Fits straight lines to edge points and keeps a feature line's points, bounds and fit consistent.
 * The grid constructor scans a response map inward from one side and takes at most one point per
 * scan line. SelectPoints thins the points by their marks and rebuilds the bounds, but it neither
 * refits nor recomputes the tolerance, so a caller that thins runs Fit afterwards. Fit regresses x
 * on y for left and right sides and y on x for top and bottom, so a near-upright side gets a
 * small, finite slope.
 */
#include "engine/FeatureLine.h"

#include "engine/PassThresholds.h"

#include "engine/EngineMath.h"
#include "engine/PixelGrid.h"

#include <cmath>
#include <cstring>
#include <vector>

using engine_math::Divide;

// Zero and NaN become 1e-6. A tiny value is multiplied by 10 until its magnitude reaches 1e-6,
// keeping its sign, so -3e-8 becomes -3e-7 and then -3e-6. Fit passes slope and intercept through
// this, so neither is stored as exactly 0.
double AwayFromZero(double dValue) {
  if (dValue == 0.0 || std::isnan(dValue))
    return 1e-6;
  while (std::fabs(dValue) < 1e-6)
    dValue *= 10;
  return dValue;
}

namespace {

struct CSums {
  double dX = 0, dY = 0, dXX = 0, dYY = 0, dXY = 0;
};

CSums Accumulate(const double* pX, const double* pY, long nN) {
  CSums sums;
  for (long i = 0; i < nN; ++i) {
    sums.dX += pX[i];
    sums.dY += pY[i];
    sums.dXX += pX[i] * pX[i];
    sums.dYY += pY[i] * pY[i];
    sums.dXY += pX[i] * pY[i];
  }
  return sums;
}

}  // namespace

// With no samples every quotient is 0 / 0: the fit is NaN throughout, as IEEE gives it.
double CLineFit::FitMoments(const double* pX, const double* pY, long nN) {
  // Centred sums come from the raw ones, and the deviations divide by n. For x = 1, 2, 3 the mean
  // is 2, Sxx is 14 - 36/3 = 2 and the deviation is sqrt(14/3 - 4), about 0.82.
  m_nN = static_cast<int>(nN);
  const double n = static_cast<double>(nN);
  const CSums s = Accumulate(pX, pY, nN);
  m_dMeanX = Divide(s.dX, n);
  m_dMeanY = Divide(s.dY, n);
  m_dSxx = s.dXX - Divide(s.dX * s.dX, n);
  m_dSyy = s.dYY - Divide(s.dY * s.dY, n);
  const double dSxy = s.dXY - Divide(s.dX * s.dY, n);
  m_dSdX = std::sqrt(Divide(s.dXX, n) - m_dMeanX * m_dMeanX);
  m_dSdY = std::sqrt(Divide(s.dYY, n) - m_dMeanY * m_dMeanY);
  return dSxy;
}

void CLineFit::FitXOnY(const double* pX, const double* pY, long nN) {
  const double dSxy = FitMoments(pX, pY, nN);
  m_dSlope = Divide(dSxy, m_dSyy);
  m_dIntercept = m_dMeanX - m_dSlope * m_dMeanY;
  m_dCorrelation = Divide(dSxy, std::sqrt(m_dSxx * m_dSyy));
}

void CLineFit::FitYOnX(const double* pX, const double* pY, long nN) {
  const double dSxy = FitMoments(pX, pY, nN);
  m_dSlope = Divide(dSxy, m_dSxx);
  m_dIntercept = m_dMeanY - m_dSlope * m_dMeanX;
  // When the product is 0, as for points all in one row (Sxx nonzero, Syy and so Sxy 0), the
  // correlation comes out 0 rather than 0 / 0.
  m_dCorrelation = Divide(dSxy, AwayFromZero(std::sqrt(m_dSxx * m_dSyy)));
}

CFeatureLine::CFeatureLine(const CPixelGrid& grid, ESide side) : m_side(side) {
  const int H = grid.m_nRows;
  const int W = grid.m_nCols;
  const bool bVertical = side == ESide::Left || side == ESide::Right;
  const bool bKnownSide = bVertical || side == ESide::Top || side == ESide::Bottom;
  std::vector<CEdgePoint> found;
  const int nLines = bVertical ? H : W;
  for (int nLine = 1; bKnownSide && nLine <= nLines - 1; ++nLine) {
    int nMax = 0;
    int nAt = -1;
    int i = 0;
    switch (side) {
      case ESide::Left:
        i = 1;
        break;
      case ESide::Right:
        i = W - 1;
        break;
      case ESide::Top:
        i = 1;
        break;
      default:
        i = H - 1;
        break;
    }
    // Cells that rise or stay level keep the scan going. The first cell below the largest strong
    // value ends the line, and the point lies at that value. With 80 and 120 above
    // STRONG_RESPONSE, cells 5, 80, 120, 90 end at 90 with the point at 120's index. A line that
    // reaches the middle without a drop adds no point.
    for (;;) {
      bool bInside = false;
      switch (side) {
        case ESide::Left:
          bInside = i < W / 2;
          break;
        case ESide::Right:
          bInside = i > W / 2;
          break;
        case ESide::Top:
          bInside = i < H / 2;
          break;
        default:
          bInside = i > H / 2;
          break;
      }
      if (!bInside)
        break;
      // Cells are indexed [row][column], so for left and right sides nLine is the row and i the
      // column.
      const int v = bVertical ? grid.m_ppCells[nLine][i] : grid.m_ppCells[i][nLine];
      if (v < nMax) {
        // Cells are never negative in a response map; a negative cell before any strong
        // response ends the scan line without a point.
        if (nAt >= 0) {
          CEdgePoint point;
          point.m_nX = bVertical ? nAt : nLine;
          point.m_nY = bVertical ? nLine : nAt;
          point.m_nMark = 255;
          found.push_back(point);
        }
        break;
      }
      if (v > STRONG_RESPONSE) {
        nMax = v;
        nAt = i;
      }
      i += side == ESide::Left || side == ESide::Top ? 1 : -1;
    }
  }
  m_nCount = static_cast<int>(found.size());
  m_pPoints = std::make_unique<CEdgePoint[]>(found.size());
  for (int j = 0; j < m_nCount; ++j) {
    m_pPoints[j] = found[j];
    ExtendBounds(found[j]);
  }
  UpdateTolerance();
  Fit();
}

CFeatureLine::CFeatureLine(const CFeatureLine& other)
    : m_side(other.m_side),
      m_nTolerance(other.m_nTolerance),
      m_nCount(other.m_nCount),
      m_nMinX(other.m_nMinX),
      m_nMaxX(other.m_nMaxX),
      m_nMinY(other.m_nMinY),
      m_nMaxY(other.m_nMaxY),
      m_dPosition(other.m_dPosition),
      m_dSlope(other.m_dSlope),
      m_dIntercept(other.m_dIntercept),
      m_dSpread(other.m_dSpread),
      m_dCorrelation(other.m_dCorrelation),
      m_bFitDefined(other.m_bFitDefined),
      m_bSearchLimited(other.m_bSearchLimited),
      m_bPlaced(other.m_bPlaced) {
  m_pPoints = std::make_unique<CEdgePoint[]>(static_cast<std::size_t>(m_nCount));
  for (int i = 0; i < m_nCount; ++i)
    m_pPoints[i] = other.m_pPoints[i];
  UpdateTolerance();
}

// Points whose mark equals nMark are kept under Keep and dropped under Drop. Kept points get mark
// 255 again, so marks set for one selection do not carry into the next. The bounds restart from
// their sentinels and are rebuilt from the kept points only. A negative count gives an empty line.
void CFeatureLine::SelectPoints(int nNewCount, int nMark, EPointSelection selection) {
  m_nMinX = 99999;
  m_nMaxX = -1;
  m_nMinY = 99999;
  m_nMaxY = -1;
  const bool bKeep = selection == EPointSelection::Keep;
  const int nCapacity = nNewCount > 0 ? nNewCount : 0;
  auto pNew = std::make_unique<CEdgePoint[]>(static_cast<std::size_t>(nCapacity));
  // Callers pass the exact count retained; a wrong count never writes past the new array
  // nor leaves unset points in it.
  int nCopied = 0;
  for (int i = 0; i < m_nCount && nCopied < nCapacity; ++i) {
    const bool bMarked = m_pPoints[i].m_nMark == nMark;
    if (bMarked == bKeep) {
      CEdgePoint& point = pNew[nCopied++];
      point.m_nX = m_pPoints[i].m_nX;
      point.m_nY = m_pPoints[i].m_nY;
      point.m_nMark = 255;
      ExtendBounds(point);
    }
  }
  m_nCount = nCopied;
  m_pPoints = std::move(pNew);
}

void CFeatureLine::ExtendBounds(const CEdgePoint& point) {
  if (point.m_nX < m_nMinX)
    m_nMinX = point.m_nX;
  if (point.m_nX > m_nMaxX)
    m_nMaxX = point.m_nX;
  if (point.m_nY < m_nMinY)
    m_nMinY = point.m_nY;
  if (point.m_nY > m_nMaxY)
    m_nMaxY = point.m_nY;
}

void CFeatureLine::UpdateTolerance() {
  // A line without points has no extent.
  const int nExtent = m_nCount > 0 ? Along(m_pPoints[m_nCount - 1]) - Along(m_pPoints[0]) : 0;
  m_nTolerance = nExtent >= 500 ? 3 : 2;
}

void CFeatureLine::Fit() {
  std::vector<double> x(static_cast<std::size_t>(m_nCount));
  std::vector<double> y(static_cast<std::size_t>(m_nCount));
  for (int i = 0; i < m_nCount; ++i) {
    x[i] = m_pPoints[i].m_nX;
    y[i] = m_pPoints[i].m_nY;
  }
  CLineFit fit;
  bool bKnownSide = true;
  if (m_side == ESide::Left || m_side == ESide::Right) {
    fit.FitXOnY(x.data(), y.data(), m_nCount);
    m_dPosition = fit.m_dMeanX;
    m_dSpread = fit.m_dSdX;
  } else if (m_side == ESide::Top || m_side == ESide::Bottom) {
    fit.FitYOnX(x.data(), y.data(), m_nCount);
    m_dPosition = fit.m_dMeanY;
    m_dSpread = fit.m_dSdY;
  } else {
    bKnownSide = false;
  }
  m_dSlope = AwayFromZero(fit.m_dSlope);
  m_dIntercept = AwayFromZero(fit.m_dIntercept);
  m_dCorrelation = fit.m_dCorrelation;
  // One point, or none, leaves slope and intercept 0 / 0, which AwayFromZero hides.
  m_bFitDefined = bKnownSide && m_nCount > 0 && std::isfinite(fit.m_dSlope) &&
                  std::isfinite(fit.m_dIntercept) && std::isfinite(m_dPosition);
}

bool CFeatureLine::TouchesLine(const CEdgePoint& point, double dTolerance, double dSlope,
                               double dIntercept) const {
  double dOffset = 0;
  if (m_side == ESide::Left || m_side == ESide::Top)
    dOffset = 0.5;
  else if (m_side == ESide::Right || m_side == ESide::Bottom)
    dOffset = -0.5;
  else
    return false;
  // The point is moved half a pixel, by +0.5 for left and top and by -0.5 for right and bottom,
  // before its distance is taken. For a left side with slope 0.01, intercept 100, Along 200 and
  // Across 101, this gives |102 - 101.5| = 0.5. A value that is no side never touches.
  return std::fabs(dSlope * Along(point) + dIntercept - (Across(point) + dOffset)) <= dTolerance;
}
