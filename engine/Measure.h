#pragma once
// The one way to measure a scan: the pass of a measuring method over the scan's gray working
// image, started from the given feature codes. Callers never choose among the pass classes.

#include "engine/Measurement.h"
#include "engine/MeasuringMethod.h"

#include <memory>

class CKernelBank;
class CStampImage;

// The eight feature codes a pass starts from, left, top, right, bottom.
struct CFeatureCodes {
  char m_chEdge[4] = {'P', 'P', 'P', 'P'};
  char m_chFrame[4] = {'S', 'S', 'S', 'S'};
};

// What a pass made: the measurement (with the codes it started from) and the working image
// copied twice, for the overlays of the lines and of the perforations.
struct CMeasured {
  CMeasurement m_measurement;
  std::unique_ptr<CStampImage> m_pMeasuredImage;
  std::unique_ptr<CStampImage> m_pPerfImage;
};

// Runs the method's pass. The kernel bank is the standard pass's; build it once and reuse it.
CMeasured Measure(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                  const CKernelBank& kernelBank);

// The same pass for its figures alone, without copying the working image for overlays: a
// second opinion on the scan. The measurement equals Measure's bit for bit.
CMeasurement MeasureFigures(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                            const CKernelBank& kernelBank);

// Measure's pass and, in check, MeasureFigures' standard pass with the same codes, to check the
// method's lines against. The standard pass runs on a second thread while fewer threads of the
// process are measuring than the machine has cores, so that a grader already running a scan
// per core does not double its threads; the figures are the same either way.
CMeasured MeasureChecked(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                         const CKernelBank& kernelBank, CMeasurement& check);
