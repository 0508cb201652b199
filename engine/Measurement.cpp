#include "Measurement.h"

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
