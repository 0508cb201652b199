#pragma once
// The measuring pass computed fast: the same lines, rows and images as CMeasuringPass, which
// stays the readable definition. No grid of the whole image is built: each scan reads gray
// levels from the measured image and computes the filter responses only at the cells it looks
// at, skipping 16 cells at a time where none can answer. The free-form search tests, at each
// step, only the frame points near the line.

#include "engine/Measurement.h"
#include "engine/PassTargets.h"
#include "engine/PixelGrid.h"

#include <memory>
#include <vector>

class CStampImage;

class CFastMeasuringPass : private CKernelPassTargets {
public:
  // (working image, kernel bank, measurement, measured image, perforation image)
  using CKernelPassTargets::CKernelPassTargets;
  using CKernelPassTargets::MakeNoImages;

  // Runs the whole pass; returns the measured flag, 1.
  int Measure();

  void PrepareLines();
  void FindFreeFormFrames();
  void FindFreeFormFrame(ESide side, double dScale, double dStep);
  void FindPerforations();

  // False when a kernel of the bank is not one whose sums the fast pass computes exactly
  // (3 x 3 with small whole weights); Measure then runs the plain pass.
  static bool CanMeasure(const CKernelBank& kernelBank);

private:
  // The free-form sides' frame scans (frame responses, not despeckled), made in the same sweep
  // as the other scans and used once by the search of their side.
  CSideArray<std::vector<CEdgePoint>> m_freeFormPoints;
  CSideArray<bool> m_bFreeFormScanned;
  const CStampImage* m_pFreeFormImage = nullptr;
};
