#pragma once
// The background's level and noise, from the scan's border.

#include "engine/robust/RobustLines.h"

namespace robust {

// All four sides of the border together: the stamp touches the border of a tight crop on some
// side, rarely on all.
CLevel BackgroundLevel(const fastpass::CGrayLevels& gray);

}  // namespace robust
