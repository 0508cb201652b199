#pragma once
// The design's frame lines, from the edges inward.
//  - A ruled frame is the straight run, parallel to the rotation, that most scan lines meet
//    first coming in from the edge: lettering, imprints and ornaments reach only some scan
//    lines and lose the vote. Its slope is fitted only while it stays close to the rotation.
//  - A free-form frame ('F') touches the outermost design, 'N' lies on the edge.

#include "engine/Measurement.h"
#include "engine/robust/Edges.h"

namespace robust {

// Fills the measurement's frame lines from its margins (edge lines) and the edges found; a
// side whose frame cannot be found gets a line whose fit is undefined.
void MeasureFrames(const fastpass::CGrayLevels& gray, const CSideArray<CEdge>& edges,
                   double dRotation, CMeasurement& m);

}  // namespace robust
