#pragma once
// Measurements built by hand: lines placed at given positions, without an image.

#include "engine/Measurement.h"
#include "engine/PixelGrid.h"

#include <cmath>
#include <memory>

inline std::unique_ptr<CFeatureLine> MakeLine(int nSide, double dPosition, bool bDefined = true) {
  CPixelGrid grid(3, 3);
  auto pLine = std::make_unique<CFeatureLine>(grid, nSide);
  pLine->m_dPosition = dPosition;
  pLine->m_dSlope = 1e-6;
  pLine->m_dIntercept = dPosition;
  pLine->m_bFitDefined = bDefined && std::isfinite(dPosition);
  return pLine;
}

// Margins left, top, right, bottom around a design of the given size; the stamp's
// left and top edges at 0.
inline std::unique_ptr<CMeasurement> MakeMeasurement(double dLeft, double dTop, double dRight,
                                                     double dBottom, double dDesignWidth = 100,
                                                     double dDesignHeight = 100) {
  auto p = std::make_unique<CMeasurement>();
  p->m_pMargin[ESide::Left] = MakeLine(SIDE_LEFT, 0);
  p->m_pFrame[ESide::Left] = MakeLine(SIDE_LEFT, dLeft);
  p->m_pFrame[ESide::Right] = MakeLine(SIDE_RIGHT, dLeft + dDesignWidth);
  p->m_pMargin[ESide::Right] = MakeLine(SIDE_RIGHT, dLeft + dDesignWidth + dRight);
  p->m_pMargin[ESide::Top] = MakeLine(SIDE_TOP, 0);
  p->m_pFrame[ESide::Top] = MakeLine(SIDE_TOP, dTop);
  p->m_pFrame[ESide::Bottom] = MakeLine(SIDE_BOTTOM, dTop + dDesignHeight);
  p->m_pMargin[ESide::Bottom] = MakeLine(SIDE_BOTTOM, dTop + dDesignHeight + dBottom);
  return p;
}
