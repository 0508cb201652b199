// The fast measuring pass against the plain one, which defines the results: every field of
// every line and row, and both images, must be the same to the last bit.

#include "engine/FastMeasuringPass.h"
#include "tests/engine/ImageMaker.h"
#include "engine/Measure.h"
#include "engine/MeasuringPass.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"
#include "engine/fast/LazyGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using fastpass::CGrayLevels;
using fastpass::CGrayRows;
using fastpass::CResponses;
using fastpass::CWholeKernel;

// Doubles compare by their bits, so that a NaN equals the same NaN and 0 differs from -0.
bool SameBits(double a, double b) {
  // The memcmp clause matches identical bit patterns. The isnan clause then makes any two NaNs
  // equal, whatever their sign or payload bits, so a NaN from 0/0 matches a negated one.
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// pszSlot only labels failures through SCOPED_TRACE. The scalar fields are checked first, then the
// points one by one, up to the plain line's count.
void ExpectSameLine(const CFeatureLine* pPlain, const CFeatureLine* pFast, const char* pszSlot) {
  SCOPED_TRACE(pszSlot);
  // Both lines must be present or both absent. ASSERT leaves the function on a mismatch, so
  // neither pointer is dereferenced after a failure.
  ASSERT_EQ(pPlain == nullptr, pFast == nullptr);
  if (pPlain == nullptr)
    return;
  const CFeatureLine& a = *pPlain;
  const CFeatureLine& b = *pFast;
  EXPECT_EQ(a.m_strName, b.m_strName);
  EXPECT_EQ(a.m_side, b.m_side);
  EXPECT_EQ(a.m_nTolerance, b.m_nTolerance);
  // This must be an ASSERT: the loop below indexes both point arrays by a's count, so unequal
  // counts would read past the shorter array.
  ASSERT_EQ(a.m_nCount, b.m_nCount);
  EXPECT_EQ(a.m_nMinX, b.m_nMinX);
  EXPECT_EQ(a.m_nMaxX, b.m_nMaxX);
  EXPECT_EQ(a.m_nMinY, b.m_nMinY);
  EXPECT_EQ(a.m_nMaxY, b.m_nMaxY);
  EXPECT_PRED2(SameBits, a.m_dPosition, b.m_dPosition);
  EXPECT_PRED2(SameBits, a.m_dSlope, b.m_dSlope);
  EXPECT_PRED2(SameBits, a.m_dIntercept, b.m_dIntercept);
  EXPECT_PRED2(SameBits, a.m_dSpread, b.m_dSpread);
  EXPECT_PRED2(SameBits, a.m_dCorrelation, b.m_dCorrelation);
  EXPECT_EQ(a.m_bFitDefined, b.m_bFitDefined);
  EXPECT_EQ(a.m_bSearchLimited, b.m_bSearchLimited);
  for (int i = 0; i < a.m_nCount; ++i) {
    const CEdgePoint& p = a.m_pPoints[static_cast<std::size_t>(i)];
    const CEdgePoint& q = b.m_pPoints[static_cast<std::size_t>(i)];
    // An ASSERT stops at the first differing point, so a line shifted by one point reports once
    // instead of once per point.
    ASSERT_TRUE(p.m_nX == q.m_nX && p.m_nY == q.m_nY && p.m_nMark == q.m_nMark)
        << "point " << i << ": " << p.m_nX << "," << p.m_nY << " against " << q.m_nX << ","
        << q.m_nY;
  }
}

// pLine is the plain pass's perforation line for the same side, and its count gives the length of
// both rows' arrays. With no line, only the gap count and pitch are compared. The caller checks
// the perforation lines before the rows, so the fast row has been built from a line of the same
// count.
void ExpectSameRow(const CPerfRow* pPlain, const CPerfRow* pFast, const CFeatureLine* pLine,
                   const char* pszSlot) {
  SCOPED_TRACE(pszSlot);
  ASSERT_EQ(pPlain == nullptr, pFast == nullptr);
  if (pPlain == nullptr)
    return;
  EXPECT_EQ(pPlain->m_nGaps, pFast->m_nGaps);
  EXPECT_PRED2(SameBits, pPlain->m_dPitch, pFast->m_dPitch);
  // The arrays are as long as the perforation line the row was built from.
  for (int i = 0; pLine != nullptr && i < pLine->m_nCount; ++i) {
    EXPECT_PRED2(SameBits, pPlain->m_dCentres[static_cast<std::size_t>(i)],
                 pFast->m_dCentres[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pPlain->m_nCounts[static_cast<std::size_t>(i)],
              pFast->m_nCounts[static_cast<std::size_t>(i)]);
  }
}

// The header values are checked first. Then, once both blocks are asserted to have the same
// DibSize, every byte of the two blocks is compared, so memcmp reads the same length from each.
void ExpectSameImage(const CStampImage* pPlain, const CStampImage* pFast, const char* pszName) {
  SCOPED_TRACE(pszName);
  ASSERT_EQ(pPlain == nullptr, pFast == nullptr);
  if (pPlain == nullptr)
    return;
  EXPECT_EQ(pPlain->GetWidth(), pFast->GetWidth());
  EXPECT_EQ(pPlain->GetHeight(), pFast->GetHeight());
  EXPECT_EQ(pPlain->GetBitCount(), pFast->GetBitCount());
  EXPECT_EQ(pPlain->GetStatus(), pFast->GetStatus());
  ASSERT_EQ(DibSize(pPlain->GetBlock()), DibSize(pFast->GetBlock()));
  const std::size_t nSize = DibSize(pPlain->GetBlock());
  // An image without pixels has a zero-sized block and is never locked. Each lock below is paired
  // with an unlock.
  if (nSize > 0) {
    const std::uint8_t* a = DibLock(pPlain->GetBlock());
    const std::uint8_t* b = DibLock(pFast->GetBlock());
    EXPECT_EQ(std::memcmp(a, b, nSize), 0);
    DibUnlock(pPlain->GetBlock());
    DibUnlock(pFast->GetBlock());
  }
}

// The two measurements and the two images each pass writes. Each is held by unique_ptr so that a
// pass can create or replace it.
struct CBoth {
  std::unique_ptr<CMeasurement> pPlain, pFast;
  std::unique_ptr<CStampImage> pPlainMeasured, pPlainPerf, pFastMeasured, pFastPerf;
};

// Twelve lines are compared (margin, frame and perforation for each side), then four rows and both
// images. Each row gets the plain perforation line of its side, which sets how many centres and
// counts are compared.
void ExpectSameMeasurement(const CBoth& both) {
  const CMeasurement& a = *both.pPlain;
  const CMeasurement& b = *both.pFast;
  ExpectSameLine(a.m_pMargin[ESide::Left].get(), b.m_pMargin[ESide::Left].get(), "left margin");
  ExpectSameLine(a.m_pMargin[ESide::Right].get(), b.m_pMargin[ESide::Right].get(), "right margin");
  ExpectSameLine(a.m_pMargin[ESide::Top].get(), b.m_pMargin[ESide::Top].get(), "top margin");
  ExpectSameLine(a.m_pMargin[ESide::Bottom].get(), b.m_pMargin[ESide::Bottom].get(),
                 "bottom margin");
  ExpectSameLine(a.m_pFrame[ESide::Left].get(), b.m_pFrame[ESide::Left].get(), "left frame");
  ExpectSameLine(a.m_pFrame[ESide::Right].get(), b.m_pFrame[ESide::Right].get(), "right frame");
  ExpectSameLine(a.m_pFrame[ESide::Top].get(), b.m_pFrame[ESide::Top].get(), "top frame");
  ExpectSameLine(a.m_pFrame[ESide::Bottom].get(), b.m_pFrame[ESide::Bottom].get(), "bottom frame");
  ExpectSameLine(a.m_pPerf[ESide::Left].get(), b.m_pPerf[ESide::Left].get(), "left perf");
  ExpectSameLine(a.m_pPerf[ESide::Right].get(), b.m_pPerf[ESide::Right].get(), "right perf");
  ExpectSameLine(a.m_pPerf[ESide::Top].get(), b.m_pPerf[ESide::Top].get(), "top perf");
  ExpectSameLine(a.m_pPerf[ESide::Bottom].get(), b.m_pPerf[ESide::Bottom].get(), "bottom perf");
  ExpectSameRow(a.m_pPerfRow[ESide::Left].get(), b.m_pPerfRow[ESide::Left].get(),
                a.m_pPerf[ESide::Left].get(), "left row");
  ExpectSameRow(a.m_pPerfRow[ESide::Right].get(), b.m_pPerfRow[ESide::Right].get(),
                a.m_pPerf[ESide::Right].get(), "right row");
  ExpectSameRow(a.m_pPerfRow[ESide::Top].get(), b.m_pPerfRow[ESide::Top].get(),
                a.m_pPerf[ESide::Top].get(), "top row");
  ExpectSameRow(a.m_pPerfRow[ESide::Bottom].get(), b.m_pPerfRow[ESide::Bottom].get(),
                a.m_pPerf[ESide::Bottom].get(), "bottom row");
  ExpectSameImage(both.pPlainMeasured.get(), both.pFastMeasured.get(), "measured image");
  ExpectSameImage(both.pPlainPerf.get(), both.pFastPerf.get(), "perforation image");
}

// Both passes over the same working image with the same codes (none: the defaults).
void MeasureBoth(const CStampImage& working, const char* pszEdges, const char* pszFrames,
                 const CKernelBank& bank, CBoth& both) {
  // A measurement is created only when the slot is empty and codes are given. A call with pszEdges
  // null keeps the existing measurements, so both passes measure again into what they filled
  // before.
  for (auto* ppMeasurement : {&both.pPlain, &both.pFast}) {
    if (*ppMeasurement || pszEdges == nullptr)
      continue;
    *ppMeasurement = std::make_unique<CMeasurement>();
    // Exactly four characters are copied, one code per side; the string's terminator is not.
    // pszFrames must be given whenever pszEdges is.
    std::memcpy((*ppMeasurement)->m_chEdge, pszEdges, 4);
    std::memcpy((*ppMeasurement)->m_chFrame, pszFrames, 4);
  }
  // Each pass writes only its own half of CBoth, so the order of the two runs does not affect
  // either result. Both must report 1.
  EXPECT_EQ(
      CMeasuringPass(working, bank, both.pPlain, both.pPlainMeasured, both.pPlainPerf).Measure(),
      1);
  EXPECT_EQ(
      CFastMeasuringPass(working, bank, both.pFast, both.pFastMeasured, both.pFastPerf).Measure(),
      1);
}

// The fast pass for its figures alone makes no images and the same figures as with them.
void ExpectSameFiguresAlone(const CStampImage& working, const CKernelBank& bank,
                            const CBoth& both) {
  // A fresh measurement with the fast run's own codes. This run can then be compared field by
  // field with the fast run that made images.
  auto pAlone = std::make_unique<CMeasurement>();
  std::memcpy(pAlone->m_chEdge, both.pFast->m_chEdge, 4);
  std::memcpy(pAlone->m_chFrame, both.pFast->m_chFrame, 4);
  std::unique_ptr<CStampImage> pMeasured, pPerf;
  CFastMeasuringPass pass(working, bank, pAlone, pMeasured, pPerf);
  // MakeNoImages is called before Measure. The two image pointers must still be null afterwards.
  pass.MakeNoImages();
  EXPECT_EQ(pass.Measure(), 1);
  EXPECT_EQ(pMeasured, nullptr);
  EXPECT_EQ(pPerf, nullptr);
  CBoth alone;
  // The run with images takes the place of the plain result. Both image slots of alone stay null,
  // so the image checks in ExpectSameMeasurement compare null with null.
  alone.pPlain = std::make_unique<CMeasurement>(*both.pFast);
  alone.pFast = std::move(pAlone);
  SCOPED_TRACE("figures alone");
  ExpectSameMeasurement(alone);
}

// Writes gray level g at (x, y) in the image's depth: 1 and 4 bits through the gray colour
// table of MakeImage, 16 bits as five bits per component; the components the grid does not
// read get other values, so that reading the wrong one shows.
void PutGray(CStampImage& image, int x, int y, int g, unsigned nOther) {
  // p points at the byte holding pixel (x, y). For depths below 8 bits, the other pixels sharing
  // that byte are kept by masking.
  std::uint8_t* p = enginetest::PixelBytes(image, x, y);
  const auto other = static_cast<std::uint8_t>(nOther);
  switch (image.GetBitCount()) {
    case 1: {
      // Pixels are packed most significant bit first, so x = 10 uses bit 5 of its byte. Any g
      // above 127 sets the bit.
      const int nBit = 7 - x % 8;
      *p = static_cast<std::uint8_t>((*p & ~(1 << nBit)) | (g > 127 ? 1 << nBit : 0));
      break;
    }
    // Even columns take the high nibble and odd columns the low one, each holding the top four
    // bits of g. For example, g = 200 stores 0xC.
    case 4:
      *p = static_cast<std::uint8_t>(x % 2 == 0 ? (*p & 0x0F) | (g >> 4) << 4
                                                : (*p & 0xF0) | g >> 4);
      break;
    case 8:
      *p = static_cast<std::uint8_t>(g);
      break;
    case 16: {
      // Only the top five bits of g survive, in bits 10 to 14. For example, g = 200 gives 25,
      // which is 25600 in the pixel.
      const int nFive = g >> 3;
      // The rest of nOther is spread as follows: its bits 0 to 4 go to bits 5 to 9, its bits 5 to
      // 9 to bits 0 to 4, and its bit 8 to bit 15. This gives the unread components varying
      // values.
      const int nPixel =
          nFive << 10 | (nOther & 0x1F) << 5 | (nOther >> 5 & 0x1F) | (nOther & 0x100) << 7;
      // The 16-bit pixel is written low byte first.
      p[0] = static_cast<std::uint8_t>(nPixel);
      p[1] = static_cast<std::uint8_t>(nPixel >> 8);
      break;
    }
    // For 24 bits the gray level goes in the third byte, and the first two get different values
    // derived from nOther.
    case 24:
      p[0] = other;
      p[1] = static_cast<std::uint8_t>(other ^ 0x5A);
      p[2] = static_cast<std::uint8_t>(g);
      break;
    // Any other depth is written as four bytes with the gray level in the first.
    default:
      p[0] = static_cast<std::uint8_t>(g);
      p[1] = other;
      p[2] = static_cast<std::uint8_t>(other ^ 0x5A);
      p[3] = static_cast<std::uint8_t>(other ^ 0xA5);
      break;
  }
}

// Blocks of paper and ink on a dark ground, noise, and single bright or dark pixels: steps
// strong and weak in every direction, and specks for the despeckling.
void FillRandom(CStampImage& image, unsigned nSeed) {
  // The seeded generator makes each seed reproduce the same image, because every draw below
  // happens in a fixed order.
  std::mt19937 random(nSeed);
  const int W = image.GetWidth();
  const int H = image.GetHeight();
  // The ground is one level from 0 to 39 drawn once for the whole image.
  std::vector<int> gray(static_cast<std::size_t>(W) * H, static_cast<int>(random() % 40));
  for (int nBlock = 0; nBlock < 6; ++nBlock) {
    // Blocks start anywhere and are 1 to W (or H) long, then clipped by the loops below. For
    // example, W = 5, x0 = 3 and a draw of 4 give x1 = 8, so only columns 3 and 4 are filled.
    const int x0 = static_cast<int>(random() % W), y0 = static_cast<int>(random() % H);
    const int x1 = x0 + 1 + static_cast<int>(random() % W),
              y1 = y0 + 1 + static_cast<int>(random() % H);
    const int g = static_cast<int>(random() % 256);
    for (int y = y0; y < std::min(y1, H); ++y)
      for (int x = x0; x < std::min(x1, W); ++x)
        gray[static_cast<std::size_t>(y) * W + x] = g;
  }
  for (int& g : gray) {
    // Out of 100 draws, 0 makes a black speck, 1 and 2 make white specks, 3 to 39 add noise of -10
    // to +10 clamped to 0..255, and the rest leave the pixel alone.
    const unsigned nDraw = random() % 100;
    if (nDraw < 3)
      g = nDraw == 0 ? 0 : 255;
    else if (nDraw < 40)
      g = std::clamp(g + static_cast<int>(random() % 21) - 10, 0, 255);
  }
  // Each pixel gets a fresh draw for the components the grid does not read.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      PutGray(image, x, y, gray[static_cast<std::size_t>(y) * W + x], random());
}

// A flat image of level g, with zero in the unread components.
void FillGray(CStampImage& image, int g) {
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      PutGray(image, x, y, g, 0);
}

// A gray working image in another depth with the same gray levels, as far as the depth holds them.
void Redepth(const CStampImage& gray24, int nBits, CStampImage& out) {
  // The levels are read back through CGrayLevels and written at the new depth. At 1 bit only above
  // or below 127 survives, at 4 bits the top four bits, and at 16 bits the top five.
  enginetest::MakeImage(out, gray24.GetWidth(), gray24.GetHeight(), nBits);
  const CGrayLevels gray(gray24);
  for (int y = 0; y < gray.m_nRows; ++y)
    for (int x = 0; x < gray.m_nCols; ++x)
      PutGray(out, x, y, gray.At(y, x), static_cast<unsigned>(x * 7 + y));
}

// For every depth and size, this checks the fast gray levels, row access, filtered and despeckled
// responses, and block sums against CPixelGrid and its Convolve and Despeckle.
TEST(FastPass, GrayLevelsAndResponsesEqualTheFilteredGridAtEveryCell) {
  const CKernelBank bank;
  // The sizes run from a single pixel and single rows and columns up to 41 x 37. Only sizes at
  // least LANES + 2 wide and 3 high reach the block-sum checks below.
  const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {7, 6}, {41, 37}};
  // The seed advances with every image, so no two cases share content.
  unsigned nSeed = 1;
  for (const int nBits : {1, 4, 8, 16, 24, 32})
    for (const auto& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1] << ", " << nBits << " bits");
      CStampImage image;
      enginetest::MakeImage(image, size[0], size[1], nBits);
      FillRandom(image, nSeed++);
      const CPixelGrid grid(image);
      const CGrayLevels gray(image);
      ASSERT_EQ(gray.m_nRows, grid.m_nRows);
      ASSERT_EQ(gray.m_nCols, grid.m_nCols);
      for (int r = 0; r < grid.m_nRows; ++r)
        for (int c = 0; c < grid.m_nCols; ++c)
          ASSERT_EQ(gray.At(r, c), grid.m_ppCells[r][c]) << r << "," << c;

      // Rows as the sweeps ask for them: up and down, from either end, in pieces.
      CGrayRows rows(gray);
      // Seeded with the next image's seed, so the asks differ between cases and can be reproduced.
      std::mt19937 random(nSeed);
      for (int nAsk = 0; nAsk < 200; ++nAsk) {
        const int r = static_cast<int>(random() % grid.m_nRows);
        const int nFirst = static_cast<int>(random() % grid.m_nCols);
        // nEnd lies in nFirst + 1 .. m_nCols, so every range is non-empty and inside the row. With
        // 5 columns and nFirst 3, nEnd is 4 or 5.
        const int nEnd = nFirst + 1 + static_cast<int>(random() % (grid.m_nCols - nFirst));
        // The returned pointer is indexed by absolute column, so p[c] is column c and not c -
        // nFirst.
        const std::uint8_t* p = rows.Row(r, nFirst, nEnd);
        for (int c = nFirst; c < nEnd; ++c)
          ASSERT_EQ(p[c], grid.m_ppCells[r][c]) << r << "," << c;
        // Three rows at once: every column said to be ready is.
        if (r < 1 || r > grid.m_nRows - 2)
          continue;
        const std::uint8_t* three[3];
        int nReadyFirst = 0, nReadyEnd = 0;
        // ThreeRows may report a wider ready range than was asked for. The range must cover the
        // asked columns, and every column in it must hold rows r - 1 to r + 1.
        rows.ThreeRows(r, nFirst, nEnd, three, nReadyFirst, nReadyEnd);
        ASSERT_TRUE(nReadyFirst <= nFirst && nEnd <= nReadyEnd);
        for (int k = 0; k < 3; ++k)
          for (int c = nReadyFirst; c < nReadyEnd; ++c)
            ASSERT_EQ(three[k][c], grid.m_ppCells[r - 1 + k][c]) << r - 1 + k << "," << c;
      }

      // Each of the nine kernels is checked at two scales.
      for (int k = 0; k < 9; ++k)
        for (const double dScale : {1.0, 4.0}) {
          SCOPED_TRACE(::testing::Message() << "kernel " << k << " scale " << dScale);
          const CKernel* kernels[9] = {
              bank.m_pEdgeTop.get(),    bank.m_pEdgeBottom.get(),  bank.m_pEdgeLeft.get(),
              bank.m_pEdgeRight.get(),  bank.m_pFrameBottom.get(), bank.m_pFrameTop.get(),
              bank.m_pFrameRight.get(), bank.m_pFrameLeft.get(),   bank.m_pNeighbours.get()};
          const CKernel& kernel = *kernels[k];
          const CWholeKernel whole(kernel, dScale);
          CPixelGrid filtered(grid);
          filtered.Convolve(kernel, dScale);
          CPixelGrid despeckled(filtered);
          despeckled.Despeckle();
          // With the flag false, Final must equal the convolved grid. With it true, Final must
          // equal the grid after Despeckle.
          const CResponses plain(gray, whole, false);
          const CResponses cleared(gray, whole, true);
          for (int r = 0; r < grid.m_nRows; ++r)
            for (int c = 0; c < grid.m_nCols; ++c) {
              ASSERT_EQ(plain.Filtered(r, c), filtered.m_ppCells[r][c]) << r << "," << c;
              ASSERT_EQ(plain.Final(r, c), filtered.m_ppCells[r][c]) << r << "," << c;
              ASSERT_EQ(cleared.Final(r, c), despeckled.m_ppCells[r][c]) << r << "," << c;
            }
          // Block sums: a strong block holds a cell whose response is above 100, a weak one none.
          if (grid.m_nCols < CWholeKernel::LANES + 2 || grid.m_nRows < 3)
            continue;
          // Interior rows only. c stops where a block of LANES columns still has one column on
          // each side inside the grid.
          for (int r = 1; r <= grid.m_nRows - 2; ++r)
            for (int c = 1; c + CWholeKernel::LANES - 1 <= grid.m_nCols - 2; ++c) {
              std::int16_t sums[CWholeKernel::LANES];
              // Each row pointer is shifted to column c - 1, the left neighbour of the block.
              // StrongBlock fills one sum per lane for columns c onward and returns whether any
              // lane is strong.
              const bool bStrong = whole.StrongBlock(rows.Row(r - 1, c - 1, c + 17) + c - 1,
                                                     rows.Row(r, c - 1, c + 17) + c - 1,
                                                     rows.Row(r + 1, c - 1, c + 17) + c - 1, sums);
              bool bExpected = false;
              for (int i = 0; i < CWholeKernel::LANES; ++i) {
                ASSERT_EQ(sums[i], plain.Sum(r, c + i));
                // Comparing a lane's sum with m_nStrong must give the same answer as comparing its
                // filtered response with 100.
                ASSERT_EQ(sums[i] >= whole.m_nStrong, filtered.m_ppCells[r][c + i] > 100);
                bExpected = bExpected || filtered.m_ppCells[r][c + i] > 100;
              }
              ASSERT_EQ(bStrong, bExpected);
            }
        }
    }
}

