#include "app/HandLineSession.h"

#include "engine/Measurement.h"
#include "grading/GradeReport.h"
#include "grading/GradeResult.h"
#include "image/FileAccess.h"

#include <algorithm>
#include <cstring>

void CHandLineSession::Clear() {
  m_pMeasured = nullptr;
  m_lines = CHandLines();
  m_undo.clear();
  m_redo.clear();
  m_pGraded.reset();
  m_strFile.clear();
  m_file = CCorrections();
  m_bRefused = false;
}

void CHandLineSession::SetMeasurement(const CMeasurement* pMeasured, int nWidth, int nHeight) {
  m_pMeasured = pMeasured;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_pGraded.reset();
}

void CHandLineSession::SetLive(const CHandLines& lines) {
  m_lines = lines;
  m_pGraded.reset();
  emit LinesChanged();
}

void CHandLineSession::Commit(const CHandLines& before) {
  if (before == m_lines)
    return;
  m_undo.push_back(before);
  m_redo.clear();
}

void CHandLineSession::Undo() {
  if (m_undo.empty())
    return;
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

void CHandLineSession::Reset() {
  if (m_lines.IsEmpty())
    return;
  const CHandLines before = m_lines;
  SetLive(CHandLines());
  Commit(before);
}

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

std::unique_ptr<CGradeResult> CHandLineSession::Grade(int nDpi) const {
  if (m_pMeasured == nullptr)
    return nullptr;
  if (m_lines.IsEmpty())
    return std::make_unique<CGradeResult>(*m_pMeasured);
  const CGaugeReport gauge(*m_pMeasured, nDpi);
  return RegradeWithHandLines(*m_pMeasured, gauge, m_lines).m_pResult;
}

const CMeasurement* CHandLineSession::GradedMeasurement(int nDpi) {
  if (m_pMeasured == nullptr || m_lines.IsEmpty())
    return m_pMeasured;
  if (!m_pGraded) {
    const CGaugeReport gauge(*m_pMeasured, nDpi);
    m_pGraded = RegradeWithHandLines(*m_pMeasured, gauge, m_lines).m_pMeasurement;
  }
  return m_pGraded.get();
}

CHandLineSession::ELoad CHandLineSession::ReadFile(const std::string& strScan, int nWidth,
                                                   int nHeight, std::string& strMessage) {
  m_strFile = CorrectionsPath(strScan);
  m_file = CCorrections();
  m_bRefused = false;
  // A link that leads nowhere is reported, not taken for no file.
  if (!NameExists(m_strFile))
    return ELoad::None;
  const CResult<CCorrections> read = ReadCorrections(m_strFile, nWidth, nHeight);
  if (!read) {
    strMessage = read.Message();
    m_bRefused = true;
    return ELoad::Refused;
  }
  m_file = read.Value();
  return ELoad::Read;
}

void CHandLineSession::ApplyFileLines() {
  m_lines = m_file.m_lines;
  m_undo.clear();
  m_redo.clear();
  m_pGraded.reset();
  emit LinesChanged();
}

bool CHandLineSession::Save(const char chEdge[4], const char chFrame[4], int nDpi,
                            const CStampDetails& details, std::string& strError) {
  if (m_strFile.empty()) {
    strError = "No scan is open.";
    return false;
  }
  if (m_bRefused) {
    strError = m_strFile +
               ": not replaced, the file there could not be read when the scan was "
               "opened. Move or mend it first.";
    return false;
  }
  CCorrections corrections = m_file;  // keeps the stamp's details
  std::copy(chEdge, chEdge + 4, corrections.m_chEdge);
  std::copy(chFrame, chFrame + 4, corrections.m_chFrame);
  corrections.m_bEdges = corrections.m_bFrames = true;
  corrections.m_nDpi = nDpi;
  corrections.m_lines = m_lines;
  corrections.m_details = details;
  if (const CResult<void> written = WriteCorrections(m_strFile, corrections); !written) {
    strError = written.Message();
    return false;
  }
  m_file = corrections;
  return true;
}
