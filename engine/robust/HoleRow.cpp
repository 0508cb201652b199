#include "engine/robust/HoleRow.h"

#include "engine/Measurement.h"
#include "engine/fast/LazyGrid.h"
#include "engine/robust/RobustLines.h"

#include <algorithm>
#include <cmath>

namespace robust {

namespace {

// The band starts a little inside the hole bottoms, so that a blurred bottom counts whole.
constexpr int BAND_INSIDE = 2;
// Share of the band's mean background at which the teeth end: holes take about half of a
// row at the tips, the background beyond them all of it.
constexpr double TIP_LEVEL = 0.75;
// Parts of the range of the weights: where a hole starts, and down to where it is weighed.
constexpr double HOLE_LEVEL = 0.5;
constexpr double FOOT_LEVEL = 0.15;
// A hole with less than this share of the usual area was cut by a corner or torn.
constexpr double MIN_AREA_SHARE = 0.5;
// Scatter of hole centres no scan measures below, in pixels.
constexpr double MIN_CENTRE_ERROR = 0.1;
// Share of the pitch the scan's own scale and the paper's shrinkage leave uncertain however
// many holes are measured.
constexpr double SCALE_ERROR = 0.0007;

// Gray levels along the band, read between pixels across the side.
class CBandReader {
public:
  CBandReader(const fastpass::CGrayLevels& gray, const CHoleBand& band)
      : m_gray(gray),
        m_band(band),
        m_bVertical(IsVerticalSide(band.m_side)),
        m_nOutward(band.m_side == ESide::Left || band.m_side == ESide::Top ? -1 : 1),
        m_nAcross(m_bVertical ? gray.m_nCols : gray.m_nRows) {}

  // Across position d pixels outward from the hole bottoms on scan line a.
  double Across(int a, double d) const {
    return m_band.m_dSlope * a + m_band.m_dIntercept + m_nOutward * d;
  }
  bool Inside(int a, double d) const {
    const double x = Across(a, d);
    return x >= 0 && x <= m_nAcross - 1;
  }
  double Gray(int a, double x) const {
    x = std::clamp(x, 0.0, static_cast<double>(m_nAcross - 1));
    const int x0 = std::min(static_cast<int>(x), m_nAcross - 2 < 0 ? 0 : m_nAcross - 2);
    const double t = x - x0;
    const int x1 = std::min(x0 + 1, m_nAcross - 1);
    return (1 - t) * At(a, x0) + t * At(a, x1);
  }
  // 1 on the background, 0 on the paper (a departure of dContrast or more).
  double Background(int a, double d, double dContrast) const {
    const double dDeparture = std::fabs(Gray(a, Across(a, d)) - m_band.m_dBackground);
    return 1.0 - std::min(1.0, dDeparture / dContrast);
  }

private:
  int At(int a, int x) const { return m_bVertical ? m_gray.At(a, x) : m_gray.At(x, a); }

  const fastpass::CGrayLevels& m_gray;
  const CHoleBand& m_band;
  bool m_bVertical;
  int m_nOutward;
  int m_nAcross;
};

struct CRun {
  int nFirst = 0, nLast = 0;
};

// Runs of scan lines whose weight is above dLevel, joined across gaps narrower than half the
// usual run (a fibre across a hole).
std::vector<CRun> Runs(const std::vector<double>& weights, double dLevel) {
  std::vector<CRun> runs;
  for (int a = 0; a < static_cast<int>(weights.size()); ++a) {
    if (!(weights[static_cast<std::size_t>(a)] > dLevel))
      continue;
    if (!runs.empty() && runs.back().nLast == a - 1)
      runs.back().nLast = a;
    else
      runs.push_back({a, a});
  }
  if (runs.size() < 2)
    return runs;
  std::vector<double> widths;
  for (const CRun& r : runs)
    widths.push_back(r.nLast - r.nFirst + 1);
  const double dJoin = 0.5 * Quantile(widths, 0.5);
  std::vector<CRun> joined = {runs.front()};
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (runs[i].nFirst - joined.back().nLast - 1 < dJoin)
      joined.back().nLast = runs[i].nLast;
    else
      joined.push_back(runs[i]);
  }
  return joined;
}

struct CFit {
  double dStart = 0, dPitch = 0;
  bool bDefined = false;
};

// Least squares of centre on number over the kept holes.
CFit FitLine(const std::vector<double>& centres, const std::vector<long long>& numbers,
             const std::vector<bool>& kept) {
  CFit fit;
  double n = 0, dK = 0, dC = 0;
  for (std::size_t i = 0; i < centres.size(); ++i)
    if (kept[i]) {
      n += 1;
      dK += static_cast<double>(numbers[i]);
      dC += centres[i];
    }
  if (n < 2)
    return fit;
  const double dMeanK = dK / n, dMeanC = dC / n;
  double dSkk = 0, dSkc = 0;
  for (std::size_t i = 0; i < centres.size(); ++i)
    if (kept[i]) {
      const double k = static_cast<double>(numbers[i]) - dMeanK;
      dSkk += k * k;
      dSkc += k * (centres[i] - dMeanC);
    }
  if (!(dSkk > 0))
    return fit;
  fit.dPitch = dSkc / dSkk;
  fit.dStart = dMeanC - fit.dPitch * dMeanK;
  fit.bDefined = std::isfinite(fit.dPitch) && std::isfinite(fit.dStart) && fit.dPitch > 0;
  return fit;
}

}  // namespace

