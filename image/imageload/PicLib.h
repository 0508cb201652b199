#pragma once
// Pieces shared by the readers and writers of the image-file library: the last error,
// the size limits, the file held in memory, a new block being filled, a checked view of a
// block being saved, and an output buffer that reaches the disk only as a whole.
// Each format works on memory (Decode/Encode); the public Load/Save functions wrap them.

#include "image/imageload/ImageLoad.h"

#include <cstddef>
#include <cstdint>

// The fuzzer builds the library with smaller limits, so that it finds faults instead of
// spending its time on legitimate gigabyte allocations.
#ifndef PICLIB_MAX_SIDE
#define PICLIB_MAX_SIDE 32768
#endif
#ifndef PICLIB_MAX_BLOCK
#define PICLIB_MAX_BLOCK 1073741824ULL
#endif

namespace piclib {

constexpr std::int64_t kMaxSide = PICLIB_MAX_SIDE;
constexpr std::uint64_t kMaxBlock = PICLIB_MAX_BLOCK;
// Raw samples may be larger than the block (16 bits per channel, extra channels).
constexpr std::uint64_t kMaxFile = 2 * kMaxBlock;
// Resolutions above 100000 dpi are taken as garbage.
constexpr std::int64_t kMaxPpm = 3937010;

void SetError(int nCode);
// What GetLastPicLibOrientation() returns; every read starts at 1.
void SetOrientation(int nOrientation);
// Sets the error and returns no block, for the readers' failure paths.
HDIB Fail(int nCode);

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t GetS32(const std::uint8_t* p) { return static_cast<std::int32_t>(Get32(p)); }
inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Bytes of one row of the block, padded to 4.
std::uint64_t Stride(int nBits, std::int64_t nWidth);
// Colour-table entries of the block for a depth: 2^bits up to 8 bits, else none.
int ColorCount(int nBits);
// 0 when a block of this size may be made; PIC_ERR_CORRUPT for an empty side,
// PIC_ERR_TOO_LARGE over the limits.
int CheckSize(std::int64_t nWidth, std::int64_t nHeight, int nBits);
// Pixels per metre for a resolution, or 0 when it is not finite and in range.
std::int32_t DpiToPpm(double dDpi);
std::int32_t CheckPpm(std::int64_t nPpm);
// 8-bit value of an n-bit sample, rounded.
inline std::uint8_t Scale(std::uint32_t nValue, int nBits) {
  const std::uint64_t nMax = (std::uint64_t{1} << nBits) - 1;
  return static_cast<std::uint8_t>((nValue * std::uint64_t{255} + nMax / 2) / nMax);
}

// A whole file in memory.
class CFileBytes {
public:
  CFileBytes() = default;
  ~CFileBytes();
  CFileBytes(const CFileBytes&) = delete;
  CFileBytes& operator=(const CFileBytes&) = delete;

  // 0, PIC_ERR_OPEN, PIC_ERR_TOO_LARGE or PIC_ERR_NO_MEMORY.
  int Read(const char* pszFileName);
  const std::uint8_t* Data() const { return m_pData; }
  std::size_t Size() const { return m_nSize; }

private:
  std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
};

// A new block being filled by a reader; freed unless handed over by Detach.
class CNewDib {
public:
  CNewDib() = default;
  ~CNewDib();
  CNewDib(const CNewDib&) = delete;
  CNewDib& operator=(const CNewDib&) = delete;

  // Allocates and writes both headers; 0 or an error code.
  int Create(std::int64_t nWidth, std::int64_t nHeight, int nBits);
  // Picture row y, counted from the top.
  std::uint8_t* Row(std::int64_t y) const {
    return m_pPixels + static_cast<std::uint64_t>(m_nHeight - 1 - y) * m_nStride;
  }
  std::uint8_t* Colors() const { return m_pBase + 54; }
  void SetColor(int nIndex, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Entry i = (i, i, i) scaled to the whole range.
  void SetGrayColors();
  // Pixels per metre; values out of range are stored as 0.
  void SetResolution(std::int64_t nPpmX, std::int64_t nPpmY);
  void SetDpi(double dDpiX, double dDpiY);
  bool HasResolution() const;
  // Turns the picture upright from a stored orientation (EXIF numbering, 1 to 8), into a new
  // block that replaces this one; 0 or an error code, the block unchanged on an error.
  int Turn(int nOrientation);
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Bits() const { return m_nBits; }
  std::uint64_t RowStride() const { return m_nStride; }
  // Hands the block over to the caller.
  HDIB Detach();

private:
  HDIB m_hDib = nullptr;
  std::uint8_t* m_pBase = nullptr;
  std::uint8_t* m_pPixels = nullptr;
  std::uint64_t m_nStride = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBits = 0;
};

// A block handed to a writer, checked against its own size before any use.
class CDibView {
public:
  CDibView() = default;
  ~CDibView();
  CDibView(const CDibView&) = delete;
  CDibView& operator=(const CDibView&) = delete;

