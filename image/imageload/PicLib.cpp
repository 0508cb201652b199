/*
 * Shared core of the image-file library, which loads and saves images held in a BMP-layout block:
 * a 54-byte header, then a colour table, then bottom-up rows padded to 4 bytes. Loading reads the
 * whole file into CFileBytes and passes the bytes to a format decoder; the decoder fills a CNewDib
 * and hands the block over with Detach. Saving opens the caller's block through CDibView, which
 * checks the header against the block's real size, lets an encoder fill a COutBuffer, and writes
 * the buffer to disk only if encoding succeeded. The last error is kept per thread and reset at
 * the start of each load and encode. Setup steps return 0 on success, while encoders and the save
 * path return 1.
 */
#include "image/imageload/PicLib.h"

#include "image/FileAccess.h"
#include "image/ImageStatus.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace piclib {

namespace {
// Per thread: the batch grader reads files on several threads.
thread_local int t_nLastError = PIC_ERR_NONE;

// Loops because one Read may return fewer bytes than asked for; a result of 0 or below (end of
// file or error) before n bytes have arrived means failure.
bool ReadFully(CFileReader& file, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const long long nGot = file.Read(p, n);
    if (nGot <= 0)
      return false;
    p += nGot;
    n -= static_cast<std::size_t>(nGot);
  }
  return true;
}

// TGA has no signature, so this tests whether the 18-byte header is plausible. The colour-map type
// must be 0 or 1, both sides must be nonzero, and the two top bits of the descriptor byte must be
// clear. Image types 1, 2 and 3 (colour-mapped, true colour, gray) are accepted with or without
// the run-length bit 8, each with its own allowed depths. The file must also be longer than the
// header plus the ID field plus the colour map.
bool IsTga(const std::uint8_t* p, std::size_t n, std::uint64_t nFileSize) {
  if (n < 18)
    return false;
  const int nMapType = p[1], nType = p[2];
  const int nMapLength = Get16(p + 5), nMapBits = p[7];
  const int nWidth = Get16(p + 12), nHeight = Get16(p + 14), nDepth = p[16];
  if (nMapType > 1 || nWidth == 0 || nHeight == 0 || (p[17] & 0xC0) != 0)
    return false;
  if (nMapType == 1 &&
      (nMapLength == 0 || (nMapBits != 15 && nMapBits != 16 && nMapBits != 24 && nMapBits != 32)))
    return false;
  bool bDepthOk = false;
  // Clearing bit 8 lets the run-length variants 9, 10 and 11 share a case with 1, 2 and 3.
  switch (nType & ~8) {
    case 1:
      bDepthOk = nMapType == 1 && nDepth == 8;
      break;
    case 2:
      bDepthOk = nDepth == 15 || nDepth == 16 || nDepth == 24 || nDepth == 32;
      break;
    case 3:
      bDepthOk = nDepth == 8 || nDepth == 16;
      break;
    default:
      return false;
  }
  if (!bDepthOk)
    return false;
  // Map entry bytes are rounded up from bits. For example, 256 entries of 24 bits take 768 bytes,
  // so with an empty ID field (p[0] = 0) the file must be larger than 786 bytes.
  const std::uint64_t nMapBytes =
      nMapType ? static_cast<std::uint64_t>(nMapLength) * ((nMapBits + 7) / 8) : 0;
  return nFileSize > 18 + p[0] + nMapBytes;
}
}  // namespace

void SetError(int nCode) { t_nLastError = nCode; }

HDIB Fail(int nCode) {
  t_nLastError = nCode;
  return nullptr;
}

// Bits are rounded up to whole 32-bit words. For example, width 3 at 24 bits gives (72 + 31) / 32
// = 3 words, which is 12 bytes; width 1 at 1 bit gives 4 bytes.
std::uint64_t Stride(int nBits, std::int64_t nWidth) {
  return (static_cast<std::uint64_t>(nWidth) * static_cast<std::uint64_t>(nBits) + 31) / 32 * 4;
}

