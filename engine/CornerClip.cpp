// Clipping lines to the stretch between the corners that four fitted lines form.
#include "engine/EngineMath.h"
#include "engine/FeatureLine.h"
#include "engine/Measurement.h"

#include <vector>

using engine_math::BOUND_FAR;
using engine_math::Divide;
using engine_math::TruncBounded;

namespace {

struct CCorner {
  double x = 0;
  double y = 0;
};

CCorner Corner(const CFeatureLine& vertical, const CFeatureLine& horizontal) {
  const double A = Divide(1.0, vertical.m_dSlope);
  const double K = Divide(-vertical.m_dIntercept, vertical.m_dSlope);
  CCorner corner;
  corner.x = Divide(horizontal.m_dIntercept - K, A - horizontal.m_dSlope);
  corner.y = horizontal.m_dSlope * corner.x + horizontal.m_dIntercept;
  return corner;
}

// Corners of parallel lines lie far away or nowhere. Far ones clamp to bounds beyond every
// pixel; an undefined one (NaN) gives the bound that a comparison with NaN would give:
// no point lies inside a box bound by it, and no point is trimmed beyond it.
int Lower(double dValue, int nNaN) { return TruncBounded(dValue + 0.5, nNaN); }
int Upper(double dValue, int nNaN) { return TruncBounded(dValue - 0.5, nNaN); }

struct CBox {
  int nXLow = 0, nYLow = 0, nXHigh = 0, nYHigh = 0;
};

enum class EBoundUse { Clip, Trim };

// The box of the side's line between the corners of left, top, right and bottom;
// false for a value that is no side.
bool SideBox(ESide side, int nInset, const CFeatureLine& left, const CFeatureLine& top,
             const CFeatureLine& right, const CFeatureLine& bottom, EBoundUse use, CBox& box) {
  const CCorner TL = Corner(left, top);
  const CCorner TR = Corner(right, top);
  const CCorner BL = Corner(left, bottom);
  const CCorner BR = Corner(right, bottom);
  const int nLowNaN = use == EBoundUse::Clip ? BOUND_FAR : -BOUND_FAR;
  const int nHighNaN = -nLowNaN;
  switch (side) {
    case ESide::Top:
      box = {Lower(TL.x, nLowNaN) + nInset, -1, Upper(TR.x, nHighNaN) - nInset, 99999};
      return true;
    case ESide::Bottom:
      box = {Lower(BL.x, nLowNaN) + nInset, -1, Upper(BR.x, nHighNaN) - nInset, 99999};
      return true;
    case ESide::Left:
      box = {-1, Lower(TL.y, nLowNaN) + nInset, 99999, Upper(BL.y, nHighNaN) - nInset};
      return true;
    case ESide::Right:
      box = {-1, Lower(TR.y, nLowNaN) + nInset, 99999, Upper(BR.y, nHighNaN) - nInset};
      return true;
  }
  return false;
}

}  // namespace

void CFeatureLine::ClipToBox(int nXLow, int nYLow, int nXHigh, int nYHigh) {
  if (m_nCount < 2)
    return;
  int nMarked = 0;
  for (int i = 1; i < m_nCount; ++i) {
    const CEdgePoint& point = m_pPoints[i];
    if (nXLow < point.m_nX && point.m_nX < nXHigh && nYLow < point.m_nY && point.m_nY < nYHigh) {
      m_pPoints[i].m_nMark = -1;
      ++nMarked;
    }
  }
  if (nMarked == 0)
    return;
  SelectPoints(nMarked, -1, EPointSelection::Keep);
  Fit();
}

void CFeatureLine::TrimToSpan(int nXLow, int nYLow, int nXHigh, int nYHigh) {
  const int n = m_nCount;
  if (n < 6)
    return;
  const bool bVertical = IsVerticalSide(m_side);
  const int nLow = bVertical ? nYLow : nXLow;
  const int nHigh = bVertical ? nYHigh : nXHigh;
  auto along = [this](int i) { return Along(m_pPoints[i]); };
  std::vector<bool> marked(static_cast<std::size_t>(n));

  // Tail beyond the high bound, then the rest of the hole the cut runs through.
  int i = n - 1;
  int nTail = 0;
  while (along(i) > nHigh && i > n / 2) {
    marked[i] = true;
    ++nTail;
    --i;
  }
  if (nTail >= 2) {
    int j = i + 1;  // the marked point nearest the cut
    while (j > n / 2 && along(j) - along(j - 1) < 2) {
      marked[j - 1] = true;
      --j;
    }
  }

  // Head below the low bound, likewise.
  i = 0;
  int nHead = 0;
  while (i < n / 2 && along(i) < nLow) {
    marked[i] = true;
    ++nHead;
    ++i;
  }
  if (nHead >= 2) {
    int j = i - 1;
    while (j < n / 2 && along(j + 1) - along(j) < 2) {
      marked[j + 1] = true;
      ++j;
    }
  }

  int r = 0;
  for (int k = 0; k < n; ++k)
    r += marked[k] ? 0 : 1;
  if (r > n / 10) {
    for (int k = 0; k < n; ++k)
      if (marked[k])
        m_pPoints[k].m_nMark = -1;
    SelectPoints(r, -1, EPointSelection::Drop);
  }
  Fit();
}

void CMeasurement::ClipSide(ESide side, int nInset, CFeatureLine* pLeft, CFeatureLine* pTop,
                            CFeatureLine* pRight, CFeatureLine* pBottom) {
  if (pLeft == nullptr || pTop == nullptr || pRight == nullptr || pBottom == nullptr)
    return;
  CBox box;
  if (!SideBox(side, nInset, *pLeft, *pTop, *pRight, *pBottom, EBoundUse::Clip, box))
    return;
  CSideArray<CFeatureLine*> lines;
  lines[ESide::Left] = pLeft;
  lines[ESide::Top] = pTop;
  lines[ESide::Right] = pRight;
  lines[ESide::Bottom] = pBottom;
  lines[side]->ClipToBox(box.nXLow, box.nYLow, box.nXHigh, box.nYHigh);
}

void CMeasurement::ClipMargins() {
  for (const ESide side : kSides)
    if (!m_pMargin[side])
      return;
  // All four boxes come from the margin lines as they are on entry.
  CSideArray<CBox> boxes;
  for (const ESide side : kSides)
    SideBox(side, 0, *m_pMargin[ESide::Left], *m_pMargin[ESide::Top], *m_pMargin[ESide::Right],
            *m_pMargin[ESide::Bottom], EBoundUse::Clip, boxes[side]);
  for (const ESide side : kSides)
    m_pMargin[side]->ClipToBox(boxes[side].nXLow, boxes[side].nYLow, boxes[side].nXHigh,
                               boxes[side].nYHigh);
}

void CMeasurement::TrimPerfRow(ESide side) {
  for (const ESide s : kSides)
    if (!m_pMargin[s])
      return;
  CBox box;
  if (!SideBox(side, 0, *m_pMargin[ESide::Left], *m_pMargin[ESide::Top], *m_pMargin[ESide::Right],
               *m_pMargin[ESide::Bottom], EBoundUse::Trim, box))
    return;
  if (m_pPerf[side] != nullptr)
    m_pPerf[side]->TrimToSpan(box.nXLow, box.nYLow, box.nXHigh, box.nYHigh);
}
