#include "image/imageload/DibBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr std::size_t IMAGE_BYTES = 3 << 20;

HDIB Filled(std::size_t nBytes) {
  HDIB hDib = DibAlloc(nBytes);
  std::memset(DibLock(hDib), 0xA5, nBytes);
  DibUnlock(hDib);
  return hDib;
}

bool AllZero(HDIB hDib) {
  const std::uint8_t* p = DibLock(hDib);
  const bool bZero = std::all_of(p, p + DibSize(hDib), [](std::uint8_t b) { return b == 0; });
  DibUnlock(hDib);
  return bZero;
}

// A freed image comes back, cleared, for the next block of its size, also on another thread;
// other sizes and small blocks get fresh memory.
TEST(DibBlock, KeptImagesComeBackClearedForTheSameSize) {
  DibKeepFreedMemory();
  HDIB hFirst = Filled(IMAGE_BYTES);
  const std::uint8_t* pFirst = DibLock(hFirst);
  DibUnlock(hFirst);
  DibFree(hFirst);

  HDIB hOther = DibAlloc(IMAGE_BYTES + 4);
  EXPECT_NE(DibLock(hOther), pFirst);
  DibUnlock(hOther);
  EXPECT_TRUE(AllZero(hOther));

  HDIB hAgain = nullptr;
  std::thread([&] { hAgain = DibAlloc(IMAGE_BYTES); }).join();
  ASSERT_NE(hAgain, nullptr);
  EXPECT_EQ(DibSize(hAgain), IMAGE_BYTES);
  EXPECT_EQ(DibLockCount(hAgain), 0);
  EXPECT_EQ(DibLock(hAgain), pFirst);
  DibUnlock(hAgain);
  EXPECT_TRUE(AllZero(hAgain));

  // At most four are kept: the oldest of five freed is given back.
  HDIB hBlocks[5];
  for (HDIB& hDib : hBlocks)
    hDib = Filled(IMAGE_BYTES);
  std::uint8_t* pBlocks[5];
  for (int i = 0; i < 5; ++i) {
    pBlocks[i] = DibLock(hBlocks[i]);
    DibUnlock(hBlocks[i]);
  }
  for (HDIB hDib : hBlocks)
    DibFree(hDib);
  HDIB hTaken[4];
  for (int i = 0; i < 4; ++i) {
    hTaken[i] = DibAlloc(IMAGE_BYTES);
    std::uint8_t* p = DibLock(hTaken[i]);
    DibUnlock(hTaken[i]);
    EXPECT_EQ(p, pBlocks[4 - i]) << i;
    EXPECT_TRUE(AllZero(hTaken[i]));
  }
  for (HDIB hDib : hTaken)
    DibFree(hDib);

  // A block for a copy is not cleared first.
  HDIB hFilled = Filled(IMAGE_BYTES);
  const std::uint8_t* pFilled = DibLock(hFilled);
  DibUnlock(hFilled);
  DibFree(hFilled);
  HDIB hForCopy = DibAllocForCopy(IMAGE_BYTES);
  ASSERT_EQ(DibLock(hForCopy), pFilled);
  DibUnlock(hForCopy);
  EXPECT_EQ(DibSize(hForCopy), IMAGE_BYTES);
  DibFree(hForCopy);

  HDIB hSmall = Filled(1000);
  DibFree(hSmall);
  HDIB hSmallAgain = DibAlloc(1000);
  EXPECT_TRUE(AllZero(hSmallAgain));
  DibFree(hSmallAgain);
  DibFree(hOther);
  DibFree(hAgain);
}

}  // namespace
