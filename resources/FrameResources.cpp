/*
 * Defines the main frame's menu, accelerators, toolbar, hidden commands and string table as
 * constant arrays. Each count is taken by std::size right beside its array, where the bound is
 * known. Menu popups point at per-menu item arrays in which a zero command with a null text is a
 * separator. The string table maps a number to text. For a command, that text is a prompt: the
 * part before the first newline is the status-bar text and the part after it is the tooltip.
 * PromptStatusText and PromptToolTip split a prompt apart through LoadResourceString.
 */
#include "resources/FrameResources.h"

#include "resources/CommandIds.h"
#include "resources/ResourceIds.h"

#include <iterator>
#include <map>

namespace {

// An ampersand marks the item's mnemonic letter. ID_FILE_MRU_FILE1 stands for the whole
// recent-files list. The frame makes it a submenu, and later entries are reached as
// ID_FILE_MRU_FILE1 plus an offset.
const CMenuItem g_fileMenu[] = {
    {ID_FILE_OPEN, "&Open Image File\tCtrl+O", MF_ENABLED},
    {ID_FILE_RELOAD, "&Reload Image File\tCtrl+R", MF_GRAYED},
    {ID_FILE_STAMP_DETAILS, "Stamp &Details...", MF_GRAYED},
    {0, nullptr, 0},
    {ID_FILE_SAVE_SOURCE, "Save &Source Image As\tCtrl+S", MF_GRAYED},
    {ID_FILE_SAVE_MEASURED, "Save &Measured Image\tCtrl+M", MF_GRAYED},
    {ID_FILE_SAVE_PERF, "Save &Perf. Image as\tCtrl+G", MF_GRAYED},
    {ID_FILE_SAVE_CORRECTIONS, "Save &Corrections", MF_GRAYED},
    {0, nullptr, 0},
    {ID_FILE_PRINT, "&Print Certificate\tCtrl+P", MF_GRAYED},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view\tCtrl+V", MF_GRAYED},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", MF_ENABLED},
    {ID_FILE_EXPORT_CERTIFICATE, "&Export Certificate as PDF...", MF_GRAYED},
    {0, nullptr, 0},
    {ID_FILE_MRU_FILE1, "Recent &Files", MF_ENABLED},  // the frame makes it a submenu
    {0, nullptr, 0},
    {ID_APP_EXIT, "E&xit", MF_ENABLED},
};
// MF_DISABLED leaves Specify drawn normally though not selectable, whereas Checks is grayed.
const CMenuItem g_optionsMenu[] = {
    {ID_SPECIFY_FEATURES, "Specify\tS", MF_DISABLED},
    {ID_OPTIONS_PERFORATIONS, "Perforations\tP", MF_ENABLED},
    {ID_OPTIONS_CHECKS, "Checks", MF_GRAYED},
};
const CMenuItem g_editMenu[] = {
    {ID_EDIT_UNDO, "&Undo Line\tCtrl+Z", MF_GRAYED},
    {ID_EDIT_REDO, "&Redo Line\tCtrl+Y", MF_GRAYED},
    {ID_EDIT_RESET_LINES, "Reset &Lines", MF_GRAYED},
    {0, nullptr, 0},
    {ID_EDIT_PREFERENCES, "Preferences", MF_ENABLED},
};
// Ctrl++ in the text is Ctrl with the plus key; g_accelMain also binds Ctrl+= to zoom in, and
// PgDown and PgUp there match the two scan items.
const CMenuItem g_viewMenu[] = {
    {ID_VIEW_FIT, "&Fit\tCtrl+0", MF_GRAYED},
    {ID_VIEW_ACTUAL_SIZE, "&1:1\tCtrl+1", MF_GRAYED},
    {ID_VIEW_ZOOM_IN, "Zoom &In\tCtrl++", MF_GRAYED},
    {ID_VIEW_ZOOM_OUT, "Zoom &Out\tCtrl+-", MF_GRAYED},
    {0, nullptr, 0},
    {ID_VIEW_TOOLBAR, "&Toolbar", MF_ENABLED},
    {ID_VIEW_STATUS_BAR, "&Status Bar", MF_ENABLED},
    {0, nullptr, 0},
    {ID_VIEW_NEXT_SCAN, "&Next Scan\tPage Down", MF_GRAYED},
    {ID_VIEW_PREV_SCAN, "&Previous Scan\tPage Up", MF_GRAYED},
    {ID_VIEW_NEXT_STAMP, "Next S&tamp\tCtrl+Page Down", MF_GRAYED},
    {ID_VIEW_PREV_STAMP, "Previous St&amp\tCtrl+Page Up", MF_GRAYED},
};
const CMenuItem g_helpMenu[] = {
    {ID_HELP_MANUAL, "Manual", MF_ENABLED},
    {ID_APP_ABOUT, "&About Centrova...", MF_ENABLED},
};

