// A whole page graded: a 600 dpi A4 page (about 35 megapixels) with 20 stamps, written as PNG,
// then graded by centrova-cli (load, find, measure and grade every stamp) and converted to gray
// by ImageMagick's convert, run by turns in the same run. Each program runs as a child process:
// its CPU time, wall time and peak resident memory come from the system's account of it. Then
// the steps of the grading, timed in this process.
//
//   centrova-page-bench [CLI] [REPETITIONS]     (CLI defaults to centrova-cli beside this program)

#include "grading/PageGrader.h"
#include "image/imageload/ImageLoad.h"
#include "tools/samplegen/SamplePage.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct CRun {
  double m_dCpu = 0;   // seconds, user + system
  double m_dWall = 0;  // seconds
  long m_nPeakKb = 0;
};

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Runs a program with its output thrown away; false when it cannot be run or fails.
bool RunChild(const std::vector<std::string>& args, CRun& run) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0)
    return false;
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int nStatus = 0;
  rusage usage{};
  if (wait4(pid, &nStatus, 0, &usage) != pid)
    return false;
  run.m_dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.m_dCpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.m_nPeakKb = usage.ru_maxrss;
  return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

double CpuNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path self = std::filesystem::absolute(argv[0]);
  const std::string strCli = argc > 1 ? argv[1] : (self.parent_path() / "centrova-cli").string();
  const int nRepetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("centrova-page-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string strPage = (folder / "page.png").string();
  const std::string strGray = (folder / "gray.pgm").string();

  CPageSpec spec;
  spec.m_nDpi = 600;
  spec.m_nStamps = 20;
  int nWidth = 0, nHeight = 0;
  {
    CStampImage page;
    std::vector<CPageStampTruth> stamps;
    if (!RenderSamplePage(spec, page, stamps) || SavePNG(strPage.c_str(), page.GetBlock()) != 1) {
      std::fprintf(stderr, "cannot make the page\n");
      return 1;
    }
    nWidth = page.GetWidth();
    nHeight = page.GetHeight();
  }
  const double dDecodedMb = 3.0 * nWidth * nHeight / 1e6;
  std::printf("page: %d x %d px (%.1f MP), 20 stamps, PNG %.1f MB, decoded %.1f MB\n", nWidth,
              nHeight, nWidth * double(nHeight) / 1e6, std::filesystem::file_size(strPage) / 1e6,
              dDecodedMb);

  CRun bestCli{1e9, 1e9, 0}, bestConvert{1e9, 1e9, 0};
  for (int i = 0; i < nRepetitions; ++i) {
    CRun cli, convert;
    if (!RunChild({strCli, "--jobs", "1", strPage}, cli) ||
        !RunChild({"convert", strPage, "-colorspace", "Gray", strGray}, convert)) {
      std::fprintf(stderr, "%s or convert failed\n", strCli.c_str());
      return 1;
    }
    std::printf(
        "run %d: centrova-cli %.2f s CPU %.2f s wall %ld KB; convert %.2f s CPU %.2f s "
        "wall %ld KB\n",
        i + 1, cli.m_dCpu, cli.m_dWall, cli.m_nPeakKb, convert.m_dCpu, convert.m_dWall,
        convert.m_nPeakKb);
    bestCli = {std::min(bestCli.m_dCpu, cli.m_dCpu), std::min(bestCli.m_dWall, cli.m_dWall),
               std::max(bestCli.m_nPeakKb, cli.m_nPeakKb)};
    bestConvert = {std::min(bestConvert.m_dCpu, convert.m_dCpu),
                   std::min(bestConvert.m_dWall, convert.m_dWall),
                   std::max(bestConvert.m_nPeakKb, convert.m_nPeakKb)};
  }
  std::printf("least CPU: centrova-cli %.2f s, convert %.2f s, ratio %.2f\n", bestCli.m_dCpu,
              bestConvert.m_dCpu, bestCli.m_dCpu / bestConvert.m_dCpu);
  std::printf("least wall: centrova-cli %.2f s, convert %.2f s, ratio %.2f\n", bestCli.m_dWall,
              bestConvert.m_dWall, bestCli.m_dWall / bestConvert.m_dWall);
  std::printf("peak memory of centrova-cli: %.1f MB, %.2f times the decoded page\n",
              bestCli.m_nPeakKb / 1e3, bestCli.m_nPeakKb / 1e3 / dDecodedMb);

  // The steps, in this process.
  double dLoad = 1e9, dFind = 1e9, dGrade = 1e9;
  for (int i = 0; i < nRepetitions; ++i) {
    double t0 = CpuNow();
    auto pLoaded = std::make_unique<CStampImage>();
    pLoaded->Load(strPage.c_str());
    const double t1 = CpuNow();
    CPage page = OpenPageImage(strPage, std::move(pLoaded), 0);
    const double t2 = CpuNow();
    for (std::size_t k = 0; k < page.StampCount(); ++k)
      GradeScanImage(CScanRequest(), TakeStampImage(page, k));
    const double t3 = CpuNow();
    dLoad = std::min(dLoad, t1 - t0);
    dFind = std::min(dFind, t2 - t1);
    dGrade = std::min(dGrade, t3 - t2);
  }
  std::printf(
      "steps (least CPU): load %.0f ms, find %.0f ms, cut out and grade 20 stamps %.0f ms\n",
      1e3 * dLoad, 1e3 * dFind, 1e3 * dGrade);
  std::filesystem::remove_all(folder);
  return 0;
}
