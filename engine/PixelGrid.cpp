/*
 * Builds the fixed 3 x 3 kernels and the grid's storage, and filters the grid in place. Convolve
 * replaces cells with a kernel's clipped response, and Despeckle clears responses without support.
 * Each filter reads a copy taken before it writes, so every output depends only on the grid as it
 * was. Neither filter writes the outer rows or columns, and a grid with fewer than three rows or
 * columns is left as it is.
 */
#include "engine/PixelGrid.h"

#include "engine/PassThresholds.h"

#include <algorithm>
#include <cstring>

// A negative size becomes 0. With null values every weight is 0, because make_unique
// zero-initialises the array.
CKernel::CKernel(int nSize, const float* pValues) : m_nSize(nSize > 0 ? nSize : 0) {
  m_pValues = std::make_unique<float[]>(static_cast<std::size_t>(m_nSize) * m_nSize);
  if (pValues != nullptr)
    std::copy(pValues, pValues + m_nSize * m_nSize, m_pValues.get());
}

namespace {

// The nine values are weights in row order, top row first; the list must hold nine.
std::unique_ptr<CKernel> MakeKernel(std::initializer_list<float> values) {
  return std::make_unique<CKernel>(3, values.begin());
}

}  // namespace

// Each edge kernel's weights sum to 0, so a uniform area gives no response. A frame kernel gives
// one neighbour's level minus the cell's own; for example, m_pFrameBottom gives the cell below
// minus the cell.
CKernelBank::CKernelBank() {
  m_pEdgeTop = MakeKernel({-1, -1, -1, 1, -2, 1, 1, 1, 1});
  m_pEdgeBottom = MakeKernel({1, 1, 1, 1, -2, 1, -1, -1, -1});
  m_pEdgeLeft = MakeKernel({-1, 1, 1, -1, -2, 1, -1, 1, 1});
  m_pEdgeRight = MakeKernel({1, 1, -1, 1, -2, -1, 1, 1, -1});
  m_pFrameBottom = MakeKernel({0, 0, 0, 0, -1, 0, 0, 1, 0});
  m_pFrameTop = MakeKernel({0, 1, 0, 0, -1, 0, 0, 0, 0});
  m_pFrameRight = MakeKernel({0, 0, 0, 0, -1, 1, 0, 0, 0});
  m_pFrameLeft = MakeKernel({0, 0, 0, 1, -1, 0, 0, 0, 0});
  m_pNeighbours = MakeKernel({1, 1, 1, 1, 0, 1, 1, 1, 1});
}

// If either size is not positive, the grid is 0 x 0 with no storage. The cells are left unset, so
// every caller must fill them. Each row pointer points into the one block.
void CPixelGrid::Allocate(int nRows, int nCols) {
  m_nRows = nRows > 0 && nCols > 0 ? nRows : 0;
  m_nCols = nRows > 0 && nCols > 0 ? nCols : 0;
  if (m_nRows == 0)
    return;
  // One block for all rows: the grid is copied for every filter, so keep copies cheap.
  m_pStorage = std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(m_nRows) * m_nCols);
  m_ppCells = new int*[m_nRows];
  for (int r = 0; r < m_nRows; ++r)
    m_ppCells[r] = m_pStorage.get() + static_cast<std::size_t>(r) * m_nCols;
}

// The cells must be zeroed here because Allocate leaves them unset.
CPixelGrid::CPixelGrid(int nRows, int nCols) {
  Allocate(nRows, nCols);
  if (m_nRows > 0)
    std::fill(m_pStorage.get(), m_pStorage.get() + static_cast<std::size_t>(m_nRows) * m_nCols, 0);
}

CPixelGrid::CPixelGrid(const CPixelGrid& other) {
  Allocate(other.m_nRows, other.m_nCols);
  for (int r = 0; r < m_nRows; ++r)
    std::memcpy(m_ppCells[r], other.m_ppCells[r], sizeof(int) * m_nCols);
}

