#pragma once
// One stamp's scan, in the document/view sense: what the user gave for it (codes, resolution,
// method, stamp details, lines placed by hand with their undo history, a corrections file
// merged in), what of it is not saved yet, and the one graded snapshot every front end reads.
// A page document (grading/PageDocument.h) holds one per stamp; a window shows a document and
// asks it to change.
//
// The scan is measured once per Measure(); everything else (resolution, details, placed lines)
// regrades a full copy of that measurement, so a regrade is cheap and never loses a part.
// Each change publishes a new snapshot and calls the changed callback. Snapshot() is never null;
// a published snapshot is never changed. Not thread-safe: one document per thread.

#include "grading/Corrections.h"
#include "grading/ScanGrader.h"
#include "image/Result.h"

#include <functional>
#include <memory>
#include <string>

class CKernelBank;

// What the user gave for a scan.
struct CScanSettings {
  CFeatureCodes m_codes;
  // The user gave these codes himself: a corrections file's do not replace them.
  bool m_bEdgesGiven = false;
  bool m_bFramesGiven = false;
  bool m_bAutoEdges = false;  // read each side's edge code from the scan when measuring
  int m_nGivenDpi = 0;        // for this scan; 0 or out of range: none given
  CKnownSize m_knownSize;     // for this scan, used unless a resolution is given
  int m_nDefaultDpi = DEFAULT_SCAN_DPI;
  EMethod m_method = EMethod::Standard;
  CStampDetails m_details;
  CHandLines m_handLines;
  std::string m_strCorrections;  // the corrections file merged in, empty for none
};

// The settings of the codes, resolution (0: none) and method a caller gives.
CScanSettings GivenSettings(const char chEdge[4], const char chFrame[4], int nGivenDpi,
                            EMethod method, bool bAutoEdges = false);

// The one rule for a corrections file over what the user gave: its codes unless the user gave
// them, its resolution or known size unless the user gave either, its placed lines and its
// stamp details.
void MergeCorrections(CScanSettings& settings, const CCorrections& corrections,
                      const std::string& strFile);

class CScanDocument {
public:
  CScanDocument();
  ~CScanDocument();
  CScanDocument(const CScanDocument&) = delete;
  CScanDocument& operator=(const CScanDocument&) = delete;

  // Loads the scan and makes its gray working image; not measured yet. A failure (the image
  // library's reason) leaves the document closed, its snapshot naming the file and the reason.
  CResult<void> Open(const std::string& strPath);
  // The same for an image already in memory (a stamp cut from a page); strName names it.
  CResult<void> Open(std::shared_ptr<CStampImage> pImage, const std::string& strName);
  void Close();
  // Lets go of the images, keeping the snapshot without them: the document is then closed to
  // changes, for a caller that has written it out.
  void ReleaseImages();
  bool IsOpen() const { return m_pWorking != nullptr; }
  bool IsMeasured() const { return m_bMeasured; }

  // Merges corrections read from strFile into the settings (MergeCorrections), their lines
  // checked against the scan's size first; regrades, and what they hold is then the saved state
  // with no undo history. A failure ("<file>: <reason>") leaves the settings as they were.
  CResult<void> ApplyCorrections(const CCorrections& corrections, const std::string& strFile);

  // Runs the measuring pass with the settings' codes and method, then grades. False when no
  // scan is open.
  bool Measure();

  const CScanSettings& Settings() const { return m_settings; }
  // Codes, method and reading the edges take effect at the next Measure(); the other settings
  // at once, in a new snapshot, when a scan is open.
  void SetSettings(const CScanSettings& settings);
  void SetCodes(const CFeatureCodes& codes);
  void SetMethod(EMethod method);
  // A resolution given for this scan replaces a known size given before, and the other way
  // round.
  void SetGivenDpi(int nDpi);
  void SetKnownSize(const CKnownSize& size);
  void SetDefaultDpi(int nDpi);
  void SetDetails(const CStampDetails& details);
  // The placed lines as one step of an edit (a drag): graded at once, no undo step yet.
  void SetHandLines(const CHandLines& lines);

  // The undo history of the placed lines. CommitLines ends an edit: before is what Undo returns
  // to. ResetLines puts the measured lines back, as one step that can be undone.
  void CommitLines(const CHandLines& before);
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  void Undo();
  void Redo();
  void ResetLines();
  // Where a line stands now: placed by hand, else where the measured line would be grabbed,
  // else a tenth of the image in from its side.
  CHandLine EndsOf(ESide side, ELineKind kind) const;

  // The lines, details and known size as the corrections file holds them: what was applied or
  // last written. Unsaved: measured, and one of them differs (the codes go along when they are
  // saved; the resolution given is the page's, a known size the stamp's own).
  bool IsUnsaved() const;
  const CHandLines& SavedLines() const { return m_savedLines; }
  // What is set now is what the file holds.
  void MarkSaved();

  // Checks of the stamp's place on its page, added after the grading's own checks.
  void SetPlaceChecks(std::vector<CCheck> checks);

  // The measurement as the pass left it (no placed lines); null before Measure().
  const CMeasurement* Measured() const;
  // The edge codes read from the working image; false, codes untouched, when they cannot be.
  bool DetectEdges(char chEdge[4]) const;

  std::shared_ptr<const CScanGrading> Snapshot() const { return m_pSnapshot; }
  // Called after each new snapshot.
  void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
  CResult<void> Fail(const std::string& strPath, int nStatus);
  void Regrade();
  // One step of the history: the lines now go onto to, the last of from comes back.
  void StepLines(std::vector<CHandLines>& from, std::vector<CHandLines>& to);
  // The checks of the graded robust lines against the standard pass's.
  std::vector<CCheck> CrossChecks(const CMeasurement& graded, int nDpi, EDpiSource dpiSource) const;
  void Publish(std::shared_ptr<const CScanGrading> pSnapshot);

  CScanSettings m_settings;
  std::unique_ptr<CKernelBank> m_pKernelBank;
  std::string m_strPath;
  std::shared_ptr<CStampImage> m_pSource;
  std::shared_ptr<CStampImage> m_pWorking;
  int m_nFileDpi = 0;
  int m_nOrientation = 1;
  bool m_bMeasured = false;
  bool m_bEdgesDetected = false;
  EMethod m_measuredMethod = EMethod::Standard;
  CMeasurement m_measured;
  // The standard pass's lines beside the robust method's, to check one against the other.
  bool m_bCrossMeasured = false;
  CMeasurement m_crossMeasured;
  std::shared_ptr<CStampImage> m_pMeasuredImage;
  std::shared_ptr<CStampImage> m_pPerfImage;
  std::shared_ptr<const CScanGrading> m_pSnapshot;
  std::function<void()> m_changed;
  std::vector<CHandLines> m_undo;
  std::vector<CHandLines> m_redo;
  CHandLines m_savedLines;
  CStampDetails m_savedDetails;
  CKnownSize m_savedSize;
  std::vector<CCheck> m_placeChecks;
};
