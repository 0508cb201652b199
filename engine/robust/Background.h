#pragma once
// The background's level and noise, from the scan's border, and the flat bars that dealers add
// along a scan's border to pad it to a wider picture, which are no background.

#include "engine/robust/RobustLines.h"

class CStampImage;

namespace robust {

// All four sides of the border together: the stamp touches the border of a tight crop on some
// side, rarely on all.
CLevel BackgroundLevel(const fastpass::CGrayLevels& gray);

// Each side's padding bar width in pixels, 0 for none: a run of one flat level from the border
// on every scan line of the side, ending in a clear step onto the level that another side's
// border shows (the background).
CSideArray<int> PaddingBars(const fastpass::CGrayLevels& gray);

// A copy of an image of 8 or more bits per pixel whose padding bars, with a few pixels beyond
// them, hold on each scan line the pixel just beyond; false, the copy untouched, when there are
// no bars.
bool CoverPaddingBars(const CStampImage& image, CStampImage& covered);

}  // namespace robust
