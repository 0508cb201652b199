/*
 * Builds a fixed-size Qt dialog from a dialog table and runs it. The constructor creates the
 * controls into m_controls, keyed by id, and wires the OK and Cancel buttons to OnOK and OnCancel.
 * DoModal positions the dialog, runs OnInitDialog and then the event loop. OK copies controls to
 * members through UpdateData and closes only when no check failed, and Qt's accept and reject are
 * routed through the same handlers.
 */
#include "dialogs/TemplateDialog.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogTables.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

CTemplateDialog::CTemplateDialog(const CDialogTemplate& dialog, QWidget* pParent)
    : QDialog(pParent), m_dialog(dialog), m_builder(dialog) {
  RegisterDialogTemplate(&dialog);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (dialog.m_nStyle & DLG_SYSMENU)
    flags |= Qt::WindowCloseButtonHint;
  setWindowFlags(flags);
  setWindowTitle(QString::fromUtf8(dialog.m_pszCaption));
  // The controls are built before the buttons are looked up below, and derived constructors that
  // call GetDlgItem rely on this map being filled already.
  m_controls = m_builder.Build(this);
  setFixedSize(m_builder.DialogSize());
  if (auto* pOk = qobject_cast<QAbstractButton*>(GetDlgItem(IDOK)))
    connect(pOk, &QAbstractButton::clicked, this, [this] { OnOK(); });
  if (auto* pCancel = qobject_cast<QAbstractButton*>(GetDlgItem(IDCANCEL)))
    connect(pCancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
}

CTemplateDialog::~CTemplateDialog() = default;

QWidget* CTemplateDialog::GetDlgItem(int nId) const {
  const auto it = m_controls.find(nId);
  return it == m_controls.end() ? nullptr : it->second;
}

void CTemplateDialog::ReplaceControl(int nId, QWidget* pReplacement) {
  QWidget* pOld = GetDlgItem(nId);
  if (pOld == nullptr)
    return;
  pReplacement->setParent(this);
  pReplacement->setGeometry(pOld->geometry());
  pReplacement->setProperty("controlId", nId);
  pReplacement->setEnabled(pOld->isEnabled());
  pReplacement->setVisible(!pOld->isHidden());
  pReplacement->stackUnder(pOld);
  // The tab order follows the table, as the original dialog manager's does.
  QWidget::setTabOrder(pOld, pReplacement);
  // The map points at the new control before the old one is deleted, so GetDlgItem never returns
  // the deleted widget. An unknown id returns early and leaves pReplacement without a parent.
  m_controls[nId] = pReplacement;
  delete pOld;
}

int CTemplateDialog::DoModal() {
  if (QWidget* pOwner = parentWidget()) {
    const QRect offset = m_builder.MapDialogRect(DIALOG_OPEN_X, DIALOG_OPEN_Y, 0, 0);
    QPoint position = pOwner->window()->mapToGlobal(QPoint(0, 0)) + offset.topLeft();
    // Kept on the owner's screen, whatever the owner's size.
    if (const QScreen* pScreen = pOwner->screen()) {
      const QRect room = pScreen->availableGeometry();
      // Clamps into the screen's free area: with room from 0 to 1919 and a width of 400, x = 1700
      // becomes 1519. A dialog wider than the room keeps its left edge at room.left().
      position.setX(std::max(room.left(), std::min(position.x(), room.right() - width())));
      position.setY(std::max(room.top(), std::min(position.y(), room.bottom() - height())));
    }
    move(position);
  }
  OnInitDialog();
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CTemplateDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool CTemplateDialog::UpdateData(bool bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(dx);
  return !dx.m_bFailed;
}

void CTemplateDialog::DoDataExchange(CDataExchange&) {}

void CTemplateDialog::OnOK() {
  // A failed check leaves the dialog open with the user's entries.
  if (!UpdateData(true))
    return;
  EndDialog(IDOK);
}

void CTemplateDialog::OnCancel() { EndDialog(IDCANCEL); }

void CTemplateDialog::EndDialog(int nResult) {
  done(nResult == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the close box reach the same handler as the Cancel button. EndDialog finishes through
// done(), which does not call accept or reject again, so there is no loop.
void CTemplateDialog::reject() { OnCancel(); }

void CTemplateDialog::accept() { OnOK(); }
