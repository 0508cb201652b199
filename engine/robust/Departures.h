#pragma once
// Where the scan lines of a side first leave the background: coming in from the scan's border,
// the first place before the middle whose sum of three departs from the background's by the
// threshold or more. Scan lines that never do give no hit; hits are in the order of the lines.

#include "engine/robust/RobustLines.h"

namespace robust {

// Every nStep-th scan line walked on its own: the definition.
std::vector<CHit> FirstDepartures(const CSideView& view, int nStep, int nBack3, int nThreshold3);

// Every scan line, the same hits as FirstDepartures with a step of 1. On the top and bottom,
// whose scan lines run down the columns, rows are walked once for many scan lines together;
// on the left and right a chunk of places is read at a time.
std::vector<CHit> AllFirstDepartures(const CSideView& view, int nBack3, int nThreshold3);

}  // namespace robust
