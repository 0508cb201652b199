#pragma once
// dialogs/: the desktop program's dialogs made from tables: feature codes, perforation
// measuring, and the template dialog the preferences dialog is built on.
//
// A modal dialog made from a dialog table: the controls come from the table, OK and Cancel
// run the handlers below, and the data exchange runs in either direction.

#include "dialogs/DataExchange.h"
#include "resources/DialogBuilder.h"
#include "resources/DialogTemplate.h"

#include <QDialog>

#include <map>

class CTemplateDialog : public QDialog {
  Q_OBJECT

public:
  CTemplateDialog(const CDialogTemplate& dialog, QWidget* pParent);
  ~CTemplateDialog() override;

  // Places the dialog at its table position over its owner, initialises it and runs it;
  // IDOK or IDCANCEL.
  int DoModal();
  // The framework's initialisation: the exchange toward the controls.
  virtual bool OnInitDialog();
  // Members to controls (false) or controls to members (true); false when a check failed.
  bool UpdateData(bool bSaveAndValidate = true);
  virtual void DoDataExchange(CDataExchange& dx);
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int nResult);

  QWidget* GetDlgItem(int nId) const;
  const CDialogBuilder& Builder() const { return m_builder; }
  const CDialogTemplate& Template() const { return m_dialog; }

  // The Escape key and the close box.
  void reject() override;
  void accept() override;

protected:
  // Replaces a control with another at the same place and in the same tab position.
  void ReplaceControl(int nId, QWidget* pReplacement);

  const CDialogTemplate& m_dialog;
  CDialogBuilder m_builder;
  std::map<int, QWidget*> m_controls;
};
