// The whole measuring pass, plain, fast and robust, on generated scans of about 1, 4, 10 and 25
// megapixels. Reports CPU milliseconds per pass and per megapixel, the pass's peak heap use
// beyond the images it keeps in bytes per pixel, and at the end the ratio of the two passes.

#include "image/imageload/DibBlock.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/FastMeasuringPass.h"
#include "engine/Measure.h"
#include "engine/RobustMeasuringPass.h"
#include "engine/MeasuringPass.h"
#include "grading/Checks.h"
#include "grading/ScanGrader.h"
#include "tools/samplegen/SampleScan.h"
#include "image/StampImage.h"
#include "image/WorkingImage.h"

// Counting allocator: every operator new of the program goes through here, so the peak
// during one pass is the grids, copies and lines it builds. Image blocks come from calloc
// and are not counted: they are the measured and perforation images the pass hands back.
namespace {

std::atomic<long long> g_nLiveBytes{0};
std::atomic<long long> g_nPeakBytes{0};

// Counts what the heap really hands out, so no size header is needed.
void* CountedAlloc(std::size_t nBytes) {
  void* p = std::malloc(nBytes ? nBytes : 1);
  if (!p)
    return nullptr;
  const long long nLive = g_nLiveBytes += static_cast<long long>(malloc_usable_size(p));
  long long nPeak = g_nPeakBytes.load();
  while (nLive > nPeak && !g_nPeakBytes.compare_exchange_weak(nPeak, nLive)) {}
  return p;
}

// Out of line: the compiler must not pair this free with the operator new it sees inlined.
[[gnu::noinline]] void CountedFree(void* p) {
  if (!p)
    return;
  g_nLiveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = CountedAlloc(n))
    return p;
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

// A realistic scan: perforated all round, textured paper, noise, slight blur; straight frames
// or free-form outlines on all four sides. The stamp stays the same size; the resolution grows
// to reach the pixel count.
struct CScanKind {
  double m_dMegapixels = 0;  // 0: m_nDpi is given
  int m_nDpi = 0;
  double m_dPaperWidthMm = 24, m_dPaperHeightMm = 28;
  const char* m_pszFrames = "SSSS";
};

CSampleSpec BenchSpec(const CScanKind& kind) {
  CSampleSpec spec;
  spec.m_dPaperWidthMm = kind.m_dPaperWidthMm;
  spec.m_dPaperHeightMm = kind.m_dPaperHeightMm;
  spec.m_dBackgroundMm = 3;
  const double dAreaMm2 = (spec.m_dPaperWidthMm + 6) * (spec.m_dPaperHeightMm + 6);
  spec.m_nDpi =
      kind.m_dMegapixels > 0
          ? static_cast<int>(std::lround(25.4 * std::sqrt(kind.m_dMegapixels * 1e6 / dAreaMm2)))
          : kind.m_nDpi;
  const double dMargins[4] = {2.0, 1.6, 2.4, 1.8};
  for (int i = 0; i < 4; ++i)
    spec.m_dMarginMm[i] = dMargins[i];
  std::memcpy(spec.m_chFrame, kind.m_pszFrames, 4);
  spec.m_dNoise = 3;
  spec.m_bTexture = true;
  spec.m_dBlur = 0.7;
  spec.m_nSeed = 7;
  return spec;
}

// The scans by the benchmarks' first argument. 1 to 25: megapixels, straight frames;
// 110: 10 megapixels, free-form frames; 212, 224, 248: stamps 12 x 14, 24 x 28 and 48 x 56 mm
// at the resolution of the 4-megapixel scan, to show how the cost grows with the outline.
CScanKind KindOf(int nScan) {
  CScanKind kind;
  if (nScan <= 100) {
    kind.m_dMegapixels = nScan;
  } else if (nScan == 110) {
    kind.m_dMegapixels = 10;
    kind.m_pszFrames = "FFFF";
  } else {
    kind.m_nDpi = 1591;
    kind.m_dPaperWidthMm = nScan - 200;
    kind.m_dPaperHeightMm = (nScan - 200) * 28.0 / 24.0;
  }
  return kind;
}

struct CBenchScan {
  CStampImage m_working;
  CKernelBank m_bank;
  CScanKind m_kind;
  double m_dPixels = 0;
  double m_dCopyMs = 0;  // the two image copies every pass makes, alone
};

// The process's CPU time (user and system): the pass runs on one thread, and its CPU time
// does not depend on what else the machine runs. System time is mostly page faults.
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

double CpuSeconds() {
  const CCpuTime now = CpuNow();
  return now.m_dUser + now.m_dSystem;
}

// Scans are generated once per kind and kept for the whole run.
CBenchScan& Scan(int nScan) {
  static std::map<int, std::unique_ptr<CBenchScan>> s_scans;
  auto& pScan = s_scans[nScan];
  if (!pScan) {
    pScan = std::make_unique<CBenchScan>();
    pScan->m_kind = KindOf(nScan);
    CStampImage scan;
    CSampleTruth truth;
    if (!RenderSampleScan(BenchSpec(pScan->m_kind), scan, truth) ||
        !MakeWorkingImage(scan, pScan->m_working))
      std::abort();
    pScan->m_dPixels = static_cast<double>(truth.m_nWidth) * truth.m_nHeight;
    double dBest = HUGE_VAL;
    for (int i = 0; i < 3; ++i) {
      const double dStart = CpuSeconds();
      CStampImage measured, perf;
      measured.CopyFrom(pScan->m_working);
      perf.CopyFrom(measured);
      dBest = std::min(dBest, CpuSeconds() - dStart);
    }
    pScan->m_dCopyMs = 1e3 * dBest;
  }
  return *pScan;
}

// Least CPU time of one pass per pass kind and scan, for the comparison printed at the end.
std::map<std::pair<std::string, int>, double>& BestMs() {
  static std::map<std::pair<std::string, int>, double> s_best;
  return s_best;
}

template <class TPass>
void MeasureScan(benchmark::State& state, const char* pszPass) {
  const int nScan = static_cast<int>(state.range(0));
  CBenchScan& scan = Scan(nScan);
  double dUser = 0, dSystem = 0, dBest = HUGE_VAL;
  long long nExtraBytes = 0;
  for (auto _ : state) {
    auto pMeasurement = std::make_unique<CMeasurement>();
    std::memcpy(pMeasurement->m_chFrame, scan.m_kind.m_pszFrames, 4);
    std::unique_ptr<CStampImage> pMeasured, pPerf;
    const long long nBefore = g_nLiveBytes.load();
    g_nPeakBytes = nBefore;
    const CCpuTime start = CpuNow();
    TPass pass(scan.m_working, scan.m_bank, pMeasurement, pMeasured, pPerf);
    benchmark::DoNotOptimize(pass.Measure());
    const CCpuTime end = CpuNow();
    dUser += end.m_dUser - start.m_dUser;
    dSystem += end.m_dSystem - start.m_dSystem;
    dBest = std::min(dBest, end.m_dUser - start.m_dUser + end.m_dSystem - start.m_dSystem);
    nExtraBytes = std::max(nExtraBytes, g_nPeakBytes.load() - nBefore);
    benchmark::ClobberMemory();
  }
  const double dMegapixels = scan.m_dPixels / 1e6;
  state.counters["megapixels"] = dMegapixels;
  const double dPerPass = 1e3 / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = (dUser + dSystem) * dPerPass;
  state.counters["cpu_ms_per_MP"] = (dUser + dSystem) * dPerPass / dMegapixels;
  state.counters["sys_ms_per_MP"] = dSystem * dPerPass / dMegapixels;
  state.counters["copy_ms"] = scan.m_dCopyMs;
  state.counters["peak_B_per_px"] = static_cast<double>(nExtraBytes) / scan.m_dPixels;
  double& dKept = BestMs()[{pszPass, nScan}];
  dKept = dKept > 0 ? std::min(dKept, 1e3 * dBest) : 1e3 * dBest;
}

// The robust pass needs no kernel bank.
class CRobustBenchPass {
public:
  CRobustBenchPass(const CStampImage& working, const CKernelBank&,
                   std::unique_ptr<CMeasurement>& pMeasurement,
                   std::unique_ptr<CStampImage>& pMeasured, std::unique_ptr<CStampImage>& pPerf)
      : m_pass(working, pMeasurement, pMeasured, pPerf) {}
  int Measure() { return m_pass.Measure(); }

private:
  CRobustMeasuringPass m_pass;
};

// The robust pass as a robust grading runs it: with the standard fast pass beside it and the
// checks of the one against the other.
class CCrossCheckedBenchPass {
public:
  CCrossCheckedBenchPass(const CStampImage& working, const CKernelBank& bank,
                         std::unique_ptr<CMeasurement>& pMeasurement,
                         std::unique_ptr<CStampImage>& pMeasured,
                         std::unique_ptr<CStampImage>& pPerf)
      : m_working(working),
        m_bank(bank),
        m_pMeasurement(pMeasurement),
        m_pass(working, pMeasurement, pMeasured, pPerf) {}
  int Measure() {
    const int nMeasured = m_pass.Measure();
    // The standard pass with the same codes, as the grading runs it.
    CFeatureCodes codes;
    std::memcpy(codes.m_chEdge, m_pMeasurement->m_chEdge, 4);
    std::memcpy(codes.m_chFrame, m_pMeasurement->m_chFrame, 4);
    const CMeasurement cross = MeasureFigures(m_working, EMethod::Standard, codes, m_bank);
    benchmark::DoNotOptimize(CrossCheckMethods(*m_pMeasurement, "robust", cross, "standard",
                                               &m_working, 600, EDpiSource::File));
    return nMeasured;
  }

private:
  const CStampImage& m_working;
  const CKernelBank& m_bank;
  std::unique_ptr<CMeasurement>& m_pMeasurement;
  CRobustMeasuringPass m_pass;
};

// The same, as the document runs it: the standard pass on a second thread when a core is idle.
// Its time is the wall time; cpu_ms counts both threads.
class CThreadedCheckBenchPass {
public:
  CThreadedCheckBenchPass(const CStampImage& working, const CKernelBank& bank,
                          std::unique_ptr<CMeasurement>& pMeasurement,
                          std::unique_ptr<CStampImage>& pMeasured,
                          std::unique_ptr<CStampImage>& pPerf)
      : m_working(working),
        m_bank(bank),
        m_pMeasurement(pMeasurement),
        m_pMeasured(pMeasured),
        m_pPerf(pPerf) {
    std::memcpy(m_codes.m_chEdge, pMeasurement->m_chEdge, 4);
    std::memcpy(m_codes.m_chFrame, pMeasurement->m_chFrame, 4);
  }
  int Measure() {
    CMeasurement cross;
    CMeasured measured = MeasureChecked(m_working, EMethod::Robust, m_codes, m_bank, cross);
    *m_pMeasurement = std::move(measured.m_measurement);
    m_pMeasured = std::move(measured.m_pMeasuredImage);
    m_pPerf = std::move(measured.m_pPerfImage);
    benchmark::DoNotOptimize(CrossCheckMethods(*m_pMeasurement, "robust", cross, "standard",
                                               &m_working, 600, EDpiSource::File));
    return 1;
  }

private:
  const CStampImage& m_working;
  const CKernelBank& m_bank;
  std::unique_ptr<CMeasurement>& m_pMeasurement;
  std::unique_ptr<CStampImage>& m_pMeasured;
  std::unique_ptr<CStampImage>& m_pPerf;
  CFeatureCodes m_codes;
};

void BM_MeasuringPass(benchmark::State& state) { MeasureScan<CMeasuringPass>(state, "plain"); }
void BM_RobustCrossChecked(benchmark::State& state) {
  MeasureScan<CCrossCheckedBenchPass>(state, "robust+check");
}
void BM_RobustCrossCheckedThreaded(benchmark::State& state) {
  MeasureScan<CThreadedCheckBenchPass>(state, "robust+check threaded");
}
void BM_RobustMeasuringPass(benchmark::State& state) {
  MeasureScan<CRobustBenchPass>(state, "robust");
}
void BM_FastMeasuringPass(benchmark::State& state) {
  MeasureScan<CFastMeasuringPass>(state, "fast");
}

// With --benchmark_repetitions the minimum is the figure least disturbed by other work.
void Configure(benchmark::internal::Benchmark* pBenchmark, std::initializer_list<int> scans) {
  for (const int nScan : scans)
    pBenchmark->Arg(nScan);
  pBenchmark->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      });
}

}  // namespace

