// Building a grid from an image lives apart from the grid itself, so that the filters can be
// used without the image library.
#include "engine/PassCore.h"
#include "engine/PixelGrid.h"

CPixelGrid::CPixelGrid(const CStampImage& image) {
  const CGrayDecoder decoder(image);
  if (!decoder.IsSound())
    return;
  Allocate(decoder.Rows(), decoder.Cols());
  for (int r = 0; r < m_nRows; ++r)
    decoder.DecodeRow(r, m_ppCells[r]);
}
