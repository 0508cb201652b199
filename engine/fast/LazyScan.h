#pragma once
// The scan construction of a feature line over lazily computed responses: each scan line
// skips 16 cells at a time while none of them can answer, and looks at single cells from its
// first strong response on.

#include "engine/FeatureLine.h"
#include "engine/fast/LazyGrid.h"

#include <memory>
#include <vector>

namespace fastpass {

// One scan: a kernel's responses (despeckled or not) scanned for one side.
class CScanJob {
public:
  CScanJob(const CWholeKernel& kernel, bool bDespeckle, ESide side)
      : m_pKernel(&kernel), m_bDespeckle(bDespeckle), m_side(side) {}

  const CWholeKernel* m_pKernel;
  bool m_bDespeckle;
  ESide m_side;
  std::vector<CEdgePoint> m_points;  // in scan-line order, as the scan construction finds them
};

// Runs the jobs, sharing the gray rows between scans that sweep the same rows.
void RunScans(const CGrayLevels& gray, const std::vector<CScanJob*>& jobs);

// The line the scan construction makes from these points.
std::unique_ptr<CFeatureLine> MakeScannedLine(ESide side, const std::vector<CEdgePoint>& points);

}  // namespace fastpass
