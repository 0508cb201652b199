#pragma once
// The Stamp Details dialog: country, catalogue number and a free note about the stamp.

#include "dialogs/TemplateDialog.h"
#include "grading/StampDetails.h"

class CStampDetailsDlg : public CTemplateDialog {
  Q_OBJECT

public:
  explicit CStampDetailsDlg(const CStampDetails& details, QWidget* pParent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

  // What the fields held when OK was pressed, blanks at either end taken off.
  CStampDetails m_details;
};
