#pragma once
// The main frame: menu, docking toolbar and status bar around the form view. Creates every
// action from the resource tables, routes commands to the view (or handles the few of its
// own) and updates every command's enabled state from the view's two flags.

#include "app/GraderView.h"

#include <QMainWindow>

#include <map>

class CGraderDoc;
class QAction;
class QLabel;
class QKeySequence;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT

public:
  CMainFrame(CGraderDoc* pDoc, const CViewOptions& options, QWidget* pParent = nullptr);
  ~CMainFrame() override;

  CGraderView* GetView() const { return m_pView; }
  QAction* GetAction(int nCommand) const;
  QToolBar* GetToolBar() const { return m_pToolBar; }
  QLabel* GetMessagePane() const { return m_pMessagePane; }

  // Runs a command: the frame's own, else the view's.
  void OnCommand(int nCommand);
  // Sets every command's enabled and check state.
  void UpdateCommandUI();
  // "Centrova - stamp.jpg" while a scan is open, else the program's name.
  void UpdateTitle();
  // The action a key runs, nullptr when none.
  QAction* ShortcutOwner(const QKeySequence& key) const;

  // The size the frame has before the view shrinks it to the form.
  static QSize DefaultSize();

protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;
  // Unsaved corrections are offered for saving first; Cancel keeps the program running.
  void closeEvent(QCloseEvent* pEvent) override;

private:
  void PreCreateWindow();
  bool OnCreate();
  void CreateMenu();
  bool CreateToolBar();
  bool CreateStatusBar();
  void CreateAccelerators();
  QAction* MakeAction(int nCommand, const QString& strText);
  void AddShownShortcut(QAction* pAction);
  void SetMessageText(const QString& strText);

  CGraderDoc* m_pDoc = nullptr;  // not owned
  CGraderView* m_pView = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QLabel* m_pMessagePane = nullptr;
  std::map<int, QAction*> m_actions;
};
