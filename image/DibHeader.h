#pragma once
// The headers of an image block in BMP-file layout: the fields' offsets by name, little-endian
// reads and writes of them, and a lock of the block that ends with its scope.

#include "image/imageload/DibBlock.h"

#include <cstddef>
#include <cstdint>

// Sizes of the headers; the colour table starts at DIB_HEADERS.
constexpr int DIB_FILE_HEADER = 14;
constexpr int DIB_INFO_HEADER = 40;
constexpr int DIB_HEADERS = DIB_FILE_HEADER + DIB_INFO_HEADER;  // 54: colour table

// Fields of the file header, from the block's first byte.
constexpr int DIB_FILE_TYPE = 0;          // 'B', 'M'
constexpr int DIB_FILE_SIZE = 2;          // 32 bits
constexpr int DIB_FILE_BITS_OFFSET = 10;  // 32 bits: where the pixel rows start

// Fields of the information header, from the information header's first byte.
constexpr int DIB_INFO_SIZE = 0;               // 32 bits: 40
constexpr int DIB_INFO_WIDTH = 4;              // 32 bits
constexpr int DIB_INFO_HEIGHT = 8;             // 32 bits, negative for rows top-down
constexpr int DIB_INFO_PLANES = 12;            // 16 bits
constexpr int DIB_INFO_BITCOUNT = 14;          // 16 bits
constexpr int DIB_INFO_COMPRESSION = 16;       // 32 bits, 0 for none
constexpr int DIB_INFO_IMAGE_SIZE = 20;        // 32 bits
constexpr int DIB_INFO_X_PER_METRE = 24;       // 32 bits
constexpr int DIB_INFO_Y_PER_METRE = 28;       // 32 bits
constexpr int DIB_INFO_COLORS_USED = 32;       // 32 bits, 0 for all
constexpr int DIB_INFO_COLORS_IMPORTANT = 36;  // 32 bits

// The same fields from the block's first byte.
constexpr int DibField(int nInfoOffset) { return DIB_FILE_HEADER + nInfoOffset; }

// Little-endian reads and writes.
inline std::uint32_t DibGetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t DibGetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(DibGetU32(p));
}
inline int DibGetU16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
inline void DibPutU32(std::uint8_t* p, std::uint32_t n) {
  p[0] = static_cast<std::uint8_t>(n);
  p[1] = static_cast<std::uint8_t>(n >> 8);
  p[2] = static_cast<std::uint8_t>(n >> 16);
  p[3] = static_cast<std::uint8_t>(n >> 24);
}
inline void DibPutU16(std::uint8_t* p, std::uint32_t n) {
  p[0] = static_cast<std::uint8_t>(n);
  p[1] = static_cast<std::uint8_t>(n >> 8);
}

// One lock of a block for the lifetime of the object: DibLock when made, DibUnlock when it
// ends (or at Unlock), when the lock was had. A null block gives no lock.
class CDibLock {
public:
  CDibLock() = default;
  explicit CDibLock(HDIB hDib) : m_hDib(hDib), m_pBlock(DibLock(hDib)) {}
  ~CDibLock() { Unlock(); }
  CDibLock(const CDibLock&) = delete;
  CDibLock& operator=(const CDibLock&) = delete;
  CDibLock(CDibLock&& other) noexcept : m_hDib(other.m_hDib), m_pBlock(other.m_pBlock) {
    other.m_pBlock = nullptr;
  }
  CDibLock& operator=(CDibLock&& other) noexcept {
    if (this != &other) {
      Unlock();
      m_hDib = other.m_hDib;
      m_pBlock = other.m_pBlock;
      other.m_pBlock = nullptr;
    }
    return *this;
  }

  void Unlock() {
    if (m_pBlock != nullptr)
      DibUnlock(m_hDib);
    m_pBlock = nullptr;
  }
  explicit operator bool() const { return m_pBlock != nullptr; }
  std::uint8_t* Block() const { return m_pBlock; }
  std::uint8_t* Info() const { return m_pBlock + DIB_FILE_HEADER; }
  std::size_t Size() const { return m_pBlock != nullptr ? DibSize(m_hDib) : 0; }

private:
  HDIB m_hDib = nullptr;
  std::uint8_t* m_pBlock = nullptr;
};
