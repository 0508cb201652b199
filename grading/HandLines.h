#pragma once
// Lines the collector places by hand over the measured paper edges and design frames, and the
// regrade that puts them in place of the measured lines.
//
// A hand-placed line is two points in image pixels (origin top-left). Its position is its
// across-coordinate (x for left and right lines, y for top and bottom) at the middle of its two
// ends, its slope the change of that coordinate per pixel along the line. Everything else is
// graded as always, so a hand line at a measured line's position gives the measured figures.

#include "engine/Measurement.h"
#include "engine/Side.h"
#include "image/Result.h"

#include "image/StampImage.h"

#include <optional>
#include <string>

struct CHandLine {
  double m_dFromX = 0, m_dFromY = 0, m_dToX = 0, m_dToY = 0;
  bool operator==(const CHandLine&) const = default;
};

// The eight lines that can be placed (edges and frames); perforation lines cannot.
class CHandLines {
public:
  // Edge or Frame; a Perf kind has no slot and gives the edge's.
  std::optional<CHandLine>& At(ESide side, ELineKind kind) {
    return kind == ELineKind::Frame ? m_frame[side] : m_edge[side];
  }
  const std::optional<CHandLine>& At(ESide side, ELineKind kind) const {
    return kind == ELineKind::Frame ? m_frame[side] : m_edge[side];
  }
  bool IsEmpty() const;
  // "left frame, bottom edge" in the order left, top, right, bottom, edge before frame; empty
  // when no line is placed.
  std::string Names() const;
  bool operator==(const CHandLines& other) const {
    return m_edge.m_values == other.m_edge.m_values && m_frame.m_values == other.m_frame.m_values;
  }

  CSideArray<std::optional<CHandLine>> m_edge;
  CSideArray<std::optional<CHandLine>> m_frame;
};

// The line through two ends for a side. False, leaving the outputs alone, when the ends do not
// span the side's along-direction (same row for a left or right line, same column for a top or
// bottom line) or are not finite.
bool HandLineFit(const CHandLine& line, ESide side, double& dPosition, double& dSlope,
                 double& dIntercept);

// Success when the placed lines can stand for their features; otherwise a failure whose message
// names the line or lines ("left_frame: ...", "the left edge lies right of the right edge").
// Each line: finite, two ends apart along its side, tilted at most 45 degrees from it, no end
// more than one image size outside the image. Each pair of opposite lines: left of right and
// top above bottom by a pixel at least, not crossing over the image. With nWidth or nHeight 0
// (the size not known) the image is taken as the largest one readable and the pairs are
// compared over the extent of their ends.
CResult<void> CheckHandLines(const CHandLines& lines, int nWidth, int nHeight);

// The same order of opposite lines for a measurement with the placed lines applied: each pair
// with a placed line, the other measured or placed. A failure names the two lines.
CResult<void> CheckPlacedAmongMeasured(const CMeasurement& measurement, const CHandLines& lines,
                                       int nWidth, int nHeight);

// Where a measured line's ends start when the collector grabs it: on the fitted line, centred
// on its points (so a parallel move by d moves its position by exactly d), spanning the points
// or a third of the image, whichever is longer.
CHandLine EndsOfLine(const CFeatureLine& line, int nWidth, int nHeight);

// Replaces the measured edge and frame lines by the hand-placed ones, in place: a placed line's
// points are exactly its two ends and its fit the line through them; lines not placed,
// perforation lines and rows stay. Lines whose ends do not fit are left measured
// (CheckHandLines refuses them first).
void ApplyHandLines(CMeasurement& measurement, const CHandLines& lines);

// Draws the hand-placed lines into a measured image in their own colour, over the overlays.
void DrawHandLineOverlays(const CHandLines& lines, CStampImage& measuredImage);
