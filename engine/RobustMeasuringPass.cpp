#include "engine/RobustMeasuringPass.h"

#include "engine/HoleRow.h"
#include "engine/PassCore.h"
#include "engine/PixelGrid.h"
#include "engine/fast/LazyGrid.h"
#include "image/StampImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

using fastpass::CGrayLevels;

namespace {

// The ends of a side, where corners and the neighbouring teeth meet, stay out of estimates.
constexpr double END_SHARE = 0.1;
// Share of a perforated side's outline that lies at the hole bottoms, with room to spare.
constexpr double HOLE_BOTTOM_SHARE = 0.05;
// Perforations run parallel to the design; a cut may be off by a degree or so.
constexpr double MAX_PERFORATED_TILT = 0.01;
constexpr double MAX_CUT_TILT = 0.025;
// Runs of ink looked at on each scan line, and how strong an outer peak must be against the
// strongest to be the frame.
constexpr int DESIGN_RUNS = 3;
constexpr double PEAK_SHARE = 0.75;
// Part of the paper's contrast with the background at which the outline is drawn; lower
// where the design is printed into the holes, so that its teeth still count as paper.
constexpr double EDGE_LEVEL = 0.5;
constexpr double DESIGN_EDGE_LEVEL = 0.3;
// Share of a side's scan lines that must show a rim outside a closed hole.
constexpr double RIM_SHARE = 0.1;
// A frame fitted steeper than this against the stamp's rotation is laid parallel to it.
constexpr double MAX_FRAME_TILT = 0.01;
// Share of a free-form side's scan lines that must reach its outermost design.
constexpr double FREE_FORM_SHARE = 0.005;
// How far beyond the threshold a free-form design's ink must reach.
constexpr int STRONG_INK = 3;
// Teeth deeper than this, in pixels, make a side perforated.
constexpr double MIN_TOOTH_DEPTH = 3.0;

struct CHit {
  int nAlong = 0;
  int nAcross = 0;
  bool bStrong = true;  // a design hit whose ink is well beyond the threshold
};

// A straight line across = slope * along + intercept.
struct CLine {
  double dSlope = 0;
  double dIntercept = 0;
  bool bDefined = false;
  double At(double dAlong) const { return dSlope * dAlong + dIntercept; }
};

double Quantile(std::vector<double> values, double dShare) {
  if (values.empty())
    return 0;
  const std::size_t k = std::min(
      values.size() - 1, static_cast<std::size_t>(dShare * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

struct CLevel {
  double dLevel = 0;
  double dNoise = 0;  // robust standard deviation
};

CLevel LevelOf(const std::vector<double>& values) {
  CLevel level;
  if (values.empty())
    return level;
  level.dLevel = Quantile(values, 0.5);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (const double v : values)
    deviations.push_back(std::fabs(v - level.dLevel));
  level.dNoise = 1.4826 * Quantile(deviations, 0.5);
  return level;
}

// Least squares of across on along.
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
  if (!(dSaa > 0))
    return line;
  line.dSlope = dSax / dSaa;
  line.dIntercept = dMeanX - line.dSlope * dMeanA;
  line.bDefined = std::isfinite(line.dSlope) && std::isfinite(line.dIntercept);
  return line;
}

// The mean offset of hits from lines of the given slope.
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

// One side of the gray image seen along and across it; across grows inwards on left and top.
class CSideView {
public:
  CSideView(const CGrayLevels& gray, ESide side)
      : m_gray(gray),
        m_side(side),
        m_bVertical(IsVerticalSide(side)),
        m_nInward(side == ESide::Left || side == ESide::Top ? 1 : -1),
        m_nLines(m_bVertical ? gray.m_nRows : gray.m_nCols),
        m_nAcross(m_bVertical ? gray.m_nCols : gray.m_nRows) {}

  // Sum of three neighbouring scan lines at one place, against noise.
  int Sum3(int nAlong, int nAcross) const {
    const int a = std::clamp(nAlong, 1, m_nLines - 2);
    return Gray(a - 1, nAcross) + Gray(a, nAcross) + Gray(a + 1, nAcross);
  }
  int Outermost() const { return m_nInward > 0 ? 0 : m_nAcross - 1; }
  bool BeforeMiddle(int x) const { return m_nInward > 0 ? x < m_nAcross / 2 : x > m_nAcross / 2; }
  bool Inside(int x) const { return x >= 0 && x < m_nAcross; }
  // Offsets grow inwards on every side.
  double Inwards(double dOffset) const { return m_nInward * dOffset; }

  const CGrayLevels& m_gray;
  ESide m_side;
  bool m_bVertical;
  int m_nInward;
  int m_nLines;
  int m_nAcross;

private:
  int Gray(int a, int x) const { return m_bVertical ? m_gray.At(a, x) : m_gray.At(x, a); }
};

// The background's level and noise along the scan's border, all four sides together: the
// stamp touches the border of a tight crop on some side, rarely on all.
CLevel BackgroundLevel(const CGrayLevels& gray) {
  std::vector<double> values;
  const int H = gray.m_nRows, W = gray.m_nCols;
  const int nStepC = std::max(1, W / 2000), nStepR = std::max(1, H / 2000);
  for (int d = 0; d < 2; ++d) {
    for (int c = 0; c < W; c += nStepC) {
      values.push_back(gray.At(std::min(d, H - 1), c));
      values.push_back(gray.At(std::max(H - 1 - d, 0), c));
    }
    for (int r = 0; r < H; r += nStepR) {
      values.push_back(gray.At(r, std::min(d, W - 1)));
      values.push_back(gray.At(r, std::max(W - 1 - d, 0)));
    }
  }
  return LevelOf(values);
}

// Holes punched but not torn open leave a thin rim of paper outside them: a scan line that
// meets the background again just after the rim moves on to the hole's inner side.
void SkipRims(const CSideView& view, int nBack3, int nThreshold3, std::vector<CHit>& hits) {
  const int nRim = std::max(10, view.m_nLines / 60);
  const int nHole = std::max(12, view.m_nLines / 15);
  auto departure3 = [&](int a, int x) { return std::abs(view.Sum3(a, x) - nBack3); };
  std::vector<CHit> moved = hits;
  std::size_t nMoved = 0;
  for (CHit& h : moved) {
    int x = h.nAcross;
    int k = 0;
    while (k < nRim && view.Inside(x) && departure3(h.nAlong, x) >= nThreshold3 / 2) {
      x += view.m_nInward;
      ++k;
    }
    if (k == nRim || !view.Inside(x))
      continue;
    for (k = 0; k < nHole && view.Inside(x) && view.BeforeMiddle(x); ++k, x += view.m_nInward)
      if (departure3(h.nAlong, x) >= nThreshold3) {
        h.nAcross = x;
        ++nMoved;
        break;
      }
  }
  // Closed holes show on a good share of the side; a few dark marks near the edge do not.
  if (nMoved >= RIM_SHARE * static_cast<double>(hits.size()))
    hits = std::move(moved);
}

// Where each scan line first leaves the background by a part of the paper's contrast: the
// contrast is read a few pixels inside the first departures of a sample of scan lines.
std::vector<CHit> ScanOutline(const CSideView& view, const CLevel& background, bool bPerforated,
                              double dLevel) {
  const double dFirst = std::max(8.0, 5.0 * background.dNoise / std::sqrt(3.0) + 4.0);
  const int nFirst3 = static_cast<int>(std::ceil(3 * dFirst));
  const int nBack3 = static_cast<int>(std::lround(3 * background.dLevel));
  auto scan = [&](int nStep, int nThreshold3) {
    std::vector<CHit> hits;
    for (int a = 0; a < view.m_nLines; a += nStep)
      for (int x = view.Outermost(); view.BeforeMiddle(x); x += view.m_nInward)
        if (std::abs(view.Sum3(a, x) - nBack3) >= nThreshold3) {
          hits.push_back({a, x});
          break;
        }
    return hits;
  };
  const std::vector<CHit> sample = scan(std::max(1, view.m_nLines / 400), nFirst3);
  if (sample.empty())
    return {};
  // Samples that started on a speck in a hole read background: the paper is the upper part.
  std::vector<double> contrast;
  for (const CHit& h : sample)
    for (int d = 4; d <= 7; ++d) {
      const int x = h.nAcross + view.m_nInward * d;
      if (view.Inside(x))
        contrast.push_back(std::abs(view.Sum3(h.nAlong, x) - nBack3));
    }
  if (contrast.empty())
    return {};
  const int nPart3 = static_cast<int>(std::lround(dLevel * Quantile(contrast, 0.75)));
  const int nThreshold3 = std::max(nFirst3, nPart3);
  std::vector<CHit> hits = scan(1, nThreshold3);
  if (bPerforated)
    SkipRims(view, nBack3, nThreshold3, hits);
  return hits;
}

// The along range of a side's scan lines that meet the stamp, without its ends.
void CentralRange(const std::vector<CHit>& hits, double& dLow, double& dHigh) {
  dLow = hits.front().nAlong;
  dHigh = hits.back().nAlong;
  const double dEnd = END_SHARE * (dHigh - dLow);
  dLow += dEnd;
  dHigh -= dEnd;
}

// The line through the hole bottoms (dInnerShare small) or the middle of a cut edge (0.5): the
// offset is that share of the outline from the inside, the slope levels the two halves.
// With a prior slope the envelope keeps it instead of levelling the halves.
CLine InnerEnvelope(const CSideView& view, const std::vector<CHit>& hits, double dInnerShare,
                    const double* pPriorSlope) {
  CLine line;
  if (hits.size() < 10)
    return line;
  double dLow = 0, dHigh = 0;
  CentralRange(hits, dLow, dHigh);
  const double dMiddle = (dLow + dHigh) / 2;
  auto offsetAt = [&](double dSlope, double dFrom, double dTo, double& dAlong) {
    std::vector<double> offsets;
    for (const CHit& h : hits)
      if (h.nAlong >= dFrom && h.nAlong <= dTo)
        offsets.push_back(view.Inwards(h.nAcross - dSlope * h.nAlong));
    if (offsets.size() < 5)
      return std::nan("");
    const double q = Quantile(offsets, 1.0 - dInnerShare);
    double dSum = 0;
    int n = 0;
    for (const CHit& h : hits)
      if (h.nAlong >= dFrom && h.nAlong <= dTo &&
          view.Inwards(h.nAcross - dSlope * h.nAlong) >= q) {
        dSum += h.nAlong;
        ++n;
      }
    dAlong = n > 0 ? dSum / n : (dFrom + dTo) / 2;
    return q;
  };
  double dSlope = pPriorSlope != nullptr ? *pPriorSlope : 0.0;
  for (int k = 0; k < 5 && pPriorSlope == nullptr; ++k) {
    double a1 = 0, a2 = 0;
    const double q1 = offsetAt(dSlope, dLow, dMiddle, a1);
    const double q2 = offsetAt(dSlope, dMiddle, dHigh, a2);
    if (!std::isfinite(q1) || !std::isfinite(q2) || !(std::fabs(a2 - a1) > 1))
      break;
    dSlope += view.m_nInward * (q2 - q1) / (a2 - a1);
  }
  double dAlong = 0;
  const double q = offsetAt(dSlope, dLow, dHigh, dAlong);
  if (!std::isfinite(q))
    return line;
  line.dSlope = dSlope;
  line.dIntercept = view.m_nInward * q;
  line.bDefined = true;
  return line;
}

// Hits whose inward offset from the line lies in [-dOut, dIn].
std::vector<CHit> Near(const CSideView& view, const std::vector<CHit>& hits, const CLine& line,
                       double dOut, double dIn) {
  std::vector<CHit> kept;
  for (const CHit& h : hits) {
    const double d = view.Inwards(h.nAcross - line.At(h.nAlong));
    if (d >= -dOut && d <= dIn)
      kept.push_back(h);
  }
  return kept;
}

struct CEdge {
  std::vector<CHit> outline;  // every scan line's first departure
  std::vector<CHit> points;   // those on the edge line
  CLine line;
};

// The edge line through an outline; with a prior slope (the stamp's rotation) the fit may
// turn from it by at most dMaxTilt.
void FitEdge(const CSideView& view, bool bPerforated, const double* pPriorSlope, double dMaxTilt,
             CEdge& edge) {
  edge.points.clear();
  edge.line = CLine();
  const CLine envelope =
      InnerEnvelope(view, edge.outline, bPerforated ? HOLE_BOTTOM_SHARE : 0.5, pPriorSlope);
  if (!envelope.bDefined)
    return;
  // Hole bottoms lie on the inner side of the envelope, a cut edge on both.
  const double dOut = bPerforated ? 0.5 : 2.0;
  const double dIn = bPerforated ? 1.5 : 2.0;
  CLine line = envelope;
  for (int k = 0; k < 2; ++k) {
    edge.points = Near(view, edge.outline, line, dOut, dIn);
    CLine fit = FitLine(edge.points);
    if (pPriorSlope != nullptr &&
        (!fit.bDefined || std::fabs(fit.dSlope - *pPriorSlope) > dMaxTilt))
      fit = FitOffset(edge.points, *pPriorSlope);
    if (!fit.bDefined)
      break;
    line = fit;
  }
  edge.points = Near(view, edge.outline, line, dOut, dIn);
  edge.line = edge.points.size() >= 2 ? line : CLine();
}

CEdge MeasureEdge(const CSideView& view, const CLevel& background, bool bPerforated,
                  double dLevel) {
  CEdge edge;
  edge.outline = ScanOutline(view, background, bPerforated, dLevel);
  FitEdge(view, bPerforated, nullptr, 0, edge);
  return edge;
}

// The teeth's depth: how far the outer quarter of the outline lies outside the hole bottoms.
double ToothDepth(const CSideView& view, const CEdge& edge) {
  if (!edge.line.bDefined || edge.outline.size() < 10)
    return 0;
  double dLow = 0, dHigh = 0;
  CentralRange(edge.outline, dLow, dHigh);
  std::vector<double> offsets;
  for (const CHit& h : edge.outline)
    if (h.nAlong >= dLow && h.nAlong <= dHigh)
      offsets.push_back(view.Inwards(h.nAcross - edge.line.At(h.nAlong)));
  return -Quantile(offsets, 0.25);
}

// Where each scan line inside the stamp meets the design coming in from the edge, moved to the
// half-way level between paper and ink: the first run of ink (first) and the first few runs
// a little way on (hits), so that a rule behind lettering is seen too.
void ScanDesign(const CSideView& view, const CLine& edge, int nFromAlong, int nToAlong,
                std::vector<CHit>& first, std::vector<CHit>& hits) {
  nFromAlong = std::max(nFromAlong, 0);
  nToAlong = std::min(nToAlong, view.m_nLines - 1);
  if (nToAlong - nFromAlong < 8)
    return;
  auto start = [&](int a) {
    return static_cast<int>(std::lround(edge.At(a))) + 3 * view.m_nInward;
  };
  std::vector<double> paper;
  const int nStep = std::max(1, (nToAlong - nFromAlong) / 400);
  for (int a = nFromAlong; a <= nToAlong; a += nStep)
    for (int d = 0; d < 4; ++d) {
      const int x = start(a) + d * view.m_nInward;
      if (view.Inside(x))
        paper.push_back(view.Sum3(a, x));
    }
  const CLevel level = LevelOf(paper);
  const int nPaper3 = static_cast<int>(std::lround(level.dLevel));
  // Ink is darker than the paper; a white border printed round a picture is not the design.
  auto ink = [&](int a, int x) { return std::max(0, nPaper3 - view.Sum3(a, x)); };
  const int nFirst3 = static_cast<int>(std::ceil(std::max(36.0, 4.0 * level.dNoise + 12.0)));
  const int nDepth = std::max(20, view.m_nAcross / 12);
  for (int a = nFromAlong; a <= nToAlong; ++a) {
    int x = start(a);
    if (!view.Inside(x))
      continue;
    // Out of a blurred hole's rim into the paper first.
    for (int k = 0; k < 8 && view.Inside(x) && ink(a, x) >= nFirst3 / 2; ++k)
      x += view.m_nInward;
    int nLimit = -1;  // across beyond which no further run is looked for
    for (int nRun = 0; nRun < DESIGN_RUNS; ++nRun) {
      for (; view.Inside(x) && view.BeforeMiddle(x) && x != nLimit; x += view.m_nInward)
        if (ink(a, x) >= nFirst3)
          break;
      if (!view.Inside(x) || !view.BeforeMiddle(x) || x == nLimit)
        break;
      // Half-way to the ink's level, read just beyond the departure.
      int nInk3 = 0;
      for (int k = 0; k < 5; ++k) {
        const int y = x + k * view.m_nInward;
        if (view.Inside(y))
          nInk3 = std::max(nInk3, ink(a, y));
      }
      const int nHalf3 = nInk3 / 2;
      for (int k = 0; k < 4 && ink(a, x) < nHalf3; ++k)
        x += view.m_nInward;
      hits.push_back({a, x});
      if (nRun == 0) {
        first.push_back({a, x, nInk3 >= STRONG_INK * nFirst3});
        nLimit = x + nDepth * view.m_nInward;
      }
      // Through the ink back to paper.
      while (view.Inside(x) && view.BeforeMiddle(x) && x != nLimit && ink(a, x) >= nFirst3 / 2)
        x += view.m_nInward;
    }
  }
}

// The straight run parallel to the rotation that most scan lines meet first.
CLine ConsensusFrame(const CSideView& view, const std::vector<CHit>& hits, double dRotation,
                     std::vector<CHit>& points) {
  CLine line;
  if (hits.size() < 4)
    return line;
  std::vector<double> offsets;
  offsets.reserve(hits.size());
  for (const CHit& h : hits)
    offsets.push_back(view.Inwards(h.nAcross - dRotation * h.nAlong));
  const double dMin = *std::min_element(offsets.begin(), offsets.end());
  const double dMax = *std::max_element(offsets.begin(), offsets.end());
  const std::size_t nBins = static_cast<std::size_t>(dMax - dMin) + 3;
  std::vector<int> counts(nBins, 0);
  for (const double o : offsets)
    ++counts[static_cast<std::size_t>(o - dMin) + 1];
  // Three bins at a time: the outermost peak nearly as strong as the strongest, so that an
  // outer rule beats an inner one and lettering, whose runs are broken, loses to both.
  std::vector<int> windows(nBins, 0);
  int nMost = 0;
  for (std::size_t b = 1; b + 1 < nBins; ++b) {
    windows[b] = counts[b - 1] + counts[b] + counts[b + 1];
    nMost = std::max(nMost, windows[b]);
  }
  std::size_t nBest = 1;
  for (std::size_t b = 1; b + 1 < nBins; ++b)
    if (windows[b] >= PEAK_SHARE * nMost && windows[b] >= windows[b - 1] &&
        windows[b] >= windows[b + 1]) {
      nBest = b;
      break;
    }
  const double dPeak = dMin + static_cast<double>(nBest) - 1 + 0.5;
  CLine guess;
  guess.dSlope = dRotation;
  guess.dIntercept = view.m_nInward * dPeak;
  guess.bDefined = true;
  points = Near(view, hits, guess, 2.0, 2.0);
  guess = FitOffset(points, dRotation);
  for (int k = 0; k < 2; ++k) {
    points = Near(view, hits, k == 0 ? guess : line, 1.5, 1.5);
    line = FitLine(points);
    if (!line.bDefined || points.size() < 20 || std::fabs(line.dSlope - dRotation) > MAX_FRAME_TILT)
      line = FitOffset(points, dRotation);
  }
  return line;
}

// A free-form frame: parallel to the edge, through the outermost design.
CLine OutermostFrame(const CSideView& view, const std::vector<CHit>& hits, const CLine& edge,
                     std::vector<CHit>& points) {
  CLine line;
  if (hits.empty())
    return line;
  // Faint marks (fibres, mottling) do not make a design's outline.
  std::vector<double> offsets;
  for (const CHit& h : hits)
    if (h.bStrong)
      offsets.push_back(view.Inwards(h.nAcross - edge.dSlope * h.nAlong));
  if (offsets.empty())
    return line;
  // The outermost offset that enough scan lines reach within a pixel and a half: fibres and
  // specks in the margin stand alone.
  std::sort(offsets.begin(), offsets.end());
  const std::size_t nSupport = std::max<std::size_t>(
      3, static_cast<std::size_t>(FREE_FORM_SHARE * static_cast<double>(offsets.size())));
  double dOuter = offsets.back();
  for (std::size_t i = 0, j = 0; i < offsets.size(); ++i) {
    j = std::max(j, i);
    while (j < offsets.size() && offsets[j] <= offsets[i] + 1.5)
      ++j;
    if (j - i >= nSupport) {
      dOuter = offsets[i];
      break;
    }
  }
  line.dSlope = edge.dSlope;
  line.dIntercept = view.m_nInward * dOuter;
  line.bDefined = true;
  points = Near(view, hits, line, 1.0, 1.5);
  return line;
}

std::unique_ptr<CFeatureLine> MakeLine(ESide side, const std::vector<CHit>& hits,
                                       const char* pszName) {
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

// Puts a fitted line into a feature line; its position is taken at the image's middle.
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
  line.m_dSpread = std::sqrt(dSum / static_cast<double>(hits.size()));
  line.m_bFitDefined = std::isfinite(line.m_dPosition);
}

const char* PerfLineName(ESide side) {
  constexpr const char* kNames[] = {"Left Perf", "Top Perf", "Right Perf", "Bottom Perf"};
  return kNames[SideIndex(side)];
}

// The stamp's rotation as the slope of its vertical sides: the middle of the four edges'
// estimates, so one crooked cut does not turn the others.
double Rotation(const CSideArray<CEdge>& edges) {
  std::vector<double> slopes;
  for (const ESide side : kSides)
    if (edges[side].line.bDefined)
      slopes.push_back(IsVerticalSide(side) ? edges[side].line.dSlope : -edges[side].line.dSlope);
  if (slopes.empty())
    return 0;
  std::sort(slopes.begin(), slopes.end());
  const std::size_t n = slopes.size();
  return n % 2 == 1 ? slopes[n / 2] : (slopes[n / 2 - 1] + slopes[n / 2]) / 2;
}

// The along range of a side between two lines across it (its neighbouring edges, or the
// neighbouring frames), a little inside them.
void SpanBetween(const CLine& own, const CLine& before, const CLine& after, double dShare,
                 int& nFrom, int& nTo) {
  nFrom = 0;
  nTo = -1;
  if (!own.bDefined || !before.bDefined || !after.bDefined)
    return;
  // Corner of two lines: own across = s a + q, neighbour along = s' across + q'.
  auto corner = [&](const CLine& other) {
    const double d = 1 - other.dSlope * own.dSlope;
    return std::fabs(d) > 1e-9 ? (other.dSlope * own.dIntercept + other.dIntercept) / d
                               : other.dIntercept;
  };
  const double dFrom = corner(before), dTo = corner(after);
  if (!std::isfinite(dFrom) || !std::isfinite(dTo))
    return;
  const double dInset = dShare * (dTo - dFrom) + 3;
  nFrom = static_cast<int>(std::ceil(dFrom + dInset));
  nTo = static_cast<int>(std::floor(dTo - dInset));
}

ESide SideBefore(ESide side) { return IsVerticalSide(side) ? ESide::Top : ESide::Left; }
ESide SideAfter(ESide side) { return IsVerticalSide(side) ? ESide::Bottom : ESide::Right; }

}  // namespace

int CRobustMeasuringPass::Measure() {
  CMeasurement& m = StartMeasurement();

  const CGrayLevels gray(*m_pMeasuredImage);
  const bool bImage = gray.m_nRows >= 3 && gray.m_nCols >= 3;
  const CLevel background = bImage ? BackgroundLevel(gray) : CLevel();

  CSideArray<CEdge> edges;
  for (const ESide side : kSides)
    if (bImage)
      edges[side] =
          MeasureEdge(CSideView(gray, side), background, m.m_chEdge[SideIndex(side)] != 'I',
                      m.m_chFrame[SideIndex(side)] == 'N' ? DESIGN_EDGE_LEVEL : EDGE_LEVEL);
  const double dRotation = Rotation(edges);
  // A side whose holes were too few to level it on its own follows the others.
  for (const ESide side : kSides) {
    const double dSlope = IsVerticalSide(side) ? dRotation : -dRotation;
    const bool bPerforated = m.m_chEdge[SideIndex(side)] != 'I';
    const double dMaxTilt = bPerforated ? MAX_PERFORATED_TILT : MAX_CUT_TILT;
    if (bImage &&
        (!edges[side].line.bDefined || std::fabs(edges[side].line.dSlope - dSlope) > dMaxTilt))
      FitEdge(CSideView(gray, side), bPerforated, &dSlope, dMaxTilt, edges[side]);
  }

  for (const ESide side : kSides) {
    const CEdge& edge = edges[side];
    const double dMiddle = (IsVerticalSide(side) ? gray.m_nRows : gray.m_nCols) / 2.0;
    m.m_pMargin[side] = MakeLine(side, edge.points, MarginLineName(side));
    SetFit(*m.m_pMargin[side], edge.line, edge.points, dMiddle);
    m.m_pPerf[side] = MakeLine(side, edge.outline, PerfLineName(side));
  }

  // Ruled frames first: a free-form side looks only between its neighbours' frames, so that
  // lettering in a neighbouring margin does not count as its design.
  CSideArray<CLine> frames;
  for (const int nRound : {0, 1})
    for (const ESide side : kSides) {
      const char chFrame = m.m_chFrame[SideIndex(side)];
      if ((chFrame == 'F') != (nRound == 1))
        continue;
      const CEdge& edge = edges[side];
      const double dMiddle = (IsVerticalSide(side) ? gray.m_nRows : gray.m_nCols) / 2.0;
      if (chFrame == 'N') {
        m.m_pFrame[side] = std::make_unique<CFeatureLine>(*m.m_pMargin[side]);
        m.m_pFrame[side]->m_strName = FrameLineName(side);
        frames[side] = edge.line;
        continue;
      }
      int nFrom = 0, nTo = -1;
      if (chFrame == 'F') {
        auto neighbour = [&](ESide other) {
          return m.m_chFrame[SideIndex(other)] != 'F' && frames[other].bDefined ? frames[other]
                                                                                : edges[other].line;
        };
        SpanBetween(edge.line, neighbour(SideBefore(side)), neighbour(SideAfter(side)), 0.0, nFrom,
                    nTo);
      } else {
        SpanBetween(edge.line, edges[SideBefore(side)].line, edges[SideAfter(side)].line, 0.02,
                    nFrom, nTo);
      }
      const CSideView view(gray, side);
      std::vector<CHit> first, hits;
      if (bImage && edge.line.bDefined)
        ScanDesign(view, edge.line, nFrom, nTo, first, hits);
      std::vector<CHit> points;
      const double dFrameSlope = IsVerticalSide(side) ? dRotation : -dRotation;
      frames[side] = chFrame == 'F' ? OutermostFrame(view, first, edge.line, points)
                                    : ConsensusFrame(view, hits, dFrameSlope, points);
      m.m_pFrame[side] = MakeLine(side, points, FrameLineName(side));
      SetFit(*m.m_pFrame[side], frames[side], points, dMiddle);
      if (chFrame == 'F') {
        m.m_pFrame[side]->m_dSpread = 0.0;
        m.m_pFrame[side]->m_dCorrelation = -2.0;
        m.m_pFrame[side]->m_bSearchLimited = false;
      }
    }

  // Perforation lines as the standard pass keeps them; rows from the holes' centres.
  for (const ESide side : kSides) {
    if (m.m_chEdge[SideIndex(side)] == 'I')
      continue;
    CFeatureLine& perf = *m.m_pPerf[side];
    perf.KeepNearEdge(*m.m_pMargin[side]);
    perf.KeepSide(side == ESide::Left || side == ESide::Top ? 1 : -1);
    m.TrimPerfRow(side);
    m.m_pPerfRow[side] = MeasureHoleRow(gray, m, side, background.dLevel);
  }
  return 1;
}

bool DetectEdgeCodes(const CStampImage& workingImage, char chEdge[4]) {
  const CGrayLevels gray(workingImage);
  if (gray.m_nRows < 3 || gray.m_nCols < 3)
    return false;
  const CLevel background = BackgroundLevel(gray);
  char chFound[4];
  for (const ESide side : kSides) {
    const CSideView view(gray, side);
    const CEdge edge = MeasureEdge(view, background, true, EDGE_LEVEL);
    if (!edge.line.bDefined)
      return false;
    chFound[SideIndex(side)] = ToothDepth(view, edge) >= MIN_TOOTH_DEPTH ? 'P' : 'I';
  }
  std::copy(chFound, chFound + 4, chEdge);
  return true;
}
