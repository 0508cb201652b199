/*
 * Builds the checks window as a wrapping summary label over a list with one item per check, and a
 * Close button under them. SetChecks replaces both the summary and the whole list on each call,
 * using CheckText to turn each check into one line. FirstPlace computes an opening rectangle from
 * the main window's frame and the screen's available area, and PlaceFirst applies it on the screen
 * the window is on, doing nothing when there is none.
 */
#include "app/ChecksWnd.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

CChecksWnd::CChecksWnd(QWidget* pParent) : QDialog(pParent) {
  setWindowTitle("Checks");
  m_pSummary = new QLabel(this);
  m_pSummary->setWordWrap(true);
  m_pList = new QListWidget(this);
  // Every sentence whole: wrapped, never elided, laid out again when the window is resized.
  m_pList->setWordWrap(true);
  m_pList->setTextElideMode(Qt::ElideNone);
  m_pList->setResizeMode(QListView::Adjust);
  m_pList->setUniformItemSizes(false);
  m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list is read, never picked from, so no item can be selected.
  m_pList->setSelectionMode(QAbstractItemView::NoSelection);
  m_pList->setSpacing(3);
  auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The box emits rejected for its Close button, which closes the dialog rather than rejecting it.
  connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(m_pSummary);
  pLayout->addWidget(m_pList);
  pLayout->addWidget(pButtons);
  resize(520, 300);
}

CChecksWnd::~CChecksWnd() = default;

QRect CChecksWnd::FirstPlace(QRect mainFrame, QRect available) {
  // Room for the title bar and frame around the inside.
  constexpr int kFrameTop = 30, kFrame = 8, kWidth = 520, kHeight = 220, kGap = 4;
  // Starts just right of the main frame. For example, a frame whose right edge is 999 gives 999 +
  // 1 + 4 + 8 = 1012.
  int nLeft = mainFrame.right() + 1 + kGap + kFrame;
  // Fewer than 320 pixels of room to the right: the window goes to the left edge of the available
  // area instead and may cover the main window.
  if (available.right() - nLeft < 320)
    nLeft = available.left() + kFrame;
  // Capped at 520 and at the room left. With available.right 1919 and left 1012, that is min(520,
  // 1919 - 8 - 1012 = 899) = 520.
  const int nWidth = std::min(kWidth, available.right() - kFrame - nLeft);
  // Sits on the foot of the area unless that would rise above the title bar room. With available
  // top 0 and bottom 1079: max(30, 1079 - 8 - 220 = 851) = 851, and the height becomes 1079 - 8 -
  // 851 = 220.
  const int nTop = std::max(available.top() + kFrameTop, available.bottom() - kFrame - kHeight);
  return QRect(nLeft, nTop, nWidth, available.bottom() - kFrame - nTop);
}

void CChecksWnd::PlaceFirst(QRect mainFrame) {
  if (const QScreen* pScreen = screen())
    setGeometry(FirstPlace(mainFrame, pScreen->availableGeometry()));
}

QString CChecksWnd::CheckText(const CCheck& check) {
  QString strLine =
      check.m_line ? QString::fromStdString(LineLabel(check.m_line->m_side, check.m_line->m_kind))
                   : QString("whole scan");
  // Only the first letter is raised, so "whole scan" reads "Whole scan" and a line label gets a
  // capital too.
  strLine[0] = strLine[0].toUpper();
  return strLine + ": " + QString::fromStdString(check.m_strMessage);
}

void CChecksWnd::SetChecks(const std::vector<CCheck>& checks) {
  m_pSummary->setText(checks.empty()
                          ? QString("Nothing in this measurement is doubtful.")
                          : QString("%1 check%2 on this measurement. Flagged lines are drawn "
                                    "dashed in magenta in the Identified Features window.")
                                .arg(checks.size())
                                .arg(checks.size() == 1 ? "" : "s"));
  m_pList->clear();
  for (const CCheck& check : checks) {
    auto* pItem = new QListWidgetItem(CheckText(check), m_pList);
    // The tip repeats the whole sentence, for when the window is too narrow to show it all at
    // once.
    pItem->setToolTip(pItem->text());
  }
}
