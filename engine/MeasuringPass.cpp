#include "engine/MeasuringPass.h"

#include "image/StampImage.h"

CMeasuringPass::CMeasuringPass(const CStampImage& workingImage, const CKernelBank& kernelBank,
                               std::unique_ptr<CMeasurement>& pMeasurement,
                               std::unique_ptr<CStampImage>& pMeasuredImage,
                               std::unique_ptr<CStampImage>& pPerfImage)
    : m_workingImage(workingImage),
      m_kernelBank(kernelBank),
      m_pMeasurement(pMeasurement),
      m_pMeasuredImage(pMeasuredImage),
      m_pPerfImage(pPerfImage) {}

int CMeasuringPass::Measure() {
  PrepareLines();
  RefineLines(*m_pMeasurement, [this] { FindFreeFormFrames(); });
  FindPerforations();
  return 1;
}

void RefineLines(CMeasurement& m, const std::function<void()>& findFreeFormFrames) {
  m.ClipMargins();

  CFeatureLine* margins[4] = {m.m_pMargin[ESide::Left].get(), m.m_pMargin[ESide::Right].get(),
                              m.m_pMargin[ESide::Top].get(), m.m_pMargin[ESide::Bottom].get()};
  CFeatureLine* frames[4] = {m.m_pFrame[ESide::Left].get(), m.m_pFrame[ESide::Right].get(),
                             m.m_pFrame[ESide::Top].get(), m.m_pFrame[ESide::Bottom].get()};
  // Slot order left, right, top, bottom, and where each side's codes sit in code order.
  const int codeOfSlot[4] = {CODE_LEFT, CODE_RIGHT, CODE_TOP, CODE_BOTTOM};
  const int inwards[4] = {+1, -1, +1, -1};
  const char letters[4] = {'L', 'R', 'T', 'B'};

  // The inner side of a perforated edge: the bottoms of the holes.
  for (int s = 0; s < 4; ++s)
    if (m.m_chEdge[codeOfSlot[s]] != 'I' && margins[s]->m_dSpread > 1.0) {
      margins[s]->KeepSide(inwards[s]);
      margins[s]->KeepRuns();
    }

  m.ClipMargins();

  for (int s = 0; s < 4; ++s) {
    int nBefore = 0;
    do {
      nBefore = margins[s]->m_nCount;
      margins[s]->KeepBand(1.0f);
    } while (margins[s]->m_dSpread > 2.0 && margins[s]->m_nCount < nBefore);
  }

  for (int s = 0; s < 4; ++s)
    frames[s]->KeepInside(*margins[s]);

  findFreeFormFrames();

  // The free-form search replaced some frame lines.
  frames[0] = m.m_pFrame[ESide::Left].get();
  frames[1] = m.m_pFrame[ESide::Right].get();
  frames[2] = m.m_pFrame[ESide::Top].get();
  frames[3] = m.m_pFrame[ESide::Bottom].get();
  for (int s = 0; s < 4; ++s) {
    const char chCode = m.m_chFrame[codeOfSlot[s]];
    if (chCode != 'S' && chCode != 'P')
      continue;
    if (chCode == 'P' && frames[s]->m_dSpread > 1.0)
      frames[s]->KeepSide(-inwards[s]);
    frames[s]->DropOutliers(0.92);
    m.ClipSide(letters[s], 0, m.m_pFrame[ESide::Left].get(), m.m_pFrame[ESide::Top].get(),
               m.m_pFrame[ESide::Right].get(), m.m_pFrame[ESide::Bottom].get());
  }

  for (int s = 0; s < 4; ++s) {
    if (m.m_chFrame[codeOfSlot[s]] != 'O')
      continue;
    if (s == 0 || s == 1)
      m.ClipSide(letters[s], 0, m.m_pFrame[ESide::Left].get(), m.m_pMargin[ESide::Top].get(),
                 m.m_pFrame[ESide::Right].get(), m.m_pMargin[ESide::Bottom].get());
    else
      m.ClipSide(letters[s], 0, m.m_pMargin[ESide::Left].get(), m.m_pFrame[ESide::Top].get(),
                 m.m_pMargin[ESide::Right].get(), m.m_pFrame[ESide::Bottom].get());
    frames[s]->m_dSlope = margins[s]->m_dSlope;
    frames[s]->m_bFitDefined = frames[s]->m_bFitDefined && margins[s]->m_bFitDefined;
  }

  std::unique_ptr<CFeatureLine>* frameSlots[4] = {
      &m.m_pFrame[ESide::Left], &m.m_pFrame[ESide::Right], &m.m_pFrame[ESide::Top],
      &m.m_pFrame[ESide::Bottom]};
  const char* frameNames[4] = {"Left Frame", "Right Frame", "Top Frame", "Bottom Frame"};
  for (int s = 0; s < 4; ++s) {
    if (m.m_chFrame[codeOfSlot[s]] != 'N')
      continue;
    *frameSlots[s] = std::make_unique<CFeatureLine>(*margins[s]);
    (*frameSlots[s])->m_strName = frameNames[s];
  }
}

