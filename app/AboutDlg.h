#pragma once
// The About box, dialog 100: the logo, the product name with its version, and OK.

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

public:
  explicit CAboutDlg(QWidget* pParent = nullptr);
};
