/*
 * Supplies gray levels and 3 x 3 kernel sums to the lazy scans without building a full grid.
 * CGrayLevels points each row either into the image's stored bytes (step 3 or 4 for wide pixels)
 * or into one decoded buffer with step 1. CGrayRows gives the block sums plain byte rows: it
 * copies strided rows into three slots, growing a head from the left and a tail from the right on
 * demand. CWholeKernel tabulates the response of every possible integer sum and picks a block
 * function for its weights. CResponses combines these into per-cell filtered and despeckled
 * values.
 */
#include "engine/fast/LazyGrid.h"

#include "engine/PixelGrid.h"
#include "image/StampImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace fastpass {

namespace {

// Gray levels n bytes apart into consecutive bytes. Where the processor has them, vector
// shuffles gather a row of 24- or 32-bit pixels ten times as fast as byte by byte.
[[gnu::target_clones("avx2", "default")]] void CopyGray(const std::uint8_t* pSource, int nStep,
                                                        std::uint8_t* pBytes, int nCount) {
  // Strides 3 and 4 get loops with a constant stride; any other stride takes the general loop.
  switch (nStep) {
    case 3:
      for (int i = 0; i < nCount; ++i)
        pBytes[i] = pSource[3 * i];
      break;
    case 4:
      for (int i = 0; i < nCount; ++i)
        pBytes[i] = pSource[4 * i];
      break;
    default:
      for (int i = 0; i < nCount; ++i)
        pBytes[i] = pSource[static_cast<std::ptrdiff_t>(i) * nStep];
      break;
  }
}

constexpr int LANES = CWholeKernel::LANES;

// Block sums written for the compiler to turn into 16-bit vector arithmetic; with the weights
// known it needs no multiplications.
template <int W0, int W1, int W2, int W3, int W4, int W5, int W6, int W7, int W8>
bool FixedBlock(const std::int16_t*, const std::uint8_t* a, const std::uint8_t* b,
                const std::uint8_t* c, std::int16_t* pSums, std::int16_t nStrong) {
  // Lane i reads columns i to i + 2 of each row, so every pointer needs LANES + 2 readable bytes.
  // The sums fit 16 bits because Fits caps the weights' absolute total at 128, giving at most 128
  // x 255 = 32640.
  std::int16_t sums[LANES];
  for (int i = 0; i < LANES; ++i)
    sums[i] = static_cast<std::int16_t>(W0 * a[i] + W1 * a[i + 1] + W2 * a[i + 2] + W3 * b[i] +
                                        W4 * b[i + 1] + W5 * b[i + 2] + W6 * c[i] + W7 * c[i + 1] +
                                        W8 * c[i + 2]);
  // Each comparison yields an all-ones or all-zero mask that is ORed in, so the loop has no
  // branch.
  std::int16_t nAny = 0;
  for (int i = 0; i < LANES; ++i) {
    pSums[i] = sums[i];
    nAny = static_cast<std::int16_t>(nAny | (sums[i] >= nStrong ? -1 : 0));
  }
  return nAny != 0;
}

// The general path for weights that match no entry of FIXED_KERNELS; zero weights add nothing and
// are skipped.
bool AnyBlock(const std::int16_t* w, const std::uint8_t* a, const std::uint8_t* b,
              const std::uint8_t* c, std::int16_t* pSums, std::int16_t nStrong) {
  std::int16_t sums[LANES] = {};
  const std::uint8_t* rows[3] = {a, b, c};
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      const std::int16_t nWeight = w[3 * k + l];
      if (nWeight == 0)
        continue;
      const std::uint8_t* p = rows[k] + l;
      for (int i = 0; i < LANES; ++i)
        sums[i] = static_cast<std::int16_t>(sums[i] + nWeight * p[i]);
    }
  std::int16_t nAny = 0;
  for (int i = 0; i < LANES; ++i) {
    pSums[i] = sums[i];
    nAny = static_cast<std::int16_t>(nAny | (sums[i] >= nStrong ? -1 : 0));
  }
  return nAny != 0;
}

