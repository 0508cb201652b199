/*
 * Holds an image as a DIB block handle, with its geometry cached in fields and the status of the
 * last operation kept in m_nStatus. Load picks a reader by file type and hands the block to Adopt.
 * Adopt checks the block, ReadHeader caches its geometry, and BuildPalette builds a logical
 * palette only for screens under 16 bits. Any pixel access goes through Lock, which reads the
 * header again and refuses a block that is shorter than its header claims or that differs from the
 * cached fields. Each successful Lock needs a matching Unlock. Resize, CopyFrom and Attach replace
 * the block, and Release frees it.
 */
#include "image/StampImage.h"

#include "image/imageload/ImageLoad.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A logical palette description counts its entries in 16 bits.
constexpr int MAX_PALETTE_ENTRIES = 0xFFFF;

// Row stride without int overflow; negative widths have no rows.
std::int64_t RowBytes64(int nBitCount, int nWidth) {
  // Rows are padded to a multiple of 4 bytes: 24 bits at width 5 is 15 bytes, stored as 16, and 1
  // bit at width 9 is 2 bytes, stored as 4. Depth 8 and any depth not listed take one byte per
  // pixel.
  if (nWidth <= 0)
    return 0;
  const std::int64_t w = nWidth;
  std::int64_t n;
  switch (nBitCount) {
    case 1:
      n = (w + 7) / 8;
      break;
    case 4:
      n = (w + 1) / 2;
      break;
    case 16:
      n = 2 * w;
      break;
    case 24:
      n = 3 * w;
      break;
    case 32:
      n = 4 * w;
      break;
    default:
      n = w;
      break;
  }
  return (n + 3) / 4 * 4;
}

// Colour count from bits per pixel and planes; false when it would not fit an int.
bool DeriveColors(int nBitCount, int nPlanes, int& nColors) {
  // Depths of 16 bits and more have no colour table.
  if (nBitCount >= 16) {
    nColors = 0;
    return true;
  }
  // Each plane beyond the first doubles the count: 8 bits on 1 plane gives 256, and 4 bits on 2
  // planes gives shift 5, so 32.
  const int nShift = nBitCount + (nPlanes > 1 ? nPlanes - 1 : 0);
  // Keeps 4 x colour count, the table's length in bytes, inside an int.
  if (nShift > 28)
    return false;
  nColors = 1 << nShift;
  return true;
}

struct CGeometry {
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nPlanes = 0;
  int m_nBitCount = 0;
  int m_nColors = 0;
};

// Reads the geometry from a block of nSize bytes; false unless the block holds every
// byte that the header claims.
bool ReadGeometry(const std::uint8_t* pBlock, std::size_t nSize, CGeometry& g) {
  if (!pBlock || nSize < static_cast<std::size_t>(DIB_HEADERS))
    return false;
  g.m_nWidth = DibGetI32(pBlock + DibField(DIB_INFO_WIDTH));
  g.m_nHeight = DibGetI32(pBlock + DibField(DIB_INFO_HEIGHT));
  g.m_nPlanes = DibGetU16(pBlock + DibField(DIB_INFO_PLANES));
  g.m_nBitCount = DibGetU16(pBlock + DibField(DIB_INFO_BITCOUNT));
  // A negative height, which means a top-down image, is refused along with a zero or negative
  // width.
  if (g.m_nWidth <= 0 || g.m_nHeight <= 0)
    return false;
  if (!DeriveColors(g.m_nBitCount, g.m_nPlanes, g.m_nColors))
    return false;
  const auto nSize64 = static_cast<std::uint64_t>(nSize);
  // The sum is taken in 64 bits, and since the colour count is at most 2^28 it cannot overflow.
  const std::uint64_t nTable = DIB_HEADERS + 4 * static_cast<std::uint64_t>(g.m_nColors);
  if (nTable > nSize64)
    return false;
  const auto nStride = static_cast<std::uint64_t>(RowBytes64(g.m_nBitCount, g.m_nWidth));
  // Dividing avoids multiplying height by stride, and the stride is at least 4 because the width
  // is positive. For example, at 8 bits and width 10 the stride is 12, so 1200 bytes after the
  // table hold at most 100 rows.
  return static_cast<std::uint64_t>(g.m_nHeight) <= (nSize64 - nTable) / nStride;
}

}  // namespace