// A sample at 240 dpi with four edge codes, four frame codes and a seed. The caller sets the rest.
CSampleSpec Spec(const char* pszEdges, const char* pszFrames, unsigned nSeed) {
  CSampleSpec spec;
  spec.m_nDpi = 240;
  std::memcpy(spec.m_chEdge, pszEdges, 4);
  std::memcpy(spec.m_chFrame, pszFrames, 4);
  spec.m_nSeed = nSeed;
  return spec;
}

// Each case renders a scan, turns it into a working image and measures it with both passes twice.
// Each case also checks the figures-only fast run.
TEST(FastPass, SameAsThePlainPassOnGeneratedScans) {
  struct CCase {
    const char* pszEdges;
    const char* pszFrames;
    double dRotation, dNoise, dBlur;
    bool bTexture;
    int nBits;                     // of the working image: 8 and 24 straight from the generator
    const char* pszMeasureFrames;  // the codes the user gives, when not the sample's own
  };
  const CCase cases[] = {
      {"PPPP", "SSSS", 0, 0, 0, false, 24, nullptr},
      {"PPPP", "SSSS", 0, 3, 0.7, true, 8, nullptr},
      {"IPIP", "OOOO", 1.5, 2, 0.5, false, 24, nullptr},
      {"PIPI", "PPPP", -2, 4, 0, true, 24, nullptr},
      {"IIII", "FFFF", 0, 3, 0.7, true, 24, nullptr},
      {"PPPP", "FFFF", 3, 5, 1.0, false, 8, nullptr},
      {"PPPP", "NNNN", 0, 2, 0, false, 24, nullptr},
      {"PIPP", "SOPF", -4, 6, 0.4, true, 24, nullptr},
      {"IPPI", "NFSO", 7, 1, 0, false, 8, nullptr},
      {"PPPP", "FPON", 12, 8, 2.0, true, 24, nullptr},
      // Codes that do not match the stamp.
      {"PPPP", "SSSS", 1, 3, 0.7, true, 24, "FNOP"},
      {"IIII", "FFFF", 0, 3, 0, false, 24, "SSSS"},
      // Working images of the other depths hold the same scan.
      {"PPPP", "SFSF", 1, 3, 0.7, true, 16, nullptr},
      {"PPPP", "FSOP", -1, 3, 0.7, true, 32, nullptr},
      {"PIPI", "FFSS", 2, 3, 0.7, true, 4, nullptr},
  };
  unsigned nSeed = 10;
  for (const CCase& c : cases) {
    const char* pszMeasured = c.pszMeasureFrames != nullptr ? c.pszMeasureFrames : c.pszFrames;
    SCOPED_TRACE(::testing::Message()
                 << c.pszEdges << " " << c.pszFrames << " measured as " << pszMeasured << ", "
                 << c.dRotation << " degrees, " << c.nBits << " bits");
    // Each case takes its own seed, so the scans differ.
    CSampleSpec spec = Spec(c.pszEdges, c.pszFrames, nSeed++);
    spec.m_dRotationDeg = c.dRotation;
    spec.m_dNoise = c.dNoise;
    spec.m_dBlur = c.dBlur;
    spec.m_bTexture = c.bTexture;
    // The generator is only asked for 8 or 24 bits. Other depths are rendered at 24 and converted
    // by Redepth.
    spec.m_nBitCount = c.nBits == 8 ? 8 : 24;
    CStampImage scan, working;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
    ASSERT_TRUE(MakeWorkingImage(scan, working));
    CStampImage other;
    if (c.nBits != 8 && c.nBits != 24)
      Redepth(working, c.nBits, other);
    // Whichever image is measured, both passes and the figures-only run all use that same image.
    const CStampImage& measured = c.nBits != 8 && c.nBits != 24 ? other : working;

    const CKernelBank bank;
    CBoth both;
    // The edge codes are always the sample's own, while the frame codes may be the mismatched ones
    // from pszMeasureFrames.
    MeasureBoth(measured, c.pszEdges, pszMeasured, bank, both);
    ExpectSameMeasurement(both);
    ExpectSameFiguresAlone(measured, bank, both);
    // Lines must be there: otherwise the case shows little.
    EXPECT_GE(both.pFast->m_pMargin[ESide::Left]->m_nCount, 10);
    EXPECT_TRUE(both.pFast->m_pFrame[ESide::Bottom]->m_bFitDefined);
    // Measuring again replaces every line and row, as the plain pass does.
    MeasureBoth(measured, nullptr, nullptr, bank, both);
    ExpectSameMeasurement(both);
  }
}

