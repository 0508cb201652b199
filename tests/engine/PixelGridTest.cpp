/*
 * Checks CPixelGrid's filtering. Convolve correlates each interior cell with a CKernelBank mask.
 * Sums of 25 or less become 0; larger sums are scaled, truncated and capped at 255, and border
 * cells keep their values. Despeckle clears cells lacking two neighbours of at least 25, judging
 * every cell on the grid as it stood before the pass. The tests also check that the three-by-three
 * path agrees with a general kernel, that copies are deep, and that tiny or negative sizes cause
 * no fault.
 */
#include "tests/engine/LineMaker.h"
#include "engine/PixelGrid.h"

#include <gtest/gtest.h>

namespace {

// Fills every cell, border included, with one value.
CPixelGrid Uniform(int nRows, int nCols, int nValue) {
  CPixelGrid grid(nRows, nCols);
  for (int r = 0; r < nRows; ++r)
    for (int c = 0; c < nCols; ++c)
      grid.m_ppCells[r][c] = nValue;
  return grid;
}

// Columns 0..nStep-1 hold nLeft, the others nRight.
CPixelGrid VerticalStep(int nRows, int nCols, int nStep, int nLeft, int nRight) {
  CPixelGrid grid(nRows, nCols);
  for (int r = 0; r < nRows; ++r)
    for (int c = 0; c < nCols; ++c)
      grid.m_ppCells[r][c] = c < nStep ? nLeft : nRight;
  return grid;
}

// Copies row r into a vector so a whole row can be compared at once.
std::vector<int> Row(const CPixelGrid& grid, int r) {
  return std::vector<int>(grid.m_ppCells[r], grid.m_ppCells[r] + grid.m_nCols);
}

TEST(KernelBank, KernelsAreCorrelationMasksRowByRow) {
  const CKernelBank bank;
  // Top row of the left-edge mask weighs the upper-left neighbour -1, the upper-right +1.
  EXPECT_EQ(bank.m_pEdgeLeft->At(0, 0), -1.0f);
  EXPECT_EQ(bank.m_pEdgeLeft->At(0, 2), 1.0f);
  // At takes row, then column.
  EXPECT_EQ(bank.m_pEdgeTop->At(1, 1), -2.0f);
  EXPECT_EQ(bank.m_pFrameTop->At(0, 1), 1.0f);
  EXPECT_EQ(bank.m_pFrameBottom->At(2, 1), 1.0f);
  EXPECT_EQ(bank.m_pNeighbours->At(1, 1), 0.0f);
  // The neighbours mask is 3 x 3 with a zero centre, so only the eight surrounding cells count.
  EXPECT_EQ(bank.m_pNeighbours->m_nSize, 3);
}

TEST(PixelGrid, UniformGridGivesNoEdgeResponse) {
  const CKernelBank bank;
  const CKernel* kernels[] = {bank.m_pEdgeTop.get(),     bank.m_pEdgeBottom.get(),
                              bank.m_pEdgeLeft.get(),    bank.m_pEdgeRight.get(),
                              bank.m_pFrameBottom.get(), bank.m_pFrameTop.get(),
                              bank.m_pFrameRight.get(),  bank.m_pFrameLeft.get()};
  for (const CKernel* pKernel : kernels) {
    CPixelGrid grid = Uniform(5, 5, 200);
    grid.Convolve(*pKernel, 4.0);
    // Only interior cells 1 to 3 are checked, since Convolve leaves the rim at 200.
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(grid.m_ppCells[r][c], 0);
  }
}

TEST(PixelGrid, NeighbourSumAnswersAboveTwentyFiveAndCaps) {
  const CKernelBank bank;
  const struct {
    int nGray, nExpected;
  } cases[] = {{3, 0}, {4, 32}, {31, 248}, {32, 255}, {200, 255}};
  for (const auto& c : cases) {
    CPixelGrid grid = Uniform(4, 4, c.nGray);
    grid.Convolve(*bank.m_pNeighbours, 1.0);
    EXPECT_EQ(grid.m_ppCells[1][2], c.nExpected) << "gray " << c.nGray;
  }
}

TEST(PixelGrid, EdgeMasksAnswerOnlyTheirOwnDirection) {
  const CKernelBank bank;
  CPixelGrid left = VerticalStep(5, 8, 4, 0, 100);
  left.Convolve(*bank.m_pEdgeLeft, 1.0);
  // Columns 3 and 4 straddle the rise from 0 to 100 and cap at 255, while the border columns keep
  // 0 and 100.
  EXPECT_EQ(Row(left, 2), (std::vector<int>{0, 0, 0, 255, 255, 0, 0, 100}));
  CPixelGrid right = VerticalStep(5, 8, 4, 0, 100);
  right.Convolve(*bank.m_pEdgeRight, 1.0);
  // The right-edge mask answers nothing to this rise; only border column 7 keeps its 100.
  EXPECT_EQ(Row(right, 2), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 100}));
}

