#include "engine/PassCore.h"

#include "engine/PassTargets.h"
#include "engine/Measurement.h"
#include "engine/PixelGrid.h"
#include "image/StampImage.h"

CGrayDecoder::CGrayDecoder(const CStampImage& image) : m_lock(image.GetBlock()) {
  if (!m_lock || m_lock.Size() < static_cast<std::size_t>(DIB_HEADERS))
    return;
  const std::uint8_t* pBlock = m_lock.Block();
  const int nRowBytes = CStampImage::RowBytes(image.GetBitCount(), image.GetWidth());
  const std::int32_t nWidth = DibGetI32(m_lock.Info() + DIB_INFO_WIDTH);
  const std::int32_t nHeight = DibGetI32(m_lock.Info() + DIB_INFO_HEIGHT);
  const int nBitCount = image.GetBitCount();
  const int nColors = image.GetColorCount();
  const std::size_t nBlockSize = m_lock.Size();
  const std::size_t nBitsOffset =
      DIB_HEADERS + 4 * static_cast<std::size_t>(nColors > 0 ? nColors : 0);
  // A header that promises more rows than the block holds gives no gray levels rather than
  // reads beyond the block.
  m_bSound = nWidth == image.GetWidth() && nHeight == image.GetHeight() && nWidth > 0 &&
             nHeight > 0 && nColors >= 0 && nRowBytes > 0 &&
             nBitsOffset + static_cast<std::size_t>(nRowBytes) * nHeight <= nBlockSize &&
             static_cast<long long>(nWidth) * (nBitCount > 0 ? nBitCount : 0) <= 8LL * nRowBytes;
  if (!m_bSound)
    return;
  m_nRows = nHeight;
  m_nCols = nWidth;
  m_nBitCount = nBitCount;
  m_nColors = nColors;
  m_nRowBytes = nRowBytes;
  m_pColorTable = pBlock + DIB_HEADERS;
  m_pBits = pBlock + nBitsOffset;
}

bool CGrayDecoder::InPlace(int nBitCount, int& nOffset, int& nStep) {
  switch (nBitCount) {
    case 8:
      nOffset = 0;
      nStep = 1;
      return true;
    case 24:
      nOffset = 2;  // red
      nStep = 3;
      return true;
    case 32:
      nOffset = 0;  // blue
      nStep = 4;
      return true;
    default:
      return false;
  }
}

int CGrayDecoder::Pixel(const std::uint8_t* pRow, int c) const {
  int nOffset = 0;
  int nStep = 0;
  if (InPlace(m_nBitCount, nOffset, nStep))
    return pRow[static_cast<std::ptrdiff_t>(c) * nStep + nOffset];
  switch (m_nBitCount) {
    case 1:
    case 4: {
      // Palette images: the red component of the entry (gray after conversion).
      const int nIndex = m_nBitCount == 4 ? (c % 2 == 0 ? pRow[c / 2] >> 4 : pRow[c / 2] & 0x0F)
                                          : (pRow[c / 8] >> (7 - c % 8)) & 1;
      return nIndex < m_nColors ? m_pColorTable[4 * nIndex + 2] : 0;
    }
    case 16: {
      const int nPixel = pRow[2 * c] | pRow[2 * c + 1] << 8;
      const int nFive = (nPixel >> 10) & 0x1F;
      // Expanded to the 0..255 range of the other depths, which the thresholds expect.
      return nFive << 3 | nFive >> 2;
    }
    default:
      return 0;
  }
}

const char* MarginLineName(ESide side) {
  constexpr const char* kNames[] = {"Left Margin", "Top Margin", "Right Margin", "Bottom Margin"};
  return kNames[SideIndex(side)];
}

const char* FrameLineName(ESide side) {
  constexpr const char* kNames[] = {"Left Frame", "Top Frame", "Right Frame", "Bottom Frame"};
  return kNames[SideIndex(side)];
}

CMeasurement& CPassTargets::StartMeasurement() {
  m_pMeasuredImage.reset();
  m_pPerfImage.reset();
  if (m_bImages) {
    m_pMeasuredImage = std::make_unique<CStampImage>();
    m_pMeasuredImage->CopyFrom(m_workingImage);
    m_pPerfImage = std::make_unique<CStampImage>();
    m_pPerfImage->CopyFrom(*m_pMeasuredImage);
  }
  if (!m_pMeasurement)
    m_pMeasurement = std::make_unique<CMeasurement>();
  m_pMeasurement->DestroyLines();
  return *m_pMeasurement;
}