CStampImage::CStampImage() = default;

CStampImage::CStampImage(const char* pszFileName, CDrawSurface* pDC, int x, int y) {
  Load(pszFileName, pDC, x, y);
}

CStampImage::~CStampImage() { Release(); }

void CStampImage::Release() {
  // The geometry fields and the status are left as they are.
  DibFree(m_hDib);
  m_hDib = nullptr;
  m_strFileName.reset();
  m_palette.clear();
}

bool CStampImage::IsValidBlock(HDIB hDib) {
  const CDibLock lock(hDib);
  CGeometry g;
  return lock && ReadGeometry(lock.Block(), lock.Size(), g);
}

void CStampImage::ReadHeader() {
  if (!m_hDib) {
    m_nStatus = IMG_NO_PIXELS;
    return;
  }
  CDibLock lock(m_hDib);
  if (!lock) {
    m_nStatus = IMG_LOCK_FAILED;
    return;
  }
  CGeometry g;
  const bool bValid = ReadGeometry(lock.Block(), lock.Size(), g);
  // The lock is released once the header is read, before the fields are set.
  lock.Unlock();
  if (!bValid) {
    // A block shorter than its header claims has no pixels we may touch.
    g = CGeometry();
    m_nStatus = IMG_NO_PIXELS;
  } else {
    m_nStatus = IMG_OK;
  }
  // After an invalid block every field is zero.
  m_nWidth = g.m_nWidth;
  m_nHeight = g.m_nHeight;
  m_nPlanes = g.m_nPlanes;
  m_nBitCount = g.m_nBitCount;
  m_nColors = g.m_nColors;
}

void CStampImage::MakePalette(const std::uint8_t* pColorTable) {
  m_palette.clear();
  // A description counting in 16 bits cannot hold more than 65535 entries, so the palette stays
  // empty and the status says why.
  if (m_nColors > MAX_PALETTE_ENTRIES) {
    m_nStatus = IMG_NO_PALETTE_MEMORY;
    return;
  }
  // A negative count gives an empty palette. Each table entry is read as blue, green, red, and its
  // fourth byte is ignored.
  m_palette.resize(static_cast<std::size_t>(m_nColors > 0 ? m_nColors : 0));
  for (int i = 0; i < m_nColors; ++i) {
    const std::uint8_t* pEntry = pColorTable + 4 * i;
    m_palette[i].m_nBlue = pEntry[0];
    m_palette[i].m_nGreen = pEntry[1];
    m_palette[i].m_nRed = pEntry[2];
    m_palette[i].m_nFlags = 0;
  }
}

void CStampImage::BuildPalette(const CDrawSurface* pScreen) {
  if (!m_hDib) {
    m_nStatus = IMG_NO_PIXELS;
    return;
  }
  // Without a screen, 24 bits is assumed, so no palette is built. m_nPaletteBytes is the table's
  // byte length for up to 8 bits and 0 otherwise, and Draw uses it to find the pixels.
  const int nScreenBits = pScreen ? pScreen->ScreenBitsPerPixel() : 24;
  m_nPaletteBytes = 0;
  m_palette.clear();
  if (m_nBitCount <= 8)
    m_nPaletteBytes = 4 * m_nColors;
  if (nScreenBits < 16) {
    std::uint8_t* pBlock = Lock();
    if (!pBlock) {
      m_nStatus = IMG_LOCK_FAILED;
      return;
    }
    // This is set before MakePalette, so a table that is too large leaves IMG_NO_PALETTE_MEMORY in
    // its place.
    m_nStatus = IMG_OK;
    if (m_nBitCount <= 8)
      MakePalette(pBlock + DIB_HEADERS);
    Unlock();
  }
}