std::vector<CHole> FindHoles(const fastpass::CGrayLevels& gray, const CHoleBand& band) {
  std::vector<CHole> holes;
  const bool bVertical = IsVerticalSide(band.m_side);
  const int nLines = bVertical ? gray.m_nRows : gray.m_nCols;
  const int nFrom = std::max(band.m_nFrom, 0), nTo = std::min(band.m_nTo, nLines - 1);
  if (nTo - nFrom < 8 || gray.m_nRows < 2 || gray.m_nCols < 2)
    return holes;
  const CBandReader reader(gray, band);
  const int nStep = std::max(1, (nTo - nFrom) / 200);

  // The paper's contrast with the background, just inside the hole bottoms.
  std::vector<double> departures;
  for (int a = nFrom; a <= nTo; a += nStep)
    for (int d = 3; d <= 6; ++d)
      if (reader.Inside(a, -d))
        departures.push_back(std::fabs(reader.Gray(a, reader.Across(a, -d)) - band.m_dBackground));
  const double dContrast = Quantile(departures, 0.5);
  if (!(dContrast >= 12))
    return holes;

  // How far the teeth reach: the first offset where most of the band reads as background.
  const int nMaxDepth = (nTo - nFrom) / 2;
  int nTip = 0;
  for (int d = 0; d <= nMaxDepth; ++d) {
    double dSum = 0;
    int n = 0;
    for (int a = nFrom; a <= nTo; a += nStep)
      if (reader.Inside(a, d)) {
        dSum += reader.Background(a, d, dContrast);
        ++n;
      }
    if (n == 0 || dSum >= TIP_LEVEL * n)
      break;
    nTip = d;
  }
  if (nTip < 2)
    return holes;

  // Each scan line's background area between the hole bottoms and the tips.
  std::vector<double> weights(static_cast<std::size_t>(nTo - nFrom + 1));
  for (int a = nFrom; a <= nTo; ++a) {
    double dSum = 0;
    for (int d = -BAND_INSIDE; d < nTip; ++d)
      dSum += reader.Background(a, d, dContrast);
    weights[static_cast<std::size_t>(a - nFrom)] = dSum;
  }
  const double dBase = Quantile(weights, 0.1), dPeak = Quantile(weights, 0.9);
  if (!(dPeak - dBase >= 1.0))
    return holes;
  const double dFoot = dBase + FOOT_LEVEL * (dPeak - dBase);
  const std::vector<CRun> runs = Runs(weights, dBase + HOLE_LEVEL * (dPeak - dBase));

  // Each run widened to its feet, not beyond half-way to its neighbours, and weighed above them.
  const int nCount = static_cast<int>(weights.size());
  std::vector<CHole> found;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int nLow = i > 0 ? (runs[i - 1].nLast + runs[i].nFirst) / 2 + 1 : 0;
    const int nHigh = i + 1 < runs.size() ? (runs[i].nLast + runs[i + 1].nFirst) / 2 : nCount - 1;
    int nFirst = runs[i].nFirst, nLast = runs[i].nLast;
    while (nFirst > nLow && weights[static_cast<std::size_t>(nFirst - 1)] > dFoot)
      --nFirst;
    while (nLast < nHigh && weights[static_cast<std::size_t>(nLast + 1)] > dFoot)
      ++nLast;
    // A hole running into either end of the band is a corner's part of one.
    if (nFirst == 0 || nLast == nCount - 1)
      continue;
    double dArea = 0, dMoment = 0;
    for (int a = nFirst; a <= nLast; ++a) {
      const double w = weights[static_cast<std::size_t>(a)] - dFoot;
      if (w > 0) {
        dArea += w;
        dMoment += w * (a + nFrom);
      }
    }
    if (dArea > 0)
      found.push_back({dMoment / dArea, dArea});
  }
  std::vector<double> areas;
  for (const CHole& h : found)
    areas.push_back(h.m_dArea);
  const double dUsual = Quantile(areas, 0.5);
  for (const CHole& h : found)
    if (h.m_dArea >= MIN_AREA_SHARE * dUsual)
      holes.push_back(h);
  return holes;
}