  // 0 or PIC_ERR_NO_IMAGE.
  int Open(HDIB hDib);
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Bits() const { return m_nBits; }
  int Colors() const { return m_nColors; }
  // Colour-table entry: blue, green, red, reserved.
  const std::uint8_t* Color(int nIndex) const { return m_pBase + 54 + 4 * nIndex; }
  // Picture row y, counted from the top.
  const std::uint8_t* Row(std::int64_t y) const {
    return m_pPixels + static_cast<std::uint64_t>(m_nHeight - 1 - y) * m_nStride;
  }
  const std::uint8_t* Pixels() const { return m_pPixels; }
  std::uint64_t RowStride() const { return m_nStride; }
  std::int32_t PpmX() const { return m_nPpmX; }
  std::int32_t PpmY() const { return m_nPpmY; }
  // Every colour-table entry has red = green = blue.
  bool IsGray() const;
  // The colour table is the plain ramp from black to white.
  bool IsGrayRamp() const;

private:
  HDIB m_hDib = nullptr;
  const std::uint8_t* m_pBase = nullptr;
  const std::uint8_t* m_pPixels = nullptr;
  std::uint64_t m_nStride = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBits = 0;
  int m_nColors = 0;
  std::int32_t m_nPpmX = 0;
  std::int32_t m_nPpmY = 0;
};

// Growing output in memory. A failed allocation is remembered and every later write is
// ignored, so encoders check Failed() once at the end.
class COutBuffer {
public:
  COutBuffer() = default;
  ~COutBuffer();
  COutBuffer(const COutBuffer&) = delete;
  COutBuffer& operator=(const COutBuffer&) = delete;

  void Append(const void* pData, std::size_t nBytes);
  void Put8(std::uint32_t v);
  void Put16(std::uint32_t v);
  void Put32(std::uint32_t v);
  // Writes at a position, growing the buffer (zero-filled) as needed.
  void WriteAt(std::uint64_t nPos, const void* pData, std::size_t nBytes);
  const std::uint8_t* Data() const { return m_pData; }
  std::size_t Size() const { return m_nSize; }
  bool Failed() const { return m_bFailed; }

private:
  bool Reserve(std::uint64_t nBytes);

  std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
  std::size_t m_nCapacity = 0;
  bool m_bFailed = false;
};

// Writes the buffer to a temporary file beside the target and renames it over the target,
// so that a failure leaves no partial file. 1 or PIC_ERR_WRITE.
int WriteWhole(const char* pszFileName, const COutBuffer& out);

// PIC_HEIF or PIC_AVIF from an ISO media file's brands in its first bytes; 0 for neither.
int HeifTypeOf(const std::uint8_t* pHead, std::size_t nHead);
// Type code of a file from its first bytes (up to 128) and its size; PIC_UNKNOWN when none.
int TypeOf(const std::uint8_t* pHead, std::size_t nHead, std::uint64_t nFileSize);

// What a file's EXIF block says; each figure 0 when it says nothing usable.
struct CExifFacts {
  int m_nOrientation = 0;  // 1 to 8
  double m_dDpiX = 0;
  double m_dDpiY = 0;
};
// Reads an EXIF block, with or without its "Exif" header in front of the TIFF structure.
// A damaged block gives what could be read of it.
CExifFacts ReadExif(const std::uint8_t* p, std::size_t n);
// The last steps of a reader whose file may carry EXIF: the EXIF resolution where the file's
// own header gave none, then the picture turned upright and its orientation recorded.
// 0 or an error code.
int ApplyExif(CNewDib& dib, const CExifFacts& exif);

using DecodeFn = HDIB (*)(const std::uint8_t* p, std::size_t n);
// An encoder writes a checked block into a buffer: 1 or an error code. nParam is the
// JPEG quality and ignored by the others.
using EncodeFn = int (*)(const CDibView& view, COutBuffer& out, int nParam);

HDIB DecodeBMP(const std::uint8_t* p, std::size_t n);
HDIB DecodeGIF(const std::uint8_t* p, std::size_t n);
HDIB DecodePCX(const std::uint8_t* p, std::size_t n);
HDIB DecodeTGA(const std::uint8_t* p, std::size_t n);
HDIB DecodeJPG(const std::uint8_t* p, std::size_t n);
HDIB DecodeTIF(const std::uint8_t* p, std::size_t n);
HDIB DecodePNG(const std::uint8_t* p, std::size_t n);
HDIB DecodeWEBP(const std::uint8_t* p, std::size_t n);
HDIB DecodeHEIF(const std::uint8_t* p, std::size_t n);
// The reader of a type code, or nullptr.
DecodeFn DecoderOf(int nType);

int EncodeBMP(const CDibView& view, COutBuffer& out, int nParam);
int EncodeGIF(const CDibView& view, COutBuffer& out, int nParam);
int EncodePCX(const CDibView& view, COutBuffer& out, int nParam);
int EncodeTGA(const CDibView& view, COutBuffer& out, int nParam);
int EncodeJPG(const CDibView& view, COutBuffer& out, int nParam);
int EncodeTIF(const CDibView& view, COutBuffer& out, int nParam);

// The public readers and writers: file in, decoder, error recorded; and the reverse.
HDIB LoadWith(const char* pszFileName, DecodeFn decode);
int SaveWith(const char* pszFileName, HDIB hDib, EncodeFn encode, int nParam);
// Encodes into memory with the last error recorded (tests and the fuzzer use it).
int EncodeWith(HDIB hDib, EncodeFn encode, int nParam, COutBuffer& out);

}  // namespace piclib
