#include "engine/robust/Background.h"

#include "image/DibHeader.h"
#include "image/StampImage.h"

#include <cstdlib>
#include <cstring>

namespace robust {

namespace {

// A bar's pixels lie within this of its border level (digital padding is flat, JPEG ringing
// near its end stops the run a little early), and the background beyond differs by a clear
// step. Widths along the side agree within a few pixels, ringing included.
constexpr int BAR_FLATNESS = 3;
constexpr int BAR_STEP = 48;
constexpr int BAR_SPREAD = 6;
constexpr int BAR_REACH = 4;  // pixels beyond a run's end where the step may show
// Pixels beyond the furthest step that are covered too, for the ringing.
constexpr int BAR_GUARD = 3;
// Levels of the background beside a bar and of another side's border that agree.
constexpr int SAME_LEVEL = 24;

int MedianOf(std::vector<double> values) {
  return static_cast<int>(Quantile(std::move(values), 0.5));
}

struct CBar {
  int nWidth = 0;   // to the furthest step and a little beyond, 0 for no bar
  int nLevel = 0;   // the bar's level
  int nBeyond = 0;  // the level just beyond it
};

CBar FindBar(const CSideView& view) {
  CBar bar;
  const int nLimit = view.m_nAcross / 4;
  if (view.m_nLines < 8 || nLimit < 4)
    return bar;
  const int nStep = std::max(1, view.m_nLines / 200);
  std::vector<double> levels, beyond;
  int nMin = nLimit, nMax = 0;
  auto at = [&](int a, int d) { return view.Sum3(a, view.Outermost() + d * view.m_nInward) / 3; };
  for (int a = 0; a < view.m_nLines; a += nStep) {
    const int v0 = at(a, 0);
    int d = 1;
    while (d < nLimit && std::abs(at(a, d) - v0) <= BAR_FLATNESS)
      ++d;
    int nStepAt = -1;
    for (int k = d; k < std::min(nLimit, d + BAR_REACH); ++k)
      if (std::abs(at(a, k) - v0) >= BAR_STEP) {
        nStepAt = k;
        break;
      }
    // Every scan line, the ends of the side too: a bar runs from border to border.
    if (nStepAt < 0 || nStepAt + BAR_GUARD + 4 >= view.m_nAcross)
      return bar;
    nMin = std::min(nMin, d);
    nMax = std::max(nMax, nStepAt);
    levels.push_back(v0);
    beyond.push_back(at(a, nStepAt + BAR_GUARD));
  }
  if (nMax - nMin > BAR_SPREAD || nMin < 2)
    return bar;
  bar.nWidth = nMax + BAR_GUARD;
  bar.nLevel = MedianOf(levels);
  bar.nBeyond = MedianOf(beyond);
  return bar;
}

// The median level of a side's outermost pixels.
int BorderLevel(const CSideView& view) {
  std::vector<double> values;
  for (int a = 0; a < view.m_nLines; a += std::max(1, view.m_nLines / 200))
    values.push_back(view.Sum3(a, view.Outermost()) / 3);
  return MedianOf(values);
}

}  // namespace

CLevel BackgroundLevel(const fastpass::CGrayLevels& gray) {
  std::vector<double> values;
  const int H = gray.m_nRows, W = gray.m_nCols;
  const int nStepC = std::max(1, W / 2000), nStepR = std::max(1, H / 2000);
  for (int d = 0; d < 2; ++d) {
    for (int c = 0; c < W; c += nStepC) {
      values.push_back(gray.At(std::min(d, H - 1), c));
      values.push_back(gray.At(std::max(H - 1 - d, 0), c));
    }
    for (int r = 0; r < H; r += nStepR) {
      values.push_back(gray.At(r, std::min(d, W - 1)));
      values.push_back(gray.At(r, std::max(W - 1 - d, 0)));
    }
  }
  return LevelOf(values);
}

CSideArray<int> PaddingBars(const fastpass::CGrayLevels& gray) {
  CSideArray<int> widths;
  for (const ESide side : kSides)
    widths[side] = 0;
  if (gray.m_nRows < 16 || gray.m_nCols < 16)
    return widths;
  CSideArray<CBar> bars;
  for (const ESide side : kSides)
    bars[side] = FindBar(CSideView(gray, side));
  // A flat background up to a straight edge looks like a bar too; a bar is told by the
  // background beyond it being what a side without a bar shows at its border.
  for (const ESide side : kSides) {
    if (bars[side].nWidth == 0)
      continue;
    for (const ESide other : kSides)
      if (bars[other].nWidth == 0) {
        const int nBorder = BorderLevel(CSideView(gray, other));
        if (std::abs(bars[side].nBeyond - nBorder) <= SAME_LEVEL &&
            std::abs(bars[side].nLevel - nBorder) >= BAR_STEP)
          widths[side] = bars[side].nWidth;
      }
  }
  return widths;
}

bool CoverPaddingBars(const CStampImage& image, CStampImage& covered) {
  if (!image.HasPixels() || image.GetBitCount() < 8)
    return false;
  CSideArray<int> widths;
  {
    const fastpass::CGrayLevels gray(image);
    widths = PaddingBars(gray);
  }
  if (widths[ESide::Left] + widths[ESide::Top] + widths[ESide::Right] + widths[ESide::Bottom] == 0)
    return false;
  covered.CopyFrom(image);
  int nRowBytes = 0;
  std::uint8_t* pBlock = covered.Lock(&nRowBytes);
  if (pBlock == nullptr)
    return false;
  std::uint8_t* pBits = pBlock + DIB_HEADERS + covered.GetPaletteBytes();
  const int W = covered.GetWidth(), H = covered.GetHeight();
  const int nBytes = covered.GetBitCount() / 8;
  // Rows are stored bottom-up; a pixel is copied whole, whatever its depth.
  auto pixel = [&](int r, int c) {
    return pBits + static_cast<std::size_t>(H - 1 - r) * nRowBytes +
           static_cast<std::size_t>(c) * nBytes;
  };
  for (const ESide side : kSides) {
    const int w = widths[side];
    if (w == 0)
      continue;
    const bool bVertical = IsVerticalSide(side);
    const int nLines = bVertical ? H : W, nAcross = bVertical ? W : H;
    const bool bNear = side == ESide::Left || side == ESide::Top;
    for (int a = 0; a < nLines; ++a) {
      const int nFrom = bNear ? w : nAcross - 1 - w;
      const std::uint8_t* pSource = bVertical ? pixel(a, nFrom) : pixel(nFrom, a);
      std::uint8_t value[8];
      std::memcpy(value, pSource, static_cast<std::size_t>(nBytes));
      for (int d = 0; d < w; ++d) {
        const int x = bNear ? d : nAcross - 1 - d;
        std::memcpy(bVertical ? pixel(a, x) : pixel(x, a), value, static_cast<std::size_t>(nBytes));
      }
    }
  }
  covered.Unlock();
  return true;
}

}  // namespace robust