std::uint8_t* CStampImage::Lock(int* pRowBytes) {
  // The stride comes from the cached fields and is reported even when the lock then fails.
  if (pRowBytes)
    *pRowBytes = RowBytes(m_nBitCount, m_nWidth);
  if (!m_hDib) {
    m_nStatus = IMG_NO_PIXELS;
    return nullptr;
  }
  std::uint8_t* pBlock = DibLock(m_hDib);
  if (!pBlock) {
    m_nStatus = IMG_LOCK_FAILED;
    return nullptr;
  }
  // Callers index the block with our fields: they must describe what the block holds.
  CGeometry g;
  if (!ReadGeometry(pBlock, DibSize(m_hDib), g) || g.m_nWidth != m_nWidth ||
      g.m_nHeight != m_nHeight || g.m_nBitCount != m_nBitCount || g.m_nColors != m_nColors) {
    // On a refusal the block is unlocked again, so a null result never leaves a lock held.
    DibUnlock(m_hDib);
    m_nStatus = IMG_NO_PIXELS;
    return nullptr;
  }
  return pBlock;
}

void CStampImage::Unlock() {
  if (m_hDib)
    DibUnlock(m_hDib);
}

int CStampImage::RowBytes(int nBitCount, int nWidth) {
  const std::int64_t n = RowBytes64(nBitCount, nWidth);
  // Too large a stride is clamped to the largest multiple of 4 an int holds, 2147483644.
  return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() & ~3
                                             : static_cast<int>(n);
}

bool CStampImage::Draw(CDrawSurface* pDC, int x, int y) {
  // -1 keeps the previous position for that axis.
  if (x != -1)
    m_nDrawX = x;
  if (y != -1)
    m_nDrawY = y;
  if (!m_hDib) {
    m_nStatus = IMG_NO_PIXELS;
    return false;
  }
  std::uint8_t* pBlock = Lock();
  if (!pBlock)
    return false;
  int nRows = 0;
  // The pixels must start inside what the colour table leaves free.
  if (pDC && m_nPaletteBytes >= 0 && m_nPaletteBytes <= 4 * static_cast<std::int64_t>(m_nColors))
    nRows = pDC->DrawDib(m_nDrawX, m_nDrawY, pBlock + DIB_FILE_HEADER,
                         pBlock + DIB_HEADERS + m_nPaletteBytes);
  Unlock();
  // Success needs the surface to report every row drawn. Without a surface nothing is drawn and
  // the status becomes IMG_DRAW_ROWS.
  if (nRows != m_nHeight) {
    m_nStatus = IMG_DRAW_ROWS;
    return false;
  }
  m_nStatus = IMG_OK;
  return true;
}

bool CStampImage::Realize(CDrawSurface* pDC) {
  if (!m_hDib) {
    m_nStatus = IMG_NO_PIXELS;
    return false;
  }
  // With an empty palette, as for screens of 16 bits or more, this succeeds without touching the
  // surface.
  if (pDC && !m_palette.empty())
    pDC->RealizePalette(m_palette);
  m_nStatus = IMG_OK;
  return true;
}

