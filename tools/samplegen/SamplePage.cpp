/*
 * Lays out many stamp scans on one page and records where each one lies. Each stamp gets a spec
 * built from the page spec and one seeded generator. It is drawn alone by RenderSampleScan and
 * placed in rows from the left; a row wraps when the next tile would cross the right border, and
 * each tile is lowered in proportion to its distance across. The page is then filled with the
 * first tile's corner colour plus noise, and every tile is copied over it. The same seed always
 * gives the same page, because the specs depend only on the order of calls to the generator.
 */
#include "tools/samplegen/SamplePage.h"

#include "image/DibHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr double MM_PER_INCH = 25.4;
// Blank border kept at every side of the page; every tile must lie inside it or the page fails.
constexpr double PAGE_BORDER_MM = 8;
// Background around each stamp's paper in its own scan, handed to every stamp as m_dBackgroundMm.
constexpr double TILE_BACKGROUND_MM = 0.5;

// Uniform in [0, 1) from the generator's bits alone, the same on every library.
double Uniform(std::mt19937& random) { return (random() >> 8) / 16777216.0; }
// Maps Uniform linearly onto [a, b).
double Between(std::mt19937& random, double a, double b) { return a + (b - a) * Uniform(random); }

// Draws eight values from the generator in a fixed order: width, height, gauge, four margins, then
// rotation. Changing that order changes every later stamp of the page. Edge codes repeat every 4
// stamps and frame codes every 6, so the pairs repeat every 12; stamp 5, for example, gets "PPPP"
// edges and "FFFF" frames.
CSampleSpec StampSpec(const CPageSpec& page, std::mt19937& random, int nIndex) {
  static const char* const s_apszEdges[] = {"PPPP", "PPPP", "IIII", "PIPI"};
  static const char* const s_apszFrames[] = {"SSSS", "OOOO", "SSSS", "SNSN", "PSPS", "FFFF"};
  CSampleSpec spec;
  spec.m_nDpi = page.m_nDpi;
  spec.m_dPaperWidthMm = Between(random, 20, 30);
  spec.m_dPaperHeightMm = Between(random, 24, 34);
  std::memcpy(spec.m_chEdge, s_apszEdges[nIndex % 4], 4);
  std::memcpy(spec.m_chFrame, s_apszFrames[nIndex % 6], 4);
  // One gauge for all four sides, in half steps from 11 to 14: the product is in [0, 7), so the
  // cast gives 0 to 6.
  const double dGauge = 11 + 0.5 * static_cast<int>(Uniform(random) * 7);
  for (int i = 0; i < 4; ++i) {
    spec.m_dGauge[i] = dGauge;
    spec.m_dMarginMm[i] = Between(random, 1.2, 3.0);
  }
  spec.m_dRotationDeg = Between(random, -page.m_dMaxRotationDeg, page.m_dMaxRotationDeg);
  spec.m_dNoise = page.m_dNoise;
  spec.m_bTexture = page.m_bTexture;
  spec.m_dBlur = page.m_dBlur;
  spec.m_dBackgroundMm = TILE_BACKGROUND_MM;
  // Gives each stamp of a page its own seed, since there are at most 200 stamps and the index is
  // below 1000.
  spec.m_nSeed = page.m_nSeed * 1000 + static_cast<unsigned>(nIndex);
  spec.m_nBitCount = page.m_nBitCount;
  spec.m_bWhiteBackground = page.m_bWhiteBackground;
  return spec;
}

// Row access to a bottom-up DIB: Row(0) is the top row of the picture, which is stored last.
// m_nPixel is bytes per pixel, 3 or 1.
struct CRows {
  const std::uint8_t* m_pBits;
  int m_nStride, m_nHeight, m_nPixel;
  const std::uint8_t* Row(int y) const {
    return m_pBits + static_cast<std::size_t>(m_nHeight - 1 - y) * m_nStride;
  }
};

// The pixels start after the headers and, for 8 bits, after the colour table of 256 four-byte
// entries.
CRows RowsOf(const CDibLock& lock, int nWidth, int nHeight, int nBits) {
  const int nColors = nBits == 8 ? 256 : 0;
  return {lock.Block() + DIB_HEADERS + 4 * nColors, CStampImage::RowBytes(nBits, nWidth), nHeight,
          nBits / 8};
}

