#pragma once
// The robust pass's perforation row of a side: each hole's centre to a fraction of a pixel,
// and the pitch as the slope of a straight line of hole centre against hole number, so that a
// missed or doubled hole leaves a residual and drops out rather than being averaged in.
//
// Coordinates are the side's own: "along" runs down a left or right side and across a top or
// bottom one, "across" is the column of a left or right side and the row of a top or bottom
// one. Plain C++, no Qt.

#include "engine/PerfRow.h"
#include "engine/Side.h"

#include <memory>
#include <vector>

class CMeasurement;
namespace fastpass {
class CGrayLevels;
}

namespace robust {

// A hole of the row: its centre along the side, and its background area (pixels, the weight
// its centre was taken with).
struct CHole {
  double m_dCentre = 0;
  double m_dArea = 0;
};

// Where a side's holes are looked for: the line through the hole bottoms (across = slope *
// along + intercept) and the stretch of it between the neighbouring sides.
struct CHoleBand {
  ESide m_side = ESide::Left;
  double m_dSlope = 0;
  double m_dIntercept = 0;
  int m_nFrom = 0;  // first and last scan line along the side
  int m_nTo = -1;
  double m_dBackground = 0;  // gray level of the scan's background
};

// The holes along the band, in order. A hole's weight on a scan line is how much of the band
// outside the hole bottoms reads as background, so its centre is the centroid of its
// background area; holes cut by either end of the band (the corners) are left out, and so are
// those with less than half the usual area.
std::vector<CHole> FindHoles(const fastpass::CGrayLevels& gray, const CHoleBand& band);

// The row fitted to hole centres in order along the side: hole numbers from the spacing, a
// least-squares line of centre against number, holes far off it (missed, doubled, torn) left
// out and counted. Fewer than three holes give a row with no pitch.
std::unique_ptr<CPerfRow> FitHoleRow(const std::vector<double>& centres);

// The row of a perforated side of a robust measurement whose edge lines are in place: the
// band between the neighbouring edges, its holes and their fit. Null when the side's edge or
// a neighbouring one has no fit.
std::unique_ptr<CPerfRow> MeasureHoleRow(const fastpass::CGrayLevels& gray,
                                         const CMeasurement& measurement, ESide side,
                                         double dBackground);

}  // namespace robust