std::unique_ptr<CPerfRow> FitHoleRow(const std::vector<double>& centres) {
  auto pRow = std::make_unique<CPerfRow>();
  const std::size_t n = centres.size();
  pRow->m_nHoles = static_cast<int>(n);
  if (n < 3)
    return pRow;

  // Numbers from the usual spacing, counted from the hole most others lie in step with, so
  // that a doubled hole cannot set the count.
  std::vector<double> spacings;
  for (std::size_t i = 1; i < n; ++i)
    spacings.push_back(centres[i] - centres[i - 1]);
  CFit fit;
  fit.dPitch = Quantile(spacings, 0.5);
  if (!(fit.dPitch > 0))
    return pRow;
  std::size_t nBest = 0, nBestCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t nCount = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double dSteps = (centres[j] - centres[i]) / fit.dPitch;
      nCount += std::fabs(dSteps - std::round(dSteps)) < 0.15 ? 1 : 0;
    }
    if (nCount > nBestCount) {
      nBest = i;
      nBestCount = nCount;
    }
  }
  fit.dStart = centres[nBest];
  std::vector<long long> numbers(n);
  std::vector<bool> kept(n, true);
  std::vector<double> offsets(n);
  // The count reaches out from the first hole a few holes at a time, the pitch refitted on
  // the way, so that a spacing misjudged by a little cannot miscount the far holes.
  const double dOrigin = fit.dStart;
  double dReach = 3.5 * fit.dPitch;
  for (int nFinal = 0; nFinal < 3;) {
    bool bAll = true;
    for (std::size_t i = 0; i < n; ++i) {
      numbers[i] = std::llround((centres[i] - fit.dStart) / fit.dPitch);
      offsets[i] =
          std::fabs(centres[i] - (fit.dStart + fit.dPitch * static_cast<double>(numbers[i])));
      bAll = bAll && std::fabs(centres[i] - dOrigin) <= dReach;
    }
    // Off the line by several times the usual scatter: missed, doubled or torn. Of holes given
    // the same number the nearer stays.
    std::vector<double> near;
    for (std::size_t i = 0; i < n; ++i)
      if (std::fabs(centres[i] - dOrigin) <= dReach)
        near.push_back(offsets[i]);
    const double dScatter = 1.4826 * Quantile(near, 0.5);
    const double dLimit = std::min(std::max(4 * dScatter, 0.05 * fit.dPitch), 0.25 * fit.dPitch);
    for (std::size_t i = 0; i < n; ++i) {
      kept[i] = std::fabs(centres[i] - dOrigin) <= dReach && offsets[i] <= dLimit;
      for (std::size_t j = 0; j < n && kept[i]; ++j)
        if (j != i && numbers[j] == numbers[i] &&
            (offsets[j] < offsets[i] || (offsets[j] == offsets[i] && j < i)))
          kept[i] = false;
    }
    const CFit next = FitLine(centres, numbers, kept);
    if (!next.bDefined)
      return pRow;
    fit = next;
    dReach *= 2;
    nFinal += bAll ? 1 : 0;
  }

  // The final residuals and the spread of the numbers give the slope's uncertainty.
  double dSum = 0, dMeanK = 0;
  int nKept = 0;
  long long nLow = 0, nHigh = 0;
  std::vector<double> kepts;
  std::vector<int> counts;
  for (std::size_t i = 0; i < n; ++i) {
    if (!kept[i])
      continue;
    const double r = centres[i] - (fit.dStart + fit.dPitch * static_cast<double>(numbers[i]));
    dSum += r * r;
    dMeanK += static_cast<double>(numbers[i]);
    nLow = nKept == 0 ? numbers[i] : std::min(nLow, numbers[i]);
    nHigh = nKept == 0 ? numbers[i] : std::max(nHigh, numbers[i]);
    ++nKept;
  }
  if (nKept < 3)
    return pRow;
  dMeanK /= nKept;
  double dSkk = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i])
      dSkk +=
          (static_cast<double>(numbers[i]) - dMeanK) * (static_cast<double>(numbers[i]) - dMeanK);
  const double dScatter = std::max(std::sqrt(dSum / (nKept - 2)), MIN_CENTRE_ERROR);
  const double dStatistical = dScatter / std::sqrt(dSkk);
  const double dScale = SCALE_ERROR * fit.dPitch;

  pRow->m_nHoles = nKept;
  pRow->m_nDropped = static_cast<int>(n) - nKept;
  pRow->m_nGaps = static_cast<int>(nHigh - nLow);
  pRow->m_dPitch = fit.dPitch;
  pRow->m_dPitchError = std::sqrt(dStatistical * dStatistical + dScale * dScale);
  pRow->m_dCentres.reserve(static_cast<std::size_t>(nKept));
  pRow->m_nCounts.reserve(static_cast<std::size_t>(nKept));
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i]) {
      pRow->m_dCentres.push_back(centres[i]);
      pRow->m_nCounts.push_back(static_cast<int>(numbers[i] - nLow));
    }
  return pRow;
}

