#pragma once
// Files as phones, cameras and web sites write them, made here with the formats' own
// libraries: WebP, HEIC and AVIF, and EXIF blocks put into JPEG, PNG and WebP files.

#include "image/imageload/ImageLoad.h"

#include <cstdint>
#include <vector>

using CFileBytes = std::vector<std::uint8_t>;

// An EXIF block (the TIFF structure, without the "Exif" header in front): the orientation and
// a resolution in dpi, each left out when 0.
CFileBytes ExifBlock(int nOrientation, int nDpi, bool bBigEndian = false);
// A JPEG file with the block as its APP1 segment, a PNG file with it as its eXIf chunk.
CFileBytes WithJpegExif(const CFileBytes& jpeg, const CFileBytes& exif);
CFileBytes WithPngExif(const CFileBytes& png, const CFileBytes& exif);

// A 24- or 32-bit block as WebP, lossless or lossy at quality 90, with an EXIF chunk when one
// is given. Empty when the encoder fails.
CFileBytes WebpBytes(HDIB hDib, bool bLossless, const CFileBytes& exif = {});
// A 24-bit block as HEIC (HEVC) or AVIF (AV1): lossless as far as the encoders go (colour kept
// as RGB, no chroma subsampling) or lossy at quality 90. The block is what the file stores;
// the orientation (EXIF numbering) is written as the file's rotation and mirroring, and the
// EXIF block beside the image when one is given. Empty when the encoder fails.
CFileBytes HeifBytes(HDIB hDib, bool bAvif, bool bLossless, int nOrientation = 1,
                     const CFileBytes& exif = {});

// The pixels a file stores so that the upright block shows under an orientation, by the EXIF
// definition: where the stored first row and first column lie in the upright picture.
HDIB StoredForOrientation(HDIB hUpright, int nOrientation);
