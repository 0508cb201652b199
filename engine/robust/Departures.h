#pragma once
// Where the scan lines of a side first leave the background, walked for all scan lines at once.

#include "engine/robust/RobustLines.h"

namespace robust {

// For every scan line, coming in from the scan's border, the first place before the middle
// whose sum of three departs from the background's by the threshold or more, and with bHold
// whose next place inwards departs too. Scan lines that never do give no hit; hits are in the
// order of the lines. On the top and bottom, whose scan lines run down the columns, rows are
// walked once for many scan lines together; on the left and right a chunk of places is read
// at a time.
std::vector<CHit> AllFirstDepartures(const CSideView& view, int nBack3, int nThreshold3,
                                     bool bHold);

}  // namespace robust
