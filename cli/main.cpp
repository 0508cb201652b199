// centrova-cli: grades stamp scans from the command line with the desktop program's engine.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CsvReport.h"
#include "cli/PageJob.h"
#include "image/imageload/DibBlock.h"

#ifdef CENTROVA_CERTIFICATE
#include "certificate/ScanCertificate.h"
#endif

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// A one-line progress counter on stderr. It is shown only for more than one scan and only when
// stderr is a terminal. Show rewrites the line in place after a carriage return, and Clear erases
// it with "\r\033[K" only if something was drawn, so piped output never sees either sequence.
class CProgress {
public:
  CProgress(std::size_t nTotal) : m_nTotal(nTotal), m_bShown(nTotal > 1 && isatty(STDERR_FILENO)) {}
  void Show(std::size_t nDone) {
    if (!m_bShown)
      return;
    std::fprintf(stderr, "\rGrading: %zu of %zu scans done", nDone, m_nTotal);
    std::fflush(stderr);
    m_bVisible = true;
  }
  void Clear() {
    if (!m_bVisible)
      return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_bVisible = false;
  }

private:
  std::size_t m_nTotal;
  bool m_bShown;
  bool m_bVisible = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Scan after scan needs image blocks of the same sizes; reusing them also stops the
  // threads from stalling each other on unmapping.
  DibKeepFreedMemory();

  CCliOptions options;
  std::string strText;
  // Help exits 0 and a usage error exits 2. A run exits 1 if any stamp reported an error.
  switch (ParseCommandLine(argc, argv, options, strText)) {
    case ECliParse::Help:
      std::fputs(strText.c_str(), stdout);
      return 0;
    case ECliParse::UsageError:
      std::fprintf(stderr, "centrova-cli: %s\n%s", strText.c_str(), ShortUsage().c_str());
      return 2;
    case ECliParse::Run:
      break;
  }

#ifdef CENTROVA_CERTIFICATE
  // Fonts and PDF pages need an application object, made on this (the main) thread.
  std::unique_ptr<CCertificateApp> pCertificateApp;
  if (!options.m_strCertificate.empty())
    pCertificateApp = std::make_unique<CCertificateApp>();
#else
  if (!options.m_strCertificate.empty()) {
    std::fprintf(stderr, "centrova-cli: --certificate: this build has no certificate drawing\n");
    return 2;
  }
#endif

  const std::size_t nScans = options.m_scans.size();
  // hardware_concurrency may return 0, so the automatic count is at least 1. Capping it at the
  // number of scans starts no idle workers; with no scans, no worker starts and the print loop
  // does not run.
  std::size_t nThreads = options.m_nJobs > 0 ? static_cast<std::size_t>(options.m_nJobs)
                                             : std::max(1u, std::thread::hardware_concurrency());
  nThreads = std::min(nThreads, nScans);

