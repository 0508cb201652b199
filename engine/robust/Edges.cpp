#include "engine/robust/Edges.h"

#include "engine/robust/Departures.h"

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
// Postmark ink across an edge is looked for in this many stretches of the side's central
// range, each longer than a perforation's pitch on all but the smallest stamps; a stretch whose
// level lies further inwards than this, in pixels, from the line most stretches agree on is
// inked.
constexpr int INK_STRETCHES = 8;
constexpr double INK_TOLERANCE = 3.0;
// Stretches that must agree on the line for the others to be left out.
constexpr std::size_t MIN_CLEAR_STRETCHES = 3;
// How far, in pixels, the hole bottoms most stretches show must lie from a line through two
// stretches to move it.
constexpr double BOTTOM_SHIFT_PX = 1.0;
// Scan lines in a row inside the edge by more than the tolerance, or with ink on the
// background beyond it, that make an inked run.
constexpr int MIN_INKED_RUN = 3;
// How much darker than the background, in gray levels, ink on it must be.
constexpr double INK_DARKER = 24;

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
  std::vector<CHit> hits = AllFirstDepartures(view, nBack3, nThreshold3, bLight);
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

// A stretch of a side's central range: its level (hole bottoms, or the middle of a cut) as an
// inward offset from a first line, and the outline's depth within it.
struct CLevelAt {
  double dAlong, dLevel, dFrom, dTo;
  double dDepth;  // the teeth, where holes show
};

// A perforated side whose holes show only in places, or nowhere in its middle, the others
// unpunched or closed: the line through the hole bottoms of the stretches that show teeth,
// rather than along the tips, where some do.
void SparseHoleLine(const CSideView& view, const std::vector<CLevelAt>& levels, double dFlat,
                    const double* pPriorSlope, const CLine& first, CLine& line, bool& bSparse) {
  std::vector<CLevelAt> toothed;
  for (const CLevelAt& l : levels)
    if (l.dDepth >= std::max(INK_TOLERANCE, 3 * dFlat))
      toothed.push_back(l);
  bSparse = true;
  if (toothed.empty())
    return;
  // Slopes against the first line: the stamp's rotation when known, else from two stretches.
  const double dPrior =
      pPriorSlope != nullptr ? view.m_nInward * (*pPriorSlope - first.dSlope) : 0.0;
  double dSlope = dPrior, dOffset = toothed[0].dLevel - dPrior * toothed[0].dAlong;
  std::size_t nBest = 1;
  for (std::size_t i = 0; i < toothed.size(); ++i)
    for (std::size_t j = i + 1; j < toothed.size(); ++j) {
      const double s =
          (toothed[j].dLevel - toothed[i].dLevel) / (toothed[j].dAlong - toothed[i].dAlong);
      const double o = toothed[i].dLevel - s * toothed[i].dAlong;
      if (std::fabs(s - dPrior) > MAX_PERFORATED_TILT)
        continue;
      std::size_t nAgree = 0;
      for (const CLevelAt& l : toothed)
        nAgree += std::fabs(l.dLevel - s * l.dAlong - o) <= INK_TOLERANCE ? 1 : 0;
      if (nAgree > nBest) {
        nBest = nAgree;
        dSlope = s;
        dOffset = o;
      }
    }
  // The deepest stretch alone, at the rotation's slope, when no two agree.
  if (nBest == 1)
    for (const CLevelAt& l : toothed)
      if (l.dLevel - dPrior * l.dAlong > dOffset)
        dOffset = l.dLevel - dPrior * l.dAlong;
  line.dSlope = first.dSlope + view.m_nInward * dSlope;
  line.dIntercept = first.dIntercept + view.m_nInward * dOffset;
}

