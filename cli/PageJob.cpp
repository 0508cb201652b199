#include "cli/PageJob.h"

#include "image/imageload/ImageLoad.h"

#include <cstdio>
#include <filesystem>
#include <new>

namespace {

// Where --crops writes stamp nStamp of a scan: the folder, and the scan's name part with the
// stamp's number and ".png".
std::string CropPath(const std::string& strFolder, const std::string& strScan, std::size_t nStamp,
                     std::size_t nStamps) {
  std::filesystem::path name = std::filesystem::path(strScan).filename();
  name.replace_extension();
  const std::string strName =
      StampFileName(name.string() + ".png", nStamp, std::max<std::size_t>(nStamps, 2));
  return (std::filesystem::path(strFolder) / strName).string();
}

void AddPlaceChecks(const CPageStamp& stamp, CScanGrading& grading) {
  const char* const apszCodes[] = {"stamp_touches_border", "stamp_touches_stamp"};
  const std::vector<std::string> checks = StampPlaceChecks(stamp);
  const bool bFlags[] = {stamp.m_bTouchesBorder, stamp.m_bTouchesStamp};
  std::size_t nCheck = 0;
  for (int i = 0; i < 2; ++i) {
    if (!bFlags[i])
      continue;
    CCheck check;
    check.m_strCode = apszCodes[i];
    check.m_strMessage = checks[nCheck++];
    grading.m_checks.push_back(check);
  }
}

}  // namespace

std::string StampFileName(const std::string& strPath, std::size_t nStamp, std::size_t nStamps) {
  if (nStamps <= 1)
    return strPath;
  const int nDigits = std::max(2, static_cast<int>(std::to_string(nStamps).size()));
  char szNumber[32];
  std::snprintf(szNumber, sizeof szNumber, "-%0*zu", nDigits, nStamp + 1);
  const std::size_t nSlash = strPath.find_last_of('/');
  const std::size_t nDot = strPath.find_last_of('.');
  if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
    return strPath + szNumber;
  return strPath.substr(0, nDot) + szNumber + strPath.substr(nDot);
}

std::string StampHeading(const std::string& strScan, std::size_t nStamp, std::size_t nStamps) {
  return strScan + ", stamp " + std::to_string(nStamp + 1) + " of " + std::to_string(nStamps);
}

CJson StampJson(const CJson& report, const CJob& job) {
  CJson json = CJson::object();
  for (auto it = report.begin(); it != report.end(); ++it) {
    json[it.key()] = it.value();
    if (it.key() == "file") {
      json["stamp_index"] = job.m_nStamp + 1;
      json["stamp_box"] = {job.m_box.m_nX, job.m_box.m_nY, job.m_box.m_nWidth, job.m_box.m_nHeight};
    }
  }
  return json;
}

// Each stamp's entry in the page's corrections file; entries no stamp takes become notes. A file
// that cannot be read is left to the grading of each stamp to report.
static void MatchEntries(const CPage& scan, const std::string& strCorrections, CPageJob& page) {
  const auto read = ReadStampCorrections(strCorrections);
  if (!read || read.Value().empty())
    return;
  const std::vector<CStampCorrections>& entries = read.Value();
  std::vector<std::size_t> unmatched;
  std::vector<std::optional<CCorrections>> matched =
      StampEntries(scan.m_layout.m_stamps, entries, scan.m_resolution.m_nDpi, unmatched);
  for (std::size_t i = 0; i < matched.size(); ++i)
    page.m_stamps[i].m_stampCorrections = std::move(matched[i]);
  for (const std::size_t e : unmatched)
    page.m_notes.push_back(UnmatchedEntryNote(strCorrections, entries[e].m_box));
}

void GradePage(const CCliOptions& options, const std::string& strScan, int nDpi,
               const std::string& strCorrections, CPageJob& page, const CStampGrader& gradeStamp) {
  page.m_stamps.clear();
  CResult<CPage> opened = CResult<CPage>::Failure(PicLibErrorText(PIC_ERR_NO_MEMORY));
  try {
    opened = OpenPage(strScan, nDpi);
  } catch (const std::bad_alloc&) {}
  if (!opened) {
    CJob& job = page.m_stamps.emplace_back();
    auto pFailed = std::make_shared<CScanGrading>();
    pFailed->m_strPath = strScan;
    job.m_pGrading = pFailed;
    job.m_errors.push_back(strScan + ": " + opened.Message());
    return;
  }
  CPage& scan = opened.Value();
  const std::size_t nStamps = scan.StampCount();
  page.m_stamps.resize(nStamps);
  if (nStamps > 1 && !strCorrections.empty())
    MatchEntries(scan, strCorrections, page);
  for (std::size_t i = 0; i < nStamps; ++i) {
    CJob& job = page.m_stamps[i];
    const CPageStamp& stamp = scan.Stamp(i);
    job.m_nStamp = i;
    job.m_nStamps = nStamps;
    job.m_box = stamp.m_box;
    auto pUngraded = std::make_shared<CScanGrading>();
    pUngraded->m_strPath = strScan;
    job.m_pGrading = pUngraded;
    const std::string strName = nStamps > 1 ? StampHeading(strScan, i, nStamps) : strScan;
    if (const std::string strRefusal = StampRefusal(stamp, options.m_bGradeTouching);
        !strRefusal.empty()) {
      job.m_errors.push_back(strName + ": " + strRefusal);
      continue;
    }
    std::unique_ptr<CStampImage> pImage;
    try {
      pImage = TakeStampImage(scan, i);
    } catch (const std::bad_alloc&) {}
    if (pImage == nullptr) {
      job.m_errors.push_back(strName + ": " + PicLibErrorText(PIC_ERR_NO_MEMORY));
      continue;
    }
    if (!options.m_strCrops.empty()) {
      const std::string strCrop = CropPath(options.m_strCrops, strScan, i, nStamps);
      if (const int nResult = SavePNG(strCrop.c_str(), pImage->GetBlock()); nResult != 1)
        job.m_errors.push_back(strCrop + ": " + PicLibErrorText(nResult));
    }
    gradeStamp(strScan, StampFileName(strScan, i, nStamps), std::move(pImage), job);
    if (job.m_pGrading == nullptr) {
      job.m_pGrading = pUngraded;
    } else if (job.m_pGrading->m_bGraded && (stamp.m_bTouchesBorder || stamp.m_bTouchesStamp)) {
      // A published snapshot is never changed: the checks go on a copy.
      auto pChecked = std::make_shared<CScanGrading>(*job.m_pGrading);
      AddPlaceChecks(stamp, *pChecked);
      job.m_pGrading = pChecked;
    }
    // Errors name the stamp, not only its scan.
    if (nStamps > 1)
      for (std::string& strError : job.m_errors)
        if (strError.rfind(strScan + ": ", 0) == 0)
          strError = strName + strError.substr(strScan.size());
  }
}