std::unique_ptr<CPerfRow> MeasureHoleRow(const fastpass::CGrayLevels& gray,
                                         const CMeasurement& measurement, ESide side,
                                         double dBackground) {
  const bool bVertical = IsVerticalSide(side);
  const CFeatureLine* pOwn = measurement.m_pMargin[side].get();
  const CFeatureLine* pBefore = measurement.m_pMargin[bVertical ? ESide::Top : ESide::Left].get();
  const CFeatureLine* pAfter =
      measurement.m_pMargin[bVertical ? ESide::Bottom : ESide::Right].get();
  for (const CFeatureLine* pLine : {pOwn, pBefore, pAfter})
    if (pLine == nullptr || !pLine->m_bFitDefined || !std::isfinite(pLine->m_dSlope) ||
        !std::isfinite(pLine->m_dIntercept))
      return nullptr;
  // Corner of the own line (across = s along + q) with a neighbour (along = s' across + q').
  auto corner = [&](const CFeatureLine& other) {
    const double d = 1 - other.m_dSlope * pOwn->m_dSlope;
    return std::fabs(d) > 1e-9 ? (other.m_dSlope * pOwn->m_dIntercept + other.m_dIntercept) / d
                               : other.m_dIntercept;
  };
  CHoleBand band;
  band.m_side = side;
  band.m_dSlope = pOwn->m_dSlope;
  band.m_dIntercept = pOwn->m_dIntercept;
  band.m_dBackground = dBackground;
  const double dFrom = corner(*pBefore), dTo = corner(*pAfter);
  if (!std::isfinite(dFrom) || !std::isfinite(dTo) || std::fabs(dFrom) > 1e7 ||
      std::fabs(dTo) > 1e7)
    return nullptr;
  band.m_nFrom = static_cast<int>(std::ceil(dFrom + BAND_INSIDE));
  band.m_nTo = static_cast<int>(std::floor(dTo - BAND_INSIDE));
  std::vector<double> centres;
  for (const CHole& hole : FindHoles(gray, band))
    centres.push_back(hole.m_dCentre);
  return FitHoleRow(centres);
}

}  // namespace robust