// The hole bottoms' depth below the teeth tips: every hole's deepest point lies at it, while
// ink crossing the edge takes the outline to a depth of its own in each place. The depth at
// which the most stretches show a deepest point, and how many do.
double CommonBottom(const CSideView& view, const std::vector<CHit>& hits, const CLine& tips,
                    const std::vector<CLevelAt>& levels, std::size_t& nVotes) {
  nVotes = 0;
  std::vector<double> offsets;
  offsets.reserve(hits.size());
  for (const CHit& h : hits)
    offsets.push_back(view.Inwards(h.nAcross - tips.At(h.nAlong)));
  const double dLength = levels.back().dTo - levels.front().dFrom;
  const int nReach = std::max(3, static_cast<int>(dLength / (20.0 * INK_STRETCHES)));
  // Deepest points of the outline against its neighbours within reach, by stretch.
  std::vector<std::vector<double>> deepest(levels.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (offsets[i] <= INK_TOLERANCE)
      continue;
    bool bDeepest = true;
    for (std::size_t j = i; j-- > 0 && hits[i].nAlong - hits[j].nAlong <= nReach && bDeepest;)
      bDeepest = offsets[j] <= offsets[i];
    for (std::size_t j = i + 1;
         j < hits.size() && hits[j].nAlong - hits[i].nAlong <= nReach && bDeepest; ++j)
      bDeepest = offsets[j] <= offsets[i];
    if (!bDeepest)
      continue;
    for (std::size_t k = 0; k < levels.size(); ++k)
      if (hits[i].nAlong >= levels[k].dFrom && hits[i].nAlong < levels[k].dTo)
        deepest[k].push_back(offsets[i]);
  }
  // Ink lies deeper than the holes: among as many votes, the shallower depth.
  double dBest = 0;
  std::vector<double> candidates;
  for (const std::vector<double>& d : deepest)
    candidates.insert(candidates.end(), d.begin(), d.end());
  std::sort(candidates.begin(), candidates.end());
  for (const double c : candidates) {
    std::size_t n = 0;
    for (const std::vector<double>& d : deepest)
      n += std::any_of(d.begin(), d.end(), [c](double o) { return std::fabs(o - c) <= 1.5; }) ? 1
                                                                                              : 0;
    if (n > nVotes) {
      nVotes = n;
      dBest = c;
    }
  }
  return dBest;
}

