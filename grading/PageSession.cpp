#include "grading/PageSession.h"

CResult<void> CPageSession::Open(const std::string& strPath, const CScanRequest& request,
                                 bool bGradeTouching) {
  CResult<CPage> opened = OpenPage(strPath, request.m_nDpi);
  if (!opened)
    return CResult<void>::Failure(opened.Message());
  CPage& page = opened.Value();
  std::vector<CStampEntry> stamps(page.StampCount());
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    CStampEntry& entry = stamps[i];
    entry.m_stamp = page.Stamp(i);
    entry.m_strRefusal = StampRefusal(entry.m_stamp, bGradeTouching);
    entry.m_pImage = TakeStampImage(page, i);
    if (entry.m_pImage == nullptr)
      return CResult<void>::Failure("not enough memory");
    if (!entry.m_strRefusal.empty())
      continue;
    auto pCopy = std::make_unique<CStampImage>();
    pCopy->CopyFrom(*entry.m_pImage);
    CScanRequest stampRequest = request;
    stampRequest.m_strPath = strPath;
    entry.m_pGrading = GradeScanImage(stampRequest, std::move(pCopy));
  }
  m_strPath = strPath;
  m_pPage = page.m_bWhole ? nullptr : std::move(page.m_pImage);
  m_stamps = std::move(stamps);
  m_nCurrent = 0;
  return {};
}

bool CPageSession::SetCurrent(std::size_t nIndex) {
  if (nIndex >= m_stamps.size())
    return false;
  m_nCurrent = nIndex;
  return true;
}

std::unique_ptr<CStampImage> CPageSession::CurrentImage() const {
  if (m_nCurrent >= m_stamps.size() || m_stamps[m_nCurrent].m_pImage == nullptr)
    return nullptr;
  auto pCopy = std::make_unique<CStampImage>();
  pCopy->CopyFrom(*m_stamps[m_nCurrent].m_pImage);
  return pCopy;
}
