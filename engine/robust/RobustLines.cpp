/*
 * Quantiles, robust levels and straight-line fits of scan-line hits, and the conversion of hits
 * and fits into feature lines. Quantile underlies LevelOf. FitLine and FitOffset give CLine values
 * that Near uses to select hits and that SetFit writes into a feature line. MakeLine fits its own
 * line from the hits.
 */
#include "engine/robust/RobustLines.h"

#include "engine/PixelGrid.h"

#include <cmath>

namespace robust {

double Quantile(std::vector<double> values, double dShare) {
  if (values.empty())
    return 0;
  const std::size_t k = std::min(
      values.size() - 1, static_cast<std::size_t>(dShare * static_cast<double>(values.size())));
  // The copy taken by value is the one reordered. k is the floor of share times size, capped at
  // the last index: five values at 0.5 give k 2, the median; four give the upper middle one; share
  // 1 gives the largest.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

CLevel LevelOf(const std::vector<double>& values) {
  CLevel level;
  if (values.empty())
    return level;
  level.dLevel = Quantile(values, 0.5);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (const double v : values)
    deviations.push_back(std::fabs(v - level.dLevel));
  // 1.4826 scales the median absolute deviation to a standard deviation for normally distributed
  // values.
  level.dNoise = 1.4826 * Quantile(deviations, 0.5);
  return level;
}

CLine FitLine(const std::vector<CHit>& hits) {
  CLine line;
  const double n = static_cast<double>(hits.size());
  if (hits.size() < 2)
    return line;
  double dA = 0, dX = 0;
  for (const CHit& h : hits) {
    dA += h.nAlong;
    dX += h.nAcross;
  }
  const double dMeanA = dA / n, dMeanX = dX / n;
  double dSaa = 0, dSax = 0;
  for (const CHit& h : hits) {
    dSaa += (h.nAlong - dMeanA) * (h.nAlong - dMeanA);
    dSax += (h.nAlong - dMeanA) * (h.nAcross - dMeanX);
  }
  // Hits that all share one along leave dSaa at zero, and the line stays undefined.
  if (!(dSaa > 0))
    return line;
  line.dSlope = dSax / dSaa;
  line.dIntercept = dMeanX - line.dSlope * dMeanA;
  line.bDefined = std::isfinite(line.dSlope) && std::isfinite(line.dIntercept);
  return line;
}

CLine FitOffset(const std::vector<CHit>& hits, double dSlope) {
  CLine line;
  if (hits.empty())
    return line;
  double dSum = 0;
  for (const CHit& h : hits)
    dSum += h.nAcross - dSlope * h.nAlong;
  line.dSlope = dSlope;
  line.dIntercept = dSum / static_cast<double>(hits.size());
  line.bDefined = std::isfinite(line.dIntercept);
  return line;
}

std::vector<CHit> Near(const CSideView& view, const std::vector<CHit>& hits, const CLine& line,
                       double dOut, double dIn) {
  std::vector<CHit> kept;
  for (const CHit& h : hits) {
    // Inwards flips the sign on right and bottom, so dOut always bounds the outward side and dIn
    // the inward side.
    const double d = view.Inwards(h.nAcross - line.At(h.nAlong));
    if (d >= -dOut && d <= dIn)
      kept.push_back(h);
  }
  return kept;
}

std::unique_ptr<CFeatureLine> MakeLine(ESide side, const std::vector<CHit>& hits,
                                       const char* pszName) {
  // Points come only from the hits, with along and across turned back into X and Y by the side.
  const CPixelGrid empty(0, 0);
  auto pLine = std::make_unique<CFeatureLine>(empty, side);
  pLine->m_strName = pszName;
  pLine->m_nCount = static_cast<int>(hits.size());
  pLine->m_pPoints = std::make_unique<CEdgePoint[]>(hits.size());
  const bool bVertical = IsVerticalSide(side);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    CEdgePoint& point = pLine->m_pPoints[i];
    point.m_nX = bVertical ? hits[i].nAcross : hits[i].nAlong;
    point.m_nY = bVertical ? hits[i].nAlong : hits[i].nAcross;
    point.m_nMark = 255;
    pLine->ExtendBounds(point);
  }
  pLine->UpdateTolerance();
  pLine->Fit();
  return pLine;
}

void SetFit(CFeatureLine& line, const CLine& fit, const std::vector<CHit>& hits, double dMiddle) {
  if (!fit.bDefined || hits.empty()) {
    line.m_bFitDefined = false;
    return;
  }
  double dSum = 0;
  for (const CHit& h : hits) {
    const double r = h.nAcross - fit.At(h.nAlong);
    dSum += r * r;
  }
  line.m_dSlope = AwayFromZero(fit.dSlope);
  line.m_dIntercept = AwayFromZero(fit.dIntercept);
  line.m_dPosition = fit.At(dMiddle);
  // Spread is the root mean square residual of the hits from the given fit, not from a refit.
  line.m_dSpread = std::sqrt(dSum / static_cast<double>(hits.size()));
  line.m_bFitDefined = std::isfinite(line.m_dPosition);
}

}  // namespace robust
