#include "engine/robust/Edges.h"

#include <cmath>

namespace robust {

namespace {

// The ends of a side, where corners and the neighbouring teeth meet, stay out of estimates.
constexpr double END_SHARE = 0.1;
// Share of a perforated side's outline that lies at the hole bottoms, with room to spare.
constexpr double HOLE_BOTTOM_SHARE = 0.05;
// Perforations run parallel to the design; a cut may be off by a degree or so.
constexpr double MAX_PERFORATED_TILT = 0.01;
constexpr double MAX_CUT_TILT = 0.025;
// Share of a side's scan lines that must show a rim outside a closed hole.
constexpr double RIM_SHARE = 0.1;
// A keystoned photograph leans each side by its own slope: an edge whose points cover both
// ends of the side keeps its own slope up to this far from the rotation.
constexpr double MAX_KEYSTONE_TILT = 0.05;
constexpr int MIN_SPAN_POINTS = 20;
// Share of a scan line's values near the edge below the paper's level, and share of a side's
// scan lines that must cross a shadow for the side to have one.
constexpr double PAPER_SHARE = 0.9;
constexpr double SHADOW_SHARE = 0.15;
// A shadow dims the background by a part; ink darker than this share of it is a mark.
constexpr double SHADOW_FLOOR = 0.45;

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

// The paper's level beside a side: on each sampled scan line, a high share of what lies a
// little way inside its first departure, leaving out background seen through holes; the
// shadow and the design are darker than the paper, so they pull only the lower shares.
int PaperLevel3(const CSideView& view, int nBack3, int nFirst3, const std::vector<CHit>& sample) {
  const int nSearch = std::max(8, view.m_nAcross / 10);
  std::vector<double> levels;
  for (const CHit& h : sample) {
    std::vector<double> values;
    for (int d = 0, x = h.nAcross; d < nSearch && view.Inside(x); ++d, x += view.m_nInward) {
      const int v = view.Sum3(h.nAlong, x);
      if (std::abs(v - nBack3) >= nFirst3)
        values.push_back(v);
    }
    if (!values.empty())
      levels.push_back(Quantile(values, PAPER_SHARE));
  }
  return levels.empty() ? nBack3 : static_cast<int>(std::lround(Quantile(levels, 0.5)));
}

// A shadow beside the paper is darker than both the paper and the background, though far
// lighter than ink, and darkens towards the paper: a scan line that leaves the background into
// such a dark run moves on to where it ends, coming out onto paper or, on a side whose design
// is printed into the holes (bDesign), dropping into the design. Only where a good share of
// the side shows it (the holes alone, when the light falls along the side), so that a few
// dark specks at the edge move nothing. Whether the side moved.
bool SkipShadow(const CSideView& view, int nBack3, int nFirst3, int nPaper3, bool bDesign,
                std::vector<CHit>& hits) {
  const int nDark3 = bDesign ? nBack3 - 2 * nFirst3 : std::min(nPaper3, nBack3) - nFirst3;
  const int nMaxRun = std::max(6, view.m_nAcross / 8);
  if (nDark3 <= 0)
    return false;
  std::vector<CHit> moved = hits;
  std::size_t nMoved = 0;
  for (CHit& h : moved) {
    const int x0 = h.nAcross;
    int x = x0, k = 0;
    // Paper brighter than the background (a dark one) ends the search at once.
    int nLevel3 = 0;
    for (; k < nMaxRun && view.Inside(x) && (nLevel3 = view.Sum3(h.nAlong, x)) > nDark3 &&
           nLevel3 <= nBack3 + nFirst3;
         ++k)
      x += view.m_nInward;
    if (k == nMaxRun || !view.Inside(x) || nLevel3 > nDark3)
      continue;
    const int nPassage = k;
    // Through the dark run, to half-way between its darkest and the paper, or to a drop
    // far steeper than the shadow's.
    int nMin3 = view.Sum3(h.nAlong, x);
    bool bDrop = false;
    for (k = 0; k < nMaxRun && view.Inside(x); ++k, x += view.m_nInward) {
      const int v = view.Sum3(h.nAlong, x);
      if (bDesign && k > 0 && nMin3 - v >= std::max(2 * nFirst3, (nBack3 - nMin3) / 2)) {
        bDrop = true;
        break;
      }
      nMin3 = std::min(nMin3, v);
      if (!bDesign && 2 * v >= nMin3 + nPaper3)
        break;
    }
    const int nRange3 = bDesign ? nBack3 - nMin3 : nPaper3 - nMin3;
    if (k == nMaxRun || !view.Inside(x) || (bDesign && !bDrop) || nRange3 < 2 * nFirst3 ||
        nMin3 < SHADOW_FLOOR * nBack3)
      continue;
    // A shadow darkens towards the paper; a printed band or an outline is as dark throughout,
    // and so is the paper of a margin before it.
    auto darkens = [&](int nFrom, int nLength) {
      int nOuter3 = 0, nInner3 = 0;
      for (int d = 0; d < nLength; ++d)
        (2 * d < nLength ? nOuter3 : nInner3) += view.Sum3(h.nAlong, nFrom + d * view.m_nInward);
      const int nHalf = nLength / 2;
      return 6 * (nOuter3 / (nLength - nHalf) - nInner3 / std::max(1, nHalf)) >= nRange3;
    };
    if (k < 2 || !darkens(x - k * view.m_nInward, k))
      continue;
    // A ramp into the shadow passes the paper's level briefly, or darkens all the way, as in
    // a hole the light falls into along the side.
    if (nPassage > std::max(2, k) && (nPassage < 4 || !darkens(x0, nPassage)))
      continue;
    // Paper must follow, not a light speck inside the shadow.
    bool bPaper = true;
    for (int d = 1; d <= 3 && !bDesign; ++d) {
      const int y = x + d * view.m_nInward;
      bPaper = bPaper && view.Inside(y) && view.Sum3(h.nAlong, y) >= nPaper3 - nFirst3;
    }
    if (!bPaper)
      continue;
    h.nAcross = x;
    ++nMoved;
  }
  if (nMoved < SHADOW_SHARE * static_cast<double>(hits.size()))
    return false;
  hits = std::move(moved);
  return true;
}

// Where each scan line first leaves the background by a part of the paper's contrast: the
// contrast is read a few pixels inside the first departures of a sample of scan lines.
std::vector<CHit> ScanOutline(const CSideView& view, const CLevel& background, bool bPerforated,
                              double dLevel) {
  const double dFirst = std::max(8.0, 5.0 * background.dNoise / std::sqrt(3.0) + 4.0);
  const int nFirst3 = static_cast<int>(std::ceil(3 * dFirst));
  const int nBack3 = static_cast<int>(std::lround(3 * background.dLevel));
  auto departs = [&](int a, int x, int nThreshold3) {
    return std::abs(view.Sum3(a, x) - nBack3) >= nThreshold3;
  };
  auto scan = [&](int nStep, int nThreshold3, bool bHold) {
    std::vector<CHit> hits;
    for (int a = 0; a < view.m_nLines; a += nStep)
      for (int x = view.Outermost(); view.BeforeMiddle(x); x += view.m_nInward)
        if (departs(a, x, nThreshold3) && (!bHold || !view.Inside(x + view.m_nInward) ||
                                           departs(a, x + view.m_nInward, nThreshold3))) {
          hits.push_back({a, x});
          break;
        }
    return hits;
  };
  std::vector<CHit> sample = scan(std::max(1, view.m_nLines / 400), nFirst3, false);
  if (sample.empty())
    return {};
  // A design printed into the holes is as dark as a shadow or darker, and no paper shows.
  const bool bDesign = dLevel < EDGE_LEVEL;
  // Shadows and a paper darker than the background show as departures into the dark; where
  // the stamp is brighter than the background all round, neither is looked for.
  std::size_t nDarker = 0;
  for (const CHit& h : sample)
    nDarker += view.Sum3(h.nAlong, h.nAcross) < nBack3 ? 1 : 0;
  const bool bDarker = 2 * nDarker >= sample.size();
  const int nPaper3 = bDesign || !bDarker ? nBack3 : PaperLevel3(view, nBack3, nFirst3, sample);
  const bool bShadow = bDarker && SkipShadow(view, nBack3, nFirst3, nPaper3, bDesign, sample);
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
  int nThreshold3 = std::max(nFirst3, nPart3);
  // Paper on a light background differs from it by little, as little as its mottling: there
  // the outline is drawn at the part of the paper's contrast, nearer the noise, and a
  // departure must hold for a second pixel. Holes keep the part of the contrast just inside
  // them, where the paper is clearly reached (an outline worn round the holes is darker than
  // the paper, and the hole bottoms lie inside it), but no more than the paper's own: holes
  // darkened by a shadow must not lift it above the paper.
  const bool bLight = bDarker && !bDesign && nBack3 - nPaper3 >= nFirst3 / 2;
  if (bLight)
    nThreshold3 = std::max(bPerforated ? std::min(nPart3, nBack3 - nPaper3 - nFirst3 / 2)
                                       : static_cast<int>(std::lround(dLevel * (nBack3 - nPaper3))),
                           static_cast<int>(std::ceil(4 * std::sqrt(3.0) * background.dNoise + 6)));
  std::vector<CHit> hits = scan(1, nThreshold3, bLight);
  if (bShadow)
    SkipShadow(view, nBack3, nFirst3, nPaper3, bDesign, hits);
  if (bPerforated)
    SkipRims(view, nBack3, nThreshold3, hits);
  return hits;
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

}  // namespace

void CentralRange(const std::vector<CHit>& hits, double& dLow, double& dHigh) {
  dLow = hits.front().nAlong;
  dHigh = hits.back().nAlong;
  const double dEnd = END_SHARE * (dHigh - dLow);
  dLow += dEnd;
  dHigh -= dEnd;
}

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

// Whether an edge's points lie in both outer quarters of its side's central range, enough of
// them to fix a slope of their own.
bool SpansSide(const CEdge& edge) {
  if (edge.points.size() < MIN_SPAN_POINTS || edge.outline.size() < 10)
    return false;
  double dLow = 0, dHigh = 0;
  CentralRange(edge.outline, dLow, dHigh);
  const double dQuarter = (dHigh - dLow) / 4;
  int nLow = 0, nHigh = 0;
  for (const CHit& h : edge.points) {
    nLow += h.nAlong <= dLow + dQuarter ? 1 : 0;
    nHigh += h.nAlong >= dHigh - dQuarter ? 1 : 0;
  }
  const int nEnd = MIN_SPAN_POINTS / 4;
  return nLow >= nEnd && nHigh >= nEnd;
}

void FollowRotation(const fastpass::CGrayLevels& gray, const char chEdge[4], double dRotation,
                    CSideArray<CEdge>& edges) {
  for (const ESide side : kSides) {
    const double dSlope = IsVerticalSide(side) ? dRotation : -dRotation;
    const bool bPerforated = chEdge[SideIndex(side)] != 'I';
    const double dMaxTilt = bPerforated ? MAX_PERFORATED_TILT : MAX_CUT_TILT;
    const double dTilt = std::fabs(edges[side].line.dSlope - dSlope);
    if (!edges[side].line.bDefined ||
        (dTilt > dMaxTilt && (dTilt > MAX_KEYSTONE_TILT || !SpansSide(edges[side]))))
      FitEdge(CSideView(gray, side), bPerforated, &dSlope, dMaxTilt, edges[side]);
  }
}

}  // namespace robust
