#include "engine/Measure.h"

#include "engine/FastMeasuringPass.h"
#include "engine/RobustMeasuringPass.h"
#include "image/StampImage.h"

#include <algorithm>

namespace {

CMeasured Run(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
              const CKernelBank& kernelBank, bool bImages) {
  auto pMeasurement = std::make_unique<CMeasurement>();
  std::copy(codes.m_chEdge, codes.m_chEdge + 4, pMeasurement->m_chEdge);
  std::copy(codes.m_chFrame, codes.m_chFrame + 4, pMeasurement->m_chFrame);
  CMeasured measured;
  if (method == EMethod::Robust) {
    CRobustMeasuringPass pass(working, pMeasurement, measured.m_pMeasuredImage,
                              measured.m_pPerfImage);
    if (!bImages)
      pass.MakeNoImages();
    pass.Measure();
  } else {
    CFastMeasuringPass pass(working, kernelBank, pMeasurement, measured.m_pMeasuredImage,
                            measured.m_pPerfImage);
    if (!bImages)
      pass.MakeNoImages();
    pass.Measure();
  }
  measured.m_measurement = std::move(*pMeasurement);
  return measured;
}

}  // namespace

CMeasured Measure(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                  const CKernelBank& kernelBank) {
  return Run(working, method, codes, kernelBank, true);
}

CMeasurement MeasureFigures(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                            const CKernelBank& kernelBank) {
  return Run(working, method, codes, kernelBank, false).m_measurement;
}
