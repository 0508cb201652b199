/*
 * Sends every message either to a test hook or to a modal QMessageBox. Each hook is a
 * function-local static replaced through its setter; an empty std::function converts to false, so
 * the box is used again. The save question tries its own hook, then the general hook, then the
 * box. RunBox takes every override cursor off for as long as the box is open and afterwards pushes
 * the same number back.
 */
#include "app/UserMessages.h"

#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

namespace {

// A function-local static is built on first use, so a hook set before any message is shown is
// already in place when a message comes.
CMessageHook& Hook() {
  static CMessageHook hook;
  return hook;
}

// A message box shows the arrow even while a long command holds the hourglass.
class CArrowWhileAsking {
public:
  CArrowWhileAsking() {
    // Override cursors form a stack, and each restore pops one level; counting the pops lets the
    // destructor push back as many. Every level comes back as the wait cursor, whatever shape it
    // had before.
    while (QApplication::overrideCursor() != nullptr) {
      QApplication::restoreOverrideCursor();
      ++m_nRestored;
    }
  }
  ~CArrowWhileAsking() {
    for (int i = 0; i < m_nRestored; ++i)
      QApplication::setOverrideCursor(Qt::WaitCursor);
  }

private:
  int m_nRestored = 0;
};

int RunBox(QWidget* pParent, const QString& strText, const QString& strDetail,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  // Lives until RunBox returns, so the cursors come back only after exec has ended.
  CArrowWhileAsking arrow;
  QMessageBox box(QMessageBox::Warning,
                  QString::fromStdString(LoadResourceString(AFX_IDS_APP_TITLE)), strText, buttons,
                  pParent);
  box.setDefaultButton(defaultButton);
  if (!strDetail.isEmpty())
    box.setInformativeText(strDetail);
  return box.exec();
}

}  // namespace

void SetMessageHook(CMessageHook hook) { Hook() = std::move(hook); }

void GraderMessageBox(QWidget* pParent, const QString& strText, const QString& strDetail) {
  if (Hook()) {
    // For a notice the hook's answer is ignored.
    Hook()(EMessageKind::Notice, strText, strDetail);
    return;
  }
  RunBox(pParent, strText, strDetail, QMessageBox::Ok, QMessageBox::Ok);
}

bool GraderAskReplace(QWidget* pParent, const QString& strPath) {
  const QString strText = QString("%1 already exists.\nDo you want to replace it?").arg(strPath);
  if (Hook())
    return Hook()(EMessageKind::ReplaceQuestion, strText, QString());
  // No is the default button, so Enter without a choice answers false.
  return RunBox(pParent, strText, QString(), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool GraderAskYesNo(QWidget* pParent, const QString& strText) {
  if (Hook())
    return Hook()(EMessageKind::YesNoQuestion, strText, QString());
  return RunBox(pParent, strText, QString(), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

namespace {
CSaveQuestionHook& SaveHook() {
  static CSaveQuestionHook hook;
  return hook;
}
}  // namespace

void SetSaveQuestionHook(CSaveQuestionHook hook) { SaveHook() = std::move(hook); }

ESaveAnswer GraderAskSave(QWidget* pParent, const QString& strText) {
  if (SaveHook())
    return SaveHook()(strText);
  // Through the general hook, true maps to Save and false to Discard; Cancel can never come from
  // it.
  if (Hook())
    return Hook()(EMessageKind::SaveQuestion, strText, QString()) ? ESaveAnswer::Save
                                                                  : ESaveAnswer::Discard;
  switch (RunBox(pParent, strText, QString(),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                 QMessageBox::Cancel)) {
    case QMessageBox::Save:
      return ESaveAnswer::Save;
    case QMessageBox::Discard:
      return ESaveAnswer::Discard;
    // Cancel and any other result of exec, such as the box being closed, count as Cancel.
    default:
      return ESaveAnswer::Cancel;
  }
}

// Each wait cursor pushes one level and its destructor pops one, so nested ones unwind in reverse
// order.
CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }
