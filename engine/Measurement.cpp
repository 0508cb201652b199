#include "engine/Measurement.h"

#include <memory>

CMeasurement::CMeasurement() = default;

CMeasurement::~CMeasurement() {
  // Slot order: margins, frames, perforation lines, perforation rows.
  m_pLeftMargin.reset();
  m_pRightMargin.reset();
  m_pTopMargin.reset();
  m_pBottomMargin.reset();
  m_pLeftFrame.reset();
  m_pRightFrame.reset();
  m_pTopFrame.reset();
  m_pBottomFrame.reset();
  m_pLeftPerf.reset();
  m_pRightPerf.reset();
  m_pTopPerf.reset();
  m_pBottomPerf.reset();
  m_pLeftPerfRow.reset();
  m_pRightPerfRow.reset();
  m_pTopPerfRow.reset();
  m_pBottomPerfRow.reset();
}

void CMeasurement::DestroyLines() {
  m_pLeftFrame.reset();
  m_pRightFrame.reset();
  m_pTopFrame.reset();
  m_pBottomFrame.reset();
  m_pLeftMargin.reset();
  m_pRightMargin.reset();
  m_pTopMargin.reset();
  m_pBottomMargin.reset();
  m_pLeftPerf.reset();
  m_pRightPerf.reset();
  m_pTopPerf.reset();
  m_pBottomPerf.reset();
  m_pLeftPerfRow.reset();
  m_pRightPerfRow.reset();
  m_pTopPerfRow.reset();
  m_pBottomPerfRow.reset();
}

void CMeasurement::CopyPerfLines() {
  m_pLeftPerf = std::make_unique<CFeatureLine>(*m_pLeftMargin);
  m_pLeftPerf->m_strName = "Left Perf";
  m_pTopPerf = std::make_unique<CFeatureLine>(*m_pTopMargin);
  m_pTopPerf->m_strName = "Top Perf";
  m_pRightPerf = std::make_unique<CFeatureLine>(*m_pRightMargin);
  m_pRightPerf->m_strName = "Right Perf";
  m_pBottomPerf = std::make_unique<CFeatureLine>(*m_pBottomMargin);
  m_pBottomPerf->m_strName = "Bottom Perf";
}
