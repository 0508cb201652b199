#include "engine/FastMeasuringPass.h"

#include "engine/MeasuringPass.h"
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

struct CSideLines {
  std::unique_ptr<CFeatureLine>* ppFrame;
  CFeatureLine* pMargin;
  const CKernel* pKernel;
  const char* pszName;
  bool bInwardGrows;  // left and top: the intercept grows inwards
};

CSideLines LinesOfSide(CMeasurement& m, const CKernelBank& bank, int nSide) {
  switch (nSide) {
    case SIDE_LEFT:
      return {&m.m_pFrame[ESide::Left], m.m_pMargin[ESide::Left].get(), bank.m_pFrameLeft.get(),
              "Left Frame", true};
    case SIDE_RIGHT:
      return {&m.m_pFrame[ESide::Right], m.m_pMargin[ESide::Right].get(), bank.m_pFrameRight.get(),
              "Right Frame", false};
    case SIDE_TOP:
      return {&m.m_pFrame[ESide::Top], m.m_pMargin[ESide::Top].get(), bank.m_pFrameTop.get(),
              "Top Frame", true};
    default:
      return {&m.m_pFrame[ESide::Bottom], m.m_pMargin[ESide::Bottom].get(),
              bank.m_pFrameBottom.get(), "Bottom Frame", false};
  }
}

// The frame points that can stop the search, ordered by the intercept at which the line
// passes through them, so that each step tests only the few near it. The test itself is the
// line's own TouchesLine; the window is far wider than its rounding, so no touching point is
// missed. With slopes so steep that rounding could matter every point is tested every step.
class CTouchIndex {
public:
  CTouchIndex(const CFeatureLine& frame, const std::vector<int>& candidates, double a)
      : m_frame(frame) {
    const double dOffset = frame.m_nSide == SIDE_LEFT || frame.m_nSide == SIDE_TOP ? 0.5 : -0.5;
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
    return m_frame.TouchesLine(m_frame.m_pPoints[static_cast<std::size_t>(entry.nPoint)], 0.1, a,
                               p);
  }
  const CFeatureLine& m_frame;
  std::vector<CEntry> m_entries;
  bool m_bEveryPoint = false;
};

// The free-form search of one side over the lazily filtered gray levels of the measured image;
// pScanned, when given, holds the points of the frame scan already made.
void FindFreeFormFrameInGray(CMeasurement& m, const CKernelBank& bank, const CGrayLevels& gray,
                             int nSide, double dScale, double dStep,
                             const std::vector<CEdgePoint>* pScanned) {
  if (nSide < SIDE_LEFT || nSide > SIDE_BOTTOM)
    return;
  const CSideLines lines = LinesOfSide(m, bank, nSide);
  const bool bVertical = nSide == SIDE_LEFT || nSide == SIDE_RIGHT;
  const CFeatureLine* pLimitLine =
      bVertical ? m.m_pMargin[ESide::Right].get() : m.m_pMargin[ESide::Bottom].get();
  if (lines.pMargin == nullptr || pLimitLine == nullptr)
    return;

  // The frame responses, not despeckled, then the sums of their neighbours.
  const CWholeKernel frameKernel(*lines.pKernel, dScale);
  CScanJob job(frameKernel, false, nSide);
  if (pScanned == nullptr)
    fastpass::RunScans(gray, {&job});
  *lines.ppFrame = fastpass::MakeScannedLine(nSide, pScanned != nullptr ? *pScanned : job.m_points);
  CFeatureLine& frame = **lines.ppFrame;
  frame.m_strName = lines.pszName;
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

  switch (nSide) {
    case SIDE_LEFT:
      m.ClipSide('L', 2, &frame, m.m_pMargin[ESide::Top].get(), m.m_pFrame[ESide::Right].get(),
                 m.m_pMargin[ESide::Bottom].get());
      break;
    case SIDE_RIGHT:
      m.ClipSide('R', 2, m.m_pFrame[ESide::Left].get(), m.m_pMargin[ESide::Top].get(), &frame,
                 m.m_pMargin[ESide::Bottom].get());
      break;
    case SIDE_TOP:
      m.ClipSide('T', 2, m.m_pMargin[ESide::Left].get(), &frame, m.m_pMargin[ESide::Right].get(),
                 m.m_pFrame[ESide::Bottom].get());
      break;
    default:
      m.ClipSide('B', 2, m.m_pMargin[ESide::Left].get(), m.m_pFrame[ESide::Top].get(),
                 m.m_pMargin[ESide::Right].get(), &frame);
      break;
  }

  const CFeatureLine& M = *lines.pMargin;
  const int nLimit = bVertical ? pLimitLine->m_nMaxX / 2 : pLimitLine->m_nMaxY / 2;
  const double dLimit = nLimit;
  const double a = M.m_dSlope;
  double p = lines.bInwardGrows ? M.m_dIntercept + dStep : M.m_dIntercept - dStep;
  auto beforeLimit = [&](double dP) { return lines.bInwardGrows ? dP < dLimit : dP > dLimit; };

  std::vector<int> candidates;
  for (int i = 0; i < frame.m_nCount; ++i) {
    const CEdgePoint& q = frame.m_pPoints[static_cast<std::size_t>(i)];
    if (q.m_nY >= 0 && q.m_nY < gray.m_nRows && q.m_nX >= 0 && q.m_nX < gray.m_nCols &&
        neighbourSum(q.m_nY, q.m_nX) != 0)
      candidates.push_back(i);
  }

  // The steps, their limits and the give-up rule are those of the plain search.
  const double dSteps = dStep > 0 ? std::fabs(dLimit - p) / dStep : HUGE_VAL;
  const double dMaxSteps = 10.0 * (static_cast<double>(gray.m_nRows) + gray.m_nCols) + 10.0;
  const bool bWild = beforeLimit(p) && !(dSteps <= dMaxSteps && std::fabs(a) < HUGE_VAL);
  bool bTouched = false;
  if (bWild) {
    p = dLimit;
  } else {
    const CTouchIndex index(frame, candidates, a);
    long nStepsLeft = dSteps <= dMaxSteps ? static_cast<long>(dSteps) + 16 : 0;
    while (beforeLimit(p) && nStepsLeft-- > 0) {
      if (index.AnyTouches(a, p)) {
        bTouched = true;
        break;
      }
      p = lines.bInwardGrows ? p + dStep : p - dStep;
    }
  }

  frame.m_dSlope = a;
  frame.m_dPosition = M.m_dPosition - (M.m_dIntercept - p);
  frame.m_dIntercept = p;
  frame.m_dSpread = 0.0;
  frame.m_dCorrelation = -2.0;
  frame.m_bSearchLimited = !bTouched;
  frame.m_bFitDefined = !bWild && M.m_bFitDefined && std::isfinite(frame.m_dPosition) &&
                        std::isfinite(p) && std::isfinite(a);
}

}  // namespace