// The stretches of the side whose level (hole bottoms, or the middle of a cut) lies off the
// line through most stretches' levels, measured from a first line through the outline; with
// some, that line is put into the clear one.
std::vector<CStretch> InkedStretches(const CSideView& view, const std::vector<CHit>& hits,
                                     double dInnerShare, int nInkSide, const double* pPriorSlope,
                                     double dMaxTilt, const CLine& first, bool bFromTips,
                                     CLine& line, bool& bSparse) {
  std::vector<CStretch> inked;
  if (hits.size() < 10 * INK_STRETCHES)
    return inked;
  double dLow = 0, dHigh = 0;
  CentralRange(hits, dLow, dHigh);
  const double dLength = (dHigh - dLow) / INK_STRETCHES;
  std::vector<CLevelAt> levels;
  for (int k = 0; k < INK_STRETCHES; ++k) {
    const double dFrom = dLow + k * dLength, dTo = dFrom + dLength;
    std::vector<double> offsets;
    for (const CHit& h : hits)
      if (h.nAlong >= dFrom && h.nAlong < dTo)
        offsets.push_back(view.Inwards(h.nAcross - first.At(h.nAlong)));
    if (offsets.size() < 5)
      continue;
    levels.push_back({(dFrom + dTo) / 2, Quantile(offsets, 1.0 - dInnerShare), dFrom, dTo,
                      Quantile(offsets, 0.95) - Quantile(offsets, 0.05)});
  }
  const std::size_t n = levels.size();
  if (n < 5)
    return inked;
  // Ink moves the outline one way only (inwards where it reads as background): the line is
  // the one through two stretches' levels that most others agree with and that none, or
  // one, lies beyond on the other side.
  std::size_t nBest = 0, nBestBeyond = 0;
  double dBestSpan = 0, dBestSum = 0, dBestSlope = 0, dBestOffset = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dSlope =
          (levels[j].dLevel - levels[i].dLevel) / (levels[j].dAlong - levels[i].dAlong);
      const double dOffset = levels[i].dLevel - dSlope * levels[i].dAlong;
      if (pPriorSlope != nullptr &&
          std::fabs(first.dSlope + view.m_nInward * dSlope - *pPriorSlope) > dMaxTilt)
        continue;
      std::size_t nAgree = 0, nBeyond = 0;
      double dSum = 0, dFirst = 0, dLast = 0;
      for (const CLevelAt& l : levels) {
        const double r = nInkSide * (l.dLevel - dSlope * l.dAlong - dOffset);
        if (std::fabs(r) <= INK_TOLERANCE) {
          dFirst = nAgree == 0 ? l.dAlong : dFirst;
          dLast = l.dAlong;
          ++nAgree;
          dSum += std::fabs(r);
        } else if (r < 0) {
          ++nBeyond;
        }
      }
      if (nBeyond > 1)
        continue;
      // Among as many, the widest spread fixes the slope best.
      const double dSpan = dLast - dFirst;
      if (nAgree > nBest ||
          (nAgree == nBest &&
           (nBeyond < nBestBeyond ||
            (nBeyond == nBestBeyond &&
             (dSpan > dBestSpan + 1 || (dSpan >= dBestSpan - 1 && dSum < dBestSum)))))) {
        nBest = nAgree;
        nBestBeyond = nBeyond;
        dBestSpan = dSpan;
        dBestSum = dSum;
        dBestSlope = dSlope;
        dBestOffset = dOffset;
      }
    }
  // The stamp's rotation fixes the slope: two stretches may then do, against heavy ink.
  const bool bTwoDo = pPriorSlope != nullptr && nBest == 2;
  // Two stretches may both sit a little inside the hole bottoms, on ink thinner than the
  // tolerance: when most stretches show their deepest points at one depth, the line goes there.
  if (bTwoDo && bFromTips) {
    std::size_t nVotes = 0;
    const double dBottom = CommonBottom(view, hits, first, levels, nVotes);
    const double dMiddle = (levels.front().dAlong + levels.back().dAlong) / 2;
    const double dShift = dBottom - (dBestOffset + dBestSlope * dMiddle);
    if (2 * nVotes > n && std::fabs(dShift) > BOTTOM_SHIFT_PX)
      dBestOffset += dShift;
  }
  // Ink a little thicker than the tolerance in many stretches gathers them on a line just
  // inside the holes: when as many stretches show their deepest points more than the
  // tolerance, but less than twice it, outside that line, those are the hole bottoms.
  if (bFromTips && nBest >= MIN_CLEAR_STRETCHES) {
    std::size_t nVotes = 0;
    const double dBottom = CommonBottom(view, hits, first, levels, nVotes);
    const double dMiddle = (levels.front().dAlong + levels.back().dAlong) / 2;
    const double dShift = dBottom - (dBestOffset + dBestSlope * dMiddle);
    if (nVotes >= MIN_CLEAR_STRETCHES && dShift < -INK_TOLERANCE && dShift > -2 * INK_TOLERANCE)
      dBestOffset += dShift;
  }
  // Levelled against the teeth tips, a side whose stretches are mostly inked still shows its
  // hole bottoms in most of them: the line lies at their common depth when too few stretches
  // agree on any line.
  if (bFromTips && nBest < MIN_CLEAR_STRETCHES && !bTwoDo) {
    std::size_t nVotes = 0;
    const double dBottom = CommonBottom(view, hits, first, levels, nVotes);
    if (nVotes >= MIN_CLEAR_STRETCHES) {
      for (const CLevelAt& l : levels)
        if (l.dLevel - dBottom > INK_TOLERANCE)
          inked.push_back({l.dFrom, l.dTo});
      if (!inked.empty()) {
        line.dSlope = first.dSlope;
        line.dIntercept = first.dIntercept + view.m_nInward * dBottom;
      }
      return inked;
    }
  }
  if (nBest < MIN_CLEAR_STRETCHES && !bTwoDo)
    return inked;
  // A perforated side's clear stretches show teeth: a line through flat stretches runs along
  // the tips where holes were left unpunched, and the holes that show are no ink.
  std::vector<double> depths;
  for (const CLevelAt& l : levels)
    if (std::fabs(l.dLevel - dBestSlope * l.dAlong - dBestOffset) <= INK_TOLERANCE)
      depths.push_back(l.dDepth);
  const double dFlat = Quantile(depths, 0.5);
  if (dInnerShare < 0.5 && dFlat < INK_TOLERANCE) {
    SparseHoleLine(view, levels, dFlat, pPriorSlope, first, line, bSparse);
    return inked;
  }
  double dDeepest = 0, dScatter = 0;
  for (const CLevelAt& l : levels) {
    const double r = nInkSide * (l.dLevel - dBestSlope * l.dAlong - dBestOffset);
    if (r > INK_TOLERANCE)
      inked.push_back({l.dFrom, l.dTo});
    dDeepest = std::max(dDeepest, r);
    dScatter = r > INK_TOLERANCE ? dScatter : std::max(dScatter, std::fabs(r));
  }
  // Ink moves the outline one way and well beyond the scatter of the clear stretches; holes
  // blurred or scanned coarsely scatter both ways.
  if (dDeepest < (bTwoDo ? 4 : 2) * std::max(INK_TOLERANCE, dScatter))
    inked.clear();
  if (!inked.empty()) {
    line.dSlope = first.dSlope + view.m_nInward * dBestSlope;
    line.dIntercept = first.dIntercept + view.m_nInward * dBestOffset;
  }
  return inked;
}

