/*
 * Keeps one scan's settings, images and measurement, and turns them into a new graded snapshot
 * whenever one of them changes. Open loads the source and builds the working image. Measure runs
 * the pass once and stores its measurement. Most setters go through SetSettings, which calls
 * Regrade while a scan is open; Regrade copies the stored measurement, lays the hand lines over
 * it, resolves the resolution and builds the checks, gauge and report. Publish is the one place a
 * snapshot replaces the last and the changed callback fires. The undo and redo stacks hold only
 * hand-line states.
 */
#include "grading/ScanDocument.h"

#include "engine/PixelGrid.h"
#include "engine/RobustMeasuringPass.h"
#include "image/WorkingImage.h"
#include "image/imageload/ImageLoad.h"

#include <algorithm>

// Copies exactly four codes from each array, so both must hold four characters. The "given" flags
// stay false, so a later MergeCorrections may still replace these codes.
CScanSettings GivenSettings(const char chEdge[4], const char chFrame[4], int nGivenDpi,
                            EMethod method, bool bAutoEdges) {
  CScanSettings settings;
  std::copy(chEdge, chEdge + 4, settings.m_codes.m_chEdge);
  std::copy(chFrame, chFrame + 4, settings.m_codes.m_chFrame);
  settings.m_nGivenDpi = nGivenDpi;
  settings.m_method = method;
  settings.m_bAutoEdges = bAutoEdges;
  return settings;
}

void MergeCorrections(CScanSettings& settings, const CCorrections& corrections,
                      const std::string& strFile) {
  if (corrections.m_bEdges && !settings.m_bEdgesGiven) {
    std::copy(corrections.m_chEdge, corrections.m_chEdge + 4, settings.m_codes.m_chEdge);
    // Codes the collector wrote down are not read from the scan again.
    settings.m_bAutoEdges = false;
  }
  if (corrections.m_bFrames && !settings.m_bFramesGiven)
    std::copy(corrections.m_chFrame, corrections.m_chFrame + 4, settings.m_codes.m_chFrame);
  // A resolution or known size comes from the corrections only when the settings have neither a
  // valid given resolution nor a known size. A positive corrections resolution wins over its known
  // size. For example, settings at 0 with corrections at 600 become 600 given; corrections at 0
  // copy their known size, even an unset one.
  if (!IsValidDpi(settings.m_nGivenDpi) && !settings.m_knownSize.IsSet()) {
    if (corrections.m_nDpi > 0)
      settings.m_nGivenDpi = corrections.m_nDpi;
    else
      settings.m_knownSize = corrections.m_knownSize;
  }
  // Lines and details are always replaced, even when the corrections hold none.
  settings.m_handLines = corrections.m_lines;
  settings.m_details = corrections.m_details;
  settings.m_strCorrections = strFile;
}

CScanDocument::CScanDocument()
    : m_pKernelBank(std::make_unique<CKernelBank>()),
      m_pSnapshot(std::make_shared<CScanGrading>()) {}

CScanDocument::~CScanDocument() = default;

// Closes first, so a failed open keeps no image of an earlier scan. It then publishes a snapshot
// that holds only the path, status and reason, and returns that same reason. An empty or missing
// library text becomes "cannot be read".
CResult<void> CScanDocument::Fail(const std::string& strPath, int nStatus) {
  Close();
  auto pSnapshot = std::make_shared<CScanGrading>();
  pSnapshot->m_strPath = strPath;
  pSnapshot->m_nStatus = nStatus;
  const char* pszReason = PicLibErrorText(nStatus);
  pSnapshot->m_strError = pszReason != nullptr && *pszReason != '\0' ? pszReason : "cannot be read";
  const std::string strMessage = pSnapshot->m_strError;
  Publish(pSnapshot);
  return CResult<void>::Failure(strMessage);
}

CResult<void> CScanDocument::Open(const std::string& strPath) {
  auto pSource = std::make_shared<CStampImage>();
  if (!pSource->Load(strPath.c_str())) {
    // A file that cannot be opened has no recognisable type either; its real reason is the
    // library's.
    int nStatus = pSource->GetStatus();
    // An unknown-type status is replaced by the library's own last error when there is one.
    if (nStatus == IMG_UNKNOWN_TYPE && GetLastPicLibError() != PIC_ERR_NONE)
      nStatus = GetLastPicLibError();
    // A zero status also falls back to the library's last error.
    return Fail(strPath, nStatus != 0 ? nStatus : GetLastPicLibError());
  }
  return Open(std::move(pSource), strPath);
}

