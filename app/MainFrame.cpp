#include "app/MainFrame.h"

#include "app/AboutDlg.h"
#include "resources/CommandIds.h"
#include "resources/DialogBuilder.h"
#include "resources/FrameResources.h"
#include "app/GraderDoc.h"
#include "certificate/CertificatePrint.h"
#include "resources/ResourceIds.h"
#include "preferences/Preferences.h"

#include <QAction>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

QString FromResource(const std::string& strText) { return QString::fromStdString(strText); }

// The status bar's message: never wider than the bar gives it, a text too long for it ending
// in "…" with the whole text in its tip.
class CMessagePane : public QLabel {
public:
  explicit CMessagePane(const QString& strText) : QLabel(strText) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString strShown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          strShown, foregroundRole());
  }
};

}  // namespace

CMainFrame::CMainFrame(CGraderDoc* pDoc, const CViewOptions& options, QWidget* pParent)
    : QMainWindow(pParent), m_pDoc(pDoc) {
  setObjectName("CMainFrame");
  PreCreateWindow();
  OnCreate();
  m_pView = new CGraderView(options, this);
  setCentralWidget(m_pView);
  connect(m_pView, &CGraderView::StateChanged, this, &CMainFrame::UpdateCommandUI);
  connect(m_pView, &CGraderView::StatusMessage, this, &CMainFrame::SetMessageText);
  connect(m_pView, &CGraderView::StateChanged, this, &CMainFrame::UpdateTitle);
  m_pView->WatchForDrops(this);
  UpdateCommandUI();
  UpdateTitle();
}

CMainFrame::~CMainFrame() {
  // The view goes first, releasing every image and window, while the frame is still whole.
  if (m_pView != nullptr) {
    disconnect(m_pView, nullptr, this, nullptr);
    delete m_pView;
    m_pView = nullptr;
  }
}

QSize CMainFrame::DefaultSize() {
  // The original system's default for a new main window: three quarters of the screen.
  const QScreen* pScreen = QGuiApplication::primaryScreen();
  const QSize screen = pScreen != nullptr ? pScreen->geometry().size() : QSize(1024, 768);
  return QSize(screen.width() * 3 / 4, screen.height() * 3 / 4);
}

void CMainFrame::PreCreateWindow() {
  const std::string strDocument =
      FromResource(LoadResourceString(IDR_MAINFRAME)).section('\n', 1, 1).toStdString();
  setWindowTitle(QString::fromStdString(strDocument) + " - ");
  setWindowIcon(LoadIconResource(IDR_MAINFRAME));
  resize(DefaultSize());
  move(20, 20);
}

bool CMainFrame::OnCreate() {
  CreateMenu();
  // Every part is made even when one falls short, so that nothing later meets a hole: a
  // toolbar without its pictures shows the buttons' names.
  const bool bToolBar = CreateToolBar();
  const bool bStatusBar = CreateStatusBar();
  CreateAccelerators();
  for (std::size_t i = 0; i < g_nHiddenCommands; ++i)
    addAction(MakeAction(g_hiddenCommands[i], QString()));
  return bToolBar && bStatusBar;
}

QAction* CMainFrame::MakeAction(int nCommand, const QString& strText) {
  if (QAction* pAction = GetAction(nCommand)) {
    if (pAction->text().isEmpty())
      pAction->setText(strText);
    return pAction;
  }
  auto* pAction = new QAction(strText, this);
  pAction->setData(nCommand);
  pAction->setStatusTip(FromResource(PromptStatusText(nCommand)));
  const QString strTip = FromResource(PromptToolTip(nCommand));
  pAction->setToolTip(strTip);
  pAction->setIconVisibleInMenu(false);
  connect(pAction, &QAction::triggered, this, [this, nCommand] { OnCommand(nCommand); });
  m_actions[nCommand] = pAction;
  return pAction;
}