// For example, 8 bits give 256 entries and 4 bits give 16, while 16, 24 and 32 bits give 0.
int ColorCount(int nBits) { return nBits <= 8 ? 1 << nBits : 0; }

// The sides are capped before the product is formed, so the 64-bit multiplication cannot overflow.
// The total counts the 14-byte file header, the 40-byte info header, the 4-byte colour entries and
// the padded rows.
int CheckSize(std::int64_t nWidth, std::int64_t nHeight, int nBits) {
  if (nWidth <= 0 || nHeight <= 0)
    return PIC_ERR_CORRUPT;
  if (nWidth > kMaxSide || nHeight > kMaxSide)
    return PIC_ERR_TOO_LARGE;
  const std::uint64_t nBytes = 54 + 4 * static_cast<std::uint64_t>(ColorCount(nBits)) +
                               Stride(nBits, nWidth) * static_cast<std::uint64_t>(nHeight);
  return nBytes > kMaxBlock ? PIC_ERR_TOO_LARGE : 0;
}

// Converts inches to metres (39.3701 per metre) and adds 0.5 so that the cast rounds. For example,
// 72 dpi becomes 2835.15, stored as 2835.
std::int32_t DpiToPpm(double dDpi) {
  if (!std::isfinite(dDpi) || dDpi <= 0)
    return 0;
  const double dPpm = dDpi * 39.3701 + 0.5;
  // The bound is kMaxPpm + 1, so a value that truncates to exactly kMaxPpm is still accepted.
  if (dPpm >= static_cast<double>(kMaxPpm) + 1)
    return 0;
  return static_cast<std::int32_t>(dPpm);
}

std::int32_t CheckPpm(std::int64_t nPpm) {
  return nPpm > 0 && nPpm <= kMaxPpm ? static_cast<std::int32_t>(nPpm) : 0;
}

// ---- CFileBytes

CFileBytes::~CFileBytes() { std::free(m_pData); }

// On any failure after the allocation, the buffer stays in m_pData and the destructor frees it.
int CFileBytes::Read(const char* pszFileName) {
  if (!pszFileName)
    return PIC_ERR_OPEN;
  // Only a regular file: a pipe or a device would hang the reader or feed it without end.
  CFileReader file;
  if (!file.Open(pszFileName))
    return PIC_ERR_OPEN;
  // Checking the size against kMaxFile before malloc keeps a huge file from causing an attempt at
  // a huge allocation.
  if (file.Size() > kMaxFile)
    return PIC_ERR_TOO_LARGE;
  m_nSize = static_cast<std::size_t>(file.Size());
  // One spare byte, so that an empty file still has a buffer.
  m_pData = static_cast<std::uint8_t*>(std::malloc(m_nSize + 1));
  if (!m_pData)
    return PIC_ERR_NO_MEMORY;
  if (!ReadFully(file, m_pData, m_nSize))
    return PIC_ERR_OPEN;
  return 0;
}

// ---- CNewDib

CNewDib::~CNewDib() {
  // The block was locked in Create, so it is unlocked before it is freed. After Detach, m_hDib is
  // null and the destructor does nothing.
  if (m_hDib) {
    DibUnlock(m_hDib);
    DibFree(m_hDib);
  }
}