// The kernels of the bank, each with its own block function.
struct CFixedKernel {
  std::int16_t w[9];
  bool (*pBlock)(const std::int16_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                 std::int16_t*, std::int16_t);
};
// The constructor compares m_w with each w and takes that entry's function, so every entry's
// weights must equal its template arguments.
const CFixedKernel FIXED_KERNELS[] = {
    {{-1, -1, -1, 1, -2, 1, 1, 1, 1}, FixedBlock<-1, -1, -1, 1, -2, 1, 1, 1, 1>},
    {{1, 1, 1, 1, -2, 1, -1, -1, -1}, FixedBlock<1, 1, 1, 1, -2, 1, -1, -1, -1>},
    {{-1, 1, 1, -1, -2, 1, -1, 1, 1}, FixedBlock<-1, 1, 1, -1, -2, 1, -1, 1, 1>},
    {{1, 1, -1, 1, -2, -1, 1, 1, -1}, FixedBlock<1, 1, -1, 1, -2, -1, 1, 1, -1>},
    {{0, 0, 0, 0, -1, 0, 0, 1, 0}, FixedBlock<0, 0, 0, 0, -1, 0, 0, 1, 0>},
    {{0, 1, 0, 0, -1, 0, 0, 0, 0}, FixedBlock<0, 1, 0, 0, -1, 0, 0, 0, 0>},
    {{0, 0, 0, 0, -1, 1, 0, 0, 0}, FixedBlock<0, 0, 0, 0, -1, 1, 0, 0, 0>},
    {{0, 0, 0, 1, -1, 0, 0, 0, 0}, FixedBlock<0, 0, 0, 1, -1, 0, 0, 0, 0>},
};

}  // namespace

CGrayLevels::CGrayLevels(const CStampImage& image) : m_decoder(image) {
  // What the grid built from an image rejects gives no cells here.
  if (!m_decoder.IsSound())
    return;
  m_nRows = m_decoder.Rows();
  m_nCols = m_decoder.Cols();
  m_rows.resize(static_cast<std::size_t>(m_nRows));
  int nOffset = 0;
  // When the stored bytes already hold gray levels, InPlace sets nOffset and m_nStep, and the rows
  // point into the decoder's stored rows.
  if (CGrayDecoder::InPlace(m_decoder.BitCount(), nOffset, m_nStep)) {
    for (int r = 0; r < m_nRows; ++r)
      m_rows[static_cast<std::size_t>(r)] = m_decoder.StoredRow(r) + nOffset;
    return;
  }
  // Other depths are decoded row by row into one buffer of m_nRows x m_nCols bytes.
  m_nStep = 1;
  m_pDecoded =
      std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(m_nRows) * m_nCols);
  for (int r = 0; r < m_nRows; ++r) {
    std::uint8_t* pOut = m_pDecoded.get() + static_cast<std::size_t>(r) * m_nCols;
    m_decoder.DecodeRow(r, pOut);
    m_rows[static_cast<std::size_t>(r)] = pOut;
  }
}

CGrayRows::CGrayRows(const CGrayLevels& gray) : m_gray(gray) {
  // Row returns step-1 rows in place, so the slots stay empty.
  if (m_gray.m_nStep == 1)
    return;
  for (CSlot& slot : m_slots)
    slot.m_bytes.resize(static_cast<std::size_t>(m_gray.m_nCols));
}

void CGrayRows::Extend(CSlot& slot, int nRow, int nFirst, int nEnd) {
  const int W = m_gray.m_nCols;
  // A slot taken over for a new row starts with nothing copied: the head ends at 0 and the tail
  // begins at W.
  if (slot.m_nRow != nRow) {
    slot.m_nRow = nRow;
    slot.m_nHeadEnd = 0;
    slot.m_nTailBegin = W;
  }
  // Copied in steps of 64 columns; the head grows for columns left of the middle, the tail
  // for those right of it, and neither copies what the other holds.
  constexpr int STEP = 64;
  int nFrom = 0;
  int nTo = 0;
  if (nFirst < W / 2) {
    nFrom = slot.m_nHeadEnd;
    // For example, with W = 1000 and a fresh slot, a request for [0, 18) copies [0, 64) and moves
    // the head end to 64.
    nTo = std::min(std::max(nEnd, nFrom + STEP), slot.m_nTailBegin);
    // When head and tail meet, the head end becomes W and the tail start 0, so either test in Row
    // passes for any range.
    slot.m_nHeadEnd = nTo == slot.m_nTailBegin ? W : nTo;
  } else {
    nTo = slot.m_nTailBegin;
    nFrom = std::max(std::min(nFirst, nTo - STEP), slot.m_nHeadEnd);
    slot.m_nTailBegin = nFrom == slot.m_nHeadEnd ? 0 : nFrom;
  }
  const std::uint8_t* pSource = m_gray.m_rows[static_cast<std::size_t>(nRow)];
  CopyGray(pSource + static_cast<std::ptrdiff_t>(nFrom) * m_gray.m_nStep, m_gray.m_nStep,
           slot.m_bytes.data() + nFrom, nTo - nFrom);
}

