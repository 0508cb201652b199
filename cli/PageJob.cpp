/*
 * Grades one scan as a page and writes each stamp's files while the page is being opened.
 * GradePage builds the settings and page options from the command-line options and hands the page
 * a callback, which fills the stamp's CJob at its index and calls WriteStamp. WriteStamp checks,
 * in order, for a refusal, a document that did not open, a corrections error and placed lines out
 * of order. It writes the crop before the corrections checks and the measured and perforation
 * images after them. Only a stamp that passes every check replaces its ungraded placeholder with
 * its snapshot.
 */
#include "cli/PageJob.h"

#include "grading/PageDocument.h"
#include "image/imageload/ImageLoad.h"

#include <cstdio>
#include <filesystem>
#include <new>

namespace {

// Where --crops writes stamp nStamp of a scan: the folder, and the scan's name part with the
// stamp's number and ".png".
std::string CropPath(const std::string& strFolder, const std::string& strScan, std::size_t nStamp,
                     std::size_t nStamps) {
  // Keeps only the scan's file name without its extension, so the crop lands in the --crops folder
  // whatever folder the scan came from.
  std::filesystem::path name = std::filesystem::path(strScan).filename();
  name.replace_extension();
  // Passing at least 2 as the count always numbers the crop. For example, stamp 0 of a one-stamp
  // scan "scans/a.tif" with folder "out" gives "a-01.png", then "out/a-01.png".
  const std::string strName =
      StampFileName(name.string() + ".png", nStamp, std::max<std::size_t>(nStamps, 2));
  return (std::filesystem::path(strFolder) / strName).string();
}

// The codes, resolution, method and auto-edge choice go through GivenSettings. The known size and
// the two "given" flags are copied afterwards, outside GivenSettings.
CScanSettings SettingsOf(const CCliOptions& options) {
  CScanSettings settings = GivenSettings(options.m_chEdge, options.m_chFrame, options.m_nDpi,
                                         options.m_method, options.m_bAutoEdges);
  settings.m_knownSize = options.m_knownSize;
  settings.m_bEdgesGiven = options.m_bEdgesGiven;
  settings.m_bFramesGiven = options.m_bFramesGiven;
  return settings;
}

// The corrections file of a scan: the one named, else the one beside it unless switched off.
CPageOptions PageOptionsOf(const CCliOptions& options, const std::string& strScan) {
  // Touching stamps are graded only when the option asks for it. With corrections switched off and
  // none named, m_strCorrections stays empty.
  CPageOptions page;
  page.m_bGradeTouching = options.m_bGradeTouching;
  if (!options.m_strCorrections.empty()) {
    page.m_strCorrections = options.m_strCorrections;
    page.m_bCorrectionsNamed = true;
  } else if (!options.m_bNoCorrections) {
    page.m_strCorrections = CorrectionsPath(strScan);
  }
  return page;
}

// A grading holding only the scan's path. It stands in for every stamp until WriteStamp succeeds,
// so a stamp that fails at any step still has a grading to hand on.
std::shared_ptr<const CScanGrading> Ungraded(const std::string& strScan) {
  auto pUngraded = std::make_shared<CScanGrading>();
  pUngraded->m_strPath = strScan;
  return pUngraded;
}

// Writes stamp nIndex's files and keeps its snapshot; strName names the stamp in messages.
void WriteStamp(const CCliOptions& options, const CPageDocument& page, std::size_t nIndex,
                const std::string& strName, CJob& job) {
  const CPageDocument::CStamp& stamp = page.Stamp(nIndex);
  const std::string& strScan = page.Path();
  // A refused stamp gets its reason as its only error and writes no files.
  if (!stamp.m_strRefusal.empty()) {
    job.m_errors.push_back(strName + ": " + stamp.m_strRefusal);
    return;
  }
  // The snapshot is taken before the IsOpen test because a document that failed to open reports
  // its reason through the snapshot's m_strError.
  const std::shared_ptr<const CScanGrading> pSnapshot = stamp.m_pDocument->Snapshot();
  if (!stamp.m_pDocument->IsOpen()) {
    job.m_errors.push_back(strName + ": " + pSnapshot->m_strError);
    return;
  }
  // The crop is the source image block of the stamp. SavePNG returns 1 on success; a failure adds
  // an error line but does not stop the stamp's other outputs.
  if (!options.m_strCrops.empty()) {
    const std::string strCrop = CropPath(options.m_strCrops, strScan, nIndex, page.Count());
    if (const int nResult = SavePNG(strCrop.c_str(), pSnapshot->m_pSourceImage->GetBlock());
        nResult != 1)
      job.m_errors.push_back(strCrop + ": " + PicLibErrorText(nResult));
  }
  // This check comes after the crop, so a stamp whose corrections entry is bad still gets its crop
  // written, but no drawn images and no report.
  if (!stamp.m_strCorrectionsError.empty()) {
    job.m_errors.push_back(stamp.m_strCorrectionsError);
    return;
  }
  // A placed line on the wrong side of the measured line it faces grades nothing sensible.
  if (pSnapshot->m_pMeasurement && !pSnapshot->m_handLines.IsEmpty()) {
    if (const CResult<void> ordered =
            CheckPlacedAmongMeasured(*pSnapshot->m_pMeasurement, pSnapshot->m_handLines,
                                     pSnapshot->m_nWidth, pSnapshot->m_nHeight);
        !ordered) {
      // The message names the corrections file, not the scan, because the placed lines came from
      // that file.
      job.m_errors.push_back(page.CorrectionsFile() + ": " + ordered.Message());
      return;
    }
  }
  // Drawn images are named after the scan itself. A one-stamp scan keeps its own name, unlike a
  // crop.
  const std::string strOutput = StampFileName(strScan, nIndex, page.Count());
  // Each output option is paired with the function that draws it. An empty option skips that
  // output, and a drawing that returns no image is skipped without an error.
  const struct {
    const std::string& strOption;
    std::unique_ptr<CStampImage> (*pDraw)(const CScanGrading&);
  } kOutputs[] = {{options.m_strMeasured, &MeasuredImageWithOverlays},
                  {options.m_strPerforations, &PerfImageWithOverlays}};
  for (const auto& output : kOutputs) {
    if (output.strOption.empty())
      continue;
    const std::unique_ptr<CStampImage> pImage = output.pDraw(*pSnapshot);
    if (!pImage)
      continue;
    const std::string strPath = OutputPath(output.strOption, strOutput);
    const int nResult = pImage->Save(strPath.c_str(), -1);
    // Save returns 1 on success. A negative result is passed on as the error code, and any other
    // result is reported as a write error.
    if (nResult != 1)
      job.m_errors.push_back(strPath + ": " +
                             PicLibErrorText(nResult < 0 ? nResult : PIC_ERR_WRITE));
  }
  // The scan's images are kept only for the certificate, which draws them.
  job.m_pGrading = WithoutImages(*pSnapshot, !options.m_strCertificate.empty());
}

}  // namespace

