/*
 * Fills the Stamp Details dialog's country, catalogue and note fields from m_details and reads
 * them back. Each of those fields that is a line edit is capped at 500 characters, and on reading,
 * spaces and tabs are stripped from both ends of each value.
 */
#include "dialogs/StampDetailsDlg.h"

#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"

#include <QLineEdit>

namespace {

// Only spaces and tabs count as blanks. An empty or all-blank string becomes empty; otherwise "
// GB 12\t" becomes "GB 12".
void Trim(std::string& strText) {
  const std::size_t nFirst = strText.find_first_not_of(" \t");
  if (nFirst == std::string::npos) {
    strText.clear();
    return;
  }
  strText = strText.substr(nFirst, strText.find_last_not_of(" \t") - nFirst + 1);
}

}  // namespace

CStampDetailsDlg::CStampDetailsDlg(const CStampDetails& details, QWidget* pParent)
    : CTemplateDialog(StampDetailsTemplate(), pParent), m_details(details) {
  for (const int nId : {IDC_SD_COUNTRY, IDC_SD_CATALOGUE, IDC_SD_NOTE})
    if (auto* pEdit = qobject_cast<QLineEdit*>(GetDlgItem(nId)))
      pEdit->setMaxLength(500);
}

bool CStampDetailsDlg::OnInitDialog() {
  UpdateData(false);
  if (QWidget* pFirst = GetDlgItem(IDC_SD_COUNTRY))
    pFirst->setFocus();
  return true;
}

void CStampDetailsDlg::DoDataExchange(CDataExchange& dx) {
  dx.Text(GetDlgItem(IDC_SD_COUNTRY), m_details.m_strCountry);
  dx.Text(GetDlgItem(IDC_SD_CATALOGUE), m_details.m_strCatalogue);
  dx.Text(GetDlgItem(IDC_SD_NOTE), m_details.m_strNote);
  if (dx.m_bSaveAndValidate) {
    Trim(m_details.m_strCountry);
    Trim(m_details.m_strCatalogue);
    Trim(m_details.m_strNote);
  }
}
