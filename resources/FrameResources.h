#pragma once
// The main frame's resources as data: menu 128, accelerators 128, toolbar 128 and the
// string table (command prompts, titles, status-bar texts).

#include <cstddef>
#include <string>

// Menu item states as written in the resource; the enabling rules replace them at run time.
enum : unsigned {
  MF_ENABLED = 0,
  MF_GRAYED = 1u << 0,
  MF_DISABLED = 1u << 1,  // disabled, drawn normally
};

struct CMenuItem {
  int m_nCommand;  // 0: separator
  const char* m_pszText;
  unsigned m_nState;
};

struct CMenuPopup {
  const char* m_pszTitle;
  const CMenuItem* m_pItems;
  std::size_t m_nItems;
};

struct CAccelerator {
  const char* m_pszKey;  // portable key-sequence text ("Ctrl+O", "Shift+Del")
  int m_nCommand;
};

extern const CMenuPopup g_menuMain[];
extern const std::size_t g_nMenuMain;
extern const CAccelerator g_accelMain[];
extern const std::size_t g_nAccelMain;

// Toolbar 128: commands in order, 0 for a separator; button i shows image i of bitmap 128.
extern const int g_toolbarMain[];
extern const std::size_t g_nToolbarMain;
constexpr int TOOLBAR_IMAGE_SIZE = 16;
constexpr int TOOLBAR_IMAGE_COUNT = 8;

// Commands that exist without a menu item, button or accelerator of their own.
extern const int g_hiddenCommands[];
extern const std::size_t g_nHiddenCommands;

// String-table entry; empty when there is none.
std::string LoadResourceString(int nId);
// Parts of a command prompt: the status-bar text and the tooltip after the newline.
std::string PromptStatusText(int nCommand);
std::string PromptToolTip(int nCommand);

inline constexpr const char* DOCUMENT_STRING =
    "\nCentrova\nCentrova\n\n\nGrader.Document\nGrader Document";
inline constexpr const char* VERSION_TEXT = "1.77.01";
