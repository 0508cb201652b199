#pragma once
// Small fixtures for the engine's tests: lines with given points, grids with given cells.

#include "engine/FeatureLine.h"
#include "engine/PixelGrid.h"

#include <initializer_list>
#include <utility>
#include <vector>

// A line of the side with the points (x, y) in this order, bounded and fitted as a scan
// would leave it.
inline CFeatureLine MakeLine(ESide nSide, const std::vector<std::pair<int, int>>& points) {
  CFeatureLine line(CPixelGrid(0, 0), nSide);
  line.m_nCount = static_cast<int>(points.size());
  line.m_pPoints = std::make_unique<CEdgePoint[]>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    line.m_pPoints[i].m_nX = points[i].first;
    line.m_pPoints[i].m_nY = points[i].second;
    line.m_pPoints[i].m_nMark = 255;
    line.ExtendBounds(line.m_pPoints[i]);
  }
  line.UpdateTolerance();
  line.Fit();
  return line;
}

// A line along the side whose across-coordinates are given for along = first, first + 1, ...
inline CFeatureLine MakeRun(ESide nSide, int nFirstAlong, const std::vector<int>& across) {
  std::vector<std::pair<int, int>> points;
  for (std::size_t i = 0; i < across.size(); ++i) {
    const int nAlong = nFirstAlong + static_cast<int>(i);
    if (nSide == ESide::Left || nSide == ESide::Right)
      points.emplace_back(across[i], nAlong);
    else
      points.emplace_back(nAlong, across[i]);
  }
  return MakeLine(nSide, points);
}

// Along-coordinates of a line's points, in order.
inline std::vector<int> Alongs(const CFeatureLine& line) {
  std::vector<int> result;
  for (int i = 0; i < line.m_nCount; ++i)
    result.push_back(line.Along(line.m_pPoints[i]));
  return result;
}

inline std::vector<int> Acrosses(const CFeatureLine& line) {
  std::vector<int> result;
  for (int i = 0; i < line.m_nCount; ++i)
    result.push_back(line.Across(line.m_pPoints[i]));
  return result;
}

// A grid filled row by row.
inline CPixelGrid MakeGrid(const std::vector<std::vector<int>>& rows) {
  CPixelGrid grid(static_cast<int>(rows.size()),
                  rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (int r = 0; r < grid.m_nRows; ++r)
    for (int c = 0; c < grid.m_nCols; ++c)
      grid.m_ppCells[r][c] = rows[r][c];
  return grid;
}
