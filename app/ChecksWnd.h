#pragma once
// A small window listing the checks of the last measurement: the line each names and the
// sentence that says why it is doubtful. It shows what it is given and keeps no figures.

#include "grading/Checks.h"

#include <QDialog>
#include <QRect>

#include <vector>

class QLabel;
class QListWidget;

class CChecksWnd : public QDialog {
  Q_OBJECT

public:
  explicit CChecksWnd(QWidget* pParent = nullptr);
  ~CChecksWnd() override;

  void SetChecks(const std::vector<CCheck>& checks);
  // Where the window first opens: at the foot of the available area, right of the main
  // window when there is room, so that the form stays in view.
  static QRect FirstPlace(QRect mainFrame, QRect available);
  void PlaceFirst(QRect mainFrame);

  // "Bottom frame: The bottom frame is tilted ..." or "Whole scan: ...".
  static QString CheckText(const CCheck& check);

  QLabel* m_pSummary = nullptr;
  QListWidget* m_pList = nullptr;
};