CFastMeasuringPass::CFastMeasuringPass(const CStampImage& workingImage,
                                       const CKernelBank& kernelBank,
                                       std::unique_ptr<CMeasurement>& pMeasurement,
                                       std::unique_ptr<CStampImage>& pMeasuredImage,
                                       std::unique_ptr<CStampImage>& pPerfImage)
    : m_workingImage(workingImage),
      m_kernelBank(kernelBank),
      m_pMeasurement(pMeasurement),
      m_pMeasuredImage(pMeasuredImage),
      m_pPerfImage(pPerfImage) {}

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
    return CMeasuringPass(m_workingImage, m_kernelBank, m_pMeasurement, m_pMeasuredImage,
                          m_pPerfImage)
        .Measure();

  PrepareLines();
  RefineLines(*m_pMeasurement, [this] { FindFreeFormFrames(); });
  FindPerforations();
  return 1;
}

void CFastMeasuringPass::PrepareLines() {
  if (!CanMeasure(m_kernelBank)) {
    CMeasuringPass(m_workingImage, m_kernelBank, m_pMeasurement, m_pMeasuredImage, m_pPerfImage)
        .PrepareLines();
    return;
  }
  m_pMeasuredImage = std::make_unique<CStampImage>();
  m_pMeasuredImage->CopyFrom(m_workingImage);
  m_pPerfImage = std::make_unique<CStampImage>();
  m_pPerfImage->CopyFrom(*m_pMeasuredImage);

  if (!m_pMeasurement)
    m_pMeasurement = std::make_unique<CMeasurement>();
  CMeasurement& m = *m_pMeasurement;
  m.DestroyLines();

  const CKernelBank& bank = m_kernelBank;
  const CWholeKernel edgeLeft(*bank.m_pEdgeLeft, 1.0f), edgeRight(*bank.m_pEdgeRight, 1.0f);
  const CWholeKernel edgeTop(*bank.m_pEdgeTop, 1.0f), edgeBottom(*bank.m_pEdgeBottom, 1.0f);
  const CWholeKernel frameLeft(*bank.m_pFrameLeft, 4.0f), frameRight(*bank.m_pFrameRight, 4.0f);
  const CWholeKernel frameTop(*bank.m_pFrameTop, 4.0f), frameBottom(*bank.m_pFrameBottom, 4.0f);
  CScanJob leftMargin(edgeLeft, true, SIDE_LEFT), rightMargin(edgeRight, true, SIDE_RIGHT);
  CScanJob topMargin(edgeTop, true, SIDE_TOP), bottomMargin(edgeBottom, true, SIDE_BOTTOM);
  CScanJob leftFrame(frameLeft, true, SIDE_LEFT), rightFrame(frameRight, true, SIDE_RIGHT);
  CScanJob topFrame(frameTop, true, SIDE_TOP), bottomFrame(frameBottom, true, SIDE_BOTTOM);
  // The free-form search scans the frame responses without despeckling them: for the sides
  // coded so, that scan is made here too, sharing the gray rows.
  const CWholeKernel* frameKernels[4] = {&frameLeft, &frameRight, &frameTop, &frameBottom};
  const int codeOfSide[4] = {CODE_LEFT, CODE_RIGHT, CODE_TOP, CODE_BOTTOM};
  std::vector<CScanJob> freeForm;
  freeForm.reserve(4);
  for (int nSide = 0; nSide < 4; ++nSide) {
    m_bFreeFormScanned[nSide] = false;
    if (m.m_chFrame[codeOfSide[nSide]] == 'F')
      freeForm.emplace_back(*frameKernels[nSide], false, nSide);
  }
  std::vector<CScanJob*> jobs = {&leftMargin, &rightMargin, &topMargin, &bottomMargin,
                                 &leftFrame,  &rightFrame,  &topFrame,  &bottomFrame};
  for (CScanJob& job : freeForm)
    jobs.push_back(&job);
  {
    const CGrayLevels gray(*m_pMeasuredImage);
    fastpass::RunScans(gray, jobs);
  }
  for (CScanJob& job : freeForm) {
    m_freeFormPoints[job.m_nSide] = std::move(job.m_points);
    m_bFreeFormScanned[job.m_nSide] = true;
  }
  m_pFreeFormImage = m_pMeasuredImage.get();

  m.m_pMargin[ESide::Left] = fastpass::MakeScannedLine(SIDE_LEFT, leftMargin.m_points);
  m.m_pMargin[ESide::Left]->m_strName = "Left Margin";
  m.m_pMargin[ESide::Right] = fastpass::MakeScannedLine(SIDE_RIGHT, rightMargin.m_points);
  m.m_pMargin[ESide::Right]->m_strName = "Right Margin";
  m.m_pMargin[ESide::Top] = fastpass::MakeScannedLine(SIDE_TOP, topMargin.m_points);
  m.m_pMargin[ESide::Top]->m_strName = "Top Margin";
  m.m_pMargin[ESide::Bottom] = fastpass::MakeScannedLine(SIDE_BOTTOM, bottomMargin.m_points);
  m.m_pMargin[ESide::Bottom]->m_strName = "Bottom Margin";

  m.CopyPerfLines();

  m.m_pFrame[ESide::Left] = fastpass::MakeScannedLine(SIDE_LEFT, leftFrame.m_points);
  m.m_pFrame[ESide::Left]->m_strName = "Left Frame";
  m.m_pFrame[ESide::Right] = fastpass::MakeScannedLine(SIDE_RIGHT, rightFrame.m_points);
  m.m_pFrame[ESide::Right]->m_strName = "Right Frame";
  m.m_pFrame[ESide::Top] = fastpass::MakeScannedLine(SIDE_TOP, topFrame.m_points);
  m.m_pFrame[ESide::Top]->m_strName = "Top Frame";
  m.m_pFrame[ESide::Bottom] = fastpass::MakeScannedLine(SIDE_BOTTOM, bottomFrame.m_points);
  m.m_pFrame[ESide::Bottom]->m_strName = "Bottom Frame";
}

