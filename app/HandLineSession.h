#pragma once
// The lines the collector placed by hand on the open scan: their history for undo and redo,
// the grading with them, and the scan's corrections file. Plain model: the line editor
// changes it, the form view grades and saves through it.

#include "grading/Corrections.h"
#include "grading/HandLines.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CMeasurement;
class CGradeResult;

class CHandLineSession : public QObject {
  Q_OBJECT

public:
  // A scan opened: no lines, no history, no file read yet.
  void Clear();
  // The measurement the lines are placed over (not owned) and the image's size; the lines
  // stay when the same scan is measured again. The caller grades anew.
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

  // The grading of the measured lines, with the placed ones in their place when there are any.
  // Without placed lines it is the measured grading exactly.
  std::unique_ptr<CGradeResult> Grade(int nDpi) const;
  // The measurement with the placed lines for the certificate and the saved image; the measured
  // one when none is placed. Valid until the lines change.
  const CMeasurement* GradedMeasurement(int nDpi);

  // The corrections file of the scan: read it (true with a message when there is one to apply,
  // false with the reason when it cannot be read; both empty when there is none).
  enum class ELoad { None, Read, Refused };
  ELoad ReadFile(const std::string& strScan, int nWidth, int nHeight, std::string& strMessage);
  // The lines of the file read, without history; the file is then the saved state.
  void ApplyFileLines();
  const CCorrections& File() const { return m_file; }
  const std::string& FilePath() const { return m_strFile; }
  bool FileRefused() const { return m_bRefused; }

  // Whether the lines differ from the file's (or, without one, whether any is placed).
  bool LinesModified() const { return m_pMeasured != nullptr && !(m_lines == m_file.m_lines); }
  // Writes codes, resolution (0: none set) and lines; never over a file that was refused.
  bool Save(const char chEdge[4], const char chFrame[4], int nDpi, std::string& strError);

signals:
  // The lines changed (during a drag too): the figures are out of date.
  void LinesChanged();

private:
  const CMeasurement* m_pMeasured = nullptr;
  int m_nWidth = 0, m_nHeight = 0;
  CHandLines m_lines;
  std::vector<CHandLines> m_undo;
  std::vector<CHandLines> m_redo;
  std::unique_ptr<CMeasurement> m_pGraded;

  std::string m_strFile;  // the scan's corrections file, read or to be written
  CCorrections m_file;    // as read or last saved
  bool m_bRefused = false;
};
