// Filters that narrow a line's points; each refits the line when it changes it.
#include "engine/FeatureLine.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Left and top are the near sides, right and bottom the far ones; the filters below take a near
// side's inside as larger across-coordinates and a far side's as smaller.
bool IsNearSide(ESide side) { return side == ESide::Left || side == ESide::Top; }
bool IsFarSide(ESide side) { return side == ESide::Right || side == ESide::Bottom; }

}  // namespace

// Replaces the points by those retained, keeping the bounding box as it was.
void CFeatureLine::RetainPoints(const std::vector<bool>& retained) {
  // The first loop counts the retained points to size the new array; the second copies them in
  // order and marks each 255, and the caller refits.
  int nRetained = 0;
  for (int i = 0; i < m_nCount; ++i)
    nRetained += retained[i] ? 1 : 0;
  auto pNew = std::make_unique<CEdgePoint[]>(static_cast<std::size_t>(nRetained));
  int j = 0;
  for (int i = 0; i < m_nCount; ++i)
    if (retained[i]) {
      pNew[j] = m_pPoints[i];
      pNew[j].m_nMark = 255;
      ++j;
    }
  m_pPoints = std::move(pNew);
  m_nCount = nRetained;
}

// Marks the chosen points -1 and lets SelectPoints keep or drop them.
void CFeatureLine::SelectMarked(const std::vector<bool>& marked, EPointSelection selection) {
  int nMarked = 0;
  for (int i = 0; i < m_nCount; ++i)
    if (marked[i]) {
      m_pPoints[i].m_nMark = -1;
      ++nMarked;
    }
  SelectPoints(selection == EPointSelection::Keep ? nMarked : m_nCount - nMarked, -1, selection);
}

void CFeatureLine::KeepSide(int nDirection) {
  // A spread below 1 or NaN, or fewer than 3 points, leaves the line as it is.
  if (!(m_dSpread >= 1.0) || m_nCount < 3)
    return;
  std::vector<bool> retained(static_cast<std::size_t>(m_nCount));
  bool bAny = false;
  for (int i = 0; i < m_nCount; ++i) {
    const double dPrediction = Predict(Along(m_pPoints[i]));
    const int nAcross = Across(m_pPoints[i]);
    // Points exactly on the fitted line are dropped either way, and a direction other than +1 or
    // -1 retains none, so the line stays unchanged and is not refitted.
    retained[i] =
        (nDirection == 1 && nAcross > dPrediction) || (nDirection == -1 && nAcross < dPrediction);
    bAny = bAny || retained[i];
  }
  if (!bAny)
    return;
  RetainPoints(retained);
  Fit();
}

void CFeatureLine::KeepBand(float fMinSpread) {
  // Same guard as KeepSide, with fMinSpread in place of 1.
  if (!(m_dSpread >= fMinSpread) || m_nCount < 3)
    return;
  const double s = m_dSpread;
  std::vector<bool> retained(static_cast<std::size_t>(m_nCount));
  bool bAny = false;
  for (int i = 0; i < m_nCount; ++i) {
    const double dPrediction = Predict(Along(m_pPoints[i]));
    // Bounds truncated toward zero; compared in double so that a far prediction needs no
    // conversion to int.
    const double dLow = std::trunc(dPrediction - s - 0.5);
    // With prediction 10.3 and spread 1.5 the bounds are trunc(8.3) = 8 and trunc(12.3) = 12, so
    // across 9, 10 and 11 stay.
    const double dHigh = std::trunc(dPrediction + s + 0.5);
    const int nAcross = Across(m_pPoints[i]);
    retained[i] = dLow < nAcross && nAcross < dHigh;
    bAny = bAny || retained[i];
  }
  if (bAny)
    RetainPoints(retained);
  // Refitted even when no point lay in the band and all were kept.
  Fit();
}

void CFeatureLine::DropOutliers(double dCorrelationLimit) {
  // Each round drops the one point farthest from the fitted line and refits, until the
  // correlation's magnitude exceeds the limit, falls below 0.00001, or 3 points remain.
  while (std::fabs(m_dCorrelation) <= dCorrelationLimit && std::fabs(m_dCorrelation) >= 0.00001 &&
         m_nCount > 3) {
    int nWorst = -1;
    double dWorst = 0.0;
    for (int i = 0; i < m_nCount; ++i) {
      const double dResidual = std::fabs(Predict(Along(m_pPoints[i])) - Across(m_pPoints[i]));
      // Strictly greater: of equal residuals the first wins, and when every residual is 0 nWorst
      // stays -1 and the loop ends.
      if (dResidual > dWorst) {
        dWorst = dResidual;
        nWorst = i;
      }
    }
    if (nWorst < 0)
      return;
    m_pPoints[nWorst].m_nMark = -1;
    SelectPoints(m_nCount - 1, -1, EPointSelection::Drop);
    Fit();
  }
}

