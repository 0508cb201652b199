/*
 * Moves values between dialog members and Qt controls in the direction chosen at construction:
 * with m_bSaveAndValidate set, each step reads its control into the member, otherwise it writes
 * the member into the control. The first failed check sets m_bFailed, shows its message through
 * the shared handler and gives focus back to the last field touched. Every later step then returns
 * at once. Each step records its control as the last field before reading it, which is the field
 * Fail focuses.
 */
#include "dialogs/DataExchange.h"

#include "resources/DialogBuilder.h"
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include <climits>

namespace {

// A function-local static, built on first use, so a handler can be set before any dialog exists.
CDialogMessageHandler& Handler() {
  static CDialogMessageHandler handler;
  return handler;
}

}  // namespace

void SetDialogMessageHandler(CDialogMessageHandler handler) { Handler() = std::move(handler); }

// A set handler takes every message. Without one, a warning box captioned with the program's title
// string is shown modally.
void DialogMessageBox(QWidget* pParent, const QString& strText) {
  if (Handler()) {
    Handler()(pParent, strText);
    return;
  }
  QMessageBox box(QMessageBox::Warning,
                  QString::fromStdString(LoadResourceString(AFX_IDS_APP_TITLE)), strText,
                  QMessageBox::Ok, pParent);
  box.exec();
}

// Accepts surrounding blanks, one sign and ASCII digits only. For example, "  -12 " gives -12,
// while "", "+", "1 2" and "1.5" return false and leave nValue unchanged.
bool ParseDialogInteger(const QString& strText, int& nValue) {
  const QString strTrimmed = strText.trimmed();
  qsizetype i = 0;
  bool bNegative = false;
  if (i < strTrimmed.size() && (strTrimmed[i] == '+' || strTrimmed[i] == '-')) {
    bNegative = strTrimmed[i] == '-';
    ++i;
  }
  if (i == strTrimmed.size())
    return false;
  long long nMagnitude = 0;
  for (; i < strTrimmed.size(); ++i) {
    const QChar ch = strTrimmed[i];
    if (ch < '0' || ch > '9')
      return false;
    // Growth stops once the magnitude passes INT_MAX + 1, so even a long run of digits cannot
    // overflow long long. Later characters are still checked, so "99999999999x" is refused.
    if (nMagnitude <= static_cast<long long>(INT_MAX) + 1)
      nMagnitude = nMagnitude * 10 + (ch.unicode() - '0');
  }
  const long long nSigned = bNegative ? -nMagnitude : nMagnitude;
  // INT_MAX + 1 is kept exactly so "-2147483648" gives INT_MIN. Anything larger clamps;
  // "99999999999" gives INT_MAX.
  nValue = nSigned > INT_MAX ? INT_MAX : nSigned < INT_MIN ? INT_MIN : static_cast<int>(nSigned);
  return true;
}

CDataExchange::CDataExchange(QWidget* pDialog, bool bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDialog(pDialog) {}

// Only a line edit gets its text selected. Any other last field just takes focus, and no field at
// all means the message alone.
void CDataExchange::Fail(const QString& strMessage) {
  m_bFailed = true;
  DialogMessageBox(m_pDialog, strMessage);
  if (m_pLastField == nullptr)
    return;
  m_pLastField->setFocus();
  if (auto* pEdit = qobject_cast<QLineEdit*>(m_pLastField))
    pEdit->selectAll();
}

// A control that is not a line edit still becomes the last field but is otherwise skipped, leaving
// the member unchanged.
void CDataExchange::Integer(QWidget* pControl, int& nValue) {
  if (m_bFailed)
    return;
  m_pLastField = pControl;
  auto* pEdit = qobject_cast<QLineEdit*>(pControl);
  if (pEdit == nullptr)
    return;
  if (!m_bSaveAndValidate) {
    pEdit->setText(QString::number(nValue));
    return;
  }
  int nRead = 0;
  // A failed read leaves the member as it was.
  if (!ParseDialogInteger(pEdit->text(), nRead)) {
    Fail(MSG_ENTER_INTEGER);
    return;
  }
  nValue = nRead;
}

// Checks a value already read, usually by Integer just before it on the same member. A failure
// focuses that earlier step's field.
void CDataExchange::Range(int nValue, int nMin, int nMax) {
  if (m_bFailed || !m_bSaveAndValidate)
    return;
  if (nValue < nMin || nValue > nMax)
    Fail(QString(MSG_ENTER_INTEGER_RANGE).arg(nMin).arg(nMax));
}

// Loading the control works exactly like Integer; only saving differs.
void CDataExchange::IntegerInRange(QWidget* pControl, int& nValue, int nMin, int nMax) {
  if (m_bFailed)
    return;
  if (!m_bSaveAndValidate) {
    Integer(pControl, nValue);
    return;
  }
  m_pLastField = pControl;
  auto* pEdit = qobject_cast<QLineEdit*>(pControl);
  if (pEdit == nullptr)
    return;
  int nRead = 0;
  const bool bNumber = ParseDialogInteger(pEdit->text(), nRead);
  if (bNumber && nRead >= nMin && nRead <= nMax) {
    nValue = nRead;
    return;
  }
  // The field is reset to the member before Fail selects it. For example, with a range of 1 to
  // 600, entering "0" shows the member's old value, selected, with the message naming 1 and 600.
  pEdit->setText(QString::number(nValue));
  Fail(bNumber ? QString(MSG_ENTER_INTEGER_RANGE).arg(nMin).arg(nMax) : QString(MSG_ENTER_INTEGER));
}

// Handles line edits and read-only boxes in both directions; any other control is skipped, though
// it still becomes the last field.
void CDataExchange::Text(QWidget* pControl, std::string& strValue) {
  if (m_bFailed)
    return;
  m_pLastField = pControl;
  if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) {
    if (m_bSaveAndValidate)
      strValue = pEdit->text().toStdString();
    else
      pEdit->setText(QString::fromStdString(strValue));
  } else if (auto* pBox = qobject_cast<CReadOnlyBox*>(pControl)) {
    if (m_bSaveAndValidate)
      strValue = pBox->text().toStdString();
    else
      pBox->SetText(QString::fromStdString(strValue));
  }
}

void CDataExchange::ListIndex(QWidget* pControl, int& nIndex) {
  if (m_bFailed)
    return;
  m_pLastField = pControl;
  auto* pList = qobject_cast<QComboBox*>(pControl);
  if (pList == nullptr)
    return;
  // Saving stores Qt's current index, which is -1 when the combo box has nothing selected.
  if (m_bSaveAndValidate)
    nIndex = pList->currentIndex();
  else
    pList->setCurrentIndex(nIndex);
}