// Collects runs of inked scan lines, given in order along the side, as stretches of the edge;
// the corners, where the neighbouring side's teeth begin, stay out.
class CInkedRuns {
public:
  explicit CInkedRuns(CEdge& edge) : m_edge(edge) { CentralRange(edge.outline, m_dLow, m_dHigh); }

  void Line(int nAlong, bool bInked) {
    if (!bInked || (m_nRun > 0 && nAlong > m_nLast + 1)) {
      Close();
      if (!bInked)
        return;
    }
    if (m_nRun == 0)
      m_nStart = nAlong;
    m_nLast = nAlong;
    ++m_nRun;
  }

  void Close() {
    const double dFrom = std::max(m_nStart - 1.0, m_dLow);
    const double dTo = std::min(m_nLast + 1.0, m_dHigh);
    if (m_nRun >= MIN_INKED_RUN && dTo - dFrom >= MIN_INKED_RUN + 1)
      m_edge.inked.push_back({dFrom, dTo});
    m_nRun = 0;
  }

private:
  CEdge& m_edge;
  double m_dLow = 0, m_dHigh = 0;
  int m_nStart = -1, m_nLast = -1, m_nRun = 0;
};

// Runs of scan lines whose outline lies well inside the fitted edge: where a postmark's stroke
// crosses the edge, too short a stretch to move a stretch's level.
void AddInkedRuns(const CSideView& view, CEdge& edge) {
  CInkedRuns runs(edge);
  for (const CHit& h : edge.outline)
    runs.Line(h.nAlong, view.Inwards(h.nAcross - edge.line.At(h.nAlong)) > INK_TOLERANCE);
  runs.Close();
}

}  // namespace

