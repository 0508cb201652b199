#include "engine/robust/Background.h"

namespace robust {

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

}  // namespace robust
