#pragma once
// image/: the raster image in memory and its files (image/imageload/ reads and writes them),
// the pixel editor and the gray working image. Plain C++, no Qt.
//
// One raster image held as a single block in BMP-file layout: 14-byte file header,
// 40-byte information header, colour table (8 or fewer bits per pixel), rows bottom-up,
// each padded to a multiple of 4 bytes.

#include "image/DibHeader.h"
#include "image/DrawSurface.h"
#include "image/ImageStatus.h"
#include "image/imageload/DibBlock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CStampImage {
public:
  CStampImage();
  // Empty image, then Load with the same arguments; the outcome is in GetStatus().
  CStampImage(const char* pszFileName, CDrawSurface* pDC = nullptr, int x = -1, int y = -1);
  ~CStampImage();
  CStampImage(const CStampImage&) = delete;
  CStampImage& operator=(const CStampImage&) = delete;

  void Release();

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBitCount() const { return m_nBitCount; }
  int GetColorCount() const { return m_nColors; }
  int GetStatus() const { return m_nStatus; }
  int GetFileType() const { return m_nFileType; }
  // The stored orientation the last Load turned the picture upright from (EXIF numbering,
  // 1 upright as stored; see GetLastPicLibOrientation).
  int GetOrientation() const { return m_nOrientation; }
  // The file loaded or saved last; nullptr when there was none.
  const char* GetFileName() const { return m_strFileName ? m_strFileName->c_str() : nullptr; }
  bool HasPixels() const { return m_hDib != nullptr; }
  HDIB GetBlock() const { return m_hDib; }

  // Steps of loading, after the library has delivered the block.
  void ReadHeader();
  // pScreen tells the screen's depth; none stands for a true-colour screen.
  void BuildPalette(const CDrawSurface* pScreen = nullptr);

  std::uint8_t* Lock(int* pRowBytes = nullptr);
  void Unlock();
  static int RowBytes(int nBitCount, int nWidth);

  bool Draw(CDrawSurface* pDC, int x = -1, int y = -1);
  bool Realize(CDrawSurface* pDC);

  void CopyFrom(const CStampImage& source);
  bool Resize(int nNewWidth, int nNewHeight);

  // File operations (the image library chooses the format).
  bool Load(const char* pszFileName, CDrawSurface* pDC = nullptr, int x = -1, int y = -1);
  int Save(const char* pszFileName, int nType = -1);
  static int TypeFromExtension(const char* pszFileName);

  // Takes ownership of a block in BMP layout (used by the image library's callers and tests).
  // A block too small for what its header claims is freed at once: the image is left
  // without pixels, status -201, false. The file name is kept.
  bool Attach(HDIB hDib);
  // True when the block holds the headers, the colour table and every pixel row its
  // header claims (positive width and height, a colour table whose length fits an int).
  static bool IsValidBlock(HDIB hDib);
  // Logical palette built for palette-based screens; empty when none.
  const std::vector<CPaletteEntry>& GetPalette() const { return m_palette; }
  int GetDrawX() const { return m_nDrawX; }
  int GetDrawY() const { return m_nDrawY; }
  int GetPaletteBytes() const { return m_nPaletteBytes; }

private:
  void MakePalette(const std::uint8_t* pColorTable);
  bool Adopt(HDIB hDib, const CDrawSurface* pScreen);

public:
  int m_nStatus = 0;
  int m_nPaletteBytes = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nPlanes = 0;
  int m_nBitCount = 0;
  int m_nColors = 0;
  int m_nFileType = 0;
  int m_nDrawX = 0;
  int m_nDrawY = 0;
  int m_nJpegQuality = 50;
  int m_nOrientation = 1;
  std::vector<CPaletteEntry> m_palette;
  HDIB m_hDib = nullptr;
  std::optional<std::string> m_strFileName;
};

// Why the last Load of an image failed: the image library's reason when the file could not
// be opened or was empty (the type then cannot be told either), else the image's status,
// else the library's. A status code for PicLibErrorText.
int LoadFailureReason(const CStampImage& image);
