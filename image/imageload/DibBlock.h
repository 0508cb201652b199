#pragma once
// A heap block that holds one image in BMP-file layout. It stands in for a movable
// memory handle: the image library allocates it, CStampImage owns it, and pixel access
// goes through DibLock/DibUnlock so that every lock is matched by one unlock.

#include <cstddef>
#include <cstdint>

struct CDibBlock;
using HDIB = CDibBlock*;

// Zero-initialised block of nBytes; nullptr when it cannot be had (or nBytes is 0).
HDIB DibAlloc(std::size_t nBytes);
// A block of nBytes whose bytes are undefined, for a copy that fills every one of them: a
// reused block is not cleared first.
HDIB DibAllocForCopy(std::size_t nBytes);
// Frees the block; nullptr is allowed.
void DibFree(HDIB hDib);
// Size in bytes; 0 for nullptr.
std::size_t DibSize(HDIB hDib);
// First byte of the block, or nullptr for nullptr. Counts the lock.
std::uint8_t* DibLock(HDIB hDib);
// Ends one lock; returns the locks still held.
int DibUnlock(HDIB hDib);
// Locks now held (for tests of the lock discipline).
int DibLockCount(HDIB hDib);

// Programs that measure scan after scan call this once at start: image blocks freed by one
// measurement (the last four of 1 MB or more) are kept for the next block of the same size,
// from any thread, and the heap keeps other freed memory of up to 32 MB, rather than giving
// it back to the system to be faulted in again page by page.
void DibKeepFreedMemory();
