/*
 * Groups a perforation line's points into runs by their spacing along the side, records each run's
 * centre and count, and takes the pitch as the mean distance between run centres.
 */
#include "engine/PerfRow.h"

#include "engine/FeatureLine.h"

CPerfRow::CPerfRow(const CFeatureLine& line) {
  const int n = line.m_nCount;
  const int t = line.m_nTolerance;
  const std::size_t nSize = static_cast<std::size_t>(n > 0 ? n : 0);
  m_dCentres.assign(nSize, 0.0);
  m_nCounts.assign(nSize, 0);

  const bool bVertical = line.m_side == ESide::Left || line.m_side == ESide::Right;
  const bool bKnownSide = bVertical || line.m_side == ESide::Top || line.m_side == ESide::Bottom;
  const int nExtent = bVertical ? line.m_nMaxY - line.m_nMinY : line.m_nMaxX - line.m_nMinX;
  // Long lines allow twice the tolerance between neighbours; an extent of 200 with tolerance 3
  // lets gaps up to 6 join a run.
  const int nGapLimit = nExtent < 150 ? t : 2 * t;

  int nRuns = 0;
  double dSum = 0;
  int k = 0;
  auto close = [&]() {
    if (k > 0) {
      m_dCentres[nRuns] = dSum / k;
      m_nCounts[nRuns] = k;
      ++nRuns;
    }
    dSum = 0;
    k = 0;
  };
  // A point joins the current run only when the next point follows within the limit; a larger gap
  // closes the run. On a side outside the four, every pair closes a run and no run forms.
  for (int j = 1; j < n; ++j) {
    const int nPrevious = line.Along(line.m_pPoints[j - 1]);
    if (bKnownSide && line.Along(line.m_pPoints[j]) - nPrevious <= nGapLimit) {
      dSum += nPrevious;
      ++k;
    } else {
      close();
    }
  }
  close();

  // With one run or none there is no spacing, so the pitch stays 0.
  m_nGaps = nRuns - 1;
  if (m_nGaps <= 0) {
    m_nGaps = 0;
    m_dPitch = 0.0;
    return;
  }
  // The differences sum to the last centre minus the first, so centres 10, 30 and 52 give a pitch
  // of 42 / 2 = 21.
  double dSpan = 0;
  for (int r = 1; r < nRuns; ++r)
    dSpan += m_dCentres[r] - m_dCentres[r - 1];
  m_dPitch = dSpan / m_nGaps;
}