// std::map keeps its entries sorted by number, so row order here does not matter. With a duplicate
// key, the map's initializer-list constructor keeps only the first row. An entry without a newline
// gives status text and no tooltip.
const std::map<int, const char*> g_strings = {
    {AFX_IDS_APP_TITLE, "Grader"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {IDR_MAINFRAME, DOCUMENT_STRING},
    {ID_FILE_OPEN, "Open an existing Image\nOpen"},
    {ID_FILE_RELOAD, "Reload Current Image File\nReload"},
    {ID_FILE_SAVE_SOURCE, "Save the Current Image\nSave Source Image"},
    {ID_FILE_SAVE_MEASURED, "Save Measured Image\nSave Measured Image"},
    {ID_FILE_SAVE_PERF, "Save Perforation Image\nSave Perforation Image"},
    {ID_FILE_PRINT, "Print Certificate\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Print Preview\nPrint Preview"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_FILE_EXPORT_CERTIFICATE, "Save the Certificate as a PDF file\nExport Certificate"},
    {ID_FILE_SAVE_CORRECTIONS, "Save codes, resolution and hand lines"},
    {ID_EDIT_UNDO, "Undo the last change to the lines"},
    {ID_EDIT_REDO, "Redo the line change undone"},
    {ID_EDIT_RESET_LINES, "Return to the measured lines"},
    {ID_VIEW_FIT, "Fit the image to its window"},
    {ID_VIEW_ACTUAL_SIZE, "Show the image pixel for pixel"},
    {ID_VIEW_ZOOM_IN, "Zoom in"},
    {ID_VIEW_ZOOM_OUT, "Zoom out"},
    {ID_FILE_STAMP_DETAILS, "Country, catalogue number and note"},
    {ID_VIEW_NEXT_SCAN, "Open the next image file of this folder"},
    {ID_VIEW_PREV_SCAN, "Open the previous image file of this folder"},
    {ID_VIEW_NEXT_STAMP, "Show the next stamp of this page, then the next scan"},
    {ID_VIEW_PREV_STAMP, "Show the previous stamp of this page, then the previous scan"},
    {ID_HELP_MANUAL, "Open Centrova Manual\nManual"},
    {ID_OPTIONS_SPECIFY, "Specify Features"},
    {ID_OPTIONS_PERFORATIONS, "View Perforation data"},
    {ID_OPTIONS_CHECKS, "List the doubtful lines"},
    {ID_EDIT_PREFERENCES, "Change Default Startup Properties"},
    {ID_FILE_SCAN, "Scan a Stamp\nScan"},
    {ID_EDIT_PASTE_IMAGE, "Paste an image from the clipboard\nPaste"},
    // The framework's standard prompts, short enough for the narrow frame's status bar.
    {ID_APP_ABOUT, "Show the version and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application\nExit"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
};

}  // namespace

const CMenuPopup g_menuMain[] = {
    {"&File", g_fileMenu, std::size(g_fileMenu)},
    {"&Options", g_optionsMenu, std::size(g_optionsMenu)},
    {"&Edit", g_editMenu, std::size(g_editMenu)},
    {"&View", g_viewMenu, std::size(g_viewMenu)},
    {"&Help", g_helpMenu, std::size(g_helpMenu)},
};
// Exported beside the array because users of the extern declaration cannot apply std::size to an
// array of unknown bound.
const std::size_t g_nMenuMain = std::size(g_menuMain);

// Several keys may share one command: Ctrl+Z and Alt+Backspace both undo, and Ctrl++ and Ctrl+=
// both zoom in. Some commands here, such as ID_FILE_NEW and ID_EDIT_CUT, have no menu item in
// these tables.
const CAccelerator g_accelMain[] = {
    {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+O", ID_FILE_OPEN},
    {"Ctrl+S", ID_FILE_SAVE_SOURCE},
    {"Ctrl+P", ID_FILE_PRINT},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"Ctrl+X", ID_EDIT_CUT},
    {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+Ins", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Shift+Ins", ID_EDIT_PASTE},
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
    {"Ctrl+Y", ID_EDIT_REDO},
    {"Ctrl+0", ID_VIEW_FIT},
    {"Ctrl+1", ID_VIEW_ACTUAL_SIZE},
    {"Ctrl++", ID_VIEW_ZOOM_IN},
    {"Ctrl+=", ID_VIEW_ZOOM_IN},
    {"Ctrl+-", ID_VIEW_ZOOM_OUT},
    {"PgDown", ID_VIEW_NEXT_SCAN},
    {"PgUp", ID_VIEW_PREV_SCAN},
    {"Ctrl+PgDown", ID_VIEW_NEXT_STAMP},
    {"Ctrl+PgUp", ID_VIEW_PREV_STAMP},
};
const std::size_t g_nAccelMain = std::size(g_accelMain);

// Zero entries are separators. The other eight commands equal TOOLBAR_IMAGE_COUNT.
const int g_toolbarMain[] = {
    ID_FILE_OPEN,
    ID_FILE_RELOAD,
    0,
    ID_FILE_SAVE_SOURCE,
    ID_FILE_SAVE_MEASURED,
    ID_FILE_SAVE_PERF,
    0,
    ID_FILE_PRINT,
    ID_FILE_PRINT_PREVIEW,
    0,
    ID_HELP_MANUAL,
};
const std::size_t g_nToolbarMain = std::size(g_toolbarMain);

// These three still have prompts in g_strings, so they get status text, and ID_FILE_SCAN and
// ID_EDIT_PASTE_IMAGE also get a tooltip.
const int g_hiddenCommands[] = {ID_OPTIONS_SPECIFY, ID_FILE_SCAN, ID_EDIT_PASTE_IMAGE};
const std::size_t g_nHiddenCommands = std::size(g_hiddenCommands);

// An unknown number gives an empty string rather than an error, so callers need only test for
// empty.
std::string LoadResourceString(int nId) {
  const auto it = g_strings.find(nId);
  return it == g_strings.end() ? std::string() : std::string(it->second);
}

// find returns npos when there is no newline, and substr(0, npos) keeps the whole text. "Zoom in"
// stays whole, and "Open an existing Image\nOpen" gives "Open an existing Image".
std::string PromptStatusText(int nCommand) {
  const std::string strPrompt = LoadResourceString(nCommand);
  return strPrompt.substr(0, strPrompt.find('\n'));
}

// Only a prompt with a newline has a tooltip: "Zoom in" gives an empty string, and "Print
// Certificate\nPrint" gives "Print". Only the first newline splits, so any later newlines stay in
// the result.
std::string PromptToolTip(int nCommand) {
  const std::string strPrompt = LoadResourceString(nCommand);
  const std::size_t nBreak = strPrompt.find('\n');
  return nBreak == std::string::npos ? std::string() : strPrompt.substr(nBreak + 1);
}
