#include "app/AboutDlg.h"

#include "resources/ControlIds.h"
#include "resources/DialogBuilder.h"
#include "resources/ResourceIds.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
  const CDialogTemplate* pTemplate = FindDialogTemplate(IDD_ABOUTBOX);
  if (pTemplate == nullptr)
    return;
  // A caption and a modal frame, no system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QString::fromUtf8(pTemplate->m_pszCaption));
  const CDialogBuilder builder(*pTemplate);
  const auto controls = builder.Build(this);
  setFixedSize(builder.DialogSize());
  // OK and the Escape key (QDialog's reject) close it.
  const auto it = controls.find(IDOK);
  if (it != controls.end()) {
    if (auto* pOk = qobject_cast<QPushButton*>(it->second)) {
      connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
      pOk->setFocus();
    }
  }
}