TEST(PixelGrid, FrameStepAnswersAboveTwentyFiveGrayLevels) {
  const CKernelBank bank;
  const struct {
    int nLeft, nRight, nExpected;
  } cases[] = {{125, 100, 0}, {126, 100, 104}, {200, 100, 255}};
  for (const auto& c : cases) {
    CPixelGrid grid = VerticalStep(3, 6, 3, c.nLeft, c.nRight);
    grid.Convolve(*bank.m_pFrameLeft, 4.0);
    EXPECT_EQ(grid.m_ppCells[1][3], c.nExpected) << c.nLeft << " to " << c.nRight;
    // Column 2 sees the step only on its right side and answers 0.
    EXPECT_EQ(grid.m_ppCells[1][2], 0);
  }
}

TEST(PixelGrid, ConvolveLeavesTheBorderCells) {
  const CKernelBank bank;
  CPixelGrid grid = MakeGrid({{1, 2, 3, 4}, {5, 90, 0, 8}, {9, 0, 90, 12}, {13, 14, 15, 16}});
  grid.Convolve(*bank.m_pEdgeLeft, 1.0);
  EXPECT_EQ(Row(grid, 0), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Row(grid, 3), (std::vector<int>{13, 14, 15, 16}));
  EXPECT_EQ(grid.m_ppCells[1][0], 5);
  EXPECT_EQ(grid.m_ppCells[2][3], 12);
}

TEST(PixelGrid, ConvolveSumsInSinglePrecision) {
  // 2^24 + 27 is not a float: it rounds to 2^24 + 28, so the step answers 28, not 27.
  const CKernelBank bank;
  CPixelGrid grid = VerticalStep(3, 4, 1, 16777216 + 27, 16777216);
  grid.Convolve(*bank.m_pFrameLeft, 1.0);
  EXPECT_EQ(grid.m_ppCells[1][1], 28);
}

TEST(PixelGrid, ConvolveTruncatesTheScaledSum) {
  // Sum 26 scaled by 0.99 gives 25.74, stored as 25; a negative scale stores 0.
  const CKernelBank bank;
  const struct {
    double dScale;
    int nExpected;
  } cases[] = {{0.99, 25}, {1.0, 26}, {-1.0, 0}, {1e300, 255}};
  for (const auto& c : cases) {
    CPixelGrid grid = VerticalStep(3, 4, 1, 126, 100);
    grid.Convolve(*bank.m_pFrameLeft, c.dScale);
    EXPECT_EQ(grid.m_ppCells[1][1], c.nExpected) << c.dScale;
  }
}