void CStampImage::CopyFrom(const CStampImage& source) {
  // Copying onto itself is skipped, since Release would otherwise free the source's own block.
  if (&source == this)
    return;
  Release();
  m_nStatus = source.m_nStatus;
  m_nPaletteBytes = source.m_nPaletteBytes;
  m_nWidth = source.m_nWidth;
  m_nHeight = source.m_nHeight;
  m_nPlanes = source.m_nPlanes;
  m_nBitCount = source.m_nBitCount;
  m_nColors = source.m_nColors;
  m_nFileType = source.m_nFileType;
  m_nDrawX = source.m_nDrawX;
  m_nDrawY = source.m_nDrawY;
  m_nJpegQuality = source.m_nJpegQuality;
  m_nOrientation = source.m_nOrientation;

  if (source.m_hDib) {
    const CDibLock sourceLock(source.m_hDib);
    const std::size_t nSize = DibSize(source.m_hDib);
    HDIB hCopy = sourceLock ? DibAllocForCopy(nSize) : nullptr;
    CDibLock copyLock(hCopy);
    if (copyLock) {
      // The block is copied byte for byte into a new allocation.
      std::memcpy(copyLock.Block(), sourceLock.Block(), nSize);
      const std::uint64_t nTableEnd = DIB_HEADERS + 4 * static_cast<std::uint64_t>(m_nColors);
      // Unlike BuildPalette, this rebuilds the palette whatever the screen depth, but only when
      // the colour table lies inside the copied block.
      if (m_nColors != 0 && nTableEnd <= nSize)
        MakePalette(sourceLock.Block() + DIB_HEADERS);
      copyLock.Unlock();
      m_hDib = hCopy;
    } else {
      DibFree(hCopy);
    }
  }
  // Release has already cleared this image's name, so a source without a name leaves none.
  if (source.m_strFileName)
    m_strFileName = source.m_strFileName;
}

bool CStampImage::Resize(int nNewWidth, int nNewHeight) {
  if (nNewWidth == m_nWidth && nNewHeight == m_nHeight)
    return true;
  // Lock also checks that the cached fields match the source block, so W and H read from the
  // header below equal the old width and height.
  std::uint8_t* pSource = Lock();
  if (!pSource)
    return false;
  const std::int64_t nSourceStride = RowBytes64(m_nBitCount, m_nWidth);
  const std::int64_t nStride = RowBytes64(m_nBitCount, nNewWidth);
  const std::int64_t nTable = 4 * static_cast<std::int64_t>(m_nColors);

  // The status is set ahead of each group of failure paths: sizes and allocation fail with
  // IMG_NO_MEMORY, and locking the new block fails with IMG_LOCK_FAILED.
  m_nStatus = IMG_NO_MEMORY;
  // The new header must be able to state the size (32-bit fields).
  constexpr std::int64_t nMax = std::numeric_limits<std::int32_t>::max();
  // The width test must come first, since a width of zero or less gives a stride of 0 and the
  // division would then be by zero.
  if (nNewWidth <= 0 || nNewHeight <= 0 || nStride > nMax || nNewHeight > nMax / nStride ||
      nNewHeight * nStride > nMax - nTable - DIB_HEADERS) {
    Unlock();
    return false;
  }
  const std::int64_t nImageSize = nNewHeight * nStride;
  HDIB hNew = DibAlloc(static_cast<std::size_t>(nImageSize + nTable + DIB_HEADERS));
  if (!hNew) {
    Unlock();
    return false;
  }
  m_nStatus = IMG_LOCK_FAILED;
  CDibLock newLock(hNew);
  if (!newLock) {
    DibFree(hNew);
    Unlock();
    return false;
  }
  std::uint8_t* pNew = newLock.Block();

  // Both headers are copied, then width, height and image size are overwritten, and the colour
  // table is copied unchanged.
  std::memcpy(pNew, pSource, DIB_HEADERS);
  DibPutU32(pNew + DibField(DIB_INFO_WIDTH), static_cast<std::uint32_t>(nNewWidth));
  DibPutU32(pNew + DibField(DIB_INFO_HEIGHT), static_cast<std::uint32_t>(nNewHeight));
  DibPutU32(pNew + DibField(DIB_INFO_IMAGE_SIZE), static_cast<std::uint32_t>(nImageSize));
  if (nTable > 0)
    std::memcpy(pNew + DIB_HEADERS, pSource + DIB_HEADERS, static_cast<std::size_t>(nTable));
  m_nWidth = nNewWidth;
  m_nHeight = nNewHeight;

  const std::int64_t W = DibGetI32(pSource + DibField(DIB_INFO_WIDTH));
  const std::int64_t H = DibGetI32(pSource + DibField(DIB_INFO_HEIGHT));
  const std::uint8_t* pSourceBits = pSource + DIB_HEADERS + nTable;
  std::uint8_t* pBits = pNew + DIB_HEADERS + nTable;
  const int nBytes = m_nBitCount / 8;
  const bool bWholeBytes =
      m_nBitCount == 8 || m_nBitCount == 16 || m_nBitCount == 24 || m_nBitCount == 32;
  for (std::int64_t i = 0; i < nNewHeight; ++i) {
    // Nearest-neighbour sampling, counting rows from the top over bottom-up storage: for H = 4 and
    // a new height of 2, rows 0 and 1 take source rows 0 and 2.
    const std::int64_t sy = i * H / nNewHeight;
    const std::uint8_t* pSourceRow = pSourceBits + (H - 1 - sy) * nSourceStride;
    std::uint8_t* pRow = pBits + (nNewHeight - 1 - i) * nStride;
    for (std::int64_t j = 0; j < nNewWidth; ++j) {
      const std::int64_t sx = j * W / nNewWidth;
      if (m_nBitCount == 1) {
        // Bits run most significant first: sx = 10 reads byte 1 at shift 5.
        const int nBit = (pSourceRow[sx / 8] >> (7 - sx % 8)) & 1;
        pRow[j / 8] |= static_cast<std::uint8_t>(nBit << (7 - j % 8));
      } else if (m_nBitCount == 4) {
        const std::uint8_t nByte = pSourceRow[sx / 2];
        const int nNibble = sx % 2 == 0 ? nByte >> 4 : nByte & 0x0F;
        pRow[j / 2] |= static_cast<std::uint8_t>(j % 2 == 0 ? nNibble << 4 : nNibble);
      } else if (bWholeBytes) {
        std::memcpy(pRow + j * nBytes, pSourceRow + sx * nBytes, static_cast<std::size_t>(nBytes));
      }
    }
  }

  newLock.Unlock();
  Unlock();
  // The old block is freed only after both blocks are unlocked.
  DibFree(m_hDib);
  m_hDib = hNew;
  m_nStatus = IMG_OK;
  return true;
}

