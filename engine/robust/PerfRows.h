#pragma once
// The perforation lines and rows of the robust pass.

#include "engine/Measurement.h"
#include "engine/robust/Edges.h"

namespace robust {

// Fills the measurement's perforation lines from the edges' outlines, and the rows of its
// perforated sides from their holes' centres; needs the margins (edge lines) in place.
void MeasurePerfRows(const fastpass::CGrayLevels& gray, const CLevel& background,
                     const CSideArray<CEdge>& edges, CMeasurement& m);

}  // namespace robust