  // One slot per scan, indexed like options.m_scans, so the output order does not depend on which
  // worker finishes first.
  std::vector<CPageJob> jobs(nScans);
  std::size_t nDone = 0;  // guarded by mutex, like jobs
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> nNext{0};
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < nThreads; ++t) {
    workers.emplace_back([&] {
      // fetch_add gives each scan index to exactly one worker. A worker stops when the index it
      // draws reaches nScans.
      for (std::size_t i; (i = nNext.fetch_add(1)) < nScans;) {
        CPageJob job;
        GradePage(options, options.m_scans[i], job);
        // The slot, its done flag and nDone change under the mutex the main thread waits on, so
        // the printer sees a finished page whole.
        std::lock_guard<std::mutex> lock(mutex);
        jobs[i] = std::move(job);
        jobs[i].m_bDone = true;
        ++nDone;
        finished.notify_one();
      }
    });
  }

  // Print each scan as soon as it and all before it are done.
  // One scan of one stamp prints a lone object; anything more an array.
  bool bArray = options.m_bJson && nScans > 1;
  bool bStarted = false;
  bool bFailed = false;
  std::size_t nPrinted = 0;
  std::size_t nDoneSeen = 0;
  std::size_t nReports = 0;
  CProgress progress(nScans);
  const bool bStdoutTerminal = isatty(STDOUT_FILENO) != 0;
  if (options.m_bCsv)
    std::fputs(CsvHeader().c_str(), stdout);
  while (nPrinted < nScans) {
    std::unique_lock<std::mutex> lock(mutex);
    // Wakes when the next scan in order is done, or when any scan finishes, so the progress count
    // can move while an earlier scan is still being graded.
    finished.wait(lock, [&] { return jobs[nPrinted].m_bDone || nDone != nDoneSeen; });
    nDoneSeen = nDone;
    if (!jobs[nPrinted].m_bDone) {
      lock.unlock();
      progress.Show(nDoneSeen);
      continue;
    }
    // The page is moved out and the lock released before printing, so slow output never holds up
    // workers storing their results.
    CPageJob page = std::move(jobs[nPrinted]);
    lock.unlock();
    if (!bStarted) {
      // Whether the output is an array is decided at the first printed scan. A single scan of
      // several stamps therefore also prints an array.
      bArray = bArray || (options.m_bJson && page.m_stamps.size() > 1);
      if (bArray)
        std::fputs("[", stdout);
      bStarted = true;
    }

    for (const std::string& strNote : page.m_notes)
      std::fprintf(stderr, "centrova-cli: %s\n", strNote.c_str());
    for (CJob& job : page.m_stamps) {
      // The progress line shares the terminal with the report only when stdout is one too.
      if (bStdoutTerminal || !job.m_errors.empty())
        progress.Clear();
      const CScanGrading& grading = *job.m_pGrading;
      // An ungraded stamp prints no report, certificate or CSV row; only its error lines appear.
      if (grading.m_bGraded) {
        if (options.m_bCsv) {
          std::fputs(CsvRow(StampJson(JsonReport(grading), job)).c_str(), stdout);
        } else if (options.m_bJson) {
          // Inside an array each object is indented by 2 and preceded by "\n  ", with a comma
          // before every object after the first.
          const std::string strJson = DumpJson(StampJson(JsonReport(grading), job), bArray ? 2 : 0);
          if (bArray)
            std::fputs(nReports > 0 ? ",\n  " : "\n  ", stdout);
          std::fputs(strJson.c_str(), stdout);
          if (!bArray)
            std::fputs("\n", stdout);
          ++nReports;
        } else {
          if (nReports > 0)
            std::fputs("\n", stdout);
          if (job.m_nStamps > 1)
            std::fputs(
                (StampHeading(grading.m_strPath, job.m_nStamp, job.m_nStamps) + "\n").c_str(),
                stdout);
          std::fputs(TextReport(grading).c_str(), stdout);
          ++nReports;
        }
        std::fflush(stdout);
      }
#ifdef CENTROVA_CERTIFICATE
      if (grading.m_bGraded && pCertificateApp) {
        // The certificate is named like a drawn image, so each stamp of a page gets its own
        // numbered PDF. A failed write joins the stamp's errors before they are printed.
        const std::string strPath =
            CertificatePath(options.m_strCertificate,
                            StampFileName(grading.m_strPath, job.m_nStamp, job.m_nStamps));
        CScanCertificateOptions certificate;
        if (job.m_nStamps > 1)
          certificate.m_strStamp =
              "stamp " + std::to_string(job.m_nStamp + 1) + " of " + std::to_string(job.m_nStamps);
        if (const CResult<void> written = WriteScanCertificatePdf(grading, strPath, certificate);
            !written)
          job.m_errors.push_back(strPath + ": " + written.Message());
      }
#endif
      // Any error line, whatever its stamp or scan, makes the exit status 1.
      for (const std::string& strError : job.m_errors) {
        std::fprintf(stderr, "centrova-cli: %s\n", strError.c_str());
        bFailed = true;
      }
    }
    ++nPrinted;
    if (nPrinted < nScans)
      progress.Show(nDoneSeen);
  }
  // An array with no report closes as "[]".
  if (bArray)
    std::fputs(nReports > 0 ? "\n]\n" : "]\n", stdout);
  progress.Clear();
  // By this point every scan has been printed, so the workers have nothing left and the joins
  // return promptly.
  for (auto& worker : workers)
    worker.join();
  return bFailed ? 1 : 0;
}
