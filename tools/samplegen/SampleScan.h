#pragma once
// tools/: what the build and the tests run besides the program: set-up and build scripts, the
// sample generator (here), and the programs that draw the pictures and typeset the manual.
//
// Renders a synthetic scan of one stamp on a near-black (or near-white) background, with known
// margins and perforation gauge, for the bundled samples, the tests and the benchmark.

#include "image/StampImage.h"

// Side order of the arrays: left, top, right, bottom.
struct CSampleSpec {
  int m_nDpi = 600;
  double m_dPaperWidthMm = 22;  // paper from hole bottoms (or cut edge) to hole bottoms
  double m_dPaperHeightMm = 26;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};   // 'P' perforated, 'I' straight cut
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};  // 'S' straight rule, 'O' ornate, 'P' partial,
                                             // 'F' free-form outline, 'N' design into the holes
  double m_dGauge[4] = {12, 12, 12, 12};     // holes per 2 cm
  double m_dMarginMm[4] = {2, 2, 2, 2};      // from hole bottoms (or cut edge) to the design
  double m_dRotationDeg = 0;                 // about the scan's centre, clockwise on screen
  double m_dNoise = 0;                       // standard deviation in gray levels
  bool m_bTexture = false;                   // paper fibres and mottling
  double m_dBlur = 0;                        // Gaussian sigma in pixels; 0 keeps edges sharp
  double m_dBackgroundMm = 3;                // black border around the paper, teeth included
  unsigned m_nSeed = 1;
  int m_nBitCount = 24;  // 24 colour, or 8 for an 8-bit gray scan
  // A line of lettering in the top margin and an imprint in the bottom margin, both between
  // the paper edge and the frame, on part of the side only (not beside a free-form design).
  bool m_bLettering = false;
  bool m_bWhiteBackground = false;  // a near-white background instead of the near-black one
  // Holes torn rather than cleanly punched: a wavering outline with paper fibres reaching in.
  bool m_bRoughHoles = false;
  // What photographs and collections add; every one off by default, so that scans made without
  // them stay as they were. None moves the true margins at the middle of a side.
  double m_dKeystone = 0;  // share by which the scan's width grows from top to bottom
  // No rule on the top side: a line of lettering and an emblem stand above the picture's
  // straight edge, and the lettering's top is the design's edge.
  bool m_bTitleBeyond = false;
  double m_dShadowMm = 0;        // width of the paper's shadow, on any background (below)
  int m_nBackgroundTexture = 0;  // 0 plain, 1 wood grain, 2 woven cloth
  // A postmark in dark ink over the top right corner: a date stamp and wavy bars, running off
  // the paper onto the background.
  bool m_bCancellation = false;
  double m_dCutSkewDeg = 0;  // straight cuts turned against the design (imperforate sides)
  bool m_bDarkInk = false;   // a design printed nearly black
  // The shadow is a gray band beside the paper, darkest at its edge and fading outwards, as a
  // lamp or a scanner's light casts it, on one side or two neighbouring ones: L, T, R or B.
  char m_chShadowSides[4] = {'R', 'B', 0, 0};
  // White bars this wide at the scan's left and right borders, as a dealer pads a scan to a
  // wider picture: flat white, with the background between them and the stamp.
  double m_dPaddingMm = 0;
  // Share of the top row's holes left unpunched (blind), at random: the row reads with a
  // spacing several times the true one.
  double m_dBlindHoles = 0;
};

// What the rendered scan holds, in pixels. Margins are measured square to the sides; the
// edge columns and rows hold for an unrotated scan.
struct CSampleTruth {
  int m_nWidth = 0, m_nHeight = 0;
  double m_dMarginPx[4] = {0, 0, 0, 0};  // left, top, right, bottom
  double m_dGauge[4] = {0, 0, 0, 0};     // 0 for a straight cut
  double m_dPitchPx[4] = {0, 0, 0, 0};   // hole spacing; 0 for a straight cut
  // Paper edge (hole bottoms or cut) and design edge: first/last bright and dark columns/rows.
  int m_nPaperEdge[4] = {0, 0, 0, 0};
  int m_nDesignEdge[4] = {0, 0, 0, 0};
  // How far an ornate frame's decorations reach beyond its rule (0 for other frames).
  double m_dOrnamentPx[4] = {0, 0, 0, 0};
  int m_nDpi = 0;
  double m_dRotationDeg = 0;
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};
};

// Deterministic for a seed. Returns false when a value of the description is out of range or memory
// is short.
bool RenderSampleScan(const CSampleSpec& spec, CStampImage& image, CSampleTruth& truth);
// Small JSON file with the truth.
bool WriteTruthFile(const char* pszPath, const CSampleTruth& truth);