bool CStampImage::Adopt(HDIB hDib, const CDrawSurface* pScreen) {
  // Adopt owns the handle it is given: a block that fails the check is freed at once. It does not
  // free a current block, so callers clear it first.
  if (!IsValidBlock(hDib)) {
    DibFree(hDib);
    m_nStatus = IMG_NO_PIXELS;
    return false;
  }
  m_hDib = hDib;
  ReadHeader();
  // Success is reported whatever status BuildPalette leaves.
  BuildPalette(pScreen);
  return true;
}

bool CStampImage::Attach(HDIB hDib) {
  // The same handle passed again is not freed and is adopted anew.
  if (hDib != m_hDib)
    DibFree(m_hDib);
  m_hDib = nullptr;
  m_palette.clear();
  return Adopt(hDib, nullptr);
}

bool CStampImage::Load(const char* pszFileName, CDrawSurface* pDC, int x, int y) {
  m_nFileType = pszFileName ? FileType(pszFileName) : PIC_UNKNOWN;
  // A code without a reader is as unknown as 0: the image keeps what it holds.
  if (m_nFileType < PIC_BMP || m_nFileType > PIC_LAST) {
    m_nStatus = IMG_UNKNOWN_TYPE;
    return false;
  }
  // The caller may pass our own name.
  const std::string strFileName = pszFileName;
  Release();
  m_strFileName = strFileName;
  // The orientation is reset first and replaced by the library's value only after a read succeeds.
  m_nOrientation = 1;

  HDIB hDib = nullptr;
  switch (m_nFileType) {
    case PIC_BMP:
      hDib = LoadBMP(strFileName.c_str());
      break;
    case PIC_GIF:
      hDib = LoadGIF(strFileName.c_str());
      break;
    case PIC_PCX:
      hDib = LoadPCX(strFileName.c_str());
      break;
    case PIC_TGA:
      hDib = LoadTGA(strFileName.c_str());
      break;
    case PIC_JPG:
      hDib = LoadJPG(strFileName.c_str());
      break;
    case PIC_TIF:
      hDib = LoadTIF(strFileName.c_str());
      break;
    case PIC_PNG:
      hDib = LoadPNG(strFileName.c_str());
      break;
    case PIC_WEBP:
      hDib = LoadWEBP(strFileName.c_str());
      break;
    case PIC_HEIF:
    case PIC_AVIF:
      hDib = LoadHEIF(strFileName.c_str());
      break;
  }
  if (!hDib) {
    // The image has already been released, so a failed read leaves it empty.
    m_nStatus = GetLastPicLibError();
    return false;
  }
  m_nOrientation = GetLastPicLibOrientation();
  if (!Adopt(hDib, pDC))
    return false;
  // Load returns true even when drawing fails, and the drawing result is kept only in the status.
  if (pDC)
    Draw(pDC, x, y);
  return true;
}

