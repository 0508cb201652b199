#pragma once
// The lines the collector placed by hand on the open scan: their history for undo and redo,
// and the scan's corrections file as read or last saved. The line editor changes the lines;
// the form view passes them to the scan's document, which grades them.

#include "engine/Measure.h"
#include "grading/Corrections.h"
#include "grading/HandLines.h"
#include "image/Result.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CMeasurement;

class CHandLineSession : public QObject {
  Q_OBJECT

public:
  // A scan opened: no lines, no history, no file read yet.
  void Clear();
  // The measurement the lines are placed over (not owned) and the image's size; the lines
  // stay when the same scan is measured again.
  void SetMeasurement(const CMeasurement* pMeasured, int nWidth, int nHeight);
  const CMeasurement* Measured() const { return m_pMeasured; }
  int ImageWidth() const { return m_nWidth; }
  int ImageHeight() const { return m_nHeight; }

  const CHandLines& Lines() const { return m_lines; }
  // One step of a drag: the lines change, the history does not.
  void SetLive(const CHandLines& lines);
  // An edit is finished: before is what undo returns to.
  void Commit(const CHandLines& before);
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  void Undo();
  void Redo();
  // Back to the measured lines, as one step that can be undone.
  void Reset();

  // Where a line stands now: placed by hand, else where the measured line would be grabbed.
  CHandLine EndsOf(ESide side, ELineKind kind) const;

  // The scan's corrections file (grading/ScanDocument.h reads it): what it held, or that it
  // could not be read and must not be replaced.
  void SetFile(const std::string& strFile, const CCorrections& file, bool bRefused);
  // The lines of the file read, without history; the file is then the saved state.
  void ApplyFileLines();
  const CCorrections& File() const { return m_file; }
  const std::string& FilePath() const { return m_strFile; }
  bool FileRefused() const { return m_bRefused; }

  // Whether the lines differ from the file's (or, without one, whether any is placed).
  bool LinesModified() const { return m_pMeasured != nullptr && !(m_lines == m_file.m_lines); }
  // Writes codes, resolution (0: none set), known size, details and lines; never over a file that was
  // refused.
  CResult<void> Save(const CFeatureCodes& codes, int nDpi, const CKnownSize& knownSize,
                     const CStampDetails& details);

signals:
  // The lines changed (during a drag too): the figures are out of date.
  void LinesChanged();

private:
  const CMeasurement* m_pMeasured = nullptr;
  int m_nWidth = 0, m_nHeight = 0;
  CHandLines m_lines;
  std::vector<CHandLines> m_undo;
  std::vector<CHandLines> m_redo;

  std::string m_strFile;  // the scan's corrections file, read or to be written
  CCorrections m_file;    // as read or last saved
  bool m_bRefused = false;
};
