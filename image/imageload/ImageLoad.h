#pragma once
// The image-file library: reads files into blocks in BMP-file layout and writes such blocks.
// Readers return a new block the caller owns, or nullptr with GetLastPicLibError() set.
// Writers return 1 on success or a negative error code, leave the block unchanged and
// leave no partial file behind. Readers store the file's resolution, when it holds one,
// in the information header's pixels-per-metre fields (0 when none): the header's own, else
// the one its EXIF block states. A file that stores its picture turned or mirrored (EXIF
// orientation in JPEG, PNG and WebP, TIFF's own, the transformations of HEIF) is delivered
// upright, and GetLastPicLibOrientation() tells from what.
// The last error is kept per thread, so files can be read on several threads at once.

#include "image/imageload/DibBlock.h"

// Type codes, the same for reading and writing.
enum : int {
  PIC_UNKNOWN = 0,
  PIC_BMP = 1,
  PIC_GIF = 2,
  PIC_PCX = 3,
  PIC_TGA = 4,
  PIC_JPG = 5,
  PIC_TIF = 6,
  PIC_PNG = 7,  // modern scanners write it; written only by SavePNG, not by CStampImage::Save
  // Read only: web images and phone photos.
  PIC_WEBP = 8,
  PIC_HEIF = 9,   // HEIC and other HEIF files
  PIC_AVIF = 10,  // read by the HEIF reader
  PIC_LAST = PIC_AVIF,
};

// Error codes: negative and distinct from the image's own status codes (-50, -51, -200 ...).
enum : int {
  PIC_ERR_NONE = 0,
  PIC_ERR_OPEN = -1001,         // cannot open or read the file
  PIC_ERR_TRUNCATED = -1002,    // the file ends before its data does
  PIC_ERR_CORRUPT = -1003,      // a header or data field contradicts itself or the file
  PIC_ERR_UNSUPPORTED = -1004,  // a variant of the format this library does not read or write
  PIC_ERR_TOO_LARGE = -1005,    // over 32768 px a side or a 1 GiB block
  PIC_ERR_NO_MEMORY = -1006,
  PIC_ERR_WRITE = -1007,       // cannot create or write the output file
  PIC_ERR_DEPTH = -1008,       // the format cannot hold the image's depth
  PIC_ERR_NO_IMAGE = -1009,    // no block, or a block that is not a valid image
  PIC_ERR_WRONG_TYPE = -1010,  // the file is not of the reader's format
  PIC_ERR_EMPTY = -1011,       // the file holds no bytes
};

int FileType(const char* pszFileName);

HDIB LoadBMP(const char* pszFileName);
HDIB LoadGIF(const char* pszFileName);
HDIB LoadPCX(const char* pszFileName);
HDIB LoadTGA(const char* pszFileName);
HDIB LoadJPG(const char* pszFileName);
HDIB LoadTIF(const char* pszFileName);
HDIB LoadPNG(const char* pszFileName);
HDIB LoadWEBP(const char* pszFileName);
// HEIC, HEIF and AVIF: the primary image.
HDIB LoadHEIF(const char* pszFileName);

int SaveBMP(const char* pszFileName, HDIB hDib);
int SaveGIF(const char* pszFileName, HDIB hDib);
int SavePCX(const char* pszFileName, HDIB hDib);
int SaveTGA(const char* pszFileName, HDIB hDib);
int SaveJPG(const char* pszFileName, HDIB hDib, int nQuality);
int SaveTIF(const char* pszFileName, HDIB hDib);
// Lossless, with the resolution; 1, 4, 8, 24 and 32 bits per pixel.
int SavePNG(const char* pszFileName, HDIB hDib);

int GetLastPicLibError();
// The stored orientation the last successful read turned its picture upright from, numbered
// as EXIF numbers them: 1 stored upright, 2 mirrored, 3 upside down, 4 mirrored upside down,
// 5 to 8 lying on a side (6: its top to the right, turned 90 degrees clockwise to stand).
// A HEIF file is turned by its own transformations; the value is its EXIF block's, 1 without.
int GetLastPicLibOrientation();
// A short human-readable reason for an error code (library or image status).
const char* PicLibErrorText(int nCode);