// A robust measurement with its check, several at once on one working image as the grader
// and the desktop program run them, some with the check on a thread of its own and some not:
// every one has the robust pass's figures and images and the standard pass's figures alone.
TEST(FastPass, ChecksBesideTheRobustPassAreTheStandardFigures) {
  // One set of frame codes per side type, and one mixed set.
  for (const char* pszFrames : {"SSSS", "FOPN"}) {
    SCOPED_TRACE(pszFrames);
    CSampleSpec spec = Spec("PIPP", pszFrames, 31);
    spec.m_dRotationDeg = 1.2;
    spec.m_dNoise = 3;
    CStampImage scan, working;
    CSampleTruth truth;
    ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
    ASSERT_TRUE(MakeWorkingImage(scan, working));
    const CKernelBank bank;
    CFeatureCodes codes;
    std::memcpy(codes.m_chEdge, "PIPP", 4);
    std::memcpy(codes.m_chFrame, pszFrames, 4);
    // The references: a robust measurement with images, and standard figures alone, each made once
    // and alone.
    CMeasured robust = Measure(working, EMethod::Robust, codes, bank);
    const CMeasurement standard = MeasureFigures(working, EMethod::Standard, codes, bank);
    ASSERT_TRUE(robust.m_measurement.m_pFrame[ESide::Left]->m_bFitDefined);

    // At least three runs, and one more than the reported hardware threads. A report of 0 gives 3
    // runs, and a report of 8 gives 9.
    const unsigned nAtOnce = std::max(2u, std::thread::hardware_concurrency()) + 1;
    std::vector<CMeasured> measured(nAtOnce);
    std::vector<CMeasurement> checks(nAtOnce);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < nAtOnce; ++i)
      threads.emplace_back([&, i] {
        measured[i] = MeasureChecked(working, EMethod::Robust, codes, bank, checks[i]);
      });
    // All threads are joined before any result is read.
    for (std::thread& thread : threads)
      thread.join();
    for (unsigned i = 0; i < nAtOnce; ++i) {
      SCOPED_TRACE(i);
      const CMeasurement& a = robust.m_measurement;
      const CMeasurement& b = measured[i].m_measurement;
      for (const ESide side : kSides) {
        SCOPED_TRACE(side);
        ExpectSameLine(a.m_pMargin[side].get(), b.m_pMargin[side].get(), "margin");
        ExpectSameLine(a.m_pFrame[side].get(), b.m_pFrame[side].get(), "frame");
        ExpectSameLine(a.m_pPerf[side].get(), b.m_pPerf[side].get(), "perf");
        // The robust pass's rows hold one slot per hole of the fit.
        ASSERT_EQ(a.m_pPerfRow[side] == nullptr, b.m_pPerfRow[side] == nullptr);
        if (a.m_pPerfRow[side] != nullptr) {
          // Centres and counts are compared whole with ==, not with SameBits, so a NaN centre
          // would never match here.
          EXPECT_EQ(a.m_pPerfRow[side]->m_dCentres, b.m_pPerfRow[side]->m_dCentres);
          EXPECT_EQ(a.m_pPerfRow[side]->m_nCounts, b.m_pPerfRow[side]->m_nCounts);
          EXPECT_PRED2(SameBits, a.m_pPerfRow[side]->m_dPitch, b.m_pPerfRow[side]->m_dPitch);
        }
      }
      ExpectSameImage(robust.m_pMeasuredImage.get(), measured[i].m_pMeasuredImage.get(),
                      "measured image");
      ExpectSameImage(robust.m_pPerfImage.get(), measured[i].m_pPerfImage.get(),
                      "perforation image");
      // Each thread's check must equal the standard figures made alone, under the same comparison
      // as the two passes.
      CBoth check;
      check.pPlain = std::make_unique<CMeasurement>(standard);
      check.pFast = std::make_unique<CMeasurement>(checks[i]);
      ExpectSameMeasurement(check);
    }
  }
}

