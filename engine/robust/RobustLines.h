#pragma once
// What every part of the robust pass shares: hits of scan lines on a feature, straight lines
// fitted through them, robust levels, one side of the gray image seen along and across it, and
// the conversion of fitted lines into the measurement's feature lines. Plain values; the view
// keeps a reference to the gray image it was made from.

#include "engine/FeatureLine.h"
#include "engine/Side.h"
#include "engine/fast/LazyGrid.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace robust {

struct CHit {
  int nAlong = 0;
  int nAcross = 0;
  bool bStrong = true;  // a design hit whose ink is well beyond the threshold
  int nWidth = 0;       // a design hit's run of ink across, in pixels
};

// A straight line across = slope * along + intercept.
struct CLine {
  double dSlope = 0;
  double dIntercept = 0;
  bool bDefined = false;
  double At(double dAlong) const { return dSlope * dAlong + dIntercept; }
};

struct CLevel {
  double dLevel = 0;
  double dNoise = 0;  // robust standard deviation
};

// The value at that share of the sorted values; 0 for none.
double Quantile(std::vector<double> values, double dShare);

// Median and robust standard deviation.
CLevel LevelOf(const std::vector<double>& values);

// Least squares of across on along; undefined for fewer than two hits or a single along.
CLine FitLine(const std::vector<CHit>& hits);

// The mean offset of hits from lines of the given slope.
CLine FitOffset(const std::vector<CHit>& hits, double dSlope);

// One side of the gray image seen along and across it; across grows inwards on left and top.
class CSideView {
public:
  CSideView(const fastpass::CGrayLevels& gray, ESide side)
      : m_gray(gray),
        m_side(side),
        m_bVertical(IsVerticalSide(side)),
        m_nInward(side == ESide::Left || side == ESide::Top ? 1 : -1),
        m_nLines(m_bVertical ? gray.m_nRows : gray.m_nCols),
        m_nAcross(m_bVertical ? gray.m_nCols : gray.m_nRows) {}

  // Sum of three neighbouring scan lines at one place, against noise.
  int Sum3(int nAlong, int nAcross) const {
    const int a = std::clamp(nAlong, 1, m_nLines - 2);
    return Gray(a - 1, nAcross) + Gray(a, nAcross) + Gray(a + 1, nAcross);
  }
  // One scan line's sums of three, for walks across it: Sum3 without finding the three lines
  // again at every step.
  class CScanLine {
  public:
    CScanLine(const CSideView& view, int nAlong)
        : m_bVertical(view.m_bVertical), m_nStep(view.m_gray.m_nStep), m_rows(view.m_gray.m_rows) {
      const int a = std::clamp(nAlong, 1, view.m_nLines - 2);
      for (int k = 0; k < 3; ++k)
        m_pLines[k] = m_bVertical ? m_rows[static_cast<std::size_t>(a - 1 + k)] : nullptr;
      m_nOffset = m_bVertical ? 0 : static_cast<std::ptrdiff_t>(a - 1) * m_nStep;
    }
    int Sum3(int nAcross) const {
      if (m_bVertical) {
        const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(nAcross) * m_nStep;
        return m_pLines[0][o] + m_pLines[1][o] + m_pLines[2][o];
      }
      const std::uint8_t* p = m_rows[static_cast<std::size_t>(nAcross)] + m_nOffset;
      return p[0] + p[m_nStep] + p[2 * m_nStep];
    }

  private:
    bool m_bVertical;
    std::ptrdiff_t m_nStep;
    const std::vector<const std::uint8_t*>& m_rows;
    const std::uint8_t* m_pLines[3] = {};
    std::ptrdiff_t m_nOffset = 0;
  };
  CScanLine Line(int nAlong) const { return CScanLine(*this, nAlong); }

  int Outermost() const { return m_nInward > 0 ? 0 : m_nAcross - 1; }
  bool BeforeMiddle(int x) const { return m_nInward > 0 ? x < m_nAcross / 2 : x > m_nAcross / 2; }
  bool Inside(int x) const { return x >= 0 && x < m_nAcross; }
  // Offsets grow inwards on every side.
  double Inwards(double dOffset) const { return m_nInward * dOffset; }

  const fastpass::CGrayLevels& m_gray;
  ESide m_side;
  bool m_bVertical;
  int m_nInward;
  int m_nLines;
  int m_nAcross;

private:
  int Gray(int a, int x) const { return m_bVertical ? m_gray.At(a, x) : m_gray.At(x, a); }
};

// Hits whose inward offset from the line lies in [-dOut, dIn].
std::vector<CHit> Near(const CSideView& view, const std::vector<CHit>& hits, const CLine& line,
                       double dOut, double dIn);

// A feature line holding the hits as its points, fitted the standard way.
std::unique_ptr<CFeatureLine> MakeLine(ESide side, const std::vector<CHit>& hits,
                                       const char* pszName);

// Puts a fitted line into a feature line; its position is taken at the image's middle.
void SetFit(CFeatureLine& line, const CLine& fit, const std::vector<CHit>& hits, double dMiddle);

}  // namespace robust