// Closes before anything else, so every failure path below leaves the document closed.
CResult<void> CScanDocument::Open(std::shared_ptr<CStampImage> pImage, const std::string& strName) {
  Close();
  auto pWorking = std::make_shared<CStampImage>();
  if (pImage == nullptr)
    return Fail(strName, PIC_ERR_NO_MEMORY);
  if (!MakeWorkingImage(*pImage, *pWorking))
    return Fail(strName, pWorking->GetStatus() != 0 ? pWorking->GetStatus() : IMG_NO_MEMORY);
  m_strPath = strName;
  m_pSource = std::move(pImage);
  m_pWorking = std::move(pWorking);
  // The stored resolution is read from the source image, not from the working copy.
  m_nFileDpi = ImageDpi(*m_pSource);
  m_nOrientation = m_pSource->GetOrientation();
  // Before any Measure this publishes a snapshot with the image and resolution but m_bGraded
  // false.
  Regrade();
  return {};
}

// The settings and the changed callback survive Close, so settings applied before Open are kept.
// The empty snapshot published here keeps Snapshot() non-null.
void CScanDocument::Close() {
  m_strPath.clear();
  m_pSource.reset();
  m_pWorking.reset();
  m_nFileDpi = 0;
  m_nOrientation = 1;
  m_bMeasured = false;
  m_bEdgesDetected = false;
  m_measured = CMeasurement();
  m_pMeasuredImage.reset();
  m_pPerfImage.reset();
  m_undo.clear();
  m_redo.clear();
  m_savedLines = CHandLines();
  m_savedDetails = CStampDetails();
  m_savedSize = CKnownSize();
  m_placeChecks.clear();
  Publish(std::make_shared<CScanGrading>());
}

void CScanDocument::ReleaseImages() {
  // The copy is taken before Close, because Close publishes an empty snapshot. The copy is then
  // published over it, so the callback fires twice.
  const std::shared_ptr<const CScanGrading> pKept = WithoutImages(*m_pSnapshot);
  Close();
  Publish(pKept);
}

CResult<void> CScanDocument::ApplyCorrections(const CCorrections& corrections,
                                              const std::string& strFile) {
  // The lines are checked against the scan's size only while a source is open; otherwise they are
  // merged unchecked.
  if (m_pSource != nullptr) {
    if (const CResult<void> checked =
            CheckHandLines(corrections.m_lines, m_pSource->GetWidth(), m_pSource->GetHeight());
        !checked)
      return CResult<void>::Failure(strFile + ": " + checked.Message());
  }
  // Merging into a copy means a failure above leaves m_settings untouched.
  CScanSettings settings = m_settings;
  MergeCorrections(settings, corrections, strFile);
  // The history is cleared before regrading, and MarkSaved comes after SetSettings, so right after
  // this IsUnsaved is false.
  m_undo.clear();
  m_redo.clear();
  SetSettings(settings);
  MarkSaved();
  return {};
}

bool CScanDocument::Measure() {
  if (m_pWorking == nullptr)
    return false;
  CFeatureCodes codes = m_settings.m_codes;
  // Detected codes go only into the local copy, and the settings' edge codes stay as given. When
  // detection is off or fails, the given codes are used and m_bEdgesDetected is false.
  m_bEdgesDetected = m_settings.m_bAutoEdges && DetectEdgeCodes(*m_pWorking, codes.m_chEdge);
  // The robust method also fills m_crossMeasured through MeasureChecked. CrossChecks later reads
  // it.
  m_bCrossMeasured = m_settings.m_method == EMethod::Robust;
  // With the robust method, the standard pass with the same codes beside it, only to check the
  // robust lines against: its figures alone.
  CMeasured measured =
      m_bCrossMeasured
          ? MeasureChecked(*m_pWorking, m_settings.m_method, codes, *m_pKernelBank, m_crossMeasured)
          : ::Measure(*m_pWorking, m_settings.m_method, codes, *m_pKernelBank);
  m_measured = std::move(measured.m_measurement);
  m_pMeasuredImage = std::move(measured.m_pMeasuredImage);
  m_pPerfImage = std::move(measured.m_pPerfImage);
  m_measuredMethod = m_settings.m_method;
  // Set before Regrade, so the snapshot it publishes is graded.
  m_bMeasured = true;
  Regrade();
  return true;
}

void CScanDocument::SetSettings(const CScanSettings& settings) {
  m_settings = settings;
  if (IsOpen())
    Regrade();
}

// Neither this nor SetMethod regrades; both take effect at the next Measure.
void CScanDocument::SetCodes(const CFeatureCodes& codes) { m_settings.m_codes = codes; }

void CScanDocument::SetMethod(EMethod method) { m_settings.m_method = method; }

