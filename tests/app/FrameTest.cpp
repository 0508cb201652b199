/*
 * Tests the main frame and its form against the resource data: the caption follows the open scan,
 * the frame's place and size, the menus, shortcuts, prompts and toolbar, and where the form's
 * controls stand after dialog-unit conversion. Each TEST_F starts from CFrameFixture, which
 * supplies m_pFrame and m_pView. The plain TESTs check MulDiv rounding and
 * CGraderApp::ParseCommandLine with no frame. Several tests call QCoreApplication::processEvents
 * after show or after a signal, so pending layout has run before any geometry is read.
 */
#include "tests/app/QtTestEnvironment.h"

#include "app/AboutDlg.h"
#include "resources/CommandIds.h"
#include "resources/ControlIds.h"
#include "resources/DialogBuilder.h"
#include "resources/FrameResources.h"
#include "app/GraderApp.h"
#include "resources/ResourceIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

namespace {

using FrameTest = CFrameFixture;

// The caption carries the file name of the scan on show. Saving under a new name renames it, and
// an open that fails on a missing file drops back to the bare program title.
TEST_F(FrameTest, CaptionNamesTheOpenScan) {
  EXPECT_EQ(m_pFrame->windowTitle(), "Centrova");
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  EXPECT_EQ(m_pFrame->windowTitle(), "Centrova - stamp.bmp");
  ASSERT_TRUE(m_pView->SaveImageAs(CGraderView::ESaveKind::Source, PathInDir("copy.bmp")));
  EXPECT_EQ(m_pFrame->windowTitle(), "Centrova - copy.bmp");
  m_pView->OpenImageFile(PathInDir("missing.bmp"));
  EXPECT_EQ(m_pFrame->windowTitle(), "Centrova");
}

TEST_F(FrameTest, FrameStandsAt20And20AndShrinksToTheForm) {
  m_pFrame->show();
  EXPECT_EQ(m_pFrame->pos(), QPoint(20, 20));
  // The frame may come out smaller than DefaultSize but never larger, because it shrinks to fit
  // the form.
  const QSize defaultSize = CMainFrame::DefaultSize();
  EXPECT_LE(m_pFrame->width(), defaultSize.width());
  EXPECT_LE(m_pFrame->height(), defaultSize.height());
  // The whole form is visible, with no room to spare around it (once the scroll area has
  // handled its pending layout).
  QCoreApplication::processEvents();
  const QSize viewport = m_pView->viewport()->size();
  EXPECT_EQ(viewport, m_pView->FormSize());
}

TEST_F(FrameTest, MenuMatchesTheResource) {
  QStringList titles;
  for (const QAction* pMenuAction : m_pFrame->menuBar()->actions())
    titles << pMenuAction->text();
  EXPECT_EQ(titles, QStringList({"&File", "&Options", "&Edit", "&View", "&Help"}));
  // front() is the File menu, since the title check above has already fixed the menu order.
  const QMenu* pFile = m_pFrame->menuBar()->actions().front()->menu();
  QStringList items;
  for (const QAction* pItem : pFile->actions())
    items << (pItem->isSeparator() ? "-" : pItem->text());
  EXPECT_EQ(
      items,
      QStringList({"&Open Image File\tCtrl+O", "&Reload Image File\tCtrl+R", "Stamp &Details...",
                   "-", "Save &Source Image As\tCtrl+S", "Save &Measured Image\tCtrl+M",
                   "Save &Perf. Image as\tCtrl+G", "Save &Corrections", "-",
                   "&Print Certificate\tCtrl+P", "Print Pre&view\tCtrl+V", "P&rint Setup...",
                   "&Export Certificate as PDF...", "-", "Recent &Files", "-", "E&xit"}));
}

// A key bound to two actions is ambiguous and runs neither: each key has one owner.
TEST_F(FrameTest, EveryShortcutAMenuShowsRunsItsCommand) {
  // Returns the data() command id of the only action bound to the key: -1 when no action has it,
  // and -2 when two or more do. A shared key therefore shows up as a mismatch against the item's
  // own command.
  auto commandOf = [this](const QKeySequence& key) {
    int nFound = -1;
    for (QAction* pAction : m_pFrame->findChildren<QAction*>())
      if (pAction->shortcuts().contains(key))
        nFound = nFound == -1 ? pAction->data().toInt() : -2;
    return nFound;
  };
  int nShown = 0;
  for (const QAction* pMenuAction : m_pFrame->menuBar()->actions()) {
    for (const QAction* pItem : pMenuAction->menu()->actions()) {
      // Only items whose text holds a tab count. The part after the tab is parsed as portable
      // text, so "&Open Image File\tCtrl+O" yields Ctrl+O, which must run that same item's
      // command.
      const qsizetype nTab = pItem->text().indexOf('\t');
      if (nTab < 0)
        continue;
      const QKeySequence key(pItem->text().mid(nTab + 1), QKeySequence::PortableText);
      EXPECT_EQ(commandOf(key), pItem->data().toInt()) << pItem->text().toStdString();
      ++nShown;
    }
  }
  // The number of shortcuts shown across all menus. Adding or dropping an accelerator in any
  // menu's text changes it.
  EXPECT_EQ(nShown, 19);
  // Also covers keys that appear in no menu text, such as the single letters S and P, Shift+Ins
  // and Ctrl+N. Each must still reach exactly one command.
  const struct {
    const char* key;
    int command;
  } cases[] = {
      {"Ctrl+O", ID_FILE_OPEN},          {"Ctrl+R", ID_FILE_RELOAD},
      {"Ctrl+S", ID_FILE_SAVE_SOURCE},   {"Ctrl+M", ID_FILE_SAVE_MEASURED},
      {"Ctrl+G", ID_FILE_SAVE_PERF},     {"Ctrl+P", ID_FILE_PRINT},
      {"Ctrl+V", ID_FILE_PRINT_PREVIEW}, {"S", ID_SPECIFY_FEATURES},
      {"P", ID_OPTIONS_PERFORATIONS},    {"Shift+Ins", ID_EDIT_PASTE},
      {"Ctrl+N", ID_FILE_NEW},
  };
  for (const auto& c : cases)
    EXPECT_EQ(commandOf(QKeySequence(c.key)), c.command) << c.key;
  // Preferences showed "p", the same key as Perforations' "P": it shows none now.
  EXPECT_EQ(m_pFrame->GetAction(ID_EDIT_PREFERENCES)->text(), "Preferences");
}

// Each command's status tip is checked against its prompt, and PromptToolTip against its short
// tip. Preferences has a status prompt but an empty tip.
TEST_F(FrameTest, PromptsGoToTheStatusBarAndTooltips) {
  const struct {
    int command;
    const char* status;
    const char* tip;
  } cases[] = {
      {ID_FILE_OPEN, "Open an existing Image", "Open"},
      {ID_FILE_RELOAD, "Reload Current Image File", "Reload"},
      {ID_FILE_PRINT, "Print Certificate", "Print"},
      {ID_HELP_MANUAL, "Open Centrova Manual", "Manual"},
      {ID_EDIT_PREFERENCES, "Change Default Startup Properties", ""},
  };
  for (const auto& c : cases) {
    const QAction* pAction = m_pFrame->GetAction(c.command);
    ASSERT_NE(pAction, nullptr) << c.command;
    EXPECT_EQ(pAction->statusTip(), c.status) << c.command;
    EXPECT_EQ(PromptToolTip(c.command), c.tip) << c.command;
  }
  // Before any message arrives, the message pane reads "Ready".
  EXPECT_EQ(m_pFrame->GetMessagePane()->text(), "Ready");
  for (const QAction* pAction : m_pFrame->GetToolBar()->actions()) {
    if (!pAction->isSeparator()) {
      // Every toolbar button must have a tooltip, since the button is shown without text.
      EXPECT_FALSE(PromptToolTip(pAction->data().toInt()).empty()) << pAction->data().toInt();
    }
  }
}

// At the frame's own size every command's prompt fits the status bar uncut.
TEST_F(FrameTest, StatusPromptsHaveTheRoomOfTheWholeBar) {
  // The form is set up, the frame shown and events processed, so the pane's contentsRect is its
  // real on-screen width before any measuring.
  m_pView->OnInitialUpdate();
  m_pFrame->show();
  QCoreApplication::processEvents();
  const QLabel* pPane = m_pFrame->GetMessagePane();
  for (QAction* pAction : m_pFrame->findChildren<QAction*>()) {
    const QString strPrompt = pAction->statusTip();
    if (strPrompt.isEmpty())
      continue;
    // Each prompt goes through the view's StatusMessage signal. The pane's content width must then
    // be at least the prompt's advance in the pane's own font.
    emit m_pView->StatusMessage(strPrompt);
    QCoreApplication::processEvents();
    EXPECT_GE(pPane->contentsRect().width(), pPane->fontMetrics().horizontalAdvance(strPrompt))
        << strPrompt.toStdString();
  }
}

// A notice longer than the bar never widens the frame: the pane shows what fits, ending in
// "…", and its tip holds the whole text.
TEST_F(FrameTest, LongNoticesKeepTheFrameAndAreWholeInTheTip) {
  m_pView->OnInitialUpdate();
  m_pFrame->show();
  QCoreApplication::processEvents();
  // The width is taken before the long notice so the test can show the notice did not widen the
  // frame.
  const int nWidth = m_pFrame->width();
  const QString strLong =
      "Corrections applied from /home/collector/scans/a-very-long-folder-name/stamp.jpg."
      "centrova.json; placed by hand: left frame, bottom edge. Check: top frame (1 check; "
      "Options > Checks lists them).";
  emit m_pView->StatusMessage(strLong);
  QCoreApplication::processEvents();
  EXPECT_EQ(m_pFrame->width(), nWidth);
  // text() still returns the whole notice, and the tooltip repeats it in full.
  EXPECT_EQ(m_pFrame->GetMessagePane()->text(), strLong);
  EXPECT_EQ(m_pFrame->GetMessagePane()->toolTip(), strLong);
}

TEST_F(FrameTest, ToolbarHoldsEightButtonsInThreeGroups) {
  QList<int> commands;
  for (const QAction* pAction : m_pFrame->GetToolBar()->actions())
    commands << (pAction->isSeparator() ? 0 : pAction->data().toInt());
  EXPECT_EQ(commands, QList<int>({ID_FILE_OPEN, ID_FILE_RELOAD, 0, ID_FILE_SAVE_SOURCE,
                                  ID_FILE_SAVE_MEASURED, ID_FILE_SAVE_PERF, 0, ID_FILE_PRINT,
                                  ID_FILE_PRINT_PREVIEW, 0, ID_HELP_MANUAL}));
  for (const QAction* pAction : m_pFrame->GetToolBar()->actions()) {
    if (!pAction->isSeparator()) {
      EXPECT_FALSE(pAction->icon().isNull()) << pAction->data().toInt();
    }
  }
  EXPECT_TRUE(m_pFrame->GetToolBar()->isMovable());
  // View commands hide and show the bars with a check mark.
  m_pFrame->OnCommand(ID_VIEW_TOOLBAR);
  EXPECT_TRUE(m_pFrame->GetToolBar()->isHidden());
  EXPECT_FALSE(m_pFrame->GetAction(ID_VIEW_TOOLBAR)->isChecked());
  m_pFrame->OnCommand(ID_VIEW_TOOLBAR);
  EXPECT_TRUE(m_pFrame->GetAction(ID_VIEW_TOOLBAR)->isChecked());
}

TEST_F(FrameTest, FormControlsStandWhereTheDialogUnitsPutThem) {
  const CDialogTemplate* pForm = FindDialogTemplate(IDD_GRADER_FORM);
  ASSERT_NE(pForm, nullptr);
  const CDialogBuilder builder(*pForm);
  EXPECT_GT(builder.BaseUnitX(), 3);
  EXPECT_GT(builder.BaseUnitY(), 8);
  // The form is 310 x 331 dialog units. Widths scale by BaseUnitX/4 and heights by BaseUnitY/8, so
  // a base unit of 6 gives MulDiv(310, 6, 4) = 465 pixels.
  EXPECT_EQ(m_pView->FormSize(),
            QSize(MulDiv(310, builder.BaseUnitX(), 4), MulDiv(331, builder.BaseUnitY(), 8)));
  int nChecked = 0;
  for (std::size_t i = 0; i < pForm->m_nItems; ++i) {
    const CDialogItem& item = pForm->m_pItems[i];
    // IDC_STATIC labels have no id of their own to look up, so only controls with real ids are
    // compared.
    if (item.m_nId == IDC_STATIC)
      continue;
    const QWidget* pControl = m_pView->GetControl(item.m_nId);
    ASSERT_NE(pControl, nullptr) << item.m_nId;
    // Each control's geometry must equal its template rectangle mapped by the same builder that
    // laid out the form.
    EXPECT_EQ(pControl->geometry(),
              builder.MapDialogRect(item.m_nX, item.m_nY, item.m_nWidth, item.m_nHeight))
        << item.m_nId;
    ++nChecked;
  }
  // This count must change whenever the form template gains or loses a control with an id.
  EXPECT_EQ(nChecked, 28);  // 19 of the panel, 9 of the scan column
  // Never shown: the corrected-ratio box and its label, and "Actual".
  EXPECT_TRUE(m_pView->GetControl(IDC_CORRECTED)->isHidden());
  EXPECT_FALSE(m_pView->GetControl(IDC_CORRECTED)->isEnabled());
  int nHiddenLabels = 0;
  // Only labels whose text is exactly "Actual" or "Corrected" are counted, and both must be
  // hidden.
  for (const QLabel* pLabel : m_pView->widget()->findChildren<QLabel*>())
    if (pLabel->isHidden() && (pLabel->text() == "Actual" || pLabel->text() == "Corrected"))
      ++nHiddenLabels;
  EXPECT_EQ(nHiddenLabels, 2);
  // Read-only boxes: centred and sunken, the verdicts left-aligned without a border.
  const auto* pPercent = qobject_cast<CReadOnlyBox*>(m_pView->GetControl(IDC_HORZ_CENTERING));
  const auto* pVerdict = qobject_cast<CReadOnlyBox*>(m_pView->GetControl(IDC_HORZ_OFFSET));
  ASSERT_TRUE(pPercent && pVerdict);
  EXPECT_TRUE(pPercent->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(pPercent->frameShadow(), QFrame::Sunken);
  EXPECT_TRUE(pVerdict->alignment() & Qt::AlignLeft);
  EXPECT_EQ(pVerdict->frameShape(), QFrame::NoFrame);
  // Multi-line buttons wrap their words; the text itself is the resource's.
  const auto* pPrint = qobject_cast<QPushButton*>(m_pView->GetControl(IDC_PRINT_CERTIFICATE));
  // The resourceText property keeps the resource text with its leading spaces, while the shown
  // text has been wrapped onto several lines.
  EXPECT_EQ(pPrint->property("resourceText").toString(), "    Print Certificate");
  EXPECT_TRUE(pPrint->text().contains('\n'));
}

// MulDiv rounds a*b/c half away from zero. 331*13/8 = 537.875 gives 538, 1*6/4 = 1.5 gives 2,
// 3*13/8 gives 5 and -3*13/8 gives -5. A zero multiplier gives 0.
TEST(DialogUnits, ConvertLikeTheDialogManager) {
  const struct {
    int a, b, c, result;
  } cases[] = {{176, 6, 4, 264}, {331, 13, 8, 538}, {1, 6, 4, 2},
               {3, 13, 8, 5},    {-3, 13, 8, -5},   {7, 0, 4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << '*' << c.b << '/' << c.c;
}

TEST_F(FrameTest, AboutBoxShowsTheLogoAndVersion) {
  CAboutDlg about(m_pFrame.get());
  EXPECT_EQ(about.windowTitle(), "About Centrova");
  bool bVersion = false, bLogo = false;
  for (const QLabel* pLabel : about.findChildren<QLabel*>()) {
    // One label must show the version string and another a 64 x 64 pixmap. The flags are ORed over
    // all labels, so which label holds which does not matter.
    bVersion = bVersion || pLabel->text() == QString::fromUtf8("Centrova\u2122 v1.77.01");
    bLogo = bLogo || (!pLabel->pixmap().isNull() && pLabel->pixmap().size() == QSize(64, 64));
  }
  EXPECT_TRUE(bVersion);
  EXPECT_TRUE(bLogo);
  const auto buttons = about.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.front()->text(), "OK");
  EXPECT_TRUE(buttons.front()->isDefault());
  // OK is the only button and the default one, and the window has no close button, so OK is the
  // way out.
  EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(CommandLine, TakesNoSplashAndOneScan) {
  const struct {
    QStringList args;
    bool ok;
    bool splash;
    bool hasScan;
  } cases[] = {
      {{"centrova"}, true, true, false},
      {{"centrova", "--no-splash"}, true, false, false},
      {{"centrova", "--no-splash", "scan.bmp"}, true, false, true},
      {{"centrova", "scan.bmp", "--no-splash"}, true, false, true},
      {{"centrova", "--bogus"}, false, true, false},
      {{"centrova", "a.bmp", "b.bmp"}, false, true, true},
  };
  // Parsing fails on an unknown option or on a second path. The splash stays on unless --no-splash
  // is given, and the option may come before or after the path. Even on failure, a path already
  // read is kept.
  for (const auto& c : cases) {
    CStartupOptions options;
    QString strMessage;
    EXPECT_EQ(CGraderApp::ParseCommandLine(c.args, options, strMessage), c.ok)
        << c.args.join(' ').toStdString();
    EXPECT_EQ(options.m_view.m_bSplash, c.splash) << c.args.join(' ').toStdString();
    EXPECT_EQ(!options.m_strScanPath.empty(), c.hasScan) << c.args.join(' ').toStdString();
  }
  CStartupOptions options;
  QString strMessage;
  CGraderApp::ParseCommandLine({"centrova", "scan.bmp"}, options, strMessage);
  // A relative scan path is stored resolved against the current directory.
  EXPECT_EQ(options.m_strScanPath, QDir::current().filePath("scan.bmp").toStdString());
}

}  // namespace
