// Drawing a measurement's lines and points into an image.
#include "engine/Measurement.h"

#include "image/PixelEditor.h"

// Every line of one kind is drawn in the same colour, so the order of the sides does not
// show in the image.

void CMeasurement::DrawFeatureLines(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                    std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(254);
  for (const auto* pLines : {&m_pFrame, &m_pMargin})
    for (const ESide side : kSides)
      if (const CFeatureLine* pLine = (*pLines)[side].get())
        editor.DrawFittedLine(IsVerticalSide(pLine->m_side), pLine->m_dSlope, pLine->m_dIntercept,
                              red, green, blue);
}

void CMeasurement::DrawFeaturePoints(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(255);
  for (const auto* pLines : {&m_pFrame, &m_pMargin})
    for (const ESide side : kSides)
      if (const CFeatureLine* pLine = (*pLines)[side].get())
        editor.MarkPoints(*pLine, red, green, blue);
}

void CMeasurement::DrawPerforationPoints(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                         std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(255);
  for (const ESide side : kSides)
    if (const CFeatureLine* pLine = m_pPerf[side].get())
      editor.MarkPoints(*pLine, red, green, blue);
}
