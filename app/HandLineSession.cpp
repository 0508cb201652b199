/*
 * Keeps the hand-placed lines of the open scan, two history stacks for undo and redo, and the
 * state of the scan's corrections file. A drag calls SetLive for each step, which replaces the
 * lines and emits LinesChanged; when the edit ends, Commit with the lines from before it records
 * one undo step. Undo and Redo go through SetLive too, so listeners refresh the same way. SetFile
 * must come before Save, which writes a copy of the file with the live lines and adopts it only
 * once written.
 */
#include "app/HandLineSession.h"

#include "engine/Measurement.h"

#include <algorithm>
#include <cstring>

// Neither the image size nor LinesChanged is touched here; SetMeasurement sets the size again.
void CHandLineSession::Clear() {
  m_pMeasured = nullptr;
  m_lines = CHandLines();
  m_undo.clear();
  m_redo.clear();
  m_strFile.clear();
  m_file = CCorrections();
  m_bRefused = false;
}

void CHandLineSession::SetMeasurement(const CMeasurement* pMeasured, int nWidth, int nHeight) {
  m_pMeasured = pMeasured;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
}

void CHandLineSession::SetLive(const CHandLines& lines) {
  m_lines = lines;
  emit LinesChanged();
}

// Equal lines record nothing, so a click without a move leaves no undo step; a real edit drops the
// redo history, which no longer follows from the live lines.
void CHandLineSession::Commit(const CHandLines& before) {
  if (before == m_lines)
    return;
  m_undo.push_back(before);
  m_redo.clear();
}

void CHandLineSession::Undo() {
  if (m_undo.empty())
    return;
  // The live lines go onto redo before the undone state replaces them: after edits A to B to C,
  // undo holds A and B; Undo leaves B live, A on undo and C on redo.
  m_redo.push_back(m_lines);
  const CHandLines lines = m_undo.back();
  m_undo.pop_back();
  SetLive(lines);
}

void CHandLineSession::Redo() {
  if (m_redo.empty())
    return;
  m_undo.push_back(m_lines);
  const CHandLines lines = m_redo.back();
  m_redo.pop_back();
  SetLive(lines);
}

// No lines placed means no step. The lines are cleared live first, then Commit compares the old
// lines with the empty ones and records one undo step back to them.
void CHandLineSession::Reset() {
  if (m_lines.IsEmpty())
    return;
  const CHandLines before = m_lines;
  SetLive(CHandLines());
  Commit(before);
}

// Three sources in order: a hand-placed line, the measured line of that side and kind converted to
// ends over the image size, then a fixed segment.
CHandLine CHandLineSession::EndsOf(ESide side, ELineKind kind) const {
  if (const auto& line = m_lines.At(side, kind))
    return *line;
  const CFeatureLine* pLine = nullptr;
  if (m_pMeasured != nullptr)
    pLine = kind == ELineKind::Frame ? m_pMeasured->m_pFrame[side].get()
                                     : m_pMeasured->m_pMargin[side].get();
  if (pLine != nullptr)
    return EndsOfLine(*pLine, m_nWidth, m_nHeight);
  // A side without a line: one a tenth in from the image's border.
  const double dW = m_nWidth, dH = m_nHeight;
  // For a 1000 by 800 image, the left side gives (100, 200) to (100, 600): a tenth in, spanning
  // the middle half.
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
  // Reached only for a side outside the four cases.
  return {};
}

void CHandLineSession::SetFile(const std::string& strFile, const CCorrections& file,
                               bool bRefused) {
  m_strFile = strFile;
  m_file = file;
  m_bRefused = bRefused;
}

// Both stacks are cleared so undo cannot step back past the file's lines, and listeners are told.
void CHandLineSession::ApplyFileLines() {
  m_lines = m_file.m_lines;
  m_undo.clear();
  m_redo.clear();
  emit LinesChanged();
}

CResult<void> CHandLineSession::Save(const CFeatureCodes& codes, int nDpi,
                                     const CKnownSize& knownSize, const CStampDetails& details) {
  if (m_strFile.empty())
    return CResult<void>::Failure("No scan is open.");
  if (m_bRefused)
    return CResult<void>::Failure(m_strFile +
                                  ": not replaced, the file there could not be read when the scan "
                                  "was opened. Move or mend it first.");
  // Starting from the file keeps every field this method does not set as it was read.
  CCorrections corrections = m_file;
  std::copy(codes.m_chEdge, codes.m_chEdge + 4, corrections.m_chEdge);
  std::copy(codes.m_chFrame, codes.m_chFrame + 4, corrections.m_chFrame);
  // Each of the four codes of both arrays is written, so both groups are marked as present.
  corrections.m_bEdges = corrections.m_bFrames = true;
  corrections.m_nDpi = nDpi;
  corrections.m_knownSize = knownSize;
  corrections.m_lines = m_lines;
  corrections.m_details = details;
  // On failure m_file stays as it was, so LinesModified still reports the unsaved lines.
  if (const CResult<void> written = WriteCorrections(m_strFile, corrections); !written)
    return written;
  m_file = corrections;
  return {};
}
