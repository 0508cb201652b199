#include "engine/FastMeasuringPass.h"

#include "engine/MeasuringPass.h"
#include "engine/PassCore.h"
#include "image/StampImage.h"
#include "engine/fast/LazyGrid.h"
#include "engine/fast/LazyScan.h"

#include <algorithm>
#include <cmath>
#include <vector>

using fastpass::CGrayLevels;
using fastpass::CResponses;
using fastpass::CScanJob;
using fastpass::CWholeKernel;

namespace {

// The frame points that can stop the search, ordered by the intercept at which the line
// passes through them, so that each step tests only the few near it. The test itself is the
// line's own TouchesLine; the window is far wider than its rounding, so no touching point is
// missed. With slopes so steep that rounding could matter every point is tested every step.
class CTouchIndex {
public:
  CTouchIndex(const CFeatureLine& frame, const std::vector<int>& candidates, double a)
      : m_frame(frame) {
    const double dOffset = frame.m_side == ESide::Left || frame.m_side == ESide::Top ? 0.5 : -0.5;
    for (const int i : candidates) {
      const CEdgePoint& q = frame.m_pPoints[static_cast<std::size_t>(i)];
      const double dAlong = frame.Along(q);
      m_bEveryPoint = m_bEveryPoint || !(std::fabs(a * dAlong) < 1e9);
      m_entries.push_back({frame.Across(q) + dOffset - a * dAlong, i});
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const CEntry& x, const CEntry& y) { return x.dCentre < y.dCentre; });
  }

  bool AnyTouches(double a, double p) const {
    if (m_bEveryPoint) {
      for (const CEntry& entry : m_entries)
        if (Touches(entry, a, p))
          return true;
      return false;
    }
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), p - WINDOW,
                               [](const CEntry& entry, double d) { return entry.dCentre < d; });
    for (; it != m_entries.end() && it->dCentre <= p + WINDOW; ++it)
      if (Touches(*it, a, p))
        return true;
    return false;
  }

private:
  static constexpr double WINDOW = 0.5;
  struct CEntry {
    double dCentre;
    int nPoint;
  };
  bool Touches(const CEntry& entry, double a, double p) const {
    return m_frame.TouchesLine(m_frame.m_pPoints[static_cast<std::size_t>(entry.nPoint)],
                               FREE_FORM_TOUCH, a, p);
  }
  const CFeatureLine& m_frame;
  std::vector<CEntry> m_entries;
  bool m_bEveryPoint = false;
};

// The free-form search of one side over the lazily filtered gray levels of the measured image;
// pScanned, when given, holds the points of the frame scan already made.
void FindFreeFormFrameInGray(CMeasurement& m, const CKernelBank& bank, const CGrayLevels& gray,
                             ESide side, double dScale, double dStep,
                             const std::vector<CEdgePoint>* pScanned) {
  if (SideIndex(side) >= kSides.size())
    return;
  CFreeFormSearch search(m, bank, side);
  if (!search.IsReady())
    return;

  // The frame responses, not despeckled, then the sums of their neighbours.
  const CWholeKernel frameKernel(search.FrameKernel(), dScale);
  CScanJob job(frameKernel, false, side);
  if (pScanned == nullptr)
    fastpass::RunScans(gray, {&job});
  CFeatureLine& frame = search.PlaceScannedFrame(
      fastpass::MakeScannedLine(side, pScanned != nullptr ? *pScanned : job.m_points));
  const CResponses frameResponses(gray, frameKernel, false);
  const CWholeKernel neighbours(*bank.m_pNeighbours, 1.0);
  auto neighbourSum = [&](int r, int c) {
    if (gray.IsBorder(r, c))
      return gray.At(r, c);
    int nSum = 0;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l)
        nSum += neighbours.m_w[3 * k + l] * frameResponses.Filtered(r - 1 + k, c - 1 + l);
    return neighbours.Response(nSum);
  };

  // Only the candidates near the line are tested at each step.
  const std::vector<int> candidates = search.Candidates(
      gray.m_nRows, gray.m_nCols, [&](int r, int c) { return neighbourSum(r, c) != 0; });
  const CTouchIndex index(frame, candidates, search.MarginSlope());
  search.Search(gray.m_nRows, gray.m_nCols, dStep,
                [&](double a, double p) { return index.AnyTouches(a, p); });
}

}  // namespace