void AddInkBeyond(const CSideView& view, const CLevel& background, CEdge& edge) {
  if (!edge.line.bDefined || edge.nInkSide < 0 || edge.outline.empty())
    return;
  const int nDark3 = static_cast<int>(
      std::lround(3 * (background.dLevel - std::max(INK_DARKER, 2 * background.dNoise))));
  const int nDepth = std::max(6, view.m_nAcross / 30);
  CInkedRuns runs(edge);
  for (int a = 0; a < view.m_nLines; ++a) {
    const int x0 = static_cast<int>(std::lround(edge.line.At(a))) - 2 * view.m_nInward;
    int nInk = 0;
    for (int d = 0; d < nDepth && nInk < 2; ++d) {
      const int x = x0 - d * view.m_nInward;
      if (!view.Inside(x))
        break;
      nInk += view.Sum3(a, x) < nDark3 ? 1 : 0;
    }
    runs.Line(a, nInk >= 2);
  }
  runs.Close();
}

bool InStretches(const std::vector<CStretch>& stretches, double dAlong) {
  return std::any_of(stretches.begin(), stretches.end(),
                     [dAlong](const CStretch& s) { return dAlong >= s.dFrom && dAlong <= s.dTo; });
}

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
  edge.inked.clear();
  edge.dInkedShare = 0;
  edge.bSparseHoles = false;
  const double dShare = bPerforated ? HOLE_BOTTOM_SHARE : 0.5;
  CLine envelope = InnerEnvelope(view, edge.outline, dShare, pPriorSlope);
  if (!envelope.bDefined)
    return;
  std::vector<CHit> clear;
  const std::vector<CHit>* pOutline = &edge.outline;
  // Ink reading as background moves the outline inwards only: the teeth tips keep the side's
  // slope where ink crosses much of it, and the stretches are levelled against them.
  CLine reference = envelope;
  bool bFromTips = false;
  if (bPerforated && edge.nInkSide > 0) {
    const CLine tips = InnerEnvelope(view, edge.outline, 1.0 - HOLE_BOTTOM_SHARE, pPriorSlope);
    if (tips.bDefined) {
      reference = tips;
      bFromTips = true;
    }
  }
  edge.inked = InkedStretches(view, edge.outline, dShare, edge.nInkSide, pPriorSlope, dMaxTilt,
                              reference, bFromTips, envelope, edge.bSparseHoles);
  if (!edge.inked.empty()) {
    for (const CHit& h : edge.outline)
      if (!InStretches(edge.inked, h.nAlong))
        clear.push_back(h);
    double dLow = 0, dHigh = 0;
    CentralRange(edge.outline, dLow, dHigh);
    for (const CStretch& s : edge.inked)
      edge.dInkedShare += (s.dTo - s.dFrom) / std::max(1.0, dHigh - dLow);
    pOutline = &clear;
  }
  const std::vector<CHit>& outline = *pOutline;
  // Hole bottoms lie on the inner side of the envelope, a cut edge on both.
  const double dOut = bPerforated ? 0.5 : 2.0;
  const double dIn = bPerforated ? 1.5 : 2.0;
  CLine line = envelope;
  for (int k = 0; k < 2; ++k) {
    edge.points = Near(view, outline, line, dOut, dIn);
    CLine fit = FitLine(edge.points);
    if (pPriorSlope != nullptr &&
        (!fit.bDefined || std::fabs(fit.dSlope - *pPriorSlope) > dMaxTilt))
      fit = FitOffset(edge.points, *pPriorSlope);
    if (!fit.bDefined)
      break;
    line = fit;
  }
  edge.points = Near(view, outline, line, dOut, dIn);
  edge.line = edge.points.size() >= 2 ? line : CLine();
  if (edge.line.bDefined && edge.nInkSide > 0)
    AddInkedRuns(view, edge);
}

CEdge MeasureEdge(const CSideView& view, const CLevel& background, bool bPerforated,
                  double dLevel) {
  CEdge edge;
  edge.outline = ScanOutline(view, background, bPerforated, dLevel);
  // Dark ink reads as background on a dark scan, and as paper beyond the paper on a light one.
  edge.nInkSide = background.dLevel < 128 ? 1 : -1;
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
