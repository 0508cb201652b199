#pragma once
// An int grid with one cell per pixel: gray levels, then edge responses of a 3 x 3 kernel.

#include <memory>

class CStampImage;

class CKernel {
public:
  CKernel(int nSize, const float* pValues);
  virtual ~CKernel() = default;
  float At(int nRow, int nColumn) const { return m_pValues[nRow * m_nSize + nColumn]; }

  std::unique_ptr<float[]> m_pValues;
  int m_nSize = 0;
};

class CKernelBank {
public:
  CKernelBank();
  virtual ~CKernelBank() = default;

  std::unique_ptr<CKernel> m_pEdgeTop, m_pEdgeBottom, m_pEdgeLeft, m_pEdgeRight;
  std::unique_ptr<CKernel> m_pFrameBottom, m_pFrameTop, m_pFrameRight, m_pFrameLeft;
  std::unique_ptr<CKernel> m_pNeighbours;
};

class CPixelGrid {
public:
  // Gray levels of an image converted to gray; an image without pixels gives a 0 x 0 grid.
  explicit CPixelGrid(const CStampImage& image);
  CPixelGrid(int nRows, int nCols);  // all cells 0 (tests and tools)
  CPixelGrid(const CPixelGrid& other);
  CPixelGrid& operator=(const CPixelGrid&) = delete;
  virtual ~CPixelGrid();

  void Convolve(const CKernel& kernel, double dScale);
  void Despeckle();
  bool HasSupport(int nRow, int nColumn, int nThreshold) const;

  int m_nRows = 0;
  int m_nCols = 0;
  int** m_ppCells = nullptr;  // m_ppCells[row][column], row 0 at the top

private:
  void Allocate(int nRows, int nCols);
  std::unique_ptr<int[]> m_pStorage;  // the rows, one after another
};
