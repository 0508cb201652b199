/*
 * Marks each side of a stamp image 'P' when its teeth reach MIN_TOOTH_DEPTH below the fitted edge
 * and 'I' otherwise.
 */
#include "engine/RobustMeasuringPass.h"
#include "engine/robust/Background.h"
#include "engine/robust/Edges.h"
#include "image/StampImage.h"

using namespace robust;

namespace {

// Teeth deeper than this, in pixels, make a side perforated.
constexpr double MIN_TOOTH_DEPTH = 3.0;

}  // namespace

// The gray levels come from the unpadded copy when CoverPaddingBars returns true. chEdge is
// written only when every side gives a defined edge; on false it is left as passed.
bool DetectEdgeCodes(const CStampImage& workingImage, char chEdge[4]) {
  CStampImage unpadded;
  const fastpass::CGrayLevels gray(CoverPaddingBars(workingImage, unpadded) ? unpadded
                                                                            : workingImage);
  // Three-pixel sums need at least three rows and columns.
  if (gray.m_nRows < 3 || gray.m_nCols < 3)
    return false;
  const CLevel background = BackgroundLevel(gray);
  char chFound[4];
  for (const ESide side : kSides) {
    const CSideView view(gray, side);
    const CEdge edge = MeasureEdge(view, background, true, EDGE_LEVEL);
    if (!edge.line.bDefined)
      return false;
    chFound[SideIndex(side)] = ToothDepth(view, edge) >= MIN_TOOTH_DEPTH ? 'P' : 'I';
  }
  std::copy(chFound, chFound + 4, chEdge);
  return true;
}
