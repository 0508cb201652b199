#include "engine/robust/Frames.h"

#include "engine/PassCore.h"

#include <cmath>

namespace robust {

namespace {

// Pixels inside the edge that give the paper's level and noise, and how much brighter (in sums
// of three) the brighter part of a longer stretch must be to show a rule among them.
constexpr std::size_t NEAR_SAMPLES = 4;
constexpr int PAPER_SAMPLES = 12;
constexpr double RULE_STEP3 = 18;
// Runs of ink looked at on each scan line, and how strong an outer peak must be against the
// strongest to be the frame.
constexpr int DESIGN_RUNS = 3;
constexpr double PEAK_SHARE = 0.75;
// A frame fitted steeper than this against the stamp's rotation is laid parallel to it.
constexpr double MAX_FRAME_TILT = 0.01;
// Slopes tried against the rotation for a design that leans, and how much sharper its run
// must be there.
constexpr int LEAN_STEPS = 12;
constexpr double LEAN_STEP = 0.004;
constexpr double LEAN_GAIN = 1.5;
// Share of a free-form side's scan lines that must reach its outermost design.
constexpr double FREE_FORM_SHARE = 0.005;
// How far beyond the threshold a free-form design's ink must reach.
constexpr int STRONG_INK = 3;
// A picture's straight edge bounds the design only where little stands beyond it: from this
// share of a side's scan lines meeting design beyond it first, lettering or emblems there are
// the design's outer limit; from the lower share they make a second candidate.
constexpr double DESIGN_BEYOND_SHARE = 0.6;
constexpr double CANDIDATE_SHARE = 0.4;
// Design beyond the straight edge by more than this, in pixels, stands beyond it.
constexpr double BEYOND_PX = 3;
// A printed rule is a run of ink at most this wide, in pixels: small type beyond a rule is an
// imprint, not design.
constexpr double RULE_WIDTH = 6;
// Share of the scan lines beyond the edge that must reach the outermost design.
constexpr double OUTER_DESIGN_SHARE = 0.02;
// How far along the side, as a share of it, a postmark's strokes are taken to reach from where
// they cross the edge, and how far a frame must move without them to be in doubt, in pixels.
constexpr double INK_REACH = 0.1;
constexpr double INK_MOVE_PX = 1.0;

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
  // The paper's level along the side from a sample of scan lines, each against its
  // neighbours: photographs shade the paper from one end of a side to the other, which must
  // count neither as ink nor as noise.
  const int nStep = std::max(1, (nToAlong - nFromAlong) / 400);
  std::vector<double> lineLevels;
  std::vector<std::vector<double>> samples;
  for (int a = nFromAlong; a <= nToAlong; a += nStep) {
    // A rule a few pixels inside the hole bottoms may fill part of the first pixels: the paper
    // is then the brighter part of a longer stretch.
    std::vector<double> line;
    for (int d = 0; d < PAPER_SAMPLES; ++d) {
      const int x = start(a) + d * view.m_nInward;
      if (view.Inside(x))
        line.push_back(view.Sum3(a, x));
    }
    std::vector<double> first(line.begin(), line.begin() + std::min(line.size(), NEAR_SAMPLES));
    const double dNear = Quantile(first, 0.5), dBright = Quantile(line, 0.9);
    lineLevels.push_back(line.empty()                   ? std::nan("")
                         : dBright > dNear + RULE_STEP3 ? dBright
                                                        : dNear);
    samples.push_back(std::move(first));
  }
  const int nSampled = static_cast<int>(lineLevels.size());
  const int nWindow = std::max(4, nSampled / 40);
  std::vector<int> paperLevels(static_cast<std::size_t>(nSampled), 0);
  std::vector<double> residuals;
  for (int i = 0; i < nSampled; ++i) {
    std::vector<double> near;
    for (int j = std::max(0, i - nWindow); j <= std::min(nSampled - 1, i + nWindow); ++j)
      if (std::isfinite(lineLevels[static_cast<std::size_t>(j)]))
        near.push_back(lineLevels[static_cast<std::size_t>(j)]);
    const double dLevel = Quantile(near, 0.5);
    paperLevels[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(dLevel));
    for (const double v : samples[static_cast<std::size_t>(i)])
      residuals.push_back(v - dLevel);
  }
  const CLevel level = LevelOf(residuals);
  auto paperAt = [&](int a) {
    const int i = std::clamp((a - nFromAlong + nStep / 2) / nStep, 0, nSampled - 1);
    return paperLevels[static_cast<std::size_t>(i)];
  };
  const int nFirst3 = static_cast<int>(std::ceil(std::max(36.0, 4.0 * level.dNoise + 12.0)));
  const int nDepth = std::max(20, view.m_nAcross / 12);
  for (int a = nFromAlong; a <= nToAlong; ++a) {
    int x = start(a);
    if (!view.Inside(x))
      continue;
    // Ink is darker than the paper; a white border printed round a picture is not the design.
    const CSideView::CScanLine line = view.Line(a);
    const int nPaper = paperAt(a);
    auto ink = [&](int nAcross) { return std::max(0, nPaper - line.Sum3(nAcross)); };
    // Out of a blurred hole's rim into the paper first.
    for (int k = 0; k < 8 && view.Inside(x) && ink(x) >= nFirst3 / 2; ++k)
      x += view.m_nInward;
    int nLimit = -1;  // across beyond which no further run is looked for
    for (int nRun = 0; nRun < DESIGN_RUNS; ++nRun) {
      for (; view.Inside(x) && view.BeforeMiddle(x) && x != nLimit; x += view.m_nInward)
        if (ink(x) >= nFirst3)
          break;
      if (!view.Inside(x) || !view.BeforeMiddle(x) || x == nLimit)
        break;
      // Half-way to the ink's level, read just beyond the departure.
      int nInk3 = 0;
      for (int k = 0; k < 5; ++k) {
        const int y = x + k * view.m_nInward;
        if (view.Inside(y))
          nInk3 = std::max(nInk3, ink(y));
      }
      const int nHalf3 = nInk3 / 2;
      for (int k = 0; k < 4 && ink(x) < nHalf3; ++k)
        x += view.m_nInward;
      hits.push_back({a, x});
      if (nRun == 0) {
        first.push_back({a, x, nInk3 >= STRONG_INK * nFirst3});
        nLimit = x + nDepth * view.m_nInward;
      }
      // Through the ink back to paper, and the run's width at half its depth on the way: a
      // printed rule is narrow, a picture's edge is not.
      int nWidth = 0;
      bool bHalf = true;
      while (view.Inside(x) && view.BeforeMiddle(x) && x != nLimit) {
        const int nInk = ink(x);
        if (nInk < nFirst3 / 2)
          break;
        bHalf = bHalf && nInk >= nHalf3;
        nWidth += bHalf ? 1 : 0;
        x += view.m_nInward;
      }
      hits.back().nWidth = nWidth;
      if (nRun == 0)
        first.back().nWidth = nWidth;
    }
  }
}

// Offsets of hits from lines of one slope, three bins at a time: the outermost peak nearly as
// strong as the strongest, so that an outer rule beats an inner one and lettering, whose runs
// are broken, loses to both.
struct CPeak {
  double dOffset = 0;
  int nCount = 0;
};

CPeak OuterPeak(const CSideView& view, const std::vector<CHit>& hits, double dSlope) {
  std::vector<double> offsets;
  offsets.reserve(hits.size());
  for (const CHit& h : hits)
    offsets.push_back(view.Inwards(h.nAcross - dSlope * h.nAlong));
  const double dMin = *std::min_element(offsets.begin(), offsets.end());
  const double dMax = *std::max_element(offsets.begin(), offsets.end());
  const std::size_t nBins = static_cast<std::size_t>(dMax - dMin) + 3;
  std::vector<int> counts(nBins, 0);
  for (const double o : offsets)
    ++counts[static_cast<std::size_t>(o - dMin) + 1];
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
  return {dMin + static_cast<double>(nBest) - 1 + 0.5, windows[nBest]};
}

// The straight run that most scan lines meet first, parallel to the rotation unless the design
// itself leans against it (a keystoned photograph, a design printed askew): then along the
// slope at which its run is much the sharper.
CLine ConsensusFrame(const CSideView& view, const std::vector<CHit>& hits, double dRotation,
                     std::vector<CHit>& points) {
  CLine line;
  if (hits.size() < 4)
    return line;
  CPeak peak = OuterPeak(view, hits, dRotation);
  double dSlope = dRotation;
  const CPeak level = peak;
  for (int k = -LEAN_STEPS; k <= LEAN_STEPS; ++k) {
    const double dLean = dRotation + k * LEAN_STEP;
    const CPeak leaning = k == 0 ? level : OuterPeak(view, hits, dLean);
    if (leaning.nCount >= LEAN_GAIN * level.nCount && leaning.nCount > peak.nCount) {
      peak = leaning;
      dSlope = dLean;
    }
  }
  CLine guess;
  guess.dSlope = dSlope;
  guess.dIntercept = view.m_nInward * peak.dOffset;
  guess.bDefined = true;
  points = Near(view, hits, guess, 2.0, 2.0);
  guess = FitOffset(points, dSlope);
  for (int k = 0; k < 2; ++k) {
    points = Near(view, hits, k == 0 ? guess : line, 1.5, 1.5);
    line = FitLine(points);
    if (!line.bDefined || points.size() < 20 || std::fabs(line.dSlope - dSlope) > MAX_FRAME_TILT)
      line = FitOffset(points, dSlope);
  }
  return line;
}

// A free-form frame: parallel to the edge, through the outermost design.
CLine OutermostFrame(const CSideView& view, const std::vector<CHit>& hits, const CLine& edge,
                     std::vector<CHit>& points, double dShare = FREE_FORM_SHARE) {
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
      3, static_cast<std::size_t>(dShare * static_cast<double>(offsets.size())));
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

// A straight frame that is a picture's edge rather than a printed rule, with lettering or
// emblems beyond it on much of the side: the frame moves to the outermost design, or, with
// less beyond it, the outermost design is kept as the second candidate.
void ChooseOuterDesign(const CSideView& view, const std::vector<CHit>& first, double dMiddle,
                       CLine& frame, std::vector<CHit>& points,
                       CMeasurement::CFrameFinding& finding) {
  if (first.empty() || points.empty())
    return;
  std::vector<double> widths;
  for (const CHit& h : points)
    widths.push_back(h.nWidth);
  if (Quantile(widths, 0.5) <= RULE_WIDTH)
    return;
  std::vector<CHit> beyond;
  for (const CHit& h : first)
    if (h.bStrong && view.Inwards(frame.At(h.nAlong) - h.nAcross) > BEYOND_PX)
      beyond.push_back(h);
  const double dShare = static_cast<double>(beyond.size()) / static_cast<double>(first.size());
  if (dShare < CANDIDATE_SHARE)
    return;
  std::vector<CHit> outerPoints;
  const CLine outer = OutermostFrame(view, beyond, frame, outerPoints, OUTER_DESIGN_SHARE);
  if (!outer.bDefined || outerPoints.empty())
    return;
  if (dShare < DESIGN_BEYOND_SHARE) {
    finding.m_otherPosition = outer.At(dMiddle);
    return;
  }
  frame = outer;
  points = std::move(outerPoints);
  finding.m_bOutermostDesign = true;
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

void MeasureFrames(const fastpass::CGrayLevels& gray, const CSideArray<CEdge>& edges,
                   double dRotation, CMeasurement& m) {
  const bool bImage = gray.m_nRows >= 3 && gray.m_nCols >= 3;

  // Ruled frames first: a free-form side looks only between its neighbours' frames, so that
  // lettering in a neighbouring margin does not count as its design.
  CSideArray<CLine> frames;
  for (const int nRound : {0, 1})
    for (const ESide side : kSides) {
      const char chFrame = m.m_chFrame[SideIndex(side)];
      if ((chFrame == 'F') != (nRound == 1))
        continue;
      const CEdge& edge = edges[side];
      // A design printed into the holes darkens the edge as ink does: no doubt from that.
      m.m_inkFinding[side].m_dEdgeShare = chFrame == 'N' ? 0.0 : edge.dInkedShare;
      m.m_bHolesHidden[side] = edge.bSparseHoles;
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
      const double dFrameSlope = IsVerticalSide(side) ? dRotation : -dRotation;
      // Postmark ink across the edge reaches into the margin from where it crosses, where it
      // would be the outermost design.
      std::vector<CStretch> inked;
      for (const CStretch& s : edge.inked)
        inked.push_back({s.dFrom - INK_REACH * (nTo - nFrom), s.dTo + INK_REACH * (nTo - nFrom)});
      auto clearOf = [&](const std::vector<CHit>& all) {
        std::vector<CHit> kept;
        for (const CHit& h : all)
          if (!InStretches(inked, h.nAlong))
            kept.push_back(h);
        return kept;
      };
      auto measure = [&](const std::vector<CHit>& firstHits, const std::vector<CHit>& allHits,
                         std::vector<CHit>& points, CMeasurement::CFrameFinding& finding) {
        CLine frame = chFrame == 'F' ? OutermostFrame(view, firstHits, edge.line, points)
                                     : ConsensusFrame(view, allHits, dFrameSlope, points);
        // Design beyond a picture's edge is looked for clear of the ink; where the ink leaves
        // doubt about it, the straight run stays and the design beyond is the other candidate.
        if (chFrame == 'S' && frame.bDefined) {
          const CLine straight = frame;
          const std::vector<CHit> straightPoints = points;
          ChooseOuterDesign(view, inked.empty() ? firstHits : clearOf(firstHits), dMiddle, frame,
                            points, finding);
          if (finding.m_bOutermostDesign && !inked.empty()) {
            finding.m_bOutermostDesign = false;
            finding.m_otherPosition = frame.At(dMiddle);
            frame = straight;
            points = straightPoints;
          }
        }
        return frame;
      };
      std::vector<CHit> points;
      frames[side] = measure(first, hits, points, m.m_frameFinding[side]);
      // A free-form frame is measured again without the scan lines near the ink, and where
      // that moves it, the clear one is kept and the other reported. A ruled frame wins its
      // vote over the ink anyway.
      if (chFrame == 'F' && !inked.empty() && frames[side].bDefined) {
        std::vector<CHit> clearPoints;
        CMeasurement::CFrameFinding clearFinding;
        const CLine clear = measure(clearOf(first), clearOf(hits), clearPoints, clearFinding);
        const double dWith = frames[side].At(dMiddle);
        if (!clear.bDefined || clearPoints.empty()) {
          m.m_inkFinding[side].m_frameWithInk = std::nan("");
        } else if (std::fabs(clear.At(dMiddle) - dWith) > INK_MOVE_PX) {
          m.m_inkFinding[side].m_frameWithInk = dWith;
          frames[side] = clear;
          points = std::move(clearPoints);
          m.m_frameFinding[side] = clearFinding;
        }
      }
      m.m_pFrame[side] = MakeLine(side, points, FrameLineName(side));
      SetFit(*m.m_pFrame[side], frames[side], points, dMiddle);
      if (chFrame == 'F') {
        m.m_pFrame[side]->m_dSpread = 0.0;
        m.m_pFrame[side]->m_dCorrelation = -2.0;
        m.m_pFrame[side]->m_bSearchLimited = false;
      }
    }
}

}  // namespace robust
