// The whole measuring pass on generated scans of about 1, 4, 10 and 25 megapixels.
// Reports milliseconds per megapixel and the pass's peak heap use beyond the images it
// keeps, in bytes per pixel.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "MeasuringPass.h"
#include "SampleScan.h"
#include "StampImage.h"
#include "WorkingImage.h"

// Counting allocator: every operator new of the program goes through here, so the peak
// during one pass is the grids, copies and lines it builds. Image blocks come from calloc
// and are not counted: they are the measured and perforation images the pass hands back.
namespace {

std::atomic<long long> g_nLiveBytes{0};
std::atomic<long long> g_nPeakBytes{0};

// Counts what the heap really hands out, so no size header is needed.
void* CountedAlloc(std::size_t nBytes) {
  void* p = std::malloc(nBytes ? nBytes : 1);
  if (!p) return nullptr;
  const long long nLive = g_nLiveBytes += static_cast<long long>(malloc_usable_size(p));
  long long nPeak = g_nPeakBytes.load();
  while (nLive > nPeak && !g_nPeakBytes.compare_exchange_weak(nPeak, nLive)) {
  }
  return p;
}

// Out of line: the compiler must not pair this free with the operator new it sees inlined.
[[gnu::noinline]] void CountedFree(void* p) {
  if (!p) return;
  g_nLiveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace {

// A realistic scan: perforated all round, straight frames, textured paper, noise, slight blur.
// The stamp stays the same size; the resolution grows to reach the pixel count.
CSampleSpec BenchSpec(double dMegapixels) {
  CSampleSpec spec;
  spec.m_dPaperWidthMm = 24;
  spec.m_dPaperHeightMm = 28;
  spec.m_dBackgroundMm = 3;
  const double dAreaMm2 = (spec.m_dPaperWidthMm + 6) * (spec.m_dPaperHeightMm + 6);
  spec.m_nDpi = static_cast<int>(std::lround(25.4 * std::sqrt(dMegapixels * 1e6 / dAreaMm2)));
  const double dMargins[4] = {2.0, 1.6, 2.4, 1.8};
  for (int i = 0; i < 4; ++i) spec.m_dMarginMm[i] = dMargins[i];
  spec.m_dNoise = 3;
  spec.m_bTexture = true;
  spec.m_dBlur = 0.7;
  spec.m_nSeed = 7;
  return spec;
}

struct CBenchScan {
  CStampImage m_working;
  CKernelBank m_bank;
  double m_dPixels = 0;
};

// Scans are generated once per size and kept for the whole run.
CBenchScan& Scan(int nMegapixels) {
  static std::map<int, std::unique_ptr<CBenchScan>> s_scans;
  auto& pScan = s_scans[nMegapixels];
  if (!pScan) {
    pScan = std::make_unique<CBenchScan>();
    CStampImage scan;
    CSampleTruth truth;
    if (!RenderSampleScan(BenchSpec(nMegapixels), scan, truth) || !MakeWorkingImage(scan, pScan->m_working))
      std::abort();
    pScan->m_dPixels = static_cast<double>(truth.m_nWidth) * truth.m_nHeight;
  }
  return *pScan;
}

// The pass runs on one thread; its CPU time (user and system) does not depend on what else
// the machine runs. System time is mostly page faults of freshly mapped grids.
struct CCpuTime {
  double m_dUser = 0, m_dSystem = 0;
};

CCpuTime CpuNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + 1e-6 * static_cast<double>(tv.tv_usec);
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

void BM_MeasuringPass(benchmark::State& state) {
  CBenchScan& scan = Scan(static_cast<int>(state.range(0)));
  double dUser = 0, dSystem = 0;
  long long nExtraBytes = 0;
  for (auto _ : state) {
    std::unique_ptr<CMeasurement> pMeasurement;
    std::unique_ptr<CStampImage> pMeasured, pPerf;
    const long long nBefore = g_nLiveBytes.load();
    g_nPeakBytes = nBefore;
    const CCpuTime start = CpuNow();
    CMeasuringPass pass(scan.m_working, scan.m_bank, pMeasurement, pMeasured, pPerf);
    benchmark::DoNotOptimize(pass.Measure());
    const CCpuTime end = CpuNow();
    dUser += end.m_dUser - start.m_dUser;
    dSystem += end.m_dSystem - start.m_dSystem;
    nExtraBytes = std::max(nExtraBytes, g_nPeakBytes.load() - nBefore);
    benchmark::ClobberMemory();
  }
  const double dMegapixels = scan.m_dPixels / 1e6;
  state.counters["megapixels"] = dMegapixels;
  const double dPerMegapixel = 1e3 / static_cast<double>(state.iterations()) / dMegapixels;
  state.counters["cpu_ms_per_MP"] = (dUser + dSystem) * dPerMegapixel;
  state.counters["sys_ms_per_MP"] = dSystem * dPerMegapixel;
  state.counters["peak_B_per_px"] = static_cast<double>(nExtraBytes) / scan.m_dPixels;
}

}  // namespace

// With --benchmark_repetitions the minimum is the figure least disturbed by other work.
BENCHMARK(BM_MeasuringPass)
    ->Arg(1)
    ->Arg(4)
    ->Arg(10)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