void CFeatureLine::KeepRuns() {
  struct CRun {
    int nAcross = 0;
    int nFirstAlong = 0;
    int nLastAlong = 0;
    int nCount = 0;
    int nFirst = 0;
    int nLast = 0;
  };
  if (m_nCount < 1)
    return;
  std::vector<CRun> runs;
  int i = 0;
  while (i < m_nCount) {
    CRun run;
    run.nAcross = Across(m_pPoints[i]);
    run.nFirstAlong = Along(m_pPoints[i]);
    run.nFirst = i;
    const bool bFirstRun = runs.empty();
    int j = i + 1;
    // The first run ignores gaps along the line; later runs end at a gap over the tolerance.
    while (j < m_nCount && Across(m_pPoints[j]) == run.nAcross &&
           (bFirstRun || std::abs(Along(m_pPoints[j]) - Along(m_pPoints[j - 1])) <= m_nTolerance))
      ++j;
    run.nLast = j - 1;
    run.nLastAlong = Along(m_pPoints[j - 1]);
    run.nCount = j - i;
    runs.push_back(run);
    i = j;
  }
  // With a single run nothing is dropped and nothing refitted.
  if (runs.size() == 1)
    return;

  const int t = m_nTolerance;
  const int n = m_nCount;
  std::vector<bool> marked(static_cast<std::size_t>(m_nCount));
  bool bAny = false;
  const CRun origin;  // across 0, last along 0
  // The last run is never tested, so it is dropped whenever any other run is kept; the run before
  // it always counts as having a gap after.
  for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
    const CRun& R = runs[r];
    const CRun& P = r == 0 ? origin : runs[r - 1];
    const CRun& N = runs[r + 1];
    const bool bGapBefore = R.nFirstAlong - P.nLastAlong > t;
    const bool bGapAfter = N.nFirstAlong - R.nLastAlong > t || r + 2 == runs.size();
    // Integer division: with 100 points a run of 5 is long; with fewer than 20 points every run is
    // long.
    const bool bLong = R.nCount >= n / 20;
    bool bInward = false;
    // A run is kept as inward when, at each end, there is a gap over the tolerance or the
    // neighbouring run lies further outside.
    if (IsNearSide(m_side))
      bInward = (bGapBefore || P.nAcross < R.nAcross) && (bGapAfter || N.nAcross < R.nAcross);
    else if (IsFarSide(m_side))
      bInward = (bGapBefore || P.nAcross > R.nAcross) && (bGapAfter || N.nAcross > R.nAcross);
    if (bLong || bInward) {
      for (int k = R.nFirst; k <= R.nLast; ++k)
        marked[k] = true;
      bAny = true;
    }
  }
  if (!bAny)
    return;
  SelectMarked(marked, EPointSelection::Keep);
  Fit();
}

void CFeatureLine::DropAgainstMargin(const CFeatureLine& margin,
                                     const std::function<bool(int, double)>& bDrop) {
  // An empty line returns without a refit; otherwise the line is refitted, even when every point
  // was marked and so none was dropped.
  if (m_nCount < 1)
    return;
  std::vector<bool> marked(static_cast<std::size_t>(m_nCount));
  bool bAnyRetained = false;
  for (int i = 0; i < m_nCount; ++i) {
    marked[i] = bDrop(Across(m_pPoints[i]), margin.Predict(Along(m_pPoints[i])));
    bAnyRetained = bAnyRetained || !marked[i];
  }
  if (bAnyRetained)
    SelectMarked(marked, EPointSelection::Drop);
  Fit();
}

void CFeatureLine::KeepInside(const CFeatureLine& margin) {
  DropAgainstMargin(margin, [this](int nAcross, double dPrediction) {
    // Drops every point not strictly inside the margin line, so a point exactly on it goes.
    return !((IsNearSide(m_side) && nAcross > dPrediction) ||
             (IsFarSide(m_side) && nAcross < dPrediction));
  });
}

void CFeatureLine::KeepNearEdge(const CFeatureLine& margin) {
  DropAgainstMargin(margin, [this](int nAcross, double dPrediction) {
    // Drops points more than 4 beyond the margin line inwards: on the left, with prediction 50,
    // across 55 goes and 54 stays.
    return (IsNearSide(m_side) && nAcross > dPrediction + 4) ||
           (IsFarSide(m_side) && nAcross < dPrediction - 4);
  });
}