// Degenerate inputs: every size from 1 x 1 to 5 x 5, thin and flat images, background noise and an
// image with no pixels. Both passes must still agree.
TEST(FastPass, SameAsThePlainPassOnTinyBlankAndStamplessImages) {
  const char* const codes[][2] = {
      {"PPPP", "SSSS"}, {"IIII", "FFFF"}, {"PIPI", "NOPF"}, {"IPIP", "FSFO"}};
  struct CCase {
    int nWidth, nHeight;
    int nGray;  // -1: random content
  };
  std::vector<CCase> cases;
  for (int w = 1; w <= 5; ++w)
    for (int h = 1; h <= 5; ++h)
      cases.push_back({w, h, -1});
  // Three flat levels and random content, each at a 60 x 45, a 3 x 70 and a 70 x 3 size.
  for (const int nGray : {0, 255, 101, -1}) {
    cases.push_back({60, 45, nGray});
    cases.push_back({3, 70, nGray});
    cases.push_back({70, 3, nGray});
  }
  unsigned nSeed = 100;
  // Every case is run at six depths and with four code sets. The seed advances only for random
  // content, once per depth.
  for (const CCase& c : cases)
    for (const int nBits : {1, 4, 8, 16, 24, 32}) {
      CStampImage working;
      enginetest::MakeImage(working, c.nWidth, c.nHeight, nBits);
      if (c.nGray < 0)
        FillRandom(working, nSeed++);
      else
        FillGray(working, c.nGray);
      for (const auto& code : codes) {
        SCOPED_TRACE(::testing::Message()
                     << c.nWidth << " x " << c.nHeight << ", gray " << c.nGray << ", " << nBits
                     << " bits, " << code[0] << " " << code[1]);
        const CKernelBank bank;
        CBoth both;
        MeasureBoth(working, code[0], code[1], bank, both);
        ExpectSameMeasurement(both);
      }
    }
  // A scan of nothing but noisy background, and an image without pixels.
  CStampImage background;
  // A 24-bit scan of low levels 0 to 11 with random unread components.
  enginetest::MakeImage(background, 200, 150, 24);
  std::mt19937 random(9);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x)
      PutGray(background, x, y, static_cast<int>(random() % 12), random());
  // A default-constructed image, used as the image without pixels.
  const CStampImage empty;
  // The cast gives the braced list one element type. Without it, CStampImage* and const
  // CStampImage* could not be deduced together.
  for (const CStampImage* pImage : {static_cast<const CStampImage*>(&background), &empty}) {
    const CKernelBank bank;
    CBoth both;
    MeasureBoth(*pImage, "PPPP", "FFFF", bank, both);
    ExpectSameMeasurement(both);
  }
}

