#include "engine/Measurement.h"

#include <memory>

CMeasurement::CMeasurement() = default;

CMeasurement::~CMeasurement() {
  // Slot order: margins, frames, perforation lines, perforation rows.
  m_pMargin[ESide::Left].reset();
  m_pMargin[ESide::Right].reset();
  m_pMargin[ESide::Top].reset();
  m_pMargin[ESide::Bottom].reset();
  m_pFrame[ESide::Left].reset();
  m_pFrame[ESide::Right].reset();
  m_pFrame[ESide::Top].reset();
  m_pFrame[ESide::Bottom].reset();
  m_pPerf[ESide::Left].reset();
  m_pPerf[ESide::Right].reset();
  m_pPerf[ESide::Top].reset();
  m_pPerf[ESide::Bottom].reset();
  m_pPerfRow[ESide::Left].reset();
  m_pPerfRow[ESide::Right].reset();
  m_pPerfRow[ESide::Top].reset();
  m_pPerfRow[ESide::Bottom].reset();
}

void CMeasurement::DestroyLines() {
  m_pFrame[ESide::Left].reset();
  m_pFrame[ESide::Right].reset();
  m_pFrame[ESide::Top].reset();
  m_pFrame[ESide::Bottom].reset();
  m_pMargin[ESide::Left].reset();
  m_pMargin[ESide::Right].reset();
  m_pMargin[ESide::Top].reset();
  m_pMargin[ESide::Bottom].reset();
  m_pPerf[ESide::Left].reset();
  m_pPerf[ESide::Right].reset();
  m_pPerf[ESide::Top].reset();
  m_pPerf[ESide::Bottom].reset();
  m_pPerfRow[ESide::Left].reset();
  m_pPerfRow[ESide::Right].reset();
  m_pPerfRow[ESide::Top].reset();
  m_pPerfRow[ESide::Bottom].reset();
}

void CMeasurement::CopyPerfLines() {
  m_pPerf[ESide::Left] = std::make_unique<CFeatureLine>(*m_pMargin[ESide::Left]);
  m_pPerf[ESide::Left]->m_strName = "Left Perf";
  m_pPerf[ESide::Top] = std::make_unique<CFeatureLine>(*m_pMargin[ESide::Top]);
  m_pPerf[ESide::Top]->m_strName = "Top Perf";
  m_pPerf[ESide::Right] = std::make_unique<CFeatureLine>(*m_pMargin[ESide::Right]);
  m_pPerf[ESide::Right]->m_strName = "Right Perf";
  m_pPerf[ESide::Bottom] = std::make_unique<CFeatureLine>(*m_pMargin[ESide::Bottom]);
  m_pPerf[ESide::Bottom]->m_strName = "Bottom Perf";
}