void CMeasuringPass::PrepareLines() {
  m_pMeasuredImage = std::make_unique<CStampImage>();
  m_pMeasuredImage->CopyFrom(m_workingImage);
  m_pPerfImage = std::make_unique<CStampImage>();
  m_pPerfImage->CopyFrom(*m_pMeasuredImage);

  const CPixelGrid grid(*m_pMeasuredImage);
  if (!m_pMeasurement)
    m_pMeasurement = std::make_unique<CMeasurement>();
  CMeasurement& m = *m_pMeasurement;

  m.DestroyLines();

  const CKernelBank& bank = m_kernelBank;
  m.m_pMargin[ESide::Left] = ScanLine(grid, *bank.m_pEdgeLeft, SIDE_LEFT, 1.0f);
  m.m_pMargin[ESide::Left]->m_strName = "Left Margin";
  m.m_pMargin[ESide::Right] = ScanLine(grid, *bank.m_pEdgeRight, SIDE_RIGHT, 1.0f);
  m.m_pMargin[ESide::Right]->m_strName = "Right Margin";
  m.m_pMargin[ESide::Top] = ScanLine(grid, *bank.m_pEdgeTop, SIDE_TOP, 1.0f);
  m.m_pMargin[ESide::Top]->m_strName = "Top Margin";
  m.m_pMargin[ESide::Bottom] = ScanLine(grid, *bank.m_pEdgeBottom, SIDE_BOTTOM, 1.0f);
  m.m_pMargin[ESide::Bottom]->m_strName = "Bottom Margin";

  m.CopyPerfLines();

  m.m_pFrame[ESide::Left] = ScanLine(grid, *bank.m_pFrameLeft, SIDE_LEFT, 4.0f);
  m.m_pFrame[ESide::Left]->m_strName = "Left Frame";
  m.m_pFrame[ESide::Right] = ScanLine(grid, *bank.m_pFrameRight, SIDE_RIGHT, 4.0f);
  m.m_pFrame[ESide::Right]->m_strName = "Right Frame";
  m.m_pFrame[ESide::Top] = ScanLine(grid, *bank.m_pFrameTop, SIDE_TOP, 4.0f);
  m.m_pFrame[ESide::Top]->m_strName = "Top Frame";
  m.m_pFrame[ESide::Bottom] = ScanLine(grid, *bank.m_pFrameBottom, SIDE_BOTTOM, 4.0f);
  m.m_pFrame[ESide::Bottom]->m_strName = "Bottom Frame";
}

std::unique_ptr<CFeatureLine> CMeasuringPass::ScanLine(const CPixelGrid& grid,
                                                       const CKernel& kernel, int nSide,
                                                       float fScale) const {
  CPixelGrid filtered(grid);
  filtered.Convolve(kernel, fScale);
  filtered.Despeckle();
  return std::make_unique<CFeatureLine>(filtered, nSide);
}

void CMeasuringPass::FindFreeFormFrames() {
  const int sideOfCode[4] = {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM};
  for (int c = 0; c < 4; ++c)
    if (m_pMeasurement->m_chFrame[c] == 'F')
      FindFreeFormFrame(sideOfCode[c], 4.0, 0.1);
}

void CMeasuringPass::FindFreeFormFrame(int nSide, double dScale, double dStep) {
  CPixelGrid grid(*m_pMeasuredImage);
  FindFreeFormFrameInGrid(*m_pMeasurement, m_kernelBank, grid, nSide, dScale, dStep);
}

void CMeasuringPass::FindPerforations() {
  CMeasurement& m = *m_pMeasurement;
  m.m_pPerfRow[ESide::Left].reset();
  m.m_pPerfRow[ESide::Top].reset();
  m.m_pPerfRow[ESide::Right].reset();
  m.m_pPerfRow[ESide::Bottom].reset();
  // Code order: left, top, right, bottom.
  CFeatureLine* perfs[4] = {m.m_pPerf[ESide::Left].get(), m.m_pPerf[ESide::Top].get(),
                            m.m_pPerf[ESide::Right].get(), m.m_pPerf[ESide::Bottom].get()};
  CFeatureLine* margins[4] = {m.m_pMargin[ESide::Left].get(), m.m_pMargin[ESide::Top].get(),
                              m.m_pMargin[ESide::Right].get(), m.m_pMargin[ESide::Bottom].get()};
  std::unique_ptr<CPerfRow>* rows[4] = {&m.m_pPerfRow[ESide::Left], &m.m_pPerfRow[ESide::Top],
                                        &m.m_pPerfRow[ESide::Right], &m.m_pPerfRow[ESide::Bottom]};
  const int inwards[4] = {+1, +1, -1, -1};
  const char letters[4] = {'L', 'T', 'R', 'B'};
  for (int c = 0; c < 4; ++c) {
    if (m.m_chEdge[c] == 'I')
      continue;
    perfs[c]->KeepNearEdge(*margins[c]);
    perfs[c]->KeepSide(inwards[c]);
    m.TrimPerfRow(letters[c]);
    *rows[c] = std::make_unique<CPerfRow>(*perfs[c]);
  }
}