bool CFastMeasuringPass::CanMeasure(const CKernelBank& bank) {
  const CKernel* kernels[9] = {
      bank.m_pEdgeTop.get(),    bank.m_pEdgeBottom.get(),  bank.m_pEdgeLeft.get(),
      bank.m_pEdgeRight.get(),  bank.m_pFrameBottom.get(), bank.m_pFrameTop.get(),
      bank.m_pFrameRight.get(), bank.m_pFrameLeft.get(),   bank.m_pNeighbours.get()};
  for (const CKernel* pKernel : kernels)
    if (pKernel == nullptr || !CWholeKernel::Fits(*pKernel))
      return false;
  return true;
}

int CFastMeasuringPass::Measure() {
  if (!CanMeasure(m_kernelBank))
    return CMeasuringPass(*this).Measure();

  PrepareLines();
  RefineLines(*m_pMeasurement, [this] { FindFreeFormFrames(); });
  FindPerforations();
  return 1;
}

void CFastMeasuringPass::PrepareLines() {
  if (!CanMeasure(m_kernelBank)) {
    CMeasuringPass(*this).PrepareLines();
    return;
  }
  CMeasurement& m = StartMeasurement();

  // The margin scans, the frame scans and, for the sides whose frame is free-form, the scan
  // of the frame responses without despeckling that the search starts from: all in one
  // sweep over the gray rows.
  std::vector<CWholeKernel> kernels;
  kernels.reserve(8);
  std::vector<CScanJob> jobs;
  jobs.reserve(12);
  CSideArray<std::size_t> marginJob, frameJob;
  for (const ESide side : kSides) {
    kernels.emplace_back(EdgeKernelOf(m_kernelBank, side), EDGE_SCALE);
    marginJob[side] = jobs.size();
    jobs.emplace_back(kernels.back(), true, side);
  }
  for (const ESide side : kSides) {
    kernels.emplace_back(FrameKernelOf(m_kernelBank, side), FRAME_SCALE);
    frameJob[side] = jobs.size();
    jobs.emplace_back(kernels.back(), true, side);
  }
  CSideArray<std::size_t> freeFormJob;
  for (const ESide side : kSides) {
    m_bFreeFormScanned[side] = false;
    if (m.FrameCode(side) == 'F') {
      freeFormJob[side] = jobs.size();
      jobs.emplace_back(kernels[frameJob[side]], false, side);
    }
  }
  std::vector<CScanJob*> pointers;
  for (CScanJob& job : jobs)
    pointers.push_back(&job);
  {
    const CGrayLevels gray(MeasuredImage());
    fastpass::RunScans(gray, pointers);
  }
  for (const ESide side : kSides)
    if (m.FrameCode(side) == 'F') {
      m_freeFormPoints[side] = std::move(jobs[freeFormJob[side]].m_points);
      m_bFreeFormScanned[side] = true;
    }
  m_pFreeFormImage = &MeasuredImage();

  for (const ESide side : kSides) {
    m.m_pMargin[side] = fastpass::MakeScannedLine(side, jobs[marginJob[side]].m_points);
    m.m_pMargin[side]->m_strName = MarginLineName(side);
  }

  m.CopyPerfLines();

  for (const ESide side : kSides) {
    m.m_pFrame[side] = fastpass::MakeScannedLine(side, jobs[frameJob[side]].m_points);
    m.m_pFrame[side]->m_strName = FrameLineName(side);
  }
}

void CFastMeasuringPass::FindFreeFormFrames() {
  for (const ESide side : kSides)
    if (m_pMeasurement->FrameCode(side) == 'F')
      FindFreeFormFrame(side, FRAME_SCALE, FREE_FORM_STEP);
}

void CFastMeasuringPass::FindFreeFormFrame(ESide side, double dScale, double dStep) {
  if (!CanMeasure(m_kernelBank)) {
    CMeasuringPass(m_workingImage, m_kernelBank, m_pMeasurement, m_pMeasuredImage, m_pPerfImage)
        .FindFreeFormFrame(side, dScale, dStep);
    return;
  }
  // The scan made by PrepareLines serves when it was made at this scale in the same image.
  const bool bKnownSide = SideIndex(side) < kSides.size();
  const bool bScanned = bKnownSide && m_bFreeFormScanned[side] && dScale == FRAME_SCALE &&
                        m_pFreeFormImage == &MeasuredImage();
  const CGrayLevels gray(MeasuredImage());
  FindFreeFormFrameInGray(*m_pMeasurement, m_kernelBank, gray, side, dScale, dStep,
                          bScanned ? &m_freeFormPoints[side] : nullptr);
  if (bKnownSide)
    m_bFreeFormScanned[side] = false;
}

void CFastMeasuringPass::FindPerforations() {
  // Linear in the points: the plain step is already as fast as it gets.
  CMeasuringPass(m_workingImage, m_kernelBank, m_pMeasurement, m_pMeasuredImage, m_pPerfImage)
      .FindPerforations();
}