// Numbers stamps 1-based, with at least two digits, or as many digits as nStamps has. For example,
// "dir/scan.jpg" with nStamp 2 of 20 gives "dir/scan-03.jpg", and nStamp 2 of 150 gives
// "dir/scan-003.jpg".
std::string StampFileName(const std::string& strPath, std::size_t nStamp, std::size_t nStamps) {
  if (nStamps <= 1)
    return strPath;
  const int nDigits = std::max(2, static_cast<int>(std::to_string(nStamps).size()));
  char szNumber[32];
  std::snprintf(szNumber, sizeof szNumber, "-%0*zu", nDigits, nStamp + 1);
  const std::size_t nSlash = strPath.find_last_of('/');
  const std::size_t nDot = strPath.find_last_of('.');
  // A dot before the last slash belongs to a folder, not the file. "dir.v/scan" therefore becomes
  // "dir.v/scan-03", as does a name with no dot at all.
  if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
    return strPath + szNumber;
  return strPath.substr(0, nDot) + szNumber + strPath.substr(nDot);
}

std::string StampHeading(const std::string& strScan, std::size_t nStamp, std::size_t nStamps) {
  return strScan + ", stamp " + std::to_string(nStamp + 1) + " of " + std::to_string(nStamps);
}

// ordered_json keeps the report's key order while copying. The two stamp keys are inserted right
// after "file"; a report without "file" gets neither key.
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

// Leaves either one CJob per stamp of the page, filled through the callback, or a single CJob
// carrying the opening error.
void GradePage(const CCliOptions& options, const std::string& strScan, CPageJob& job) {
  job.m_stamps.clear();
  CPageOptions pageOptions = PageOptionsOf(options, strScan);
  // Each stamp is written as soon as it is graded, so that one stamp's images are held at a time.
  pageOptions.m_written = [&](const CPageDocument& page, std::size_t i) {
    const std::size_t nStamps = page.Count();
    job.m_stamps.resize(nStamps);
    CJob& stamp = job.m_stamps[i];
    stamp.m_nStamp = i;
    stamp.m_nStamps = nStamps;
    stamp.m_box = page.Stamp(i).m_place.m_box;
    stamp.m_pGrading = Ungraded(strScan);
    const std::string strName = nStamps > 1 ? StampHeading(strScan, i, nStamps) : strScan;
    try {
      WriteStamp(options, page, i, strName, stamp);
    } catch (const std::bad_alloc&) {
      stamp.m_errors.assign(1, strName + ": " + PicLibErrorText(PIC_ERR_NO_MEMORY));
      stamp.m_pGrading = Ungraded(strScan);
    }
  };
  CPageDocument page;
  // Starting as a memory failure means that a bad_alloc thrown from inside Open, which leaves
  // opened unassigned, is still reported as that scan's error.
  CResult<void> opened = CResult<void>::Failure(PicLibErrorText(PIC_ERR_NO_MEMORY));
  try {
    opened = page.Open(strScan, SettingsOf(options), pageOptions);
  } catch (const std::bad_alloc&) {}
  if (!opened) {
    // Stamps written before Open failed are dropped, so a failed page always reports one error
    // line and no stamps.
    job.m_stamps.clear();
    CJob& failed = job.m_stamps.emplace_back();
    failed.m_pGrading = Ungraded(strScan);
    failed.m_errors.push_back(strScan + ": " + opened.Message());
    return;
  }
  // Notes are kept only for a page that opened.
  job.m_notes = page.Notes();
}
