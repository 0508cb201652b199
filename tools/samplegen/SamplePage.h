#pragma once
// Renders a page of several stamps, each drawn as its own sample scan (SampleScan.h) and laid
// on one background in rows: stamps of mixed codes, sizes and margins, each turned a little,
// rows drifting slightly, with known gaps between the pieces of paper. Deterministic for a
// seed.

#include "tools/samplegen/SampleScan.h"

#include <string>
#include <vector>

struct CPageSpec {
  int m_nDpi = 300;
  int m_nStamps = 12;
  double m_dPageWidthMm = 210;  // A4
  double m_dPageHeightMm = 297;
  double m_dGapMm = 3;           // least distance between two stamps' paper, teeth included
  double m_dMaxRotationDeg = 3;  // each stamp turned by up to this, either way
  double m_dRowDrift = 0.01;     // a row drops this many millimetres per millimetre across
  double m_dNoise = 2;
  bool m_bTexture = true;
  double m_dBlur = 0.5;
  bool m_bWhiteBackground = false;
  int m_nBitCount = 24;  // 24 colour, or 8 gray
  unsigned m_nSeed = 1;
};

// One stamp of the page: how it was drawn alone, and where its scan lies on the page.
struct CPageStampTruth {
  CSampleSpec m_spec;
  CSampleTruth m_truth;  // of the stamp's own scan
  int m_nTileX = 0;      // the stamp's own scan's top left corner on the page
  int m_nTileY = 0;
  // Its paper's pixels on the page, teeth included: left, top, width, height.
  int m_nBox[4] = {0, 0, 0, 0};
};

// The page, and its stamps in reading order. False when a value is out of range, the stamps
// do not fit on the page or memory is short.
bool RenderSamplePage(const CPageSpec& spec, CStampImage& page,
                      std::vector<CPageStampTruth>& stamps);
// One truth file per stamp, "<stem>-01.json" and on, with the edges moved to the page's
// pixels; false when one cannot be written.
bool WritePageTruthFiles(const std::string& strStem, const std::vector<CPageStampTruth>& stamps);
