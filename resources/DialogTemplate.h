#pragma once
// A dialog as data: its caption, font and size, and one row per control with the control's
// number, kind, text, position and size in dialog units, and style. CDialogBuilder turns a
// table into widgets.

#include <cstddef>

enum EDialogItemKind : int {
  DI_GROUPBOX,
  DI_LTEXT,  // static text, left aligned
  DI_CTEXT,  // static text, centred
  DI_RTEXT,  // static text, right aligned
  DI_EDITTEXT,
  DI_PICTURE,  // static bitmap; m_nBitmap names it
  DI_PUSHBUTTON,
  DI_DEFPUSHBUTTON,
  DI_RADIOBUTTON,  // automatic radio button
  DI_CHECKBOX,     // automatic check box
  DI_COMBOBOX,     // drop-down list
  DI_LISTBOX,
};

// Control styles; a control is visible, enabled and bordered unless a flag says otherwise.
enum : unsigned {
  DS_HIDDEN = 1u << 0,
  DS_DISABLED = 1u << 1,
  DS_LEFT = 1u << 2,  // text alignment of an edit (default centred for the form's edits)
  DS_CENTER = 1u << 3,
  DS_RIGHT = 1u << 4,
  DS_NOBORDER = 1u << 5,
  DS_CLIENTEDGE = 1u << 6,  // sunken client edge
  DS_STATICEDGE = 1u << 7,
  DS_MULTILINE = 1u << 8,  // text wraps at word boundaries (buttons, edits)
  DS_READONLY = 1u << 9,
  DS_CENTERIMAGE = 1u << 10,  // picture keeps the control's size, bitmap centred
  DS_SUNKEN = 1u << 11,       // sunken frame of a static control
  DS_GROUP = 1u << 12,        // first control of a group (radio buttons)
  DS_TABSTOP = 1u << 13,
  DS_CAPTION_CENTER = 1u << 14,  // group box caption centred
  DS_NUMBER = 1u << 15,          // edit takes digits only
};

// Dialog window styles.
enum : unsigned {
  DLG_CHILD = 1u << 0,  // a form: child window without caption
  DLG_CAPTION = 1u << 1,
  DLG_MODALFRAME = 1u << 2,
  DLG_SYSMENU = 1u << 3,  // close box
};

struct CDialogItem {
  int m_nId;
  EDialogItemKind m_nKind;
  const char* m_pszText;
  int m_nX, m_nY, m_nWidth, m_nHeight;
  unsigned m_nStyle;
  int m_nBitmap;  // bitmap resource of a picture, 0 otherwise
};

struct CDialogTemplate {
  int m_nId;
  const char* m_pszCaption;
  const char* m_pszFontFace;
  int m_nFontPoints;
  int m_nWidth, m_nHeight;
  unsigned m_nStyle;
  const CDialogItem* m_pItems;
  std::size_t m_nItems;
};

// The program's own dialogs; nullptr for a number that has no table.
const CDialogTemplate* FindDialogTemplate(int nId);
// Adds a dialog's table to the lookup (other libraries register theirs at start-up).
void RegisterDialogTemplate(const CDialogTemplate* pTemplate);
