#include "engine/Measure.h"

#include "engine/FastMeasuringPass.h"
#include "engine/RobustMeasuringPass.h"
#include "image/StampImage.h"

#include <algorithm>

CMeasured Measure(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                  const CKernelBank& kernelBank) {
  auto pMeasurement = std::make_unique<CMeasurement>();
  std::copy(codes.m_chEdge, codes.m_chEdge + 4, pMeasurement->m_chEdge);
  std::copy(codes.m_chFrame, codes.m_chFrame + 4, pMeasurement->m_chFrame);
  CMeasured measured;
  if (method == EMethod::Robust)
    CRobustMeasuringPass(working, pMeasurement, measured.m_pMeasuredImage, measured.m_pPerfImage)
        .Measure();
  else
    CFastMeasuringPass(working, kernelBank, pMeasurement, measured.m_pMeasuredImage,
                       measured.m_pPerfImage)
        .Measure();
  measured.m_measurement = std::move(*pMeasurement);
  return measured;
}