void CScanDocument::SetGivenDpi(int nDpi) {
  CScanSettings settings = m_settings;
  // An out-of-range value is stored as 0. For example, SetGivenDpi(20000) stores 0 and keeps any
  // known size.
  settings.m_nGivenDpi = IsValidDpi(nDpi) ? nDpi : 0;
  if (settings.m_nGivenDpi > 0)
    settings.m_knownSize = CKnownSize();
  SetSettings(settings);
}

void CScanDocument::SetKnownSize(const CKnownSize& size) {
  CScanSettings settings = m_settings;
  settings.m_knownSize = size;
  // Only a set size clears the given resolution; clearing the size leaves a given resolution in
  // place.
  if (size.IsSet())
    settings.m_nGivenDpi = 0;
  SetSettings(settings);
}

void CScanDocument::SetDefaultDpi(int nDpi) {
  CScanSettings settings = m_settings;
  // Not range-checked here. ResolveDpi falls back to 300 for a default outside 1 to 10000.
  settings.m_nDefaultDpi = nDpi;
  SetSettings(settings);
}

void CScanDocument::SetDetails(const CStampDetails& details) {
  CScanSettings settings = m_settings;
  settings.m_details = details;
  SetSettings(settings);
}

void CScanDocument::SetHandLines(const CHandLines& lines) {
  // Skips the regrade when a drag step changes nothing.
  if (lines == m_settings.m_handLines)
    return;
  CScanSettings settings = m_settings;
  settings.m_handLines = lines;
  SetSettings(settings);
}

const CMeasurement* CScanDocument::Measured() const { return m_bMeasured ? &m_measured : nullptr; }

void CScanDocument::CommitLines(const CHandLines& before) {
  // An edit that ends where it started adds no step. A real step clears the redo stack.
  if (before == m_settings.m_handLines)
    return;
  m_undo.push_back(before);
  m_redo.clear();
}

void CScanDocument::Undo() { StepLines(m_undo, m_redo); }

void CScanDocument::Redo() { StepLines(m_redo, m_undo); }

void CScanDocument::StepLines(std::vector<CHandLines>& from, std::vector<CHandLines>& to) {
  if (from.empty())
    return;
  // The current lines go onto the other stack before the restore, so the opposite step returns
  // here. When the restored lines equal the current ones, SetHandLines does not regrade, but the
  // stacks still move.
  to.push_back(m_settings.m_handLines);
  const CHandLines lines = from.back();
  from.pop_back();
  SetHandLines(lines);
}

void CScanDocument::ResetLines() {
  if (m_settings.m_handLines.IsEmpty())
    return;
  const CHandLines before = m_settings.m_handLines;
  // Empty hand lines let the measured lines grade. The commit comes after the change, so before
  // differs from the current lines and a step is recorded.
  SetHandLines(CHandLines());
  CommitLines(before);
}

CHandLine CScanDocument::EndsOf(ESide side, ELineKind kind) const {
  if (const auto& line = m_settings.m_handLines.At(side, kind))
    return *line;
  const int nWidth = m_pSource ? m_pSource->GetWidth() : 0;
  const int nHeight = m_pSource ? m_pSource->GetHeight() : 0;
  // Before Measure, or when the pass found no such line, this falls through to the fixed guesses.
  if (m_bMeasured) {
    const CFeatureLine* pLine = kind == ELineKind::Frame ? m_measured.m_pFrame[side].get()
                                                         : m_measured.m_pMargin[side].get();
    if (pLine != nullptr)
      return EndsOfLine(*pLine, nWidth, nHeight);
  }
  // Ends at a tenth of the image in from the side, across its middle half. For example, on a 1000
  // by 800 image the left line runs from (100, 200) to (100, 600). With no source open, every end
  // is 0.
  const double dW = nWidth, dH = nHeight;
  switch (side) {
    case ESide::Left:
      return {0.1 * dW, 0.25 * dH, 0.1 * dW, 0.75 * dH};
    case ESide::Right:
      return {0.9 * dW, 0.25 * dH, 0.9 * dW, 0.75 * dH};
    case ESide::Top:
      return {0.25 * dW, 0.1 * dH, 0.75 * dW, 0.1 * dH};
    case ESide::Bottom:
      return {0.25 * dW, 0.9 * dH, 0.75 * dW, 0.9 * dH};
  }
  return {};
}

bool CScanDocument::IsUnsaved() const {
  // Always false before measuring. Codes and the given resolution are not compared.
  return m_bMeasured &&
         (!(m_settings.m_handLines == m_savedLines) || !(m_settings.m_details == m_savedDetails) ||
          !(m_settings.m_knownSize == m_savedSize));
}