QAction* CMainFrame::GetAction(int nCommand) const {
  const auto it = m_actions.find(nCommand);
  return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenu() {
  for (std::size_t i = 0; i < g_nMenuMain; ++i) {
    const CMenuPopup& popup = g_menuMain[i];
    QMenu* pMenu = menuBar()->addMenu(QString::fromUtf8(popup.m_pszTitle));
    connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    for (std::size_t j = 0; j < popup.m_nItems; ++j) {
      const CMenuItem& item = popup.m_pItems[j];
      if (item.m_nCommand == 0) {
        pMenu->addSeparator();
        continue;
      }
      if (item.m_nCommand == ID_FILE_MRU_FILE1) {
        CreateRecentFilesMenu(pMenu->addMenu(QString::fromUtf8(item.m_pszText)));
        continue;
      }
      // The key names after the tab are shown as written; only the accelerators act.
      QAction* pAction = MakeAction(item.m_nCommand, QString::fromUtf8(item.m_pszText));
      pAction->setEnabled(!(item.m_nState & (MF_GRAYED | MF_DISABLED)));
      AddShownShortcut(pAction);
      pMenu->addAction(pAction);
    }
  }
  for (const int nCommand : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})
    GetAction(nCommand)->setCheckable(true);
}

void CMainFrame::CreateRecentFilesMenu(QMenu* pMenu) {
  m_pRecentMenu = pMenu;
  for (int i = 0; i < static_cast<int>(RECENT_FILE_COUNT); ++i)
    pMenu->addAction(MakeAction(ID_FILE_MRU_FILE1 + i, QString()));
  connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateRecentFilesMenu);
  UpdateRecentFilesMenu();
}

void CMainFrame::UpdateRecentFilesMenu() {
  const std::vector<std::string> none;
  const std::vector<std::string>& recent = m_pView != nullptr ? m_pView->RecentFiles() : none;
  for (int i = 0; i < static_cast<int>(RECENT_FILE_COUNT); ++i) {
    QAction* pAction = GetAction(ID_FILE_MRU_FILE1 + i);
    const bool bUsed = static_cast<std::size_t>(i) < recent.size();
    pAction->setVisible(bUsed);
    if (bUsed)
      pAction->setText(QString("&%1 %2").arg(i + 1).arg(
          QDir::toNativeSeparators(QString::fromStdString(recent[i])).replace('&', "&&")));
  }
  if (m_pRecentMenu != nullptr)
    m_pRecentMenu->setEnabled(!recent.empty());
}

bool CMainFrame::CreateToolBar() {
  // Without its picture strip the toolbar still exists, its buttons showing their names.
  const QPixmap strip = LoadBitmapResource(IDR_MAINFRAME);
  m_pToolBar = new QToolBar(this);
  m_pToolBar->setObjectName("ToolBar128");
  m_pToolBar->setIconSize(QSize(TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE));
  m_pToolBar->setMovable(true);
  m_pToolBar->setFloatable(true);
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  int nImage = 0;
  for (std::size_t i = 0; i < g_nToolbarMain; ++i) {
    const int nCommand = g_toolbarMain[i];
    if (nCommand == 0) {
      m_pToolBar->addSeparator();
      continue;
    }
    QAction* pAction = MakeAction(nCommand, QString());
    if (!strip.isNull())
      pAction->setIcon(QIcon(
          strip.copy(nImage * TOOLBAR_IMAGE_SIZE, 0, TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE)));
    else if (pAction->text().isEmpty())
      pAction->setText(FromResource(PromptToolTip(nCommand)));
    ++nImage;
    m_pToolBar->addAction(pAction);
    // A prompt without a tooltip part shows no tooltip (Qt would fall back to the text).
    if (QWidget* pButton = m_pToolBar->widgetForAction(pAction))
      pButton->installEventFilter(this);
  }
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
  return !strip.isNull();
}

bool CMainFrame::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (pEvent->type() == QEvent::ToolTip) {
    if (auto* pButton = qobject_cast<QToolButton*>(pObject)) {
      const QAction* pAction = pButton->defaultAction();
      if (pAction != nullptr && PromptToolTip(pAction->data().toInt()).empty())
        return true;
    }
  }
  return QMainWindow::eventFilter(pObject, pEvent);
}

bool CMainFrame::CreateStatusBar() {
  QStatusBar* pBar = statusBar();
  m_pMessagePane = new CMessagePane(FromResource(LoadResourceString(AFX_IDS_IDLEMESSAGE)));
  // The lock keys' state cannot be read portably: their panes would stay empty and take the
  // prompts' room, so the message pane has the whole bar.
  pBar->addWidget(m_pMessagePane, 1);
  return true;
}

