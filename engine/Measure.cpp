/*
 * Runs the method's pass on a fresh measurement seeded with the feature codes, with or without
 * overlay images; MeasureChecked also gets the standard pass's figures. A process-wide counter of
 * measuring threads, raised and lowered by CMeasuringThread, decides whether that check gets a
 * thread of its own.
 */
#include "engine/Measure.h"

#include "engine/FastMeasuringPass.h"
#include "engine/RobustMeasuringPass.h"
#include "image/StampImage.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <system_error>
#include <thread>

namespace {

CMeasured Run(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
              const CKernelBank& kernelBank, bool bImages) {
  auto pMeasurement = std::make_unique<CMeasurement>();
  // Each pass starts from these four edge and four frame codes; the robust pass takes no kernel
  // bank.
  std::copy(codes.m_chEdge, codes.m_chEdge + 4, pMeasurement->m_chEdge);
  std::copy(codes.m_chFrame, codes.m_chFrame + 4, pMeasurement->m_chFrame);
  CMeasured measured;
  if (method == EMethod::Robust) {
    CRobustMeasuringPass pass(working, pMeasurement, measured.m_pMeasuredImage,
                              measured.m_pPerfImage);
    if (!bImages)
      pass.MakeNoImages();
    pass.Measure();
  } else {
    CFastMeasuringPass pass(working, kernelBank, pMeasurement, measured.m_pMeasuredImage,
                            measured.m_pPerfImage);
    if (!bImages)
      pass.MakeNoImages();
    pass.Measure();
  }
  // The filled measurement is moved into the result beside the two image pointers the pass was
  // handed.
  measured.m_measurement = std::move(*pMeasurement);
  return measured;
}

// Threads of the process running a pass, counted so that checks start a thread of their own
// only onto an idle core.
std::atomic<unsigned> g_nMeasuring{0};

class CMeasuringThread {
public:
  // m_nNow is the count after this thread's increment, so the first measuring thread sees 1.
  CMeasuringThread() : m_nNow(++g_nMeasuring) {}
  ~CMeasuringThread() { --g_nMeasuring; }
  CMeasuringThread(const CMeasuringThread&) = delete;
  CMeasuringThread& operator=(const CMeasuringThread&) = delete;
  // Threads measuring when this one started, itself included.
  unsigned Now() const { return m_nNow; }

private:
  unsigned m_nNow;
};

}  // namespace

CMeasured Measure(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                  const CKernelBank& kernelBank) {
  return Run(working, method, codes, kernelBank, true);
}

CMeasurement MeasureFigures(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                            const CKernelBank& kernelBank) {
  return Run(working, method, codes, kernelBank, false).m_measurement;
}

CMeasured MeasureChecked(const CStampImage& working, EMethod method, const CFeatureCodes& codes,
                         const CKernelBank& kernelBank, CMeasurement& check) {
  const CMeasuringThread self;
  // hardware_concurrency may report 0; with 1 core Now() is never below it, so both passes run on
  // this thread.
  const unsigned nCores = std::max(1u, std::thread::hardware_concurrency());
  // On 4 cores, the first, second or third measuring thread spawns a check; the helper counts
  // itself too.
  if (self.Now() < nCores) {
    auto checkPass = [&] {
      const CMeasuringThread helper;
      return MeasureFigures(working, EMethod::Standard, codes, kernelBank);
    };
    std::future<CMeasurement> future;
    try {
      // If the main pass throws, the future's destructor waits for the check, so the references
      // the lambda holds stay valid.
      future = std::async(std::launch::async, checkPass);
    } catch (const std::system_error&) {
      // No thread to be had: both passes on this one.
    }
    if (future.valid()) {
      CMeasured measured = Run(working, method, codes, kernelBank, true);
      // get rethrows anything the check pass threw.
      check = future.get();
      return measured;
    }
  }
  check = MeasureFigures(working, EMethod::Standard, codes, kernelBank);
  return Run(working, method, codes, kernelBank, true);
}
