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

  // For a pass whose figures alone are wanted: it makes no measured or perforation image (both
  // stay null) and reads the working image itself, which holds the same pixels.
  void MakeNoImages() { m_bImages = false; }

protected:
  // The start of every pass: fresh measured and perforation images copied from the working
  // image, and the measurement without its lines (created with the default codes when there
  // is none, its codes kept otherwise).
  CMeasurement& StartMeasurement();
  // The image the pass reads: the measured image, or the working image when there is none.
  const CStampImage& MeasuredImage() const;

  const CStampImage& m_workingImage;
  std::unique_ptr<CMeasurement>& m_pMeasurement;
  std::unique_ptr<CStampImage>& m_pMeasuredImage;
  std::unique_ptr<CStampImage>& m_pPerfImage;
  bool m_bImages = true;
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
