// Perforation gauge and design size of a finished measurement.

#include "engine/Measurement.h"

#include <cmath>

double CMeasurement::GetPerfGauge(char chSide, int nDpi) const {
  const CPerfRow* pRow = nullptr;
  switch (chSide) {
    case 'L':
      pRow = m_pPerfRow[ESide::Left].get();
      break;
    case 'T':
      pRow = m_pPerfRow[ESide::Top].get();
      break;
    case 'R':
      pRow = m_pPerfRow[ESide::Right].get();
      break;
    case 'B':
      pRow = m_pPerfRow[ESide::Bottom].get();
      break;
    default:
      return 0;
  }
  if (pRow == nullptr || !(pRow->m_dPitch > 0))
    return 0;
  // Holes in 2 cm: 2 / 2.54 inches of dpi pixels each, over the hole spacing.
  return (2.0 * nDpi) / (pRow->m_dPitch * 2.54);
}

double CMeasurement::GetDesignSize(char chAxis, int nDpi) const {
  const CFeatureLine* pFirst = nullptr;
  const CFeatureLine* pSecond = nullptr;
  switch (chAxis) {
    case 'H':
      pFirst = m_pFrame[ESide::Left].get();
      pSecond = m_pFrame[ESide::Right].get();
      break;
    case 'V':
      pFirst = m_pFrame[ESide::Top].get();
      pSecond = m_pFrame[ESide::Bottom].get();
      break;
    default:
      return 0;
  }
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
