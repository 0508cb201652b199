#pragma once
// Measurements built by hand: lines placed at given positions, without an image.

#include "engine/Measurement.h"
#include "engine/PixelGrid.h"

#include <cmath>
#include <memory>

inline std::unique_ptr<CFeatureLine> MakeLine(ESide nSide, double dPosition, bool bDefined = true) {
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
  p->m_pMargin[ESide::Left] = MakeLine(ESide::Left, 0);
  p->m_pFrame[ESide::Left] = MakeLine(ESide::Left, dLeft);
  p->m_pFrame[ESide::Right] = MakeLine(ESide::Right, dLeft + dDesignWidth);
  p->m_pMargin[ESide::Right] = MakeLine(ESide::Right, dLeft + dDesignWidth + dRight);
  p->m_pMargin[ESide::Top] = MakeLine(ESide::Top, 0);
  p->m_pFrame[ESide::Top] = MakeLine(ESide::Top, dTop);
  p->m_pFrame[ESide::Bottom] = MakeLine(ESide::Bottom, dTop + dDesignHeight);
  p->m_pMargin[ESide::Bottom] = MakeLine(ESide::Bottom, dTop + dDesignHeight + dBottom);
  return p;
}