// Where a tile's paper lies: pixels that differ clearly from the tile's own corner.
void PaperBox(const CStampImage& tile, int nBits, bool bWhite, int* pBox) {
  const CDibLock lock(tile.GetBlock());
  const CRows rows = RowsOf(lock, tile.GetWidth(), tile.GetHeight(), nBits);
  const std::uint8_t* pCorner = rows.Row(0);
  // The tolerance is lower on a white background, where paper and background are closer in value.
  const int nThreshold = bWhite ? 15 : 60;
  int x0 = tile.GetWidth(), y0 = tile.GetHeight(), x1 = -1, y1 = -1;
  for (int y = 0; y < tile.GetHeight(); ++y) {
    const std::uint8_t* pRow = rows.Row(y);
    for (int x = 0; x < tile.GetWidth(); ++x) {
      int nDifference = 0;
      for (int c = 0; c < rows.m_nPixel; ++c)
        nDifference = std::max(nDifference, std::abs(pRow[x * rows.m_nPixel + c] - pCorner[c]));
      // The box grows to hold every pixel that differs from the corner by more than the threshold
      // in any channel.
      if (nDifference > nThreshold) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  // If no pixel passes, the box keeps its start values, giving a negative width and height.
  pBox[0] = x0;
  pBox[1] = y0;
  pBox[2] = x1 - x0 + 1;
  pBox[3] = y1 - y0 + 1;
}

}  // namespace

// Clears the stamp list first, so a false return leaves only the stamps placed before the failure.
bool RenderSamplePage(const CPageSpec& spec, CStampImage& page,
                      std::vector<CPageStampTruth>& stamps) {
  stamps.clear();
  if (spec.m_nStamps < 1 || spec.m_nStamps > 200 || spec.m_nDpi < 50 || spec.m_nDpi > 2400 ||
      !(spec.m_dGapMm >= 0) || !(spec.m_dMaxRotationDeg >= 0 && spec.m_dMaxRotationDeg <= 10) ||
      (spec.m_nBitCount != 24 && spec.m_nBitCount != 8))
    return false;
  const double dPxPerMm = spec.m_nDpi / MM_PER_INCH;
  const int nWidth = static_cast<int>(std::lround(spec.m_dPageWidthMm * dPxPerMm));
  const int nHeight = static_cast<int>(std::lround(spec.m_dPageHeightMm * dPxPerMm));
  const int nBorder = static_cast<int>(std::lround(PAGE_BORDER_MM * dPxPerMm));
  // Rounded up so the gap in pixels is never below m_dGapMm.
  const int nGap = static_cast<int>(std::ceil(spec.m_dGapMm * dPxPerMm));
  // The page must hold two borders; 32768 caps each dimension.
  if (nWidth < 2 * nBorder || nHeight < 2 * nBorder || nWidth > 32768 || nHeight > 32768)
    return false;

  // Each stamp alone, then its place: rows filled from the left, each row drifting down.
  std::mt19937 random(spec.m_nSeed);
  // All tiles are kept until the end, because the background needs the first tile's colour and the
  // tiles are copied only after it is drawn.
  std::vector<CStampImage> tiles(static_cast<std::size_t>(spec.m_nStamps));
  int nX = nBorder, nRowTop = nBorder, nRowBottom = nBorder;
  for (int i = 0; i < spec.m_nStamps; ++i) {
    CPageStampTruth stamp;
    stamp.m_spec = StampSpec(spec, random, i);
    if (!RenderSampleScan(stamp.m_spec, tiles[i], stamp.m_truth))
      return false;
    const int nTileW = tiles[i].GetWidth(), nTileH = tiles[i].GetHeight();
    // Wraps only when the row already holds a tile. A tile wider than the row then fails the next
    // test instead of wrapping forever.
    if (nX > nBorder && nX + nTileW > nWidth - nBorder) {
      nX = nBorder;
      // A new row starts below the lowest tile of the row before, plus the gap.
      nRowTop = nRowBottom + nGap;
    }
    stamp.m_nTileX = nX;
    // The drift is a ratio, so it applies to pixels as to millimetres: at 0.01, a tile starting
    // 1000 px right of the border sits 10 px lower.
    stamp.m_nTileY = nRowTop + static_cast<int>(std::lround(spec.m_dRowDrift * (nX - nBorder)));
    // Fails when the tile does not fit, rather than clipping it.
    if (nX + nTileW > nWidth - nBorder || stamp.m_nTileY + nTileH > nHeight - nBorder)
      return false;
    nRowBottom = std::max(nRowBottom, stamp.m_nTileY + nTileH);
    nX += nTileW + nGap;
    // The box is found in tile pixels and then shifted by the tile's place.
    PaperBox(tiles[i], spec.m_nBitCount, spec.m_bWhiteBackground, stamp.m_nBox);
    stamp.m_nBox[0] += stamp.m_nTileX;
    stamp.m_nBox[1] += stamp.m_nTileY;
    stamps.push_back(stamp);
  }

  // The background: the first stamp's corner colour with the stamps' noise.
  page.CopyFrom(tiles[0]);
  // Every pixel of the page's rows is rewritten below, so the content left by Resize does not
  // matter.
  if (!page.Resize(nWidth, nHeight))
    return false;
  const int nPixel = spec.m_nBitCount / 8;
  const CDibLock lock(page.GetBlock());
  if (!lock)
    return false;
  const CRows pageRows = RowsOf(lock, nWidth, nHeight, spec.m_nBitCount);
  std::uint8_t background[3];
  {
    const CDibLock tileLock(tiles[0].GetBlock());
    const CRows tileRows =
        RowsOf(tileLock, tiles[0].GetWidth(), tiles[0].GetHeight(), spec.m_nBitCount);
    // Row(0) is the top row, so this is the first tile's top-left pixel.
    std::memcpy(background, tileRows.Row(0), nPixel);
  }
  // A generator of its own, so the background noise does not shift the values the stamp specs
  // drew.
  std::mt19937 noise(spec.m_nSeed ^ 0x5eedu);
  for (int y = 0; y < nHeight; ++y) {
    auto* pRow = const_cast<std::uint8_t*>(pageRows.Row(y));
    for (int x = 0; x < nWidth; ++x) {
      // The sum of four uniforms: near enough to the stamps' Gaussian noise.
      const double n = spec.m_dNoise * 1.7320508 *
                       (Uniform(noise) + Uniform(noise) + Uniform(noise) + Uniform(noise) - 2);
      // Each channel is clamped to 0 to 255 after rounding.
      for (int c = 0; c < nPixel; ++c)
        pRow[x * nPixel + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(background[c] + n), 0L, 255L));
    }
  }
  // The tiles are copied over the background row by row. The test at placement keeps every tile
  // inside the page.
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const CDibLock tileLock(tiles[i].GetBlock());
    const CRows tileRows =
        RowsOf(tileLock, tiles[i].GetWidth(), tiles[i].GetHeight(), spec.m_nBitCount);
    for (int y = 0; y < tiles[i].GetHeight(); ++y)
      std::memcpy(const_cast<std::uint8_t*>(pageRows.Row(stamps[i].m_nTileY + y)) +
                      static_cast<std::size_t>(stamps[i].m_nTileX) * nPixel,
                  tileRows.Row(y), static_cast<std::size_t>(tiles[i].GetWidth()) * nPixel);
  }
  return true;
}

// Each stamp's truth is shifted by its tile's place: even entries (left, right) by x and odd ones
// (top, bottom) by y. The files are numbered from 1 with two digits.
bool WritePageTruthFiles(const std::string& strStem, const std::vector<CPageStampTruth>& stamps) {
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    CSampleTruth truth = stamps[i].m_truth;
    for (int k = 0; k < 4; ++k) {
      const int nOffset = k % 2 == 0 ? stamps[i].m_nTileX : stamps[i].m_nTileY;
      truth.m_nPaperEdge[k] += nOffset;
      truth.m_nDesignEdge[k] += nOffset;
    }
    char szSuffix[32];
    std::snprintf(szSuffix, sizeof szSuffix, "-%02zu.json", i + 1);
    if (!WriteTruthFile((strStem + szSuffix).c_str(), truth))
      return false;
  }
  return true;
}