// A stamp drawn into an 8-bit image: black ground, paper of 200 from 20 to 279, a design of
// 50 from 100 to 199, with a notch in each side of the design.
void StampImage(CStampImage& image) {
  // Each pixel is written directly as one byte, which is valid here because the image is 8 bits
  // deep.
  enginetest::MakeImage(image, 300, 300, 8);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const bool bPaper = y >= 20 && y < 280 && x >= 20 && x < 280;
      bool bDesign = y >= 100 && y < 200 && x >= 100 && x < 200;
      // Within six pixels of the design's border, pixels with (x + y) % 37 below 4 fall back to
      // paper. For example, (100, 122) gives 222 % 37 = 0 and is cleared, while (100, 102) stays
      // design.
      if ((x < 106 || x > 193 || y < 106 || y > 193) && (x + y) % 37 < 4)
        bDesign = false;
      *enginetest::PixelBytes(image, x, y) = static_cast<std::uint8_t>(bDesign  ? 50
                                                                       : bPaper ? 200
                                                                                : 0);
    }
}

// A copy of a scanned margin with a hand-set fit. Per FeatureLineTest, the copy drops the name and
// resets the tolerance to 2. The position is the intercept plus 0.25, and both maxima are set to
// nMax.
std::unique_ptr<CFeatureLine> Placed(const CFeatureLine& scanned, double dSlope, double dIntercept,
                                     int nMax) {
  auto pLine = std::make_unique<CFeatureLine>(scanned);
  pLine->m_dSlope = dSlope;
  pLine->m_dIntercept = dIntercept;
  pLine->m_dPosition = dIntercept + 0.25;
  pLine->m_nMaxX = pLine->m_nMaxY = nMax;
  return pLine;
}

