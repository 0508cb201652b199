#pragma once
// Every message to the user goes through here: the standard message box with the program's
// caption "Grader", an exclamation icon and an OK button. Tests replace the boxes.

#include <QString>

#include <functional>

class QWidget;

enum class EMessageKind { Notice, ReplaceQuestion, SaveQuestion, YesNoQuestion };

// Shows a notice; strDetail, when given, is shown under the text (a file and the reason).
void GraderMessageBox(QWidget* pParent, const QString& strText,
                      const QString& strDetail = QString());
// Asks whether an existing file may be replaced; true for Yes.
bool GraderAskReplace(QWidget* pParent, const QString& strPath);
// Asks a question that Yes goes on with and No (the default) leaves; true for Yes.
bool GraderAskYesNo(QWidget* pParent, const QString& strText);

// Replaces the boxes: the hook gets the kind, the text and the detail, and answers a
// question with true for Yes. An empty hook restores the boxes.
using CMessageHook = std::function<bool(EMessageKind, const QString&, const QString&)>;
void SetMessageHook(CMessageHook hook);

// The usual question before unsaved work is dropped: Save, Discard or Cancel (the default).
enum class ESaveAnswer { Save, Discard, Cancel };
ESaveAnswer GraderAskSave(QWidget* pParent, const QString& strText);
// Replaces the question's box (without it the message hook answers: true for Save, false for
// Discard); an empty hook restores it.
using CSaveQuestionHook = std::function<ESaveAnswer(const QString&)>;
void SetSaveQuestionHook(CSaveQuestionHook hook);

// The application's hourglass cursor from construction to destruction.
class CWaitCursor {
public:
  CWaitCursor();
  virtual ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};