void CFastMeasuringPass::FindFreeFormFrames() {
  const int sideOfCode[4] = {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM};
  for (int c = 0; c < 4; ++c)
    if (m_pMeasurement->m_chFrame[c] == 'F')
      FindFreeFormFrame(sideOfCode[c], 4.0, 0.1);
}

void CFastMeasuringPass::FindFreeFormFrame(int nSide, double dScale, double dStep) {
  if (!CanMeasure(m_kernelBank)) {
    CMeasuringPass(m_workingImage, m_kernelBank, m_pMeasurement, m_pMeasuredImage, m_pPerfImage)
        .FindFreeFormFrame(nSide, dScale, dStep);
    return;
  }
  // The scan made by PrepareLines serves when it was made at this scale in the same image.
  const bool bKnownSide = nSide >= SIDE_LEFT && nSide <= SIDE_BOTTOM;
  const bool bScanned = bKnownSide && m_bFreeFormScanned[nSide] && dScale == 4.0 &&
                        m_pFreeFormImage == m_pMeasuredImage.get();
  const CGrayLevels gray(*m_pMeasuredImage);
  FindFreeFormFrameInGray(*m_pMeasurement, m_kernelBank, gray, nSide, dScale, dStep,
                          bScanned ? &m_freeFormPoints[nSide] : nullptr);
  if (bKnownSide)
    m_bFreeFormScanned[nSide] = false;
}

void CFastMeasuringPass::FindPerforations() {
  // Linear in the points: the plain step is already as fast as it gets.
  CMeasuringPass(m_workingImage, m_kernelBank, m_pMeasurement, m_pMeasuredImage, m_pPerfImage)
      .FindPerforations();
}