TEST(FastPass, SameFreeFormSearchForEveryMarginLineAndStep) {
  // Margin lines placed by hand: near and steep slopes, starts inside, beyond the limit and
  // far outside the image, and steps the search cannot make progress with.
  struct CCase {
    double dSlope, dNear, dFar, dStep;
  };
  // The cases include margins crossed (near beyond far), NaN and huge margins, NaN, infinite and
  // huge slopes, and steps that are zero, negative or vanishingly small.
  const CCase cases[] = {
      {1e-6, 60, 240, 0.1},     {0.013, 55.3, 244.9, 0.1}, {-0.02, 61.7, 238.2, 0.1},
      {0.3, 10, 250, 0.1},      {1e7, 60, 240, 0.1},       {-3e9, 60, 240, 0.1},
      {1e-6, 130, 110, 0.1},    {1e-6, -250, 540, 0.1},    {1e-6, -1e9, 1e9, 0.1},
      {1e-6, 1e30, -1e30, 0.1}, {1e-6, 60, 240, 0.05},     {1e-6, 60, 240, 0.0},
      {1e-6, 60, 240, -0.1},    {1e-6, 60, 240, 1e-20},    {1e-6, NAN, NAN, 0.1},
      {NAN, 60, 240, 0.1},      {HUGE_VAL, 60, 240, 0.1},
  };
  const CKernelBank bank;
  CStampImage working;
  StampImage(working);
  CBoth both;
  both.pPlain = std::make_unique<CMeasurement>();
  both.pFast = std::make_unique<CMeasurement>();
  // Each case below puts a fresh measurement into both.pPlain and both.pFast, the pointers these
  // passes were built with, before calling FindFreeFormFrame.
  CMeasuringPass plain(working, bank, both.pPlain, both.pPlainMeasured, both.pPlainPerf);
  CFastMeasuringPass fast(working, bank, both.pFast, both.pFastMeasured, both.pFastPerf);
  // PrepareLines fills the frames and margins of each pass, and the two results must match before
  // any search runs.
  plain.PrepareLines();
  fast.PrepareLines();
  ExpectSameMeasurement(both);
  // The prepared results are kept as the source of scanned lines for every case. both.pPlain and
  // both.pFast stay empty until the loop refills them.
  const std::unique_ptr<CMeasurement> prepared[2] = {std::move(both.pPlain), std::move(both.pFast)};
  for (const CCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slope " << c.dSlope << ", margins " << c.dNear << " "
                                      << c.dFar << ", step " << c.dStep);
    for (int i = 0; i < 2; ++i) {
      const CMeasurement& from = *prepared[i];
      auto pM = std::make_unique<CMeasurement>();
      // Each pass gets copies of its own prepared frames, so the searches start from equal but
      // separate lines.
      pM->m_pFrame[ESide::Left] = std::make_unique<CFeatureLine>(*from.m_pFrame[ESide::Left]);
      pM->m_pFrame[ESide::Right] = std::make_unique<CFeatureLine>(*from.m_pFrame[ESide::Right]);
      pM->m_pFrame[ESide::Top] = std::make_unique<CFeatureLine>(*from.m_pFrame[ESide::Top]);
      pM->m_pFrame[ESide::Bottom] = std::make_unique<CFeatureLine>(*from.m_pFrame[ESide::Bottom]);
      // Left and top margins take dNear with maxima 0, while right and bottom take dFar with
      // maxima 240.
      pM->m_pMargin[ESide::Left] = Placed(*from.m_pMargin[ESide::Left], c.dSlope, c.dNear, 0);
      pM->m_pMargin[ESide::Top] = Placed(*from.m_pMargin[ESide::Top], c.dSlope, c.dNear, 0);
      pM->m_pMargin[ESide::Right] = Placed(*from.m_pMargin[ESide::Right], c.dSlope, c.dFar, 240);
      pM->m_pMargin[ESide::Bottom] = Placed(*from.m_pMargin[ESide::Bottom], c.dSlope, c.dFar, 240);
      (i == 0 ? both.pPlain : both.pFast) = std::move(pM);
    }
    // In code order; each side's search clips with the frames the earlier ones placed.
    for (const ESide nSide : {ESide::Left, ESide::Top, ESide::Right, ESide::Bottom}) {
      SCOPED_TRACE(::testing::Message() << "side " << nSide);
      // Both passes search the same side with 4.0 and the case's step. The comparison then runs
      // after every side, not only at the end.
      plain.FindFreeFormFrame(nSide, 4.0, c.dStep);
      fast.FindFreeFormFrame(nSide, 4.0, c.dStep);
      ExpectSameMeasurement(both);
    }
  }
}