// Only the row-pointer table is freed by hand; m_pStorage frees the cells.
CPixelGrid::~CPixelGrid() { delete[] m_ppCells; }

void CPixelGrid::Convolve(const CKernel& kernel, double dScale) {
  // Without the copy, later sums would read neighbours that were already overwritten.
  const CPixelGrid source(*this);
  const int n = kernel.m_nSize;
  if (n == 3) {
    // Every kernel in use: the sum written out, in the same order as below.
    const float* w = kernel.m_pValues.get();
    for (int row = 1; row <= m_nRows - 2; ++row) {
      const int* p0 = source.m_ppCells[row - 1];
      const int* p1 = source.m_ppCells[row];
      const int* p2 = source.m_ppCells[row + 1];
      int* pOut = m_ppCells[row];
      for (int c = 1; c <= m_nCols - 2; ++c) {
        float fSum = 0.0f;
        fSum += w[0] * static_cast<float>(p0[c - 1]);
        fSum += w[1] * static_cast<float>(p0[c]);
        fSum += w[2] * static_cast<float>(p0[c + 1]);
        fSum += w[3] * static_cast<float>(p1[c - 1]);
        fSum += w[4] * static_cast<float>(p1[c]);
        fSum += w[5] * static_cast<float>(p1[c + 1]);
        fSum += w[6] * static_cast<float>(p2[c - 1]);
        fSum += w[7] * static_cast<float>(p2[c]);
        fSum += w[8] * static_cast<float>(p2[c + 1]);
        // With scale 4, a sum of 40 stores 160 and a sum of 80 stores 255. A sum of 20 is at or
        // below RESPONSE_FLOOR and stores 0.
        pOut[c] = ResponseOfSum(fSum, dScale);
      }
    }
    return;
  }
  // Here the window starts one row and one column before the cell and spans n of each. Weights
  // past the bottom or right edge are skipped.
  for (int row = 1; row <= m_nRows - 2; ++row) {
    int* pOut = m_ppCells[row];
    for (int column = 1; column <= m_nCols - 2; ++column) {
      float fSum = 0.0f;
      for (int k = 0; k < n; ++k) {
        const int nSourceRow = row - 1 + k;
        // Weights beyond the grid's edge have no cell to weigh.
        if (nSourceRow >= m_nRows)
          continue;
        const int* pIn = source.m_ppCells[nSourceRow];
        for (int l = 0; l < n; ++l) {
          const int nSourceColumn = column - 1 + l;
          if (nSourceColumn >= m_nCols)
            continue;
          fSum += kernel.At(k, l) * static_cast<float>(pIn[nSourceColumn]);
        }
      }
      pOut[column] = ResponseOfSum(fSum, dScale);
    }
  }
}

// A positive cell is cleared when fewer than two of its eight neighbours reach DESPECKLE_LEVEL.
// Each cell is judged on the copy, so clearing one cell does not change the verdict for its
// neighbours.
void CPixelGrid::Despeckle() {
  const CPixelGrid source(*this);
  for (int row = 1; row <= m_nRows - 2; ++row)
    for (int column = 1; column <= m_nCols - 2; ++column)
      if (source.m_ppCells[row][column] > 0 && !source.HasSupport(row, column, DESPECKLE_LEVEL))
        m_ppCells[row][column] = 0;
}

// The method counts the neighbours below the threshold. Fewer than seven of eight means at least
// two reach it. A corner cell has five neighbours outside the grid, which count as below, so two
// of its three inner neighbours must reach the threshold.
bool CPixelGrid::HasSupport(int nRow, int nColumn, int nThreshold) const {
  int nBelow = 0;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0)
        continue;
      const int r = nRow + dr;
      const int c = nColumn + dc;
      // A neighbour outside the grid gives no support.
      if (r < 0 || r >= m_nRows || c < 0 || c >= m_nCols || m_ppCells[r][c] < nThreshold)
        ++nBelow;
    }
  return nBelow < 7;
}
