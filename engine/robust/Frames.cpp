#include "engine/robust/Frames.h"

#include "engine/PassCore.h"

#include <cmath>

namespace robust {

namespace {

// Runs of ink looked at on each scan line, and how strong an outer peak must be against the
// strongest to be the frame.
constexpr int DESIGN_RUNS = 3;
constexpr double PEAK_SHARE = 0.75;
// A frame fitted steeper than this against the stamp's rotation is laid parallel to it.
constexpr double MAX_FRAME_TILT = 0.01;
// Share of a free-form side's scan lines that must reach its outermost design.
constexpr double FREE_FORM_SHARE = 0.005;
// How far beyond the threshold a free-form design's ink must reach.
constexpr int STRONG_INK = 3;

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
}

}  // namespace robust
