// Drawing a measurement's lines and points into an image.
#include "engine/Measurement.h"

#include "image/PixelEditor.h"

void CMeasurement::DrawFeatureLines(CStampImage* pImage, std::uint8_t red, std::uint8_t green,
                                    std::uint8_t blue) const {
  if (pImage == nullptr)
    return;
  CPixelEditor editor(pImage);
  editor.FreeIndex(254);
  const CFeatureLine* lines[8] = {m_pFrame[ESide::Left].get(),  m_pFrame[ESide::Right].get(),
                                  m_pFrame[ESide::Top].get(),   m_pFrame[ESide::Bottom].get(),
                                  m_pMargin[ESide::Left].get(), m_pMargin[ESide::Right].get(),
                                  m_pMargin[ESide::Top].get(),  m_pMargin[ESide::Bottom].get()};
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
  const CFeatureLine* lines[8] = {m_pFrame[ESide::Left].get(),  m_pFrame[ESide::Right].get(),
                                  m_pFrame[ESide::Top].get(),   m_pFrame[ESide::Bottom].get(),
                                  m_pMargin[ESide::Left].get(), m_pMargin[ESide::Right].get(),
                                  m_pMargin[ESide::Top].get(),  m_pMargin[ESide::Bottom].get()};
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
  const CFeatureLine* lines[4] = {m_pPerf[ESide::Left].get(), m_pPerf[ESide::Right].get(),
                                  m_pPerf[ESide::Top].get(), m_pPerf[ESide::Bottom].get()};
  for (const CFeatureLine* pLine : lines)
    if (pLine != nullptr)
      editor.MarkPoints(*pLine, red, green, blue);
}
