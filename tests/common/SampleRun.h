#pragma once
// A generated scan ready for a measuring pass: its working image, the kernel bank, the places
// a pass fills, the sample's truth, and the measured lines by code index (left, top, right,
// bottom, as in the generator and in the measurement's codes).

#include "engine/Measurement.h"
#include "engine/PixelGrid.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"
#include "tools/samplegen/SampleScan.h"

#include <cmath>
#include <cstring>
#include <memory>

struct CSampleRun {
  CStampImage working;
  CKernelBank bank;
  std::unique_ptr<CMeasurement> pMeasurement;
  std::unique_ptr<CStampImage> pMeasured;
  std::unique_ptr<CStampImage> pPerf;
  CSampleTruth truth;

  // Renders the sample, makes its working image and gives the measurement the sample's own
  // codes; false when the sample cannot be rendered.
  bool Prepare(const CSampleSpec& spec) {
    CStampImage scan;
    if (!RenderSampleScan(spec, scan, truth) || !MakeWorkingImage(scan, working))
      return false;
    pMeasurement = std::make_unique<CMeasurement>();
    std::memcpy(pMeasurement->m_chEdge, spec.m_chEdge, 4);
    std::memcpy(pMeasurement->m_chFrame, spec.m_chFrame, 4);
    return true;
  }

  CFeatureLine& Margin(int c) const { return *pMeasurement->m_pMargin[kSides[c]]; }
  CFeatureLine& Frame(int c) const { return *pMeasurement->m_pFrame[kSides[c]]; }
  CFeatureLine& Perf(int c) const { return *pMeasurement->m_pPerf[kSides[c]]; }
  const CPerfRow* Row(int c) const { return pMeasurement->m_pPerfRow[kSides[c]].get(); }
  double MarginPx(int c) const { return std::fabs(Frame(c).m_dPosition - Margin(c).m_dPosition); }
  double Gauge(int c) const { return 2.0 * truth.m_nDpi / (Row(c)->m_dPitch * 2.54); }
};
