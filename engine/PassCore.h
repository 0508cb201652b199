#pragma once
// What the plain and the fast measuring pass share: the thresholds, the stored response of a
// kernel's sum, the gray levels of the measured image and the free-form search. Each is
// written once here; the passes differ only in where they look.

#include "engine/FeatureLine.h"
#include "engine/PassThresholds.h"
#include "engine/Side.h"
#include "image/DibHeader.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CStampImage;
class CKernel;
class CKernelBank;
class CMeasurement;

// The order in which the passes refine the sides' lines; clipping a line against lines
// refined before it makes the figures depend on it.
inline constexpr std::array<ESide, 4> kPassOrder = {ESide::Left, ESide::Right, ESide::Top,
                                                    ESide::Bottom};

// A side's kernels in the bank: the margin (edge) kernel and the frame kernel.
const CKernel& EdgeKernelOf(const CKernelBank& bank, ESide side);
const CKernel& FrameKernelOf(const CKernelBank& bank, ESide side);

// The names the passes give the scanned lines: "Left Margin", "Bottom Frame".
const char* MarginLineName(ESide side);
const char* FrameLineName(ESide side);

// The gray levels of an image's stored pixels, as both passes read them: the red component
// of a palette entry (gray after conversion), the byte of 8-bit pixels, the red byte of
// 24-bit and the blue byte of 32-bit pixels, the red five bits of 16-bit pixels widened to
// 0..255. Holds the block's lock while it lives; the image and its status stay untouched.
class CGrayDecoder {
public:
  explicit CGrayDecoder(const CStampImage& image);

  // True when the block holds every row its header promises and agrees with the image.
  bool IsSound() const { return m_bSound; }
  int Rows() const { return m_nRows; }
  int Cols() const { return m_nCols; }
  int BitCount() const { return m_nBitCount; }

  // The stored bytes of picture row r (row 0 at the top).
  const std::uint8_t* StoredRow(int r) const {
    return m_pBits +
           static_cast<std::size_t>(m_nRows - 1 - r) * static_cast<std::size_t>(m_nRowBytes);
  }
  // Depths whose gray level is one byte of each pixel: its offset in the pixel and the
  // bytes from one pixel to the next; false for the others.
  static bool InPlace(int nBitCount, int& nOffset, int& nStep);
  // Gray levels of picture row r into pOut[0 .. Cols()).
  template <class T>
  void DecodeRow(int r, T* pOut) const {
    const std::uint8_t* pRow = StoredRow(r);
    for (int c = 0; c < m_nCols; ++c)
      pOut[c] = static_cast<T>(Pixel(pRow, c));
  }

private:
  int Pixel(const std::uint8_t* pRow, int c) const;

  CDibLock m_lock;
  bool m_bSound = false;
  int m_nRows = 0;
  int m_nCols = 0;
  int m_nBitCount = 0;
  int m_nColors = 0;
  int m_nRowBytes = 0;
  const std::uint8_t* m_pColorTable = nullptr;
  const std::uint8_t* m_pBits = nullptr;
};

// The free-form search of one side: the frame line is the margin line moved inwards step by
// step until it touches a frame point that has responding neighbours, or reaches the limit
// (half the far margin line's extent).
class CFreeFormSearch {
public:
  // The lines of the side; IsReady() false when the side's margin line or the limit line is
  // missing (nothing is done then).
  CFreeFormSearch(CMeasurement& m, const CKernelBank& bank, ESide side);
  bool IsReady() const { return m_pMargin != nullptr && m_pLimitLine != nullptr; }
  const CKernel& FrameKernel() const { return *m_pKernel; }

  // Puts the scanned frame line in its place, named, and clips its points at the corners.
  CFeatureLine& PlaceScannedFrame(std::unique_ptr<CFeatureLine> pFrame);
  // The points of the frame line whose cell has responding neighbours (hasNeighbours(row,
  // column) for cells inside an image of nRows x nCols): only those can stop the search.
  template <class THasNeighbours>
  std::vector<int> Candidates(int nRows, int nCols, THasNeighbours hasNeighbours) const {
    std::vector<int> candidates;
    const CFeatureLine& frame = **m_ppFrame;
    for (int i = 0; i < frame.m_nCount; ++i) {
      const CEdgePoint& q = frame.m_pPoints[static_cast<std::size_t>(i)];
      if (q.m_nY >= 0 && q.m_nY < nRows && q.m_nX >= 0 && q.m_nX < nCols &&
          hasNeighbours(q.m_nY, q.m_nX))
        candidates.push_back(i);
    }
    return candidates;
  }
  // Moves the line: anyTouches(slope, intercept) tells whether a candidate touches the line
  // at that intercept. nRows x nCols is the image's size, for the give-up rule.
  template <class TAnyTouches>
  void Search(int nRows, int nCols, double dStep, TAnyTouches anyTouches) {
    const CSteps steps = Start(nRows, nCols, dStep);
    double p = steps.dStart;
    bool bTouched = false;
    if (steps.bWild) {
      p = steps.dLimit;
    } else {
      long nStepsLeft = steps.nSteps;
      while (BeforeLimit(p, steps.dLimit) && nStepsLeft-- > 0) {
        if (anyTouches(m_pMargin->m_dSlope, p)) {
          bTouched = true;
          break;
        }
        p = m_bInwardGrows ? p + dStep : p - dStep;
      }
    }
    Finish(p, steps.bWild, bTouched);
  }
  CFeatureLine& Frame() const { return **m_ppFrame; }
  // The slope of the margin line, which the frame line keeps.
  double MarginSlope() const { return m_pMargin->m_dSlope; }

private:
  struct CSteps {
    double dLimit;
    double dStart;
    bool bWild;
    long nSteps;
  };
  bool BeforeLimit(double dP, double dLimit) const {
    return m_bInwardGrows ? dP < dLimit : dP > dLimit;
  }
  CSteps Start(int nRows, int nCols, double dStep) const;
  void Finish(double p, bool bWild, bool bTouched);

  CMeasurement& m_m;
  ESide m_side;
  std::unique_ptr<CFeatureLine>* m_ppFrame;
  const CFeatureLine* m_pMargin;
  const CFeatureLine* m_pLimitLine;
  const CKernel* m_pKernel;
  bool m_bInwardGrows;  // left and top: the intercept grows inwards
};