TEST(FastPass, AnotherKernelBankGivesThePlainResult) {
  // Whole weights other than the usual ones take the fast path; a fractional weight, or
  // weights whose sums need more than 16 bits, make the fast pass run the plain one.
  CSampleSpec spec = Spec("PPPP", "SFSF", 3);
  spec.m_dNoise = 3;
  CStampImage scan, working;
  CSampleTruth truth;
  ASSERT_TRUE(RenderSampleScan(spec, scan, truth));
  ASSERT_TRUE(MakeWorkingImage(scan, working));
  // Three kernels: whole weights other than the usual ones, one fractional weight of 1.5, and rows
  // of ±30.
  const float swapped[9] = {1, 1, 1, 0, -3, 0, 0, 1, 0};
  const float fractional[9] = {0, 0, 0, 0, -1, 0, 0, 1.5f, 0};
  const float wide[9] = {-30, -30, -30, 0, 0, 0, 30, 30, 30};
  for (const float* pWeights : {swapped, fractional, wide}) {
    CKernelBank bank;
    // Two kernels of the bank are replaced with the same 3 x 3 weights.
    bank.m_pFrameBottom = std::make_unique<CKernel>(3, pWeights);
    bank.m_pEdgeLeft = std::make_unique<CKernel>(3, pWeights);
    // Only the whole weights may take the fast path. For the other two, CanMeasure must refuse.
    EXPECT_EQ(CFastMeasuringPass::CanMeasure(bank), pWeights == swapped);
    CBoth both;
    // The results must be identical whether the fast pass measures itself or runs the plain pass.
    MeasureBoth(working, "PPPP", "SFSF", bank, both);
    ExpectSameMeasurement(both);
  }
}

}  // namespace
