#pragma once
// What a measuring pass works on: the caller's working image, read only, and the caller's
// places for the measurement and the measured and perforation images, which the pass fills.
// The desktop view and the command-line grader own all of them; every pass holds the same
// references, so they live here once.

#include "engine/Measurement.h"

#include <memory>

class CKernelBank;
class CStampImage;

class CPassTargets {
public:
  CPassTargets(const CStampImage& workingImage, std::unique_ptr<CMeasurement>& pMeasurement,
               std::unique_ptr<CStampImage>& pMeasuredImage,
               std::unique_ptr<CStampImage>& pPerfImage)
      : m_workingImage(workingImage),
        m_pMeasurement(pMeasurement),
        m_pMeasuredImage(pMeasuredImage),
        m_pPerfImage(pPerfImage) {}

protected:
  // The start of every pass: fresh measured and perforation images copied from the working
  // image, and the measurement without its lines (created with the default codes when there
  // is none, its codes kept otherwise).
  CMeasurement& StartMeasurement();

  const CStampImage& m_workingImage;
  std::unique_ptr<CMeasurement>& m_pMeasurement;
  std::unique_ptr<CStampImage>& m_pMeasuredImage;
  std::unique_ptr<CStampImage>& m_pPerfImage;
};

// The targets of a pass that scans with the kernel bank: the plain and the fast pass.
class CKernelPassTargets : public CPassTargets {
public:
  CKernelPassTargets(const CStampImage& workingImage, const CKernelBank& kernelBank,
                     std::unique_ptr<CMeasurement>& pMeasurement,
                     std::unique_ptr<CStampImage>& pMeasuredImage,
                     std::unique_ptr<CStampImage>& pPerfImage)
      : CPassTargets(workingImage, pMeasurement, pMeasuredImage, pPerfImage),
        m_kernelBank(kernelBank) {}

protected:
  const CKernelBank& m_kernelBank;
};
