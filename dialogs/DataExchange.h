#pragma once
// Data exchange between a dialog's members and its controls, with the integer checks and
// messages of the original framework: a failed check shows its message, puts the focus on
// the field with its text selected, and stops the rest of the exchange.

#include <QString>

#include <functional>
#include <string>

class QWidget;

inline constexpr const char* MSG_ENTER_INTEGER = "Please enter an integer.";
inline constexpr const char* MSG_ENTER_INTEGER_RANGE = "Please enter an integer between %1 and %2.";

// A decimal integer as the exchange reads a field: blanks around it, an optional sign and at
// least one digit, nothing else. A number beyond the range of int gives its nearest end, which
// then fails any range check instead of wrapping.
bool ParseDialogInteger(const QString& strText, int& nValue);

class CDataExchange {
public:
  CDataExchange(QWidget* pDialog, bool bSaveAndValidate);
  virtual ~CDataExchange() = default;

  // Each step does nothing once a step before it has failed.
  void Integer(QWidget* pControl, int& nValue);
  void Range(int nValue, int nMin, int nMax);
  // Integer and Range in one step that changes the member only when both checks pass; a
  // refused entry is replaced in the field by the member's last valid value.
  void IntegerInRange(QWidget* pControl, int& nValue, int nMin, int nMax);
  void Text(QWidget* pControl, std::string& strValue);
  void ListIndex(QWidget* pControl, int& nIndex);

  bool m_bSaveAndValidate;
  bool m_bFailed = false;

private:
  void Fail(const QString& strMessage);

  QWidget* m_pDialog;
  QWidget* m_pLastField = nullptr;
};

// Every message of the dialogs goes through one handler. The program sets it to its own
// message helper; without one, the standard box with the program's caption is shown.
using CDialogMessageHandler = std::function<void(QWidget* pParent, const QString& strText)>;
void SetDialogMessageHandler(CDialogMessageHandler handler);
void DialogMessageBox(QWidget* pParent, const QString& strText);
