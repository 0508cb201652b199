#pragma once
// The paper's edges: where scan lines coming in from the scan's border leave the background,
// and the straight line through the hole bottoms (perforated) or the middle of the cut (cut
// straight). Stretches of the side where a postmark's ink crosses the edge are left out of the
// line and kept with the edge for the frames; a perforated side whose holes show only in places
// is fitted on those. An edge whose line cannot be fitted has an undefined line.

#include "engine/robust/RobustLines.h"

namespace robust {

// Part of the paper's contrast with the background at which the outline is drawn; lower
// where the design is printed into the holes, so that its teeth still count as paper.
constexpr double EDGE_LEVEL = 0.5;
constexpr double DESIGN_EDGE_LEVEL = 0.3;

// A stretch along a side, [dFrom, dTo].
struct CStretch {
  double dFrom = 0;
  double dTo = 0;
};

struct CEdge {
  std::vector<CHit> outline;  // every scan line's first departure
  std::vector<CHit> points;   // those on the edge line
  CLine line;
  // Stretches whose outline leaves the line the rest of the side agrees on, inwards: ink
  // across the edge (a postmark) reads as background there. The line is fitted without them.
  std::vector<CStretch> inked;
  // Share of the side's central range they cover.
  double dInkedShare = 0;
  int nInkSide = 1;  // which way ink moves the outline: 1 inwards, -1 outwards
  // Holes that show only in places along a perforated side (the others unpunched or
  // closed): the line was set on those stretches, and the row may be misread.
  bool bSparseHoles = false;
};

// Whether the along position lies in one of the stretches.
bool InStretches(const std::vector<CStretch>& stretches, double dAlong);

// The along range of a side's scan lines that meet the stamp, without its ends.
void CentralRange(const std::vector<CHit>& hits, double& dLow, double& dHigh);

// The edge line through an outline; with a prior slope (the stamp's rotation) the fit may
// turn from it by at most dMaxTilt.
void FitEdge(const CSideView& view, bool bPerforated, const double* pPriorSlope, double dMaxTilt,
             CEdge& edge);

// The outline of one side and its edge line fitted on its own.
CEdge MeasureEdge(const CSideView& view, const CLevel& background, bool bPerforated, double dLevel);

// A side whose line turns from the stamp's rotation by more than a perforation or a cut can,
// or has none, is fitted again keeping the rotation's slope.
void FollowRotation(const fastpass::CGrayLevels& gray, const char chEdge[4], double dRotation,
                    CSideArray<CEdge>& edges);

// Adds to the edge's inked stretches the runs of scan lines where dark ink lies on a dark
// background just beyond the edge: a postmark that ran off the paper.
void AddInkBeyond(const CSideView& view, const CLevel& background, CEdge& edge);

// The teeth's depth: how far the outer quarter of the outline lies outside the hole bottoms.
double ToothDepth(const CSideView& view, const CEdge& edge);

// The stamp's rotation as the slope of its vertical sides: the middle of the four edges'
// estimates, so one crooked cut does not turn the others.
double Rotation(const CSideArray<CEdge>& edges);

}  // namespace robust
