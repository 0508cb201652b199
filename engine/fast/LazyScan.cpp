#include "engine/fast/LazyScan.h"

#include "engine/PixelGrid.h"

#include <cstdint>

namespace fastpass {

namespace {

constexpr int LANES = CWholeKernel::LANES;

bool Inside(ESide side, int i, const CGrayLevels& gray) {
  switch (side) {
    case ESide::Left:
      return i < gray.m_nCols / 2;
    case ESide::Right:
      return i > gray.m_nCols / 2;
    case ESide::Top:
      return i < gray.m_nRows / 2;
    default:
      return i > gray.m_nRows / 2;
  }
}

// The rest of one scan line from cell i on, with the running maximum and its position so far:
// the position where the line yields its point, or -1 for none.
int Continue(const CResponses& responses, ESide side, int nLine, int i, int nMax, int nAt) {
  const bool bVertical = side == ESide::Left || side == ESide::Right;
  const int nDirection = side == ESide::Left || side == ESide::Top ? 1 : -1;
  for (; Inside(side, i, responses.m_gray); i += nDirection) {
    const int v = bVertical ? responses.Final(nLine, i) : responses.Final(i, nLine);
    if (v < nMax)
      return nAt;
    if (v > STRONG_RESPONSE) {
      nMax = v;
      nAt = i;
    }
  }
  return -1;
}

// Cell by cell, for lines the blocks do not cover.
int ScanWhole(const CResponses& responses, ESide side, int nLine) {
  const CGrayLevels& gray = responses.m_gray;
  switch (side) {
    case ESide::Left:
    case ESide::Top:
      return Continue(responses, side, nLine, 1, 0, -1);
    case ESide::Right:
      return Continue(responses, side, nLine, gray.m_nCols - 1, 0, -1);
    default:
      return Continue(responses, side, nLine, gray.m_nRows - 1, 0, -1);
  }
}

// One row of a left or right scan. Before the first strong response nothing happens at a
// cell, so blocks without a sum strong enough are passed over whole.
int ScanRow(CGrayRows& rows, const CResponses& responses, ESide side, int y) {
  const CGrayLevels& gray = responses.m_gray;
  const CWholeKernel& kernel = responses.m_kernel;
  const int W = gray.m_nCols;
  const int nHalf = W / 2;
  if (y > gray.m_nRows - 2)
    return ScanWhole(responses, side, y);
  std::int16_t sums[LANES];
  // The three gray rows around the row, and the columns ready in all of them.
  const std::uint8_t* around[3] = {};
  int nReadyFirst = 0;
  int nReadyEnd = 0;
  auto strongBlock = [&](int nFirst) {
    if (nFirst - 1 < nReadyFirst || nFirst + LANES + 1 > nReadyEnd)
      rows.ThreeRows(y, nFirst - 1, nFirst + LANES + 1, around, nReadyFirst, nReadyEnd);
    return kernel.StrongBlock(around[0] + nFirst - 1, around[1] + nFirst - 1,
                              around[2] + nFirst - 1, sums);
  };
  if (side == ESide::Left) {
    int i = 1;
    for (;;) {
      while (i + LANES - 1 < nHalf && i + LANES - 1 <= W - 2) {
        if (!strongBlock(i)) {
          i += LANES;
          continue;
        }
        int nLane = 0;
        while (sums[nLane] < kernel.m_nStrong)
          ++nLane;
        i += nLane;
        break;
      }
      if (!(i < nHalf))
        return -1;
      const int v = responses.Final(y, i);
      if (v > STRONG_RESPONSE)
        return Continue(responses, side, y, i + 1, v, i);
      ++i;
    }
  }
  int i = W - 1;
  for (;;) {
    while (i - (LANES - 1) > nHalf && i <= W - 2) {
      const int nFirst = i - (LANES - 1);
      if (!strongBlock(nFirst)) {
        i -= LANES;
        continue;
      }
      int nLane = LANES - 1;
      while (sums[nLane] < kernel.m_nStrong)
        --nLane;
      i = nFirst + nLane;
      break;
    }
    if (!(i > nHalf))
      return -1;
    const int v = responses.Final(y, i);
    if (v > STRONG_RESPONSE)
      return Continue(responses, side, y, i - 1, v, i);
    --i;
  }
}

void CollectPoints(CScanJob& job, const std::vector<int>& at, int nLines) {
  const bool bVertical = job.m_side == ESide::Left || job.m_side == ESide::Right;
  job.m_points.clear();
  for (int nLine = 1; nLine <= nLines - 1; ++nLine) {
    const int nAt = at[static_cast<std::size_t>(nLine)];
    if (nAt < 0)
      continue;
    CEdgePoint point;
    point.m_nX = bVertical ? nAt : nLine;
    point.m_nY = bVertical ? nLine : nAt;
    point.m_nMark = 255;
    job.m_points.push_back(point);
  }
}

// Left and right scans row by row, so that they share the three gray rows around each row.
void SweepRows(const CGrayLevels& gray, const std::vector<CScanJob*>& jobs) {
  const int H = gray.m_nRows;
  CGrayRows rows(gray);
  std::vector<CResponses> responses;
  std::vector<std::vector<int>> at;
  for (const CScanJob* pJob : jobs) {
    responses.emplace_back(gray, *pJob->m_pKernel, pJob->m_bDespeckle);
    at.emplace_back(static_cast<std::size_t>(H > 0 ? H : 0), -1);
  }
  for (int y = 1; y <= H - 1; ++y)
    for (std::size_t j = 0; j < jobs.size(); ++j)
      at[j][static_cast<std::size_t>(y)] = ScanRow(rows, responses[j], jobs[j]->m_side, y);
  for (std::size_t j = 0; j < jobs.size(); ++j)
    CollectPoints(*jobs[j], at[j], H);
}

// Top or bottom scans (all of one side) row by row, LANES adjacent columns to a block.
void SweepColumns(const CGrayLevels& gray, const std::vector<CScanJob*>& jobs, ESide side) {
  const int H = gray.m_nRows;
  const int W = gray.m_nCols;
  const int nDirection = side == ESide::Top ? 1 : -1;
  // Blocks cover the columns 1 .. LANES * nChunks, all interior; the rest go cell by cell.
  const int nChunks = W >= 2 ? (W - 2) / LANES : 0;
  CGrayRows rows(gray);

  struct CColumnState {
    CResponses m_responses;
    std::vector<int> m_at;
    std::vector<std::uint32_t> m_lanes;  // per chunk: columns still before their first strong cell
    std::vector<int> m_active;           // chunks with such columns
  };
  std::vector<CColumnState> states;
  for (const CScanJob* pJob : jobs) {
    CColumnState state{
        CResponses(gray, *pJob->m_pKernel, pJob->m_bDespeckle),
        std::vector<int>(static_cast<std::size_t>(W > 0 ? W : 0), -1),
        std::vector<std::uint32_t>(static_cast<std::size_t>(nChunks), (1u << LANES) - 1),
        {}};
    for (int k = 0; k < nChunks; ++k)
      state.m_active.push_back(k);
    for (int x = 1 + LANES * nChunks; x <= W - 1; ++x)
      state.m_at[static_cast<std::size_t>(x)] = ScanWhole(state.m_responses, side, x);
    states.push_back(std::move(state));
  }

  // One cell of a column before its first strong response: a strong one starts the rest of
  // the column's scan.
  auto visit = [&](CColumnState& state, int k, int nLane, int y) {
    const int x = 1 + LANES * k + nLane;
    const int v = state.m_responses.Final(y, x);
    if (v <= STRONG_RESPONSE)
      return;
    state.m_at[static_cast<std::size_t>(x)] =
        Continue(state.m_responses, side, x, y + nDirection, v, y);
    state.m_lanes[static_cast<std::size_t>(k)] &= ~(1u << nLane);
  };

  int y = side == ESide::Top ? 1 : H - 1;
  // The bottom scans start on the last row, which holds gray levels.
  if (side == ESide::Bottom && Inside(side, y, gray)) {
    for (CColumnState& state : states)
      for (int k = 0; k < nChunks; ++k)
        for (int nLane = 0; nLane < LANES; ++nLane)
          visit(state, k, nLane, y);
    y += nDirection;
  }
  std::int16_t sums[LANES];
  const std::uint8_t* around[3] = {};
  for (; Inside(side, y, gray); y += nDirection) {
    bool bAny = false;
    int nReadyFirst = 0;
    int nReadyEnd = 0;
    for (CColumnState& state : states) {
      std::size_t nKept = 0;
      for (const int k : state.m_active) {
        std::uint32_t& lanes = state.m_lanes[static_cast<std::size_t>(k)];
        if (lanes == 0)
          continue;
        const CWholeKernel& kernel = state.m_responses.m_kernel;
        const int x0 = 1 + LANES * k;
        if (x0 - 1 < nReadyFirst || x0 + LANES + 1 > nReadyEnd)
          rows.ThreeRows(y, x0 - 1, x0 + LANES + 1, around, nReadyFirst, nReadyEnd);
        if (kernel.StrongBlock(around[0] + x0 - 1, around[1] + x0 - 1, around[2] + x0 - 1, sums))
          for (int nLane = 0; nLane < LANES; ++nLane)
            if ((lanes >> nLane & 1u) != 0 && sums[nLane] >= kernel.m_nStrong)
              visit(state, k, nLane, y);
        if (lanes != 0)
          state.m_active[nKept++] = k;
      }
      state.m_active.resize(nKept);
      bAny = bAny || nKept > 0;
    }
    if (!bAny)
      break;
  }
  for (std::size_t j = 0; j < jobs.size(); ++j)
    CollectPoints(*jobs[j], states[j].m_at, W);
}

}  // namespace

void RunScans(const CGrayLevels& gray, const std::vector<CScanJob*>& jobs) {
  CSideArray<std::vector<CScanJob*>> sides;
  for (CScanJob* pJob : jobs) {
    if (SideIndex(pJob->m_side) < kSides.size())
      sides[pJob->m_side].push_back(pJob);
    else
      pJob->m_points.clear();  // the scan construction finds nothing for another side
  }
  std::vector<CScanJob*> rowJobs = sides[ESide::Left];
  rowJobs.insert(rowJobs.end(), sides[ESide::Right].begin(), sides[ESide::Right].end());
  if (!rowJobs.empty())
    SweepRows(gray, rowJobs);
  if (!sides[ESide::Top].empty())
    SweepColumns(gray, sides[ESide::Top], ESide::Top);
  if (!sides[ESide::Bottom].empty())
    SweepColumns(gray, sides[ESide::Bottom], ESide::Bottom);
}

std::unique_ptr<CFeatureLine> MakeScannedLine(ESide side, const std::vector<CEdgePoint>& points) {
  // A scan of an empty grid gives the side and no points; the points are then set as the
  // scan would have set them.
  const CPixelGrid empty(0, 0);
  auto pLine = std::make_unique<CFeatureLine>(empty, side);
  CFeatureLine& line = *pLine;
  line.m_nCount = static_cast<int>(points.size());
  line.m_pPoints = std::make_unique<CEdgePoint[]>(points.size());
  line.m_nMinX = 99999;
  line.m_nMaxX = -1;
  line.m_nMinY = 99999;
  line.m_nMaxY = -1;
  for (int j = 0; j < line.m_nCount; ++j) {
    line.m_pPoints[static_cast<std::size_t>(j)] = points[static_cast<std::size_t>(j)];
    line.ExtendBounds(points[static_cast<std::size_t>(j)]);
  }
  line.UpdateTolerance();
  line.Fit();
  return pLine;
}

}  // namespace fastpass