int CStampImage::Save(const char* pszFileName, int nType) {
  if (!pszFileName)
    return 0;
  // -1 asks for the type to be taken from the extension.
  if (nType == -1)
    nType = TypeFromExtension(pszFileName);
  if (nType < PIC_BMP || nType > PIC_TIF)
    return 0;
  const std::string strFileName = pszFileName;
  // The type and the name are recorded before writing, so they stay even when the save fails. A
  // bad name or an unsupported type returns 0.
  m_nFileType = nType;
  m_strFileName = strFileName;
  const char* psz = strFileName.c_str();
  switch (nType) {
    case PIC_BMP:
      return SaveBMP(psz, m_hDib);
    case PIC_GIF:
      return SaveGIF(psz, m_hDib);
    case PIC_PCX:
      return SavePCX(psz, m_hDib);
    case PIC_TGA:
      return SaveTGA(psz, m_hDib);
    case PIC_JPG:
      return SaveJPG(psz, m_hDib, m_nJpegQuality);
    // The range check leaves PIC_TIF as the only value to reach this branch.
    default:
      return SaveTIF(psz, m_hDib);
  }
}

int CStampImage::TypeFromExtension(const char* pszFileName) {
  static const char* const s_apszExtensions[] = {".BMP", ".GIF", ".PCX", ".TGA", ".JPG", ".TIF"};
  if (!pszFileName)
    return -1;
  const std::size_t nLength = std::strlen(pszFileName);
  if (nLength < 4)
    return -1;
  const char* pszTail = pszFileName + nLength - 4;
  // The last four characters are compared without regard to case, and the result is the table
  // position plus one: "photo.Jpg" gives 5. ".jpeg" does not match, and names shorter than 4
  // characters give -1.
  for (int nType = 0; nType < 6; ++nType) {
    bool bEqual = true;
    for (int i = 0; i < 4 && bEqual; ++i)
      bEqual = std::toupper(static_cast<unsigned char>(pszTail[i])) == s_apszExtensions[nType][i];
    if (bEqual)
      return nType + 1;
  }
  return -1;
}

int LoadFailureReason(const CStampImage& image) {
  const int nStatus = image.GetStatus();
  const int nLibrary = GetLastPicLibError();
  // When the image reports an unknown type, the library's open or empty code is returned in its
  // place. Otherwise a nonzero image status wins over the library's code.
  if (nStatus == IMG_UNKNOWN_TYPE && (nLibrary == PIC_ERR_OPEN || nLibrary == PIC_ERR_EMPTY))
    return nLibrary;
  return nStatus != 0 ? nStatus : nLibrary;
}
