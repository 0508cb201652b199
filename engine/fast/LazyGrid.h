#pragma once
// The grid of the measuring pass without the grid: gray levels read from the measured image
// where they are needed, and a kernel's responses (filtered, then despeckled) computed only at
// the cells a scan visits. Every value equals the cell of a CPixelGrid built from the same
// image and filtered with Convolve and Despeckle.

#include "engine/PassCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CStampImage;
class CKernel;

namespace fastpass {

// Gray levels of an image in picture coordinates (row 0 at the top). 8-, 24- and 32-bit images
// are read in place; other depths are decoded once into a byte per pixel. An image the grid
// could not be built from gives 0 x 0.
class CGrayLevels {
public:
  explicit CGrayLevels(const CStampImage& image);
  CGrayLevels(const CGrayLevels&) = delete;
  CGrayLevels& operator=(const CGrayLevels&) = delete;

  int At(int nRow, int nColumn) const {
    return m_rows[static_cast<std::size_t>(nRow)][static_cast<std::ptrdiff_t>(nColumn) * m_nStep];
  }
  bool IsBorder(int nRow, int nColumn) const {
    return nRow == 0 || nColumn == 0 || nRow == m_nRows - 1 || nColumn == m_nCols - 1;
  }

  int m_nRows = 0;
  int m_nCols = 0;
  int m_nStep = 1;                          // bytes from one pixel's gray level to the next
  std::vector<const std::uint8_t*> m_rows;  // gray level of column 0 of each row

private:
  CGrayDecoder m_decoder;  // holds the block's lock
  std::unique_ptr<std::uint8_t[]> m_pDecoded;
};

// Three consecutive rows of gray levels as plain bytes, for the block sums. Rows of an image
// that stores them so are used in place; others are copied on first use, from either end of
// the row inwards, since scans start at the image's edges. Rows are kept by row index modulo 3,
// so a sweep may look at rows r - 1 to r + 1 as r moves.
class CGrayRows {
public:
  explicit CGrayRows(const CGrayLevels& gray);
  // Pointer p with p[c] the gray level of (row, c) for c in [nFirst, nEnd).
  const std::uint8_t* Row(int nRow, int nFirst, int nEnd) {
    if (m_gray.m_nStep == 1)
      return m_gray.m_rows[static_cast<std::size_t>(nRow)];
    CSlot& slot = m_slots[nRow % 3];
    if (slot.m_nRow != nRow || !(nEnd <= slot.m_nHeadEnd || nFirst >= slot.m_nTailBegin))
      Extend(slot, nRow, nFirst, nEnd);
    return slot.m_bytes.data();
  }

  // Rows nRow - 1 to nRow + 1 with columns [nFirst, nEnd) of each ready; returns the columns
  // ready in all three, which stay so until another row is asked for.
  void ThreeRows(int nRow, int nFirst, int nEnd, const std::uint8_t* rows[3], int& nReadyFirst,
                 int& nReadyEnd);

private:
  struct CSlot {
    int m_nRow = -1;
    int m_nHeadEnd = 0;    // columns [0, m_nHeadEnd) copied
    int m_nTailBegin = 0;  // columns [m_nTailBegin, width) copied
    std::vector<std::uint8_t> m_bytes;
  };
  void Extend(CSlot& slot, int nRow, int nFirst, int nEnd);

  const CGrayLevels& m_gray;
  CSlot m_slots[3];
};

// A 3 x 3 kernel with whole weights small enough that the float sums of Convolve are exact
// integers in any order: the response depends on the integer sum alone.
class CWholeKernel {
public:
  static bool Fits(const CKernel& kernel);
  CWholeKernel(const CKernel& kernel, double dScale);

  // Convolve's stored value for a sum.
  int Response(int nSum) const { return m_responses[static_cast<std::size_t>(nSum + m_nMaxSum)]; }

  static constexpr int LANES = 16;
  // Sums of LANES cells of one row from the three rows of gray levels around them, each
  // pointer at the column left of the first cell; true when a sum reaches m_nStrong.
  bool StrongBlock(const std::uint8_t* pAbove, const std::uint8_t* pRow, const std::uint8_t* pBelow,
                   std::int16_t* pSums) const {
    return m_pBlock(m_w, pAbove, pRow, pBelow, pSums, m_nStrong16);
  }

  std::int16_t m_w[9] = {};
  int m_nMaxSum = 0;
  // Smallest sum whose response is above 100 (responses grow with the sum); beyond every sum
  // when none is.
  int m_nStrong = 0;

private:
  using BlockFunction = bool (*)(const std::int16_t* pWeights, const std::uint8_t* pAbove,
                                 const std::uint8_t* pRow, const std::uint8_t* pBelow,
                                 std::int16_t* pSums, std::int16_t nStrong);
  BlockFunction m_pBlock = nullptr;
  std::int16_t m_nStrong16 = 0;  // m_nStrong within 16 bits: no sum reaches 32767
  std::vector<std::uint8_t> m_responses;
};

// A kernel's responses at single cells, as Convolve and then (when asked) Despeckle leave them.
class CResponses {
public:
  CResponses(const CGrayLevels& gray, const CWholeKernel& kernel, bool bDespeckle)
      : m_gray(gray), m_kernel(kernel), m_bDespeckle(bDespeckle) {}

  int Sum(int nRow, int nColumn) const {
    const std::int16_t* w = m_kernel.m_w;
    int nSum = 0;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l)
        nSum += w[3 * k + l] * m_gray.At(nRow - 1 + k, nColumn - 1 + l);
    return nSum;
  }
  // After Convolve: border cells keep their gray level.
  int Filtered(int nRow, int nColumn) const {
    if (m_gray.IsBorder(nRow, nColumn))
      return m_gray.At(nRow, nColumn);
    return m_kernel.Response(Sum(nRow, nColumn));
  }
  // After Despeckle too: a response is cleared when 7 or 8 of its neighbours are below 25.
  int Final(int nRow, int nColumn) const;

  const CGrayLevels& m_gray;
  const CWholeKernel& m_kernel;
  const bool m_bDespeckle;
};

}  // namespace fastpass