// CheckSize runs first, so the later casts of the sides to int and of the byte counts to 32 bits
// stay in range. For example, 8 bits puts the pixels at 54 + 1024 = 1078 bytes.
int CNewDib::Create(std::int64_t nWidth, std::int64_t nHeight, int nBits) {
  if (const int nError = CheckSize(nWidth, nHeight, nBits))
    return nError;
  const std::uint64_t nStride = Stride(nBits, nWidth);
  const std::uint32_t nOffset = 54 + 4 * ColorCount(nBits);
  const std::uint64_t nBytes = nOffset + nStride * static_cast<std::uint64_t>(nHeight);
  m_hDib = DibAlloc(nBytes);
  if (!m_hDib)
    return PIC_ERR_NO_MEMORY;
  m_pBase = DibLock(m_hDib);
  m_nWidth = static_cast<int>(nWidth);
  m_nHeight = static_cast<int>(nHeight);
  m_nBits = nBits;
  m_nStride = nStride;
  m_pPixels = m_pBase + nOffset;
  // Writes the header fields in the standard BMP layout at offsets 0 to 34: signature, file size,
  // pixel offset, info-header size, sides, one plane, depth and image size. The positive height
  // marks the rows as stored bottom-up, which Row() relies on. The resolution at 38 and 42 is left
  // to SetResolution.
  std::uint8_t* p = m_pBase;
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(nBytes));
  Put32(p + 10, nOffset);
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<std::uint32_t>(nWidth));
  Put32(p + 22, static_cast<std::uint32_t>(nHeight));
  Put16(p + 26, 1);
  Put16(p + 28, static_cast<std::uint32_t>(nBits));
  Put32(p + 34, static_cast<std::uint32_t>(nStride * static_cast<std::uint64_t>(nHeight)));
  return 0;
}

// Table entries are stored blue, green, red; the fourth byte is not written. nIndex must be below
// ColorCount(Bits()).
void CNewDib::SetColor(int nIndex, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = Colors() + 4 * nIndex;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// For example, 4 bits give 16 entries of i * 255 / 15 = i * 17, and 1 bit gives 0 and 255. Above 8
// bits the count is 0, so the loop never runs and never divides by -1.
void CNewDib::SetGrayColors() {
  const int nColors = ColorCount(m_nBits);
  for (int i = 0; i < nColors; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / (nColors - 1));
    SetColor(i, v, v, v);
  }
}

void CNewDib::SetResolution(std::int64_t nPpmX, std::int64_t nPpmY) {
  Put32(m_pBase + 38, static_cast<std::uint32_t>(CheckPpm(nPpmX)));
  Put32(m_pBase + 42, static_cast<std::uint32_t>(CheckPpm(nPpmY)));
}

void CNewDib::SetDpi(double dDpiX, double dDpiY) {
  SetResolution(DpiToPpm(dDpiX), DpiToPpm(dDpiY));
}

// Both axes must hold a value in range. Otherwise ApplyExif may fill in the EXIF resolution.
bool CNewDib::HasResolution() const {
  return m_pBase && CheckPpm(GetS32(m_pBase + 38)) > 0 && CheckPpm(GetS32(m_pBase + 42)) > 0;
}

// The file's own header resolution takes precedence over EXIF. A missing orientation (0) is
// treated as 1. The orientation is recorded only after Turn succeeds, so on an error the value
// stays at the 1 that LoadWith set.
int ApplyExif(CNewDib& dib, const CExifFacts& exif) {
  if (!dib.HasResolution() && exif.m_dDpiX > 0 && exif.m_dDpiY > 0)
    dib.SetDpi(exif.m_dDpiX, exif.m_dDpiY);
  const int nOrientation = exif.m_nOrientation >= 1 ? exif.m_nOrientation : 1;
  if (const int nError = dib.Turn(nOrientation))
    return nError;
  SetOrientation(nOrientation);
  return 0;
}

// Unlocks the block but does not free it: ownership passes to the caller. Clearing the handle
// keeps the destructor from freeing it.
HDIB CNewDib::Detach() {
  HDIB hDib = m_hDib;
  if (hDib)
    DibUnlock(hDib);
  m_hDib = nullptr;
  m_pBase = m_pPixels = nullptr;
  return hDib;
}

// ---- CDibView

CDibView::~CDibView() {
  // The view never owns the block; it only undoes the lock that Open took.
  if (m_hDib)
    DibUnlock(m_hDib);
}