void CMainFrame::CreateAccelerators() {
  for (std::size_t i = 0; i < g_nAccelMain; ++i) {
    const CAccelerator& accel = g_accelMain[i];
    const QKeySequence key(QString::fromUtf8(accel.m_pszKey), QKeySequence::PortableText);
    // A key a menu item shows belongs to that item alone: a second owner would make it
    // ambiguous, and then neither acts.
    if (ShortcutOwner(key) != nullptr)
      continue;
    if (QAction* pAction = GetAction(accel.m_nCommand)) {
      QList<QKeySequence> keys = pAction->shortcuts();
      keys << key;
      pAction->setShortcuts(keys);
      pAction->setShortcutContext(Qt::ApplicationShortcut);
      continue;
    }
    // Keys of commands nothing handles: the key is taken and nothing happens.
    auto* pAction = new QAction(this);
    pAction->setData(accel.m_nCommand);
    pAction->setShortcut(key);
    pAction->setShortcutContext(Qt::ApplicationShortcut);
    m_actions[accel.m_nCommand] = pAction;
    addAction(pAction);
  }
}

void CMainFrame::SetMessageText(const QString& strText) {
  m_pMessagePane->setText(strText.isEmpty() ? FromResource(LoadResourceString(AFX_IDS_IDLEMESSAGE))
                                            : strText);
  // The pane is as narrow as the form: a message it cuts short is whole in its tip.
  m_pMessagePane->setToolTip(strText);
}

void CMainFrame::OnCommand(int nCommand) {
  switch (nCommand) {
    case ID_APP_ABOUT: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case ID_FILE_PRINT_SETUP:
      RunPrintSetup(m_pView->Printer(), this);
      break;
    case ID_APP_EXIT:
      close();
      break;
    case ID_VIEW_TOOLBAR:
      if (m_pToolBar != nullptr)
        m_pToolBar->setHidden(!m_pToolBar->isHidden());
      break;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setHidden(!statusBar()->isHidden());
      break;
    default:
      if (m_pView != nullptr)
        m_pView->OnCmdMsg(nCommand);
      break;
  }
  UpdateCommandUI();
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
  if (m_pView != nullptr && !m_pView->MaybeSaveCorrections()) {
    pEvent->ignore();
    return;
  }
  QMainWindow::closeEvent(pEvent);
}

void CMainFrame::UpdateCommandUI() {
  UpdateRecentFilesMenu();
  for (const auto& [nCommand, pAction] : m_actions) {
    if (nCommand == ID_VIEW_TOOLBAR) {
      pAction->setEnabled(m_pToolBar != nullptr);
      pAction->setChecked(m_pToolBar != nullptr && !m_pToolBar->isHidden());
      continue;
    }
    if (nCommand == ID_VIEW_STATUS_BAR) {
      pAction->setChecked(!statusBar()->isHidden());
      continue;
    }
    CCmdUI state(nCommand);
    if (m_pView != nullptr && m_pView->OnUpdateCmdUI(&state))
      pAction->setEnabled(state.m_bEnabled);
  }
}

void CMainFrame::AddShownShortcut(QAction* pAction) {
  // The key a menu item names after its tab is the key that runs it, in every window of the
  // program: the image windows and the checks list too.
  const QString strText = pAction->text();
  const qsizetype nTab = strText.indexOf('\t');
  if (nTab < 0)
    return;
  const QKeySequence key(strText.mid(nTab + 1), QKeySequence::PortableText);
  if (key.isEmpty() || ShortcutOwner(key) != nullptr)
    return;
  QList<QKeySequence> keys = pAction->shortcuts();
  keys << key;
  pAction->setShortcuts(keys);
  pAction->setShortcutContext(Qt::ApplicationShortcut);
}

QAction* CMainFrame::ShortcutOwner(const QKeySequence& key) const {
  for (const auto& [nCommand, pAction] : m_actions)
    if (pAction->shortcuts().contains(key))
      return pAction;
  return nullptr;
}

void CMainFrame::UpdateTitle() {
  const QString strProgram = FromResource(LoadResourceString(IDR_MAINFRAME)).section('\n', 1, 1);
  const QString strScan =
      m_pView != nullptr && m_pView->m_bImageLoaded
          ? QFileInfo(QString::fromStdString(m_pView->m_strImagePath)).fileName()
          : QString();
  setWindowTitle(strScan.isEmpty() ? strProgram : strProgram + " - " + strScan);
}