const CStampImage& CPassTargets::MeasuredImage() const {
  if (m_pMeasuredImage)
    return *m_pMeasuredImage;
  return m_workingImage;
}

const CKernel& EdgeKernelOf(const CKernelBank& bank, ESide side) {
  switch (side) {
    case ESide::Left:
      return *bank.m_pEdgeLeft;
    case ESide::Top:
      return *bank.m_pEdgeTop;
    case ESide::Right:
      return *bank.m_pEdgeRight;
    default:
      return *bank.m_pEdgeBottom;
  }
}

const CKernel& FrameKernelOf(const CKernelBank& bank, ESide side) {
  switch (side) {
    case ESide::Left:
      return *bank.m_pFrameLeft;
    case ESide::Top:
      return *bank.m_pFrameTop;
    case ESide::Right:
      return *bank.m_pFrameRight;
    default:
      return *bank.m_pFrameBottom;
  }
}

CFreeFormSearch::CFreeFormSearch(CMeasurement& m, const CKernelBank& bank, ESide side)
    : m_m(m),
      m_side(side),
      m_ppFrame(&m.m_pFrame[side]),
      m_pMargin(m.m_pMargin[side].get()),
      m_pLimitLine(IsVerticalSide(side) ? m.m_pMargin[ESide::Right].get()
                                        : m.m_pMargin[ESide::Bottom].get()),
      m_pKernel(&FrameKernelOf(bank, side)),
      m_bInwardGrows(side == ESide::Left || side == ESide::Top) {}

CFeatureLine& CFreeFormSearch::PlaceScannedFrame(std::unique_ptr<CFeatureLine> pFrame) {
  *m_ppFrame = std::move(pFrame);
  CFeatureLine& frame = **m_ppFrame;
  frame.m_strName = FrameLineName(m_side);
  // The frame's points are clipped at the corners the perpendicular margin lines and the
  // opposite frame line make with it.
  CSideArray<CFeatureLine*> lines;
  for (const ESide s : kSides)
    lines[s] = s == m_side                 ? &frame
               : s == OppositeSide(m_side) ? m_m.m_pFrame[s].get()
                                           : m_m.m_pMargin[s].get();
  m_m.ClipSide(m_side, FREE_FORM_CLIP_INSET, lines[ESide::Left], lines[ESide::Top],
               lines[ESide::Right], lines[ESide::Bottom]);
  return frame;
}

CFreeFormSearch::CSteps CFreeFormSearch::Start(int nRows, int nCols, double dStep) const {
  const CFeatureLine& M = *m_pMargin;
  const bool bVertical = IsVerticalSide(m_side);
  const int nLimit = bVertical ? m_pLimitLine->m_nMaxX / 2 : m_pLimitLine->m_nMaxY / 2;
  CSteps steps;
  steps.dLimit = nLimit;
  const double a = M.m_dSlope;
  steps.dStart = m_bInwardGrows ? M.m_dIntercept + dStep : M.m_dIntercept - dStep;
  // A start far outside the image (a wild margin fit) would take millions of steps to reach
  // the limit: such a search is given up and the line placed at the limit. The same holds
  // for a step too small to cross the image in as many steps as 0.1 pixel takes.
  const double dSteps = dStep > 0 ? std::fabs(steps.dLimit - steps.dStart) / dStep : HUGE_VAL;
  const double dMaxSteps = 10.0 * (static_cast<double>(nRows) + nCols) + 10.0;
  steps.bWild =
      BeforeLimit(steps.dStart, steps.dLimit) && !(dSteps <= dMaxSteps && std::fabs(a) < HUGE_VAL);
  // Rounding of the repeated additions costs at most a step or two beyond the estimate.
  steps.nSteps = dSteps <= dMaxSteps ? static_cast<long>(dSteps) + 16 : 0;
  return steps;
}

void CFreeFormSearch::Finish(double p, bool bWild, bool bTouched) {
  const CFeatureLine& M = *m_pMargin;
  CFeatureLine& frame = **m_ppFrame;
  const double a = M.m_dSlope;
  frame.m_dSlope = a;
  frame.m_dPosition = M.m_dPosition - (M.m_dIntercept - p);
  frame.m_dIntercept = p;
  frame.m_dSpread = 0.0;
  frame.m_dCorrelation = -2.0;
  frame.m_bSearchLimited = !bTouched;
  frame.m_bFitDefined = !bWild && M.m_bFitDefined && std::isfinite(frame.m_dPosition) &&
                        std::isfinite(p) && std::isfinite(a);
}