// The size is checked before any header byte is read. The handle is stored right after the lock
// succeeds, so the destructor unlocks even if a later check rejects the block. Only uncompressed
// (field 30 = 0), single-plane, bottom-up blocks are accepted, with the colour table assumed to
// hold the full 2^bits entries right after the 40-byte header.
int CDibView::Open(HDIB hDib) {
  const std::size_t nSize = DibSize(hDib);
  if (nSize < 54)
    return PIC_ERR_NO_IMAGE;
  const std::uint8_t* p = DibLock(hDib);
  if (!p)
    return PIC_ERR_NO_IMAGE;
  m_hDib = hDib;
  m_pBase = p;
  const std::int32_t nWidth = GetS32(p + 18), nHeight = GetS32(p + 22);
  const int nBits = Get16(p + 28);
  const bool bDepthOk =
      nBits == 1 || nBits == 4 || nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
  if (!bDepthOk || Get16(p + 26) != 1 || Get32(p + 30) != 0 || nWidth <= 0 || nHeight <= 0 ||
      nWidth > kMaxSide || nHeight > kMaxSide)
    return PIC_ERR_NO_IMAGE;
  const std::uint64_t nStride = Stride(nBits, nWidth);
  const std::uint64_t nOffset = 54 + 4 * static_cast<std::uint64_t>(ColorCount(nBits));
  // The sides are capped at kMaxSide above, so this product fits in 64 bits. Rejecting a block
  // whose rows run past its size keeps every later Row() read inside the block.
  if (nOffset + nStride * static_cast<std::uint64_t>(nHeight) > nSize)
    return PIC_ERR_NO_IMAGE;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_nBits = nBits;
  m_nColors = ColorCount(nBits);
  m_nStride = nStride;
  m_pPixels = p + nOffset;
  m_nPpmX = CheckPpm(GetS32(p + 38));
  m_nPpmY = CheckPpm(GetS32(p + 42));
  return 0;
}

// A block without a colour table (above 8 bits) has no entries to test, so this returns true.
bool CDibView::IsGray() const {
  for (int i = 0; i < m_nColors; ++i) {
    const std::uint8_t* c = Color(i);
    if (c[0] != c[1] || c[1] != c[2])
      return false;
  }
  return true;
}

// Each entry i must equal i * 255 / (count - 1) on all three channels, which is the table
// SetGrayColors writes. This means a block written by a reader passes the test when it is saved.
bool CDibView::IsGrayRamp() const {
  if (m_nColors < 2)
    return false;
  for (int i = 0; i < m_nColors; ++i) {
    const std::uint8_t* c = Color(i);
    const int v = i * 255 / (m_nColors - 1);
    if (c[0] != v || c[1] != v || c[2] != v)
      return false;
  }
  return true;
}

// ---- COutBuffer

COutBuffer::~COutBuffer() { std::free(m_pData); }

// Once an allocation has failed, every later call returns false at once, which makes the failure
// sticky. The capacity doubles from 4096 bytes or from the current capacity. For example, a
// capacity of 4096 and a need of 10000 grow to 16384.
bool COutBuffer::Reserve(std::uint64_t nBytes) {
  if (m_bFailed)
    return false;
  if (nBytes <= m_nCapacity)
    return true;
  if (nBytes > 4 * kMaxBlock) {
    m_bFailed = true;
    return false;
  }
  std::uint64_t nNew = m_nCapacity ? m_nCapacity : 4096;
  while (nNew < nBytes)
    nNew *= 2;
  // If realloc fails, the old buffer is still valid and stays in m_pData for the destructor to
  // free.
  auto* pNew = static_cast<std::uint8_t*>(std::realloc(m_pData, static_cast<std::size_t>(nNew)));
  if (!pNew) {
    m_bFailed = true;
    return false;
  }
  m_pData = pNew;
  m_nCapacity = static_cast<std::size_t>(nNew);
  return true;
}

void COutBuffer::WriteAt(std::uint64_t nPos, const void* pData, std::size_t nBytes) {
  if (!Reserve(nPos + nBytes))
    return;
  // A gap between the current end and nPos is zero-filled. Writing inside the existing data
  // overwrites it without shrinking the size.
  if (nPos > m_nSize)
    std::memset(m_pData + m_nSize, 0, static_cast<std::size_t>(nPos) - m_nSize);
  if (nBytes)
    std::memcpy(m_pData + nPos, pData, nBytes);
  if (nPos + nBytes > m_nSize)
    m_nSize = static_cast<std::size_t>(nPos + nBytes);
}