TEST(PixelGrid, ThreeByThreeKernelsMatchTheGeneralSum) {
  // A larger kernel is anchored at its top-left weight, so a 5 x 5 kernel holding a 3 x 3
  // one in its corner weighs the same cells in the same order.
  const CKernelBank bank;
  const CKernel* kernels[] = {bank.m_pEdgeTop.get(), bank.m_pEdgeRight.get(),
                              bank.m_pFrameLeft.get(), bank.m_pNeighbours.get()};
  // A fixed linear congruential sequence fills the grid with repeatable gray levels from 0 to 255.
  unsigned nState = 12345;
  CPixelGrid grid(9, 11);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 11; ++c) {
      nState = nState * 1103515245u + 12345u;
      grid.m_ppCells[r][c] = static_cast<int>(nState >> 16) % 256;
    }
  for (const CKernel* pKernel : kernels) {
    float values[25] = {};
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l)
        values[5 * k + l] = pKernel->At(k, l);
    const CKernel wide(5, values);
    for (double dScale : {1.0, 4.0, 0.37}) {
      // Each path starts from its own copy of the same grid; the scale 0.37 checks that truncation
      // also matches for fractional scales.
      CPixelGrid fast(grid);
      CPixelGrid plain(grid);
      fast.Convolve(*pKernel, dScale);
      plain.Convolve(wide, dScale);
      for (int r = 0; r < 9; ++r)
        EXPECT_EQ(Row(fast, r), Row(plain, r));
    }
  }
}

TEST(PixelGrid, DespeckleClearsIsolatedResponses) {
  CPixelGrid lone = MakeGrid(
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 200, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
  lone.Despeckle();
  EXPECT_EQ(lone.m_ppCells[2][2], 0);

  // Two neighbours of 25 or more support the cell; one does not.
  CPixelGrid pair = MakeGrid(
      {{0, 0, 0, 0, 0}, {0, 25, 0, 0, 0}, {0, 0, 200, 0, 0}, {0, 0, 0, 30, 0}, {0, 0, 0, 0, 0}});
  pair.Despeckle();
  EXPECT_EQ(pair.m_ppCells[2][2], 200);
  CPixelGrid weak = MakeGrid(
      {{0, 0, 0, 0, 0}, {0, 24, 0, 0, 0}, {0, 0, 200, 0, 0}, {0, 0, 0, 30, 0}, {0, 0, 0, 0, 0}});
  weak.Despeckle();
  // Since 24 is below 25, only the 30 supports the centre, which is not enough.
  EXPECT_EQ(weak.m_ppCells[2][2], 0);
}

TEST(PixelGrid, DespeckleDecidesOnTheUnchangedGrid) {
  // Three responses in a row: the middle one is supported by both ends, each end only by the
  // middle. The ends are cleared, and the middle keeps its value though its support is gone.
  CPixelGrid grid = MakeGrid(
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 90, 90, 90, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
  grid.Despeckle();
  EXPECT_EQ(Row(grid, 2), (std::vector<int>{0, 0, 90, 0, 0}));
}

TEST(PixelGrid, CopyIsDeep) {
  CPixelGrid grid = Uniform(3, 3, 7);
  const CPixelGrid copy(grid);
  grid.m_ppCells[1][1] = 99;
  // Changing the source after copying leaves the copy's cells alone.
  EXPECT_EQ(copy.m_ppCells[1][1], 7);
}

TEST(PixelGrid, DegenerateGridsFilterWithoutFault) {
  const CKernelBank bank;
  for (int nRows : {0, 1, 2})
    for (int nCols : {0, 1, 2}) {
      CPixelGrid grid(nRows, nCols);
      grid.Convolve(*bank.m_pEdgeLeft, 1.0);
      grid.Despeckle();
      for (const ESide side : kSides)
        EXPECT_EQ(CFeatureLine(grid, side).m_nCount, 0);
    }
  // A negative row count leaves both sizes at 0, not just the rows.
  const CPixelGrid negative(-3, 5);
  EXPECT_EQ(negative.m_nRows, 0);
  EXPECT_EQ(negative.m_nCols, 0);
}

}  // namespace
