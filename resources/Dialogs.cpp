/*
 * Holds the program's own dialog tables as constant arrays and a lookup from dialog number to
 * table. Each CDialogTemplate points at a CDialogItem array whose count comes from std::size, so
 * adding or removing a row needs no other change. The lookup is one function-local map seeded with
 * the about box and the form. RegisterDialogTemplate adds or replaces entries in that same map and
 * FindDialogTemplate reads it, so a registration is seen by every later lookup.
 */
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"

#include <iterator>
#include <map>

namespace {

// About box.
const CDialogItem g_aboutItems[] = {
    {IDC_STATIC, DI_PICTURE, "", 7, 9, 43, 37, 0, IDB_LOGO},
    {IDC_STATIC, DI_LTEXT, "Centrova\u2122 v1.77.01", 67, 12, 95, 13, 0, 0},
    {IDC_STATIC, DI_LTEXT,
     "Measures how well a stamp's design is centred on its paper, from a scan, and grades "
     "it.",
     67, 28, 166, 18, 0, 0},
    {IDC_STATIC, DI_LTEXT, "Help > Manual explains the figures, the grades and the checks.", 67, 50,
     166, 18, 0, 0},
    {IDOK, DI_DEFPUSHBUTTON, "OK", 183, 8, 50, 14, DS_GROUP | DS_TABSTOP, 0},
};

// The form: the results panel and the three command buttons.
constexpr unsigned RESULT = DS_READONLY | DS_MULTILINE | DS_CENTER | DS_CLIENTEDGE;
// Verdict boxes are read-only, wrapping, left aligned and borderless, so they read as plain text
// beside the bordered, centred RESULT boxes.
constexpr unsigned VERDICT = DS_READONLY | DS_MULTILINE | DS_LEFT | DS_NOBORDER;
// Hidden and disabled together: the row is still built, so a numbered one such as IDC_CORRECTED is
// still returned by number from Build, but the user can neither see nor reach it.
constexpr unsigned NEVER_SHOWN = DS_HIDDEN | DS_DISABLED;

// Positions are dialog units. With the builder's scaling of x by a quarter of the average
// character width and y by an eighth of the character height, a 22 × 15 result box is 5.5 average
// characters wide and about 1.9 character heights tall. Rows marked IDC_STATIC all share that one
// number.
const CDialogItem g_formItems[] = {
    {IDC_STATIC, DI_GROUPBOX, "Centering", 4, 8, 119, 62, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Horizontal", 8, 20, 33, 13, 0, 0},
    {IDC_HORZ_CENTERING, DI_EDITTEXT, "", 43, 18, 22, 15, RESULT, 0},
    {IDC_HORZ_OFFSET, DI_EDITTEXT, "", 67, 19, 54, 12, VERDICT, 0},
    {IDC_STATIC, DI_RTEXT, "Vertical", 8, 40, 24, 13, 0, 0},
    {IDC_VERT_CENTERING, DI_EDITTEXT, "", 43, 39, 22, 15, RESULT, 0},
    {IDC_VERT_OFFSET, DI_EDITTEXT, "", 67, 40, 54, 12, VERDICT, 0},
    {IDC_STATIC, DI_GROUPBOX, "Scorix", 125, 8, 56, 62, DS_CAPTION_CENTER, 0},
    {IDC_GRADE_WORD, DI_EDITTEXT, "", 134, 18, 38, 15, RESULT, 0},
    {IDC_GRADE_LINE, DI_EDITTEXT, "", 129, 39, 48, 15, RESULT, 0},
    {IDC_STATIC, DI_GROUPBOX, "Margin Comparisons", 4, 78, 167, 55, 0, 0},
    {IDC_STATIC, DI_CTEXT, "Balance", 28, 92, 30, 12, 0, 0},
    {IDC_BALANCE_KIND, DI_EDITTEXT, "", 58, 92, 18, 12,
     DS_READONLY | DS_MULTILINE | DS_CENTER | DS_NOBORDER, 0},
    {IDC_STATIC, DI_CTEXT, "% of Stamp ", 100, 92, 48, 12, 0, 0},
    {IDC_BALANCE, DI_EDITTEXT, "", 36, 110, 32, 15, RESULT, 0},
    {IDC_STAMP_PERCENT, DI_EDITTEXT, "", 108, 110, 32, 15, RESULT, 0},
    {IDC_STATIC, DI_LTEXT, "Actual", 61, 106, 42, 13, NEVER_SHOWN, 0},
    {IDC_STATIC, DI_GROUPBOX, "Margin Ratios", 21, 137, 135, 96, 0, 0},
    {IDC_TOP_RATIO, DI_EDITTEXT, "", 76, 146, 27, 15, RESULT, 0},
    {IDC_LEFT_RATIO, DI_EDITTEXT, "", 34, 179, 27, 15, RESULT, 0},
    {IDC_RIGHT_RATIO, DI_EDITTEXT, "", 115, 178, 27, 15, RESULT | DS_STATICEDGE, 0},
    {IDC_BOTTOM_RATIO, DI_EDITTEXT, "", 75, 213, 27, 15, RESULT, 0},
    {IDC_STATIC, DI_PICTURE, "", 66, 164, 44, 43, DS_CENTERIMAGE | DS_SUNKEN, IDB_LOGO},
    {IDC_STATIC, DI_LTEXT, "Corrected", 113, 145, 40, 13, NEVER_SHOWN, 0},
    {IDC_CORRECTED, DI_EDITTEXT, "", 119, 145, 32, 15, RESULT | NEVER_SHOWN, 0},
    {IDC_STATIC, DI_GROUPBOX, "Design Size", 20, 237, 135, 29, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Edge Ratio (Horiz/Vert)", 24, 247, 79, 13, 0, 0},
    {IDC_EDGE_RATIO, DI_EDITTEXT, "", 107, 247, 38, 15, RESULT, 0},
    {IDC_SPECIFY_FEATURES, DI_PUSHBUTTON, "Specify Features", 18, 276, 66, 20,
     DS_MULTILINE | DS_TABSTOP, 0},
    {IDC_PRINT_CERTIFICATE, DI_PUSHBUTTON, "    Print Certificate", 66, 305, 44, 26,
     DS_MULTILINE | DS_TABSTOP, 0},
    {IDC_VIEW_PERFORATIONS, DI_PUSHBUTTON, "View Perforations", 92, 276, 66, 20,
     DS_MULTILINE | DS_TABSTOP, 0},

    // A column of what collectors write down, beside the panel.
    {IDC_STATIC, DI_GROUPBOX, "Scan", 186, 8, 120, 62, 0, 0},
    {IDC_STATIC, DI_LTEXT, "Resolution", 192, 19, 60, 10, 0, 0},
    {IDC_SCAN_RESOLUTION, DI_EDITTEXT, "", 192, 29, 110, 11, VERDICT, 0},
    {IDC_STATIC, DI_LTEXT, "Perforation", 192, 43, 60, 10, 0, 0},
    {IDC_PERF_NOTATION, DI_EDITTEXT, "", 192, 53, 110, 11, VERDICT, 0},
    {IDC_STATIC, DI_GROUPBOX, "Margins and Sizes (mm)", 186, 74, 120, 100, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Left", 190, 87, 32, 11, 0, 0},
    {IDC_LEFT_MM, DI_EDITTEXT, "", 226, 86, 76, 11, VERDICT, 0},
    {IDC_STATIC, DI_RTEXT, "Top", 190, 100, 32, 11, 0, 0},
    {IDC_TOP_MM, DI_EDITTEXT, "", 226, 99, 76, 11, VERDICT, 0},
    {IDC_STATIC, DI_RTEXT, "Right", 190, 113, 32, 11, 0, 0},
    {IDC_RIGHT_MM, DI_EDITTEXT, "", 226, 112, 76, 11, VERDICT, 0},
    {IDC_STATIC, DI_RTEXT, "Bottom", 190, 126, 32, 11, 0, 0},
    {IDC_BOTTOM_MM, DI_EDITTEXT, "", 226, 125, 76, 11, VERDICT, 0},
    {IDC_STATIC, DI_RTEXT, "Stamp", 190, 143, 32, 11, 0, 0},
    {IDC_STAMP_MM, DI_EDITTEXT, "", 226, 142, 76, 11, VERDICT, 0},
    {IDC_STATIC, DI_RTEXT, "Design", 190, 156, 32, 11, 0, 0},
    {IDC_DESIGN_MM, DI_EDITTEXT, "", 226, 155, 76, 11, VERDICT, 0},
    // The method that measured the scan, and the lines placed by hand, wrapped.
    {IDC_MEASURING_METHOD, DI_LTEXT, "", 186, 178, 120, 9, 0, 0},
    {IDC_HAND_LINES, DI_LTEXT, "", 186, 190, 120, 40, 0, 0},
};

// No DLG_CHILD flag, so this is a top-level captioned dialog of 248 × 76 dialog units; its item
// count comes from std::size of the array.
const CDialogTemplate g_aboutBox = {
    IDD_ABOUTBOX, "About Centrova",       "Arial", 8, 248, 76, DLG_CAPTION | DLG_MODALFRAME,
    g_aboutItems, std::size(g_aboutItems)};
// DLG_CHILD with an empty caption makes the form a child window. Its 310 × 331 units must hold
// every row: the furthest reach x 306 (Scan group, 186 + 120) and y 331 (Print Certificate, 305 +
// 26).
const CDialogTemplate g_form = {IDD_GRADER_FORM, "",          "MS Sans Serif",       8, 310, 331,
                                DLG_CHILD,       g_formItems, std::size(g_formItems)};

// A function-local static is built on its first call. RegisterDialogTemplate called during another
// translation unit's start-up therefore finds it constructed, whatever the order of static
// initialisation.
std::map<int, const CDialogTemplate*>& Registry() {
  static std::map<int, const CDialogTemplate*> registry = {
      {IDD_ABOUTBOX, &g_aboutBox},
      {IDD_GRADER_FORM, &g_form},
  };
  return registry;
}

}  // namespace

// find is used rather than operator[], so an unknown number returns nullptr and adds no empty
// entry to the map.
const CDialogTemplate* FindDialogTemplate(int nId) {
  const auto it = Registry().find(nId);
  return it == Registry().end() ? nullptr : it->second;
}

// A null pointer is ignored. A number already present is overwritten, so registering IDD_ABOUTBOX
// again replaces the built-in about box. Only the pointer is stored, so the template must outlive
// every lookup.
void RegisterDialogTemplate(const CDialogTemplate* pTemplate) {
  if (pTemplate != nullptr)
    Registry()[pTemplate->m_nId] = pTemplate;
}