BENCHMARK(BM_MeasuringPass)->Apply([](benchmark::internal::Benchmark* p) {
  Configure(p, {1, 4, 10, 25, 110});
});
BENCHMARK(BM_FastMeasuringPass)->Apply([](benchmark::internal::Benchmark* p) {
  Configure(p, {1, 4, 10, 25, 110, 212, 224, 248});
});
BENCHMARK(BM_RobustMeasuringPass)->Apply([](benchmark::internal::Benchmark* p) {
  Configure(p, {1, 4, 10, 25, 110});
});
BENCHMARK(BM_RobustCrossChecked)->Apply([](benchmark::internal::Benchmark* p) {
  Configure(p, {10, 110});
});
BENCHMARK(BM_RobustCrossCheckedThreaded)->Apply([](benchmark::internal::Benchmark* p) {
  Configure(p, {10, 110});
  p->MeasureProcessCPUTime()->UseRealTime();
});

// --heap=program (the default): the allocator set up as the grader and the desktop program set
// it (DibKeepFreedMemory), so the images freed by one pass are reused by the next.
// --heap=fresh: every block of 1 MB or more is mapped fresh from the system and given back when
// freed, so each pass pays for the page faults of its new images, as the first pass of a
// program does. --heap=kept: nothing is ever given back.
bool SetHeap(int& argc, char** argv) {
  std::string strHeap = "program";
  int nKept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--heap=", 7) == 0)
      strHeap = argv[i] + 7;
    else
      argv[nKept++] = argv[i];
  }
  argc = nKept;
  if (strHeap == "program") {
    DibKeepFreedMemory();
  } else if (strHeap == "fresh") {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
  } else if (strHeap == "kept") {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_MAX, 0);
  } else {
    std::fprintf(stderr, "--heap takes program, fresh or kept\n");
    return false;
  }
  benchmark::AddCustomContext("heap", strHeap);
  return true;
}

int main(int argc, char** argv) {
  if (!SetHeap(argc, argv))
    return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Both passes over the same scans in this run: least CPU time of one pass each.
  bool bHeading = false;
  for (const auto& [key, dPlainMs] : BestMs()) {
    if (key.first != "plain")
      continue;
    const auto it = BestMs().find({"fast", key.second});
    if (it == BestMs().end())
      continue;
    if (!bHeading) {
      std::printf("\n%-24s %12s %12s %8s\n", "scan", "plain ms", "fast ms", "ratio");
      bHeading = true;
    }
    const CScanKind kind = KindOf(key.second);
    char szName[64];
    std::snprintf(szName, sizeof szName, "%.1f MP, frames %s", Scan(key.second).m_dPixels / 1e6,
                  kind.m_pszFrames);
    std::printf("%-24s %12.1f %12.1f %8.1f\n", szName, dPlainMs, it->second, dPlainMs / it->second);
  }
  return 0;
}