void CScanDocument::MarkSaved() {
  m_savedLines = m_settings.m_handLines;
  m_savedDetails = m_settings.m_details;
  m_savedSize = m_settings.m_knownSize;
}

void CScanDocument::SetPlaceChecks(std::vector<CCheck> checks) {
  m_placeChecks = std::move(checks);
  // The checks are appended after the grading's own checks in Regrade.
  if (IsOpen())
    Regrade();
}

bool CScanDocument::DetectEdges(char chEdge[4]) const {
  return m_pWorking != nullptr && DetectEdgeCodes(*m_pWorking, chEdge);
}

std::vector<CCheck> CScanDocument::CrossChecks(const CMeasurement& graded, int nDpi,
                                               EDpiSource dpiSource) const {
  // Compares the graded lines, with hand lines in place, against the standard pass kept beside the
  // robust one.
  return CrossCheckMethods(graded, MethodName(m_measuredMethod), m_crossMeasured,
                           MethodName(EMethod::Standard), m_pWorking.get(), nDpi, dpiSource);
}

// Dereferences m_pSource, so this is called only while a scan is open. Open and Measure call it
// after setting the images, and the other callers test IsOpen first.
void CScanDocument::Regrade() {
  auto pSnapshot = std::make_shared<CScanGrading>();
  CScanGrading& g = *pSnapshot;
  g.m_strPath = m_strPath;
  g.m_nWidth = m_pSource->GetWidth();
  g.m_nHeight = m_pSource->GetHeight();
  g.m_nBitCount = m_pSource->GetBitCount();
  g.m_pSourceImage = m_pSource;
  g.m_pWorkingImage = m_pWorking;
  g.m_nOrientation = m_nOrientation;
  // A full copy: the placed lines replace measured ones, every row and other line stays.
  std::shared_ptr<CMeasurement> pGraded;
  if (m_bMeasured) {
    // Grades a copy, so m_measured stays the pass's own lines for Measured() and for later
    // regrades.
    pGraded = std::make_shared<CMeasurement>(m_measured);
    ApplyHandLines(*pGraded, m_settings.m_handLines);
  }
  // A known size needs the graded lines.
  const CResolution resolution = ResolveDpi(m_settings.m_nGivenDpi, m_settings.m_knownSize,
                                            pGraded.get(), m_nFileDpi, m_settings.m_nDefaultDpi);
  g.m_nDpi = resolution.m_nDpi;
  g.m_dpiSource = resolution.m_source;
  g.m_knownSize = resolution.m_size;
  g.m_nCameraDpi = resolution.m_nCameraDpi;
  g.m_details = m_settings.m_details;
  g.m_strCorrections = m_settings.m_strCorrections;
  if (m_bMeasured) {
    g.m_method = m_measuredMethod;
    g.m_bAutoEdges = m_settings.m_bAutoEdges;
    g.m_bEdgesDetected = m_bEdgesDetected;
    g.m_handLines = m_settings.m_handLines;
    // Checks are ordered as follows: the resolution note, the measurement's checks, the cross
    // checks, then the place checks.
    if (std::optional<CCheck> note = ResolutionCheck(resolution, m_settings.m_knownSize))
      g.m_checks.push_back(std::move(*note));
    for (CCheck& check : CheckMeasurement(*pGraded, m_pWorking.get(), g.m_nDpi, g.m_dpiSource))
      g.m_checks.push_back(std::move(check));
    if (m_bCrossMeasured)
      for (CCheck& check : CrossChecks(*pGraded, g.m_nDpi, g.m_dpiSource))
        g.m_checks.push_back(std::move(check));
    g.m_checks.insert(g.m_checks.end(), m_placeChecks.begin(), m_placeChecks.end());
    // One grade result is built and shared by the report and the snapshot.
    auto pResult = std::make_shared<const CGradeResult>(*pGraded);
    g.m_pGauge = std::make_shared<const CGaugeReport>(*pGraded, g.m_nDpi);
    g.m_pReport = std::make_shared<const CGradeReport>(*pResult);
    g.m_pResult = std::move(pResult);
    g.m_pMeasurement = std::move(pGraded);
    g.m_pMeasuredImage = m_pMeasuredImage;
    g.m_pPerfImage = m_pPerfImage;
    g.m_bGraded = true;
  }
  Publish(pSnapshot);
}

void CScanDocument::Publish(std::shared_ptr<const CScanGrading> pSnapshot) {
  m_pSnapshot = std::move(pSnapshot);
  if (m_changed)
    m_changed();
}
