#pragma once
// The measuring pass: rebuilds the twelve feature lines of a measurement from the gray
// working image, refines them by the feature codes and builds the perforation rows.
// The desktop view and the command-line grader own the images and the measurement;
// the pass works on their members.

#include "engine/Measurement.h"
#include "engine/PassTargets.h"
#include "engine/PixelGrid.h"

#include <functional>
#include <memory>

class CStampImage;

// The free-form search of one side on a grid already built from the measured image: filters
// the grid in place, replaces the side's frame line and places it parallel to the margin line.
void FindFreeFormFrameInGrid(CMeasurement& measurement, const CKernelBank& kernelBank,
                             CPixelGrid& grid, ESide side, double dScale, double dStep);

class CMeasuringPass : private CKernelPassTargets {
public:
  // (working image, kernel bank, measurement, measured image, perforation image)
  using CKernelPassTargets::CKernelPassTargets;
  explicit CMeasuringPass(const CKernelPassTargets& targets) : CKernelPassTargets(targets) {}

  // Runs the whole pass; returns the measured flag, 1. Creates the measurement with the
  // default codes when there is none, and fresh measured and perforation images.
  int Measure();

  void PrepareLines();
  std::unique_ptr<CFeatureLine> ScanLine(const CPixelGrid& grid, const CKernel& kernel, ESide side,
                                         float fScale) const;
  void FindFreeFormFrames();
  void FindFreeFormFrame(ESide side, double dScale, double dStep);
  void FindPerforations();
};

// The steps between the scans and the perforation rows: margins clipped and pushed to the
// bottoms of the holes, frames filtered against the margins, the free-form search (run by the
// caller's function), then the straight, partial, ornate and cut-into frames, in the pass's
// order. Shared by the plain and the fast pass, which differ only in how they scan.
void RefineLines(CMeasurement& measurement, const std::function<void()>& findFreeFormFrames);
