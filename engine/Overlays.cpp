// Drawing a measurement's lines and points into an image.
#include "engine/Measurement.h"

#include "image/PixelEditor.h"

void CMeasurement::DrawFeatureLines(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                    std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(254);
  const CFeatureLine* lines[8] = {m_pLeftFrame.get(),   m_pRightFrame.get(),  m_pTopFrame.get(),
                                  m_pBottomFrame.get(), m_pLeftMargin.get(),  m_pRightMargin.get(),
                                  m_pTopMargin.get(),   m_pBottomMargin.get()};
  for (const CFeatureLine* pLine : lines)
    if (pLine != nullptr)
      editor.DrawFittedLine(*pLine, red, green, blue);
}

void CMeasurement::DrawFeaturePoints(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(255);
  const CFeatureLine* lines[8] = {m_pLeftFrame.get(),   m_pRightFrame.get(),  m_pTopFrame.get(),
                                  m_pBottomFrame.get(), m_pLeftMargin.get(),  m_pRightMargin.get(),
                                  m_pTopMargin.get(),   m_pBottomMargin.get()};
  for (const CFeatureLine* pLine : lines)
    if (pLine != nullptr)
      editor.MarkPoints(*pLine, red, green, blue);
}

void CMeasurement::DrawPerforationPoints(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                         std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(255);
  const CFeatureLine* lines[4] = {m_pLeftPerf.get(), m_pRightPerf.get(), m_pTopPerf.get(),
                                  m_pBottomPerf.get()};
  for (const CFeatureLine* pLine : lines)
    if (pLine != nullptr)
      editor.MarkPoints(*pLine, red, green, blue);
}