void CGrayRows::ThreeRows(int nRow, int nFirst, int nEnd, const std::uint8_t* rows[3],
                          int& nReadyFirst, int& nReadyEnd) {
  nReadyFirst = 0;
  nReadyEnd = m_gray.m_nCols;
  for (int k = 0; k < 3; ++k) {
    rows[k] = Row(nRow - 1 + k, nFirst, nEnd);
    if (m_gray.m_nStep == 1)
      continue;
    // Three consecutive rows fall in distinct slots, so preparing one never evicts another.
    const CSlot& slot = m_slots[(nRow - 1 + k) % 3];
    // Row has made either the head reach nEnd or the tail reach nFirst; the ready range is
    // narrowed to whichever part served.
    if (nEnd <= slot.m_nHeadEnd)
      nReadyEnd = std::min(nReadyEnd, slot.m_nHeadEnd);
    else
      nReadyFirst = std::max(nReadyFirst, slot.m_nTailBegin);
  }
}

bool CWholeKernel::Fits(const CKernel& kernel) {
  if (kernel.m_nSize != 3)
    return false;
  // Sums of up to 128 x 255 stay within 16 bits and are exact in a float.
  double dAbsolute = 0;
  for (int i = 0; i < 9; ++i) {
    const float w = kernel.m_pValues[static_cast<std::size_t>(i)];
    // The negated test also rejects NaN.
    if (!(std::fabs(w) <= 128) || w != std::trunc(w))
      return false;
    dAbsolute += std::fabs(w);
  }
  return dAbsolute <= 128;
}

CWholeKernel::CWholeKernel(const CKernel& kernel, double dScale) {
  int nAbsolute = 0;
  for (int i = 0; i < 9; ++i) {
    m_w[i] = static_cast<std::int16_t>(kernel.m_pValues[static_cast<std::size_t>(i)]);
    nAbsolute += std::abs(m_w[i]);
  }
  // Responses are indexed by nSum + m_nMaxSum. For the weights {0,0,0,0,-1,0,0,1,0}, the total is
  // 2, m_nMaxSum is 510 and the table has 1021 entries.
  m_nMaxSum = 255 * nAbsolute;
  m_responses.resize(static_cast<std::size_t>(2 * m_nMaxSum + 1));
  m_nStrong = INT_MAX;
  // Sums run upward, so the first strong response found belongs to the smallest such sum.
  for (int nSum = -m_nMaxSum; nSum <= m_nMaxSum; ++nSum) {
    const int nValue = ResponseOfSum(static_cast<float>(nSum), dScale);
    m_responses[static_cast<std::size_t>(nSum + m_nMaxSum)] = static_cast<std::uint8_t>(nValue);
    if (nValue > STRONG_RESPONSE && m_nStrong == INT_MAX)
      m_nStrong = nSum;
  }
  // Because Fits keeps every sum at or below 32640, the clamp to 32767 means StrongBlock reports
  // nothing for a kernel that has no strong response.
  m_nStrong16 = static_cast<std::int16_t>(std::min(m_nStrong, 32767));
  m_pBlock = AnyBlock;
  for (const CFixedKernel& fixed : FIXED_KERNELS)
    if (std::equal(m_w, m_w + 9, fixed.w))
      m_pBlock = fixed.pBlock;
}

int CResponses::Final(int nRow, int nColumn) const {
  if (m_gray.IsBorder(nRow, nColumn))
    return m_gray.At(nRow, nColumn);
  const int nValue = m_kernel.Response(Sum(nRow, nColumn));
  // Only positive responses are candidates for clearing.
  if (!m_bDespeckle || nValue <= 0)
    return nValue;
  // Decided as soon as two neighbours reach 25 (kept) or seven stay below it (cleared).
  int nBelow = 0;
  int nAbove = 0;
  // Of the 8 neighbours, seven below leaves at most one above, and two above make seven below
  // impossible, so either count settles the result early.
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0)
        continue;
      if (Filtered(nRow + dr, nColumn + dc) < DESPECKLE_LEVEL) {
        if (++nBelow >= 7)
          return 0;
      } else if (++nAbove >= 2) {
        return nValue;
      }
    }
  return nValue;
}

}  // namespace fastpass