void COutBuffer::Append(const void* pData, std::size_t nBytes) { WriteAt(m_nSize, pData, nBytes); }

// Put16 and Put32 append little-endian bytes through the shared Put16 and Put32 helpers.
void COutBuffer::Put8(std::uint32_t v) {
  const auto b = static_cast<std::uint8_t>(v);
  Append(&b, 1);
}

void COutBuffer::Put16(std::uint32_t v) {
  std::uint8_t b[2];
  piclib::Put16(b, v);
  Append(b, 2);
}

void COutBuffer::Put32(std::uint32_t v) {
  std::uint8_t b[4];
  piclib::Put32(b, v);
  Append(b, 4);
}

// ---- writing a file as a whole

int WriteWhole(const char* pszFileName, const COutBuffer& out) {
  // A buffer whose allocation failed is never written, so a partial encoding never reaches the
  // disk.
  if (!pszFileName || !*pszFileName || out.Failed())
    return PIC_ERR_WRITE;
  const CResult<void> written = ReplaceFile(
      pszFileName, std::string_view(reinterpret_cast<const char*>(out.Data()), out.Size()));
  // Returns 1 on success, following the encoders' convention rather than the 0 of the setup steps.
  return written ? 1 : PIC_ERR_WRITE;
}

// ---- recognising a file by its content

int TypeOf(const std::uint8_t* p, std::size_t n, std::uint64_t nFileSize) {
  // Every test checks the length first, so a short or empty head (n = 0) cannot be read past its
  // end.
  auto starts = [&](const char* psz, std::size_t nLen) {
    return n >= nLen && std::memcmp(p, psz, nLen) == 0;
  };
  if (starts("BM", 2))
    return PIC_BMP;
  if (starts("GIF87a", 6) || starts("GIF89a", 6))
    return PIC_GIF;
  if (starts("\xFF\xD8\xFF", 3))
    return PIC_JPG;
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return PIC_TIF;
  if (starts("\x89PNG\r\n\x1A\n", 8))
    return PIC_PNG;
  if (starts("RIFF", 4) && n >= 12 && std::memcmp(p + 8, "WEBP", 4) == 0)
    return PIC_WEBP;
  if (const int nHeif = HeifTypeOf(p, n))
    return nHeif;
  // The formats with signatures are tested first; PCX and TGA are tested last because their header
  // tests are weaker. A PCX match needs a full 128-byte header with its first four bytes in narrow
  // ranges.
  if (n >= 128 && p[0] == 0x0A && (p[1] <= 5 && p[1] != 1) && p[2] <= 1 &&
      (p[3] == 1 || p[3] == 2 || p[3] == 4 || p[3] == 8))
    return PIC_PCX;
  if (IsTga(p, n, nFileSize))
    return PIC_TGA;
  return PIC_UNKNOWN;
}

// HEIF and AVIF share one decoder.
DecodeFn DecoderOf(int nType) {
  switch (nType) {
    case PIC_BMP:
      return DecodeBMP;
    case PIC_GIF:
      return DecodeGIF;
    case PIC_PCX:
      return DecodePCX;
    case PIC_TGA:
      return DecodeTGA;
    case PIC_JPG:
      return DecodeJPG;
    case PIC_TIF:
      return DecodeTIF;
    case PIC_PNG:
      return DecodePNG;
    case PIC_WEBP:
      return DecodeWEBP;
    case PIC_HEIF:
    case PIC_AVIF:
      return DecodeHEIF;
    default:
      return nullptr;
  }
}

// The error and the orientation are reset first, so values left from an earlier call on this
// thread do not leak into this one. The file bytes are freed when this function returns, so a
// decoder must not keep pointers into them.
HDIB LoadWith(const char* pszFileName, DecodeFn decode) {
  SetError(PIC_ERR_NONE);
  SetOrientation(1);
  CFileBytes file;
  if (const int nError = file.Read(pszFileName))
    return Fail(nError);
  return decode(file.Data(), file.Size());
}

