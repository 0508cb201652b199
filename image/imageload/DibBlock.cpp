#include "image/imageload/DibBlock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <mutex>
#include <new>
#include <vector>

struct CDibBlock {
  std::size_t m_nSize = 0;
  // Passes on several threads lock the same image.
  std::atomic<int> m_nLocks{0};
  std::uint8_t* m_pData = nullptr;
};

namespace {

// Blocks this large are images; smaller ones are headers and tables, which the heap reuses well.
constexpr std::size_t MIN_KEPT_BYTES = 1 << 20;
// Freed images kept: a measurement's two images and the two of the cross-check before it.
constexpr std::size_t MAX_KEPT_BLOCKS = 4;

// Freed image blocks kept for the next block of the same size. The heap keeps freed memory
// too, but each grading thread has its own heap, which gives a wholly freed part back to the
// system: the next pass's images would be faulted in page by page again.
struct CKeptBlocks {
  std::mutex m_mutex;
  bool m_bKeep = false;
  std::vector<CDibBlock*> m_blocks;  // oldest first

  ~CKeptBlocks() {
    for (CDibBlock* hDib : m_blocks) {
      std::free(hDib->m_pData);
      delete hDib;
    }
  }
};

CKeptBlocks& Kept() {
  static CKeptBlocks s_kept;
  return s_kept;
}

// A kept block of exactly nBytes, cleared when asked; nullptr when there is none.
CDibBlock* TakeKept(std::size_t nBytes, bool bClear) {
  if (nBytes < MIN_KEPT_BYTES)
    return nullptr;
  CKeptBlocks& kept = Kept();
  CDibBlock* hDib = nullptr;
  {
    const std::lock_guard<std::mutex> lock(kept.m_mutex);
    for (auto it = kept.m_blocks.end(); it != kept.m_blocks.begin();) {
      --it;
      if ((*it)->m_nSize == nBytes) {
        hDib = *it;
        kept.m_blocks.erase(it);
        break;
      }
    }
  }
  if (hDib != nullptr) {
    hDib->m_nLocks = 0;
    if (bClear)
      std::memset(hDib->m_pData, 0, nBytes);
  }
  return hDib;
}

// Keeps a freed block when that is on and it is an image; the oldest kept one makes room.
bool Keep(CDibBlock* hDib) {
  if (hDib->m_nSize < MIN_KEPT_BYTES)
    return false;
  CKeptBlocks& kept = Kept();
  CDibBlock* hOldest = nullptr;
  {
    const std::lock_guard<std::mutex> lock(kept.m_mutex);
    if (!kept.m_bKeep)
      return false;
    if (kept.m_blocks.size() == MAX_KEPT_BLOCKS) {
      hOldest = kept.m_blocks.front();
      kept.m_blocks.erase(kept.m_blocks.begin());
    }
    kept.m_blocks.push_back(hDib);
  }
  if (hOldest != nullptr) {
    std::free(hOldest->m_pData);
    delete hOldest;
  }
  return true;
}

}  // namespace

namespace {

HDIB Alloc(std::size_t nBytes, bool bClear) {
  if (nBytes == 0)
    return nullptr;
  if (CDibBlock* hKept = TakeKept(nBytes, bClear))
    return hKept;
  auto* pData = static_cast<std::uint8_t*>(bClear ? std::calloc(nBytes, 1) : std::malloc(nBytes));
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

}  // namespace

HDIB DibAlloc(std::size_t nBytes) { return Alloc(nBytes, true); }

HDIB DibAllocForCopy(std::size_t nBytes) { return Alloc(nBytes, false); }

void DibFree(HDIB hDib) {
  if (!hDib || Keep(hDib))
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
  int nLocks = hDib->m_nLocks.load();
  while (nLocks > 0 && !hDib->m_nLocks.compare_exchange_weak(nLocks, nLocks - 1)) {}
  return nLocks > 0 ? nLocks - 1 : 0;
}

int DibLockCount(HDIB hDib) { return hDib ? hDib->m_nLocks.load() : 0; }

void DibKeepFreedMemory() {
  {
    const std::lock_guard<std::mutex> lock(Kept().m_mutex);
    Kept().m_bKeep = true;
  }
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest threshold the C library takes
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}
