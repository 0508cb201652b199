#include "image/imageload/DibBlock.h"

#include <cstdlib>

#include <malloc.h>
#include <new>

struct CDibBlock {
  std::size_t m_nSize = 0;
  int m_nLocks = 0;
  std::uint8_t* m_pData = nullptr;
};

HDIB DibAlloc(std::size_t nBytes) {
  if (nBytes == 0)
    return nullptr;
  auto* pData = static_cast<std::uint8_t*>(std::calloc(nBytes, 1));
  if (!pData)
    return nullptr;
  auto* hDib = new (std::nothrow) CDibBlock;
  if (!hDib) {
    std::free(pData);
    return nullptr;
  }
  hDib->m_nSize = nBytes;
  hDib->m_pData = pData;
  return hDib;
}

void DibFree(HDIB hDib) {
  if (!hDib)
    return;
  std::free(hDib->m_pData);
  delete hDib;
}

std::size_t DibSize(HDIB hDib) { return hDib ? hDib->m_nSize : 0; }

std::uint8_t* DibLock(HDIB hDib) {
  if (!hDib)
    return nullptr;
  ++hDib->m_nLocks;
  return hDib->m_pData;
}

int DibUnlock(HDIB hDib) {
  if (!hDib)
    return 0;
  if (hDib->m_nLocks > 0)
    --hDib->m_nLocks;
  return hDib->m_nLocks;
}

int DibLockCount(HDIB hDib) { return hDib ? hDib->m_nLocks : 0; }

void DibKeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest threshold the C library takes
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}