// Open reports success as 0 and encoders report it as 1. Any result other than 1 is recorded as
// the last error. An encoder that reported 1 while the buffer's allocation failed is turned into
// PIC_ERR_NO_MEMORY.
int EncodeWith(HDIB hDib, EncodeFn encode, int nParam, COutBuffer& out) {
  SetError(PIC_ERR_NONE);
  CDibView view;
  int nResult = view.Open(hDib);
  if (nResult == 0)
    nResult = encode(view, out, nParam);
  if (nResult == 1 && out.Failed())
    nResult = PIC_ERR_NO_MEMORY;
  if (nResult != 1)
    SetError(nResult);
  return nResult;
}

int SaveWith(const char* pszFileName, HDIB hDib, EncodeFn encode, int nParam) {
  COutBuffer out;
  // The view inside EncodeWith is destroyed before the file is written, so the block is unlocked
  // again during disk I/O.
  int nResult = EncodeWith(hDib, encode, nParam, out);
  if (nResult == 1)
    nResult = WriteWhole(pszFileName, out);
  if (nResult != 1)
    SetError(nResult);
  return nResult;
}

}  // namespace piclib

int FileType(const char* pszFileName) {
  piclib::SetError(PIC_ERR_NONE);
  if (!pszFileName)
    return PIC_UNKNOWN;
  CFileReader file;
  if (!file.Open(pszFileName)) {
    piclib::SetError(PIC_ERR_OPEN);
    return PIC_UNKNOWN;
  }
  // Reads at most 128 bytes and stops early at end of file or on an error. TypeOf then sees only
  // the n bytes actually read.
  std::uint8_t head[128];
  std::size_t n = 0;
  if (file.Size() == 0) {
    piclib::SetError(PIC_ERR_EMPTY);  // the reason a user needs, not an unknown type
  } else {
    while (n < sizeof head) {
      const long long nGot = file.Read(head + n, sizeof head - n);
      if (nGot <= 0)
        break;
      n += static_cast<std::size_t>(nGot);
    }
  }
  return piclib::TypeOf(head, n, file.Size());
}

// Returns the value for the calling thread only.
int GetLastPicLibError() { return piclib::t_nLastError; }

// Every code maps to a string literal, and unknown codes get a fallback, so the result is never
// null.
const char* PicLibErrorText(int nCode) {
  switch (nCode) {
    case PIC_ERR_NONE:
      return "No error";
    case PIC_ERR_OPEN:
      return "The file cannot be opened or read";
    case PIC_ERR_TRUNCATED:
      return "The file is truncated";
    case PIC_ERR_CORRUPT:
      return "The file is damaged";
    case PIC_ERR_UNSUPPORTED:
      return "This kind of image file is not supported";
    case PIC_ERR_TOO_LARGE:
      return "The image is too large";
    case PIC_ERR_NO_MEMORY:
      return "Not enough memory";
    case PIC_ERR_WRITE:
      return "The file cannot be written";
    case PIC_ERR_DEPTH:
      return "The file format cannot hold the image's colour depth";
    case PIC_ERR_NO_IMAGE:
      return "There is no valid image to save";
    case PIC_ERR_WRONG_TYPE:
      return "The file is not of the expected type";
    case PIC_ERR_EMPTY:
      return "The file is empty";
    case IMG_NO_MEMORY:
      return "Not enough memory to resize the image";
    case IMG_LOCK_FAILED:
      return "The image memory cannot be locked";
    case IMG_UNKNOWN_TYPE:
      return "The file type is not recognised: Centrova reads BMP, JPEG, PNG, TIFF, WebP, HEIC, "
             "AVIF, GIF, PCX and TGA files";
    case IMG_NO_PIXELS:
      return "The image holds no pixels";
    case IMG_NO_PALETTE_MEMORY:
      return "Not enough memory for the palette";
    case IMG_DRAW_ROWS:
      return "The image could not be drawn";
    default:
      return "Unknown error";
  }
}
