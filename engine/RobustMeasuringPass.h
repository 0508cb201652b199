#pragma once
// The robust measuring pass: the same twelve lines and four perforation rows as the standard
// pass, found the way a collector reads a stamp.
//  - Background level and polarity come from the scan's border, the paper level from just
//    inside each edge, so a white or gray background and a dark design on black both work.
//  - A perforated edge is the line through the hole bottoms, a cut edge the median line of the
//    paper's outline; the four edges fix the stamp's rotation.
//  - A frame is the straight run, parallel to the rotation, that most scan lines meet first
//    coming in from the edge: lettering, imprints and ornaments reach only some scan lines and
//    lose the vote. Its slope is fitted only while it stays close to the rotation.
//  - A free-form frame ('F') touches the outermost design, 'N' lies on the edge.
// Positions of every line are taken at the middle of the image, so opposite lines compare at
// the same place. Single-threaded, no unordered containers: the same figures everywhere.
// A side that cannot be measured gets a line whose fit is undefined (m_bFitDefined false).

#include "engine/Measurement.h"
#include "engine/PassTargets.h"

#include <memory>

class CStampImage;

class CRobustMeasuringPass : private CPassTargets {
public:
  // (working image, measurement, measured image, perforation image)
  using CPassTargets::CPassTargets;
  using CPassTargets::MakeNoImages;

  // Runs the whole pass; returns the measured flag, 1. Creates the measurement with the
  // default codes when there is none, and fresh measured and perforation images.
  int Measure();
};

// Reads from the paper's outline whether each side is perforated ('P') or cut straight ('I'),
// in code order left, top, right, bottom. False, codes untouched, when no stamp outline is
// found on some side.
bool DetectEdgeCodes(const CStampImage& workingImage, char chEdge[4]);
