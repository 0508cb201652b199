#include "engine/Measurement.h"

#include <algorithm>
#include <cmath>
#include <memory>

CMeasurement::CMeasurement() = default;

CMeasurement::~CMeasurement() = default;

namespace {

// The line exactly: the copy constructor leaves the name empty and recomputes the tolerance,
// as the passes want when they derive one line from another.
std::unique_ptr<CFeatureLine> CopyLine(const std::unique_ptr<CFeatureLine>& pLine) {
  if (!pLine)
    return nullptr;
  auto pCopy = std::make_unique<CFeatureLine>(*pLine);
  pCopy->m_strName = pLine->m_strName;
  pCopy->m_nTolerance = pLine->m_nTolerance;
  return pCopy;
}

}  // namespace

CMeasurement::CMeasurement(const CMeasurement& other) { *this = other; }

CMeasurement& CMeasurement::operator=(const CMeasurement& other) {
  if (this == &other)
    return *this;
  std::copy(other.m_chEdge, other.m_chEdge + 4, m_chEdge);
  std::copy(other.m_chFrame, other.m_chFrame + 4, m_chFrame);
  for (const ESide side : kSides) {
    m_pMargin[side] = CopyLine(other.m_pMargin[side]);
    m_pFrame[side] = CopyLine(other.m_pFrame[side]);
    m_pPerf[side] = CopyLine(other.m_pPerf[side]);
    m_pPerfRow[side] =
        other.m_pPerfRow[side] ? std::make_unique<CPerfRow>(*other.m_pPerfRow[side]) : nullptr;
    m_frameFinding[side] = other.m_frameFinding[side];
    m_inkFinding[side] = other.m_inkFinding[side];
    m_bHolesHidden[side] = other.m_bHolesHidden[side];
  }
  return *this;
}

void CMeasurement::DestroyLines() {
  for (const ESide side : kSides) {
    m_pFrame[side].reset();
    m_pMargin[side].reset();
    m_pPerf[side].reset();
    m_pPerfRow[side].reset();
    m_frameFinding[side] = CFrameFinding();
    m_inkFinding[side] = CInkFinding();
    m_bHolesHidden[side] = false;
  }
}

void CMeasurement::CopyPerfLines() {
  constexpr const char* kNames[] = {"Left Perf", "Top Perf", "Right Perf", "Bottom Perf"};
  for (const ESide side : kSides) {
    m_pPerf[side] = std::make_unique<CFeatureLine>(*m_pMargin[side]);
    m_pPerf[side]->m_strName = kNames[SideIndex(side)];
  }
}

double CMeasurement::GetPerfGauge(ESide side, int nDpi) const {
  if (SideIndex(side) >= kSides.size())
    return 0;
  const CPerfRow* pRow = m_pPerfRow[side].get();
  if (pRow == nullptr || !(pRow->m_dPitch > 0))
    return 0;
  // Holes in 2 cm: 2 / 2.54 inches of dpi pixels each, over the hole spacing.
  return (2.0 * nDpi) / (pRow->m_dPitch * 2.54);
}

double CMeasurement::GetPerfGaugeUncertainty(ESide side, int nDpi) const {
  const double dGauge = GetPerfGauge(side, nDpi);
  const CPerfRow* pRow = dGauge > 0 ? m_pPerfRow[side].get() : nullptr;
  if (pRow == nullptr || !pRow->IsFitted() || !std::isfinite(dGauge))
    return 0;
  // The gauge is inversely proportional to the pitch, so their relative errors agree.
  return dGauge * pRow->m_dPitchError / pRow->m_dPitch;
}

double CMeasurement::GetDesignSize(EAxis axis, int nDpi) const {
  if (axis != EAxis::Horizontal && axis != EAxis::Vertical)
    return 0;
  const CFeatureLine* pFirst = m_pFrame[FirstSide(axis)].get();
  const CFeatureLine* pSecond = m_pFrame[SecondSide(axis)].get();
  if (pFirst == nullptr || pSecond == nullptr)
    return 0;
  // A frame without a fit has no position to measure from; a resolution below 1 none to divide by.
  if (!pFirst->m_bFitDefined || !pSecond->m_bFitDefined || nDpi <= 0)
    return 0;
  const double dDistance = std::fabs(pFirst->m_dPosition - pSecond->m_dPosition);
  if (dDistance > 0)
    return dDistance / nDpi;
  return 0;
}
