/*
 * Holds the fixed layouts of four dialogs as static item tables, plus the tables the feature
 * dialog uses to tie its buttons and pictures to a side and a feature code. Each item gives a
 * control id, a kind, its text, its place and size, style flags and, for pictures, a bitmap
 * resource id. The four accessor functions hand out references to these file-level tables, which
 * live for the whole program, and FindDialogItem looks an item up by id. Each template's item
 * count comes from std::size of its array, so adding an item to a table needs no other change.
 */
#include "dialogs/DialogTables.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "resources/ResourceIds.h"

#include <iterator>

namespace {

// A feature button: drawn like a push button that stays pressed while selected.
constexpr unsigned FEATURE = DS_TABSTOP;
// The perfs-cut buttons add multiline, centred text so their longer caption can wrap. The left and
// right ones are twice as tall as the other side buttons (20 against 10), while the top and bottom
// ones are wider instead (70 against 34).
constexpr unsigned PERFS_CUT = DS_TABSTOP | DS_MULTILINE | DS_CENTER;
// The sunken frame of the four edge captions, which are centred static text.
constexpr unsigned FRAMED = DS_SUNKEN;

// Laid out in blocks. First comes the overall group with the all-sides buttons and OK, Reset and
// Auto. Next comes one block per edge in the order top, left, right, bottom, each a caption, a
// Stamp group with Perforate and Imperf., and a Frame group with five frame features. Cancel and
// the pictures come last. Only the all-sides Perforate button and OK carry DS_GROUP. Every caption
// and group box shares IDC_STATIC, so none of them can be told apart by id.
const CDialogItem g_featureItems[] = {
    {IDC_STATIC, DI_GROUPBOX, "Overall Settings", 3, 0, 205, 77, DS_CAPTION_CENTER, 0},
    {IDC_STATIC, DI_GROUPBOX, "Stamp", 11, 13, 46, 57, 0, 0},
    {IDC_FS_ALL_PERFORATE, DI_RADIOBUTTON, "Perforate", 13, 27, 41, 13, FEATURE | DS_GROUP, 0},
    {IDC_FS_ALL_IMPERF, DI_RADIOBUTTON, "Imperf.", 13, 47, 41, 13, FEATURE, 0},
    {IDC_STATIC, DI_GROUPBOX, "Frame", 105, 12, 95, 57, 0, 0},
    {IDC_FS_ALL_STRAIGHT, DI_RADIOBUTTON, "Straight", 111, 23, 41, 13, FEATURE, 0},
    {IDC_FS_ALL_ORNATE, DI_RADIOBUTTON, "Ornate", 111, 37, 41, 13, FEATURE, 0},
    {IDC_FS_ALL_PARTIAL, DI_RADIOBUTTON, "Partial", 155, 23, 41, 13, FEATURE, 0},
    {IDC_FS_ALL_FREEFORM, DI_RADIOBUTTON, "Free Form", 155, 37, 41, 13, FEATURE, 0},
    {IDC_FS_ALL_PERFS_CUT, DI_RADIOBUTTON, "Perfs Cut Into Design", 111, 51, 85, 13, FEATURE, 0},
    {IDOK, DI_DEFPUSHBUTTON, "Scorix", 63, 14, 36, 24, DS_TABSTOP | DS_GROUP, 0},
    {IDC_FS_RESET, DI_PUSHBUTTON, "Reset", 63, 41, 36, 14, DS_TABSTOP, 0},
    {IDC_FS_AUTO_EDGES, DI_PUSHBUTTON, "Auto", 63, 58, 36, 14, DS_TABSTOP, 0},

    {IDC_STATIC, DI_CTEXT, "Top Edge", 51, 127, 110, 13, FRAMED, 0},
    {IDC_STATIC, DI_GROUPBOX, "Stamp", 47, 87, 41, 39, 0, 0},
    {IDC_FS_TOP_PERFORATE, DI_RADIOBUTTON, "Perforate", 51, 97, 34, 10, FEATURE, 0},
    {IDC_FS_TOP_IMPERF, DI_RADIOBUTTON, "Imperf.", 51, 111, 34, 10, FEATURE, 0},
    {IDC_STATIC, DI_GROUPBOX, "Frame", 89, 81, 76, 44, 0, 0},
    {IDC_FS_TOP_STRAIGHT, DI_RADIOBUTTON, "Straight", 93, 89, 34, 10, FEATURE, 0},
    {IDC_FS_TOP_ORNATE, DI_RADIOBUTTON, "Ornate", 93, 100, 34, 10, FEATURE, 0},
    {IDC_FS_TOP_PARTIAL, DI_RADIOBUTTON, "Partial", 129, 89, 34, 10, FEATURE, 0},
    {IDC_FS_TOP_FREEFORM, DI_RADIOBUTTON, "FreeForm", 129, 100, 34, 10, FEATURE, 0},
    {IDC_FS_TOP_PERFS_CUT, DI_RADIOBUTTON, "Perfs Cut Design", 93, 113, 70, 10, PERFS_CUT, 0},

    {IDC_STATIC, DI_CTEXT, "Left Edge", 3, 134, 44, 15, FRAMED, 0},
    {IDC_STATIC, DI_GROUPBOX, "Stamp", 3, 151, 44, 37, 0, 0},
    {IDC_FS_LEFT_PERFORATE, DI_RADIOBUTTON, "Perforate", 8, 161, 34, 10, FEATURE, 0},
    {IDC_FS_LEFT_IMPERF, DI_RADIOBUTTON, "Imperf.", 8, 175, 34, 10, FEATURE, 0},
    {IDC_STATIC, DI_GROUPBOX, "Frame", 3, 191, 44, 75, 0, 0},
    {IDC_FS_LEFT_STRAIGHT, DI_RADIOBUTTON, "Straight", 8, 201, 34, 10, FEATURE, 0},
    {IDC_FS_LEFT_ORNATE, DI_RADIOBUTTON, "Ornate", 8, 212, 34, 10, FEATURE, 0},
    {IDC_FS_LEFT_PARTIAL, DI_RADIOBUTTON, "Partial", 8, 223, 34, 10, FEATURE, 0},
    {IDC_FS_LEFT_FREEFORM, DI_RADIOBUTTON, "FreeForm", 8, 233, 34, 10, FEATURE, 0},
    {IDC_FS_LEFT_PERFS_CUT, DI_RADIOBUTTON, "Perfs Cut  Design", 8, 244, 34, 20, PERFS_CUT, 0},

    {IDC_STATIC, DI_CTEXT, "Right Edge", 165, 134, 44, 15, FRAMED, 0},
    {IDC_STATIC, DI_GROUPBOX, "Stamp", 165, 151, 44, 37, 0, 0},
    {IDC_FS_RIGHT_PERFORATE, DI_RADIOBUTTON, "Perforate", 170, 161, 34, 10, FEATURE, 0},
    {IDC_FS_RIGHT_IMPERF, DI_RADIOBUTTON, "Imperf.", 170, 175, 34, 10, FEATURE, 0},
    {IDC_STATIC, DI_GROUPBOX, "Frame", 165, 191, 44, 75, 0, 0},
    {IDC_FS_RIGHT_STRAIGHT, DI_RADIOBUTTON, "Straight", 170, 201, 34, 10, FEATURE, 0},
    {IDC_FS_RIGHT_ORNATE, DI_RADIOBUTTON, "Ornate", 170, 212, 34, 10, FEATURE, 0},
    {IDC_FS_RIGHT_PARTIAL, DI_RADIOBUTTON, "Partial", 170, 223, 34, 10, FEATURE, 0},
    {IDC_FS_RIGHT_FREEFORM, DI_RADIOBUTTON, "FreeForm", 170, 233, 34, 10, FEATURE, 0},
    {IDC_FS_RIGHT_PERFS_CUT, DI_RADIOBUTTON, "Perfs Cut  Design", 170, 244, 34, 20, PERFS_CUT, 0},

    {IDC_STATIC, DI_CTEXT, "Bottom Edge", 51, 261, 110, 13, FRAMED, 0},
    {IDC_STATIC, DI_GROUPBOX, "Stamp", 47, 275, 41, 39, 0, 0},
    {IDC_FS_BOTTOM_PERFORATE, DI_RADIOBUTTON, "Perforate", 51, 286, 34, 10, FEATURE, 0},
    {IDC_FS_BOTTOM_IMPERF, DI_RADIOBUTTON, "Imperf.", 51, 299, 34, 10, FEATURE, 0},
    {IDC_STATIC, DI_GROUPBOX, "Frame", 89, 275, 76, 44, 0, 0},
    {IDC_FS_BOTTOM_STRAIGHT, DI_RADIOBUTTON, "Straight", 92, 283, 34, 10, FEATURE, 0},
    {IDC_FS_BOTTOM_ORNATE, DI_RADIOBUTTON, "Ornate", 92, 295, 34, 10, FEATURE, 0},
    {IDC_FS_BOTTOM_PARTIAL, DI_RADIOBUTTON, "Partial", 128, 284, 34, 10, FEATURE, 0},
    {IDC_FS_BOTTOM_FREEFORM, DI_RADIOBUTTON, "FreeForm", 128, 295, 34, 10, FEATURE, 0},
    {IDC_FS_BOTTOM_PERFS_CUT, DI_RADIOBUTTON, "Perfs Cut Design", 92, 306, 70, 10, PERFS_CUT, 0},

    {IDCANCEL, DI_PUSHBUTTON, "Cancel", 171, 284, 36, 25, DS_TABSTOP, 0},

    {IDC_FS_PIC_STAMP, DI_PICTURE, "", 53, 143, 107, 116, 0, IDB_FS_STAMP},
    {IDC_FS_PIC_LEFT_CUT, DI_PICTURE, "", 53, 143, 7, 114, 0, IDB_FS_LEFT_CUT},
    {IDC_FS_PIC_TOP_CUT, DI_PICTURE, "", 53, 143, 107, 6, 0, IDB_FS_TOP_CUT},
    {IDC_FS_PIC_RIGHT_CUT, DI_PICTURE, "", 153, 143, 7, 114, 0, IDB_FS_RIGHT_CUT},
    {IDC_FS_PIC_BOTTOM_CUT, DI_PICTURE, "", 53, 253, 107, 6, 0, IDB_FS_BOTTOM_CUT},
    {IDC_FS_PIC_LEFT_STRAIGHT, DI_PICTURE, "", 61, 150, 15, 103, 0, IDB_FS_LEFT_STRAIGHT},
    {IDC_FS_PIC_TOP_STRAIGHT, DI_PICTURE, "", 61, 150, 93, 14, 0, IDB_FS_TOP_STRAIGHT},
    {IDC_FS_PIC_RIGHT_STRAIGHT, DI_PICTURE, "", 139, 150, 15, 103, 0, IDB_FS_RIGHT_STRAIGHT},
    {IDC_FS_PIC_BOTTOM_STRAIGHT, DI_PICTURE, "", 61, 239, 93, 14, 0, IDB_FS_BOTTOM_STRAIGHT},
    {IDC_FS_PIC_LEFT_ORNATE, DI_PICTURE, "", 60, 150, 15, 103, 0, IDB_FS_LEFT_ORNATE},
    {IDC_FS_PIC_TOP_ORNATE, DI_PICTURE, "", 60, 150, 93, 14, 0, IDB_FS_TOP_ORNATE},
    {IDC_FS_PIC_RIGHT_ORNATE, DI_PICTURE, "", 138, 150, 15, 103, 0, IDB_FS_RIGHT_ORNATE},
    {IDC_FS_PIC_BOTTOM_ORNATE, DI_PICTURE, "", 60, 239, 93, 14, 0, IDB_FS_BOTTOM_ORNATE},
    {IDC_FS_PIC_LEFT_PARTIAL, DI_PICTURE, "", 61, 150, 15, 103, 0, IDB_FS_LEFT_PARTIAL},
    {IDC_FS_PIC_TOP_PARTIAL, DI_PICTURE, "", 61, 150, 93, 14, 0, IDB_FS_TOP_PARTIAL},
    {IDC_FS_PIC_RIGHT_PARTIAL, DI_PICTURE, "", 139, 150, 15, 103, 0, IDB_FS_RIGHT_PARTIAL},
    {IDC_FS_PIC_BOTTOM_PARTIAL, DI_PICTURE, "", 61, 239, 93, 14, 0, IDB_FS_BOTTOM_PARTIAL},
    {IDC_FS_PIC_LEFT_FREEFORM, DI_PICTURE, "", 60, 150, 33, 103, 0, IDB_FS_LEFT_FREEFORM},
    {IDC_FS_PIC_TOP_FREEFORM, DI_PICTURE, "", 60, 150, 93, 30, 0, IDB_FS_TOP_FREEFORM},
    {IDC_FS_PIC_RIGHT_FREEFORM, DI_PICTURE, "", 123, 150, 29, 103, 0, IDB_FS_RIGHT_FREEFORM},
    {IDC_FS_PIC_BOTTOM_FREEFORM, DI_PICTURE, "", 60, 223, 93, 30, 0, IDB_FS_BOTTOM_FREEFORM},
};

// The feature dialog's template: its id, caption, font name and point size, its size, window flags
// with a system menu, and the item table with its count.
const CDialogTemplate g_featureSpec = {IDD_FEATURE_SPEC,
                                       "Feature Specification",
                                       "MS Sans Serif",
                                       8,
                                       213,
                                       341,
                                       DLG_CAPTION | DLG_MODALFRAME | DLG_SYSMENU,
                                       g_featureItems,
                                       std::size(g_featureItems)};

// The figure boxes sit around the logo like the four sides of a stamp.
constexpr unsigned FIGURE = DS_READONLY | DS_MULTILINE | DS_CENTER | DS_CLIENTEDGE;

// The four gauge boxes sit above, to the left of, to the right of and below the logo picture. The
// design width and height follow beside an "in" label, then centred lines for the size in
// millimetres and the notation, then the resolution field with Recompute as the default button.
// The right gauge and both design boxes add a static edge to FIGURE; the top, left and bottom
// gauges use FIGURE alone.
const CDialogItem g_perfItems[] = {
    {IDC_STATIC, DI_GROUPBOX, "Perf Measurements", 8, 8, 120, 102, 0, 0},
    {IDC_PM_TOP_GAUGE, DI_EDITTEXT, "", 55, 19, 27, 15, FIGURE, 0},
    {IDC_PM_LEFT_GAUGE, DI_EDITTEXT, "", 17, 52, 27, 15, FIGURE, 0},
    {IDC_STATIC, DI_PICTURE, "", 48, 40, 40, 41, DS_CENTERIMAGE | DS_SUNKEN, IDB_LOGO},
    {IDC_PM_RIGHT_GAUGE, DI_EDITTEXT, "", 94, 52, 27, 15, FIGURE | DS_STATICEDGE, 0},
    {IDC_PM_BOTTOM_GAUGE, DI_EDITTEXT, "", 54, 88, 27, 15, FIGURE, 0},
    {IDC_STATIC, DI_LTEXT, "Design Size:", 14, 120, 40, 10, 0, 0},
    {IDC_PM_DESIGN_WIDTH, DI_EDITTEXT, "", 60, 117, 27, 15, FIGURE | DS_STATICEDGE, 0},
    {IDC_PM_DESIGN_HEIGHT, DI_EDITTEXT, "", 94, 117, 27, 15, FIGURE | DS_STATICEDGE, 0},
    {IDC_STATIC, DI_LTEXT, "in", 123, 120, 10, 10, 0, 0},
    {IDC_PM_DESIGN_MM, DI_CTEXT, "", 8, 134, 120, 10, 0, 0},
    {IDC_PM_NOTATION, DI_CTEXT, "", 8, 148, 120, 10, 0, 0},
    {IDC_STATIC, DI_CTEXT, "Image Resolution (dpi)", 13, 165, 56, 23, 0, 0},
    {IDC_PM_RESOLUTION, DI_EDITTEXT, "", 10, 187, 61, 13, DS_CENTER | DS_TABSTOP, 0},
    {IDC_PM_RECOMPUTE, DI_DEFPUSHBUTTON, "Recompute", 76, 179, 48, 17, DS_TABSTOP, 0},
    {IDC_PM_DPI_SOURCE, DI_CTEXT, "", 4, 202, 129, 20, 0, 0},
    {IDCANCEL, DI_PUSHBUTTON, "Close", 44, 225, 50, 14, DS_TABSTOP, 0},
};

// This dialog uses font size 10, where the feature and details dialogs use 8. Its only button
// besides Recompute is Close, under the IDCANCEL id.
const CDialogTemplate g_perfMeasure = {IDD_PERF_MEASURE,
                                       "Perforation Measuring",
                                       "MS Sans Serif",
                                       10,
                                       137,
                                       249,
                                       DLG_CAPTION | DLG_MODALFRAME | DLG_SYSMENU,
                                       g_perfItems,
                                       std::size(g_perfItems)};

// Controls come first and their right-aligned labels after them, each label on its control's row.
// The resolution field takes DS_NUMBER, and each Browse button sits on the row of the directory
// field beside it.
const CDialogItem g_preferencesItems[] = {
    {IDC_PF_RESOLUTION, DI_EDITTEXT, "", 109, 14, 56, 12, DS_LEFT | DS_NUMBER | DS_TABSTOP, 0},
    {IDC_PF_FORMAT, DI_COMBOBOX, "", 109, 35, 67, 30, DS_TABSTOP, 0},
    {IDC_PF_IMAGE_DIR, DI_EDITTEXT, "", 109, 56, 144, 12, DS_LEFT | DS_TABSTOP, 0},
    {IDC_PF_BROWSE_IMAGE_DIR, DI_PUSHBUTTON, "Browse", 262, 56, 32, 12, DS_TABSTOP, 0},
    {IDC_PF_PRINTER, DI_COMBOBOX, "", 109, 77, 67, 30, DS_TABSTOP, 0},
    {IDC_PF_ACROBAT_DIR, DI_EDITTEXT, "", 109, 98, 144, 12, DS_LEFT | DS_TABSTOP, 0},
    {IDC_PF_BROWSE_ACROBAT, DI_PUSHBUTTON, "Browse", 262, 98, 32, 12, DS_TABSTOP, 0},
    {IDC_PF_METHOD, DI_COMBOBOX, "", 109, 121, 67, 30, DS_TABSTOP, 0},
    {IDOK, DI_DEFPUSHBUTTON, "Save", 111, 151, 50, 14, DS_TABSTOP, 0},
    {IDCANCEL, DI_PUSHBUTTON, "Cancel", 181, 151, 50, 14, DS_TABSTOP, 0},
    {IDC_STATIC, DI_RTEXT, "Default Image Resolution:", 22, 15, 83, 12, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Default Image Directory:", 31, 57, 75, 12, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Manual Viewer: (Acrobat) ", 41, 99, 64, 20, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Preferred Image File Format", 19, 36, 86, 12, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Printer Type", 62, 78, 44, 12, 0, 0},
    {IDC_STATIC, DI_RTEXT, "Measuring Method", 40, 122, 66, 12, 0, 0},
};

// Unlike the other three templates, this one has no DLG_SYSMENU, only a caption and a modal frame.
const CDialogTemplate g_preferences = {IDD_PREFERENCES,
                                       "Centrova Preferences",
                                       "MS Sans Serif",
                                       10,
                                       313,
                                       177,
                                       DLG_CAPTION | DLG_MODALFRAME,
                                       g_preferencesItems,
                                       std::size(g_preferencesItems)};

// Three labelled single-line fields for country, catalogue number and note, each left-aligned with
// a tab stop, followed by OK and Cancel.
const CDialogItem g_stampDetailsItems[] = {
    {IDC_STATIC, DI_RTEXT, "Country:", 8, 10, 52, 10, 0, 0},
    {IDC_SD_COUNTRY, DI_EDITTEXT, "", 64, 8, 160, 13, DS_LEFT | DS_TABSTOP, 0},
    {IDC_STATIC, DI_RTEXT, "Catalogue No.:", 8, 28, 52, 10, 0, 0},
    {IDC_SD_CATALOGUE, DI_EDITTEXT, "", 64, 26, 160, 13, DS_LEFT | DS_TABSTOP, 0},
    {IDC_STATIC, DI_RTEXT, "Note:", 8, 46, 52, 10, 0, 0},
    {IDC_SD_NOTE, DI_EDITTEXT, "", 64, 44, 160, 13, DS_LEFT | DS_TABSTOP, 0},
    {IDOK, DI_DEFPUSHBUTTON, "OK", 112, 66, 50, 14, DS_TABSTOP, 0},
    {IDCANCEL, DI_PUSHBUTTON, "Cancel", 172, 66, 50, 14, DS_TABSTOP, 0},
};

// The smallest of the four templates, with font size 8 like the feature dialog.
const CDialogTemplate g_stampDetails = {IDD_STAMP_DETAILS,
                                        "Stamp Details",
                                        "MS Sans Serif",
                                        8,
                                        232,
                                        88,
                                        DLG_CAPTION | DLG_MODALFRAME | DLG_SYSMENU,
                                        g_stampDetailsItems,
                                        std::size(g_stampDetailsItems)};

}  // namespace

// Each accessor returns a reference to a table with static storage, so the reference stays valid
// for the whole run.
const CDialogTemplate& StampDetailsTemplate() { return g_stampDetails; }
const CDialogTemplate& FeatureSpecTemplate() { return g_featureSpec; }
const CDialogTemplate& PerfMeasureTemplate() { return g_perfMeasure; }
const CDialogTemplate& PreferencesTemplate() { return g_preferences; }

// A linear search that returns the first item with the id, or nullptr when none has it. For
// IDC_STATIC in the feature dialog, this is the "Overall Settings" group box, never a later
// caption.
const CDialogItem* FindDialogItem(const CDialogTemplate& dialog, int nId) {
  for (std::size_t i = 0; i < dialog.m_nItems; ++i)
    if (dialog.m_pItems[i].m_nId == nId)
      return &dialog.m_pItems[i];
  return nullptr;
}

// Ties each feature button to the sides it sets, to a flag that is true for the buttons in a Frame
// group and false for those in a Stamp group, and to a one-letter code. The rows come in sevens,
// in the order all sides, left, top, right, bottom. 'P' appears both for Perforate with the flag
// false and for Partial with the flag true, so the code alone does not tell the two apart. The
// perfs-cut buttons carry 'N'.
const CFeatureButton g_featureButtons[FEATURE_BUTTON_COUNT] = {
    {IDC_FS_ALL_PERFORATE, kAllSides, false, 'P'},
    {IDC_FS_ALL_IMPERF, kAllSides, false, 'I'},
    {IDC_FS_ALL_STRAIGHT, kAllSides, true, 'S'},
    {IDC_FS_ALL_ORNATE, kAllSides, true, 'O'},
    {IDC_FS_ALL_PARTIAL, kAllSides, true, 'P'},
    {IDC_FS_ALL_FREEFORM, kAllSides, true, 'F'},
    {IDC_FS_ALL_PERFS_CUT, kAllSides, true, 'N'},
    {IDC_FS_LEFT_PERFORATE, ESide::Left, false, 'P'},
    {IDC_FS_LEFT_IMPERF, ESide::Left, false, 'I'},
    {IDC_FS_LEFT_STRAIGHT, ESide::Left, true, 'S'},
    {IDC_FS_LEFT_ORNATE, ESide::Left, true, 'O'},
    {IDC_FS_LEFT_PARTIAL, ESide::Left, true, 'P'},
    {IDC_FS_LEFT_FREEFORM, ESide::Left, true, 'F'},
    {IDC_FS_LEFT_PERFS_CUT, ESide::Left, true, 'N'},
    {IDC_FS_TOP_PERFORATE, ESide::Top, false, 'P'},
    {IDC_FS_TOP_IMPERF, ESide::Top, false, 'I'},
    {IDC_FS_TOP_STRAIGHT, ESide::Top, true, 'S'},
    {IDC_FS_TOP_ORNATE, ESide::Top, true, 'O'},
    {IDC_FS_TOP_PARTIAL, ESide::Top, true, 'P'},
    {IDC_FS_TOP_FREEFORM, ESide::Top, true, 'F'},
    {IDC_FS_TOP_PERFS_CUT, ESide::Top, true, 'N'},
    {IDC_FS_RIGHT_PERFORATE, ESide::Right, false, 'P'},
    {IDC_FS_RIGHT_IMPERF, ESide::Right, false, 'I'},
    {IDC_FS_RIGHT_STRAIGHT, ESide::Right, true, 'S'},
    {IDC_FS_RIGHT_ORNATE, ESide::Right, true, 'O'},
    {IDC_FS_RIGHT_PARTIAL, ESide::Right, true, 'P'},
    {IDC_FS_RIGHT_FREEFORM, ESide::Right, true, 'F'},
    {IDC_FS_RIGHT_PERFS_CUT, ESide::Right, true, 'N'},
    {IDC_FS_BOTTOM_PERFORATE, ESide::Bottom, false, 'P'},
    {IDC_FS_BOTTOM_IMPERF, ESide::Bottom, false, 'I'},
    {IDC_FS_BOTTOM_STRAIGHT, ESide::Bottom, true, 'S'},
    {IDC_FS_BOTTOM_ORNATE, ESide::Bottom, true, 'O'},
    {IDC_FS_BOTTOM_PARTIAL, ESide::Bottom, true, 'P'},
    {IDC_FS_BOTTOM_FREEFORM, ESide::Bottom, true, 'F'},
    {IDC_FS_BOTTOM_PERFS_CUT, ESide::Bottom, true, 'N'},
};

// Gives each feature picture its bitmap, its side, the same frame flag as the buttons, and a code.
// The cut pictures carry 'I', the frame pictures 'S', 'P', 'O' and 'F', and the whole-stamp
// picture 0 for all sides. No picture carries 'N'. In g_featureItems every one of these pictures
// lies inside the stamp picture's area. Here the rows run partial before ornate, unlike the order
// of the item table.
const CFeaturePicture g_featurePictures[FEATURE_PICTURE_COUNT] = {
    {IDC_FS_PIC_STAMP, IDB_FS_STAMP, kAllSides, false, 0},
    {IDC_FS_PIC_LEFT_CUT, IDB_FS_LEFT_CUT, ESide::Left, false, 'I'},
    {IDC_FS_PIC_TOP_CUT, IDB_FS_TOP_CUT, ESide::Top, false, 'I'},
    {IDC_FS_PIC_RIGHT_CUT, IDB_FS_RIGHT_CUT, ESide::Right, false, 'I'},
    {IDC_FS_PIC_BOTTOM_CUT, IDB_FS_BOTTOM_CUT, ESide::Bottom, false, 'I'},
    {IDC_FS_PIC_LEFT_STRAIGHT, IDB_FS_LEFT_STRAIGHT, ESide::Left, true, 'S'},
    {IDC_FS_PIC_TOP_STRAIGHT, IDB_FS_TOP_STRAIGHT, ESide::Top, true, 'S'},
    {IDC_FS_PIC_RIGHT_STRAIGHT, IDB_FS_RIGHT_STRAIGHT, ESide::Right, true, 'S'},
    {IDC_FS_PIC_BOTTOM_STRAIGHT, IDB_FS_BOTTOM_STRAIGHT, ESide::Bottom, true, 'S'},
    {IDC_FS_PIC_LEFT_PARTIAL, IDB_FS_LEFT_PARTIAL, ESide::Left, true, 'P'},
    {IDC_FS_PIC_TOP_PARTIAL, IDB_FS_TOP_PARTIAL, ESide::Top, true, 'P'},
    {IDC_FS_PIC_RIGHT_PARTIAL, IDB_FS_RIGHT_PARTIAL, ESide::Right, true, 'P'},
    {IDC_FS_PIC_BOTTOM_PARTIAL, IDB_FS_BOTTOM_PARTIAL, ESide::Bottom, true, 'P'},
    {IDC_FS_PIC_LEFT_ORNATE, IDB_FS_LEFT_ORNATE, ESide::Left, true, 'O'},
    {IDC_FS_PIC_TOP_ORNATE, IDB_FS_TOP_ORNATE, ESide::Top, true, 'O'},
    {IDC_FS_PIC_RIGHT_ORNATE, IDB_FS_RIGHT_ORNATE, ESide::Right, true, 'O'},
    {IDC_FS_PIC_BOTTOM_ORNATE, IDB_FS_BOTTOM_ORNATE, ESide::Bottom, true, 'O'},
    {IDC_FS_PIC_LEFT_FREEFORM, IDB_FS_LEFT_FREEFORM, ESide::Left, true, 'F'},
    {IDC_FS_PIC_TOP_FREEFORM, IDB_FS_TOP_FREEFORM, ESide::Top, true, 'F'},
    {IDC_FS_PIC_RIGHT_FREEFORM, IDB_FS_RIGHT_FREEFORM, ESide::Right, true, 'F'},
    {IDC_FS_PIC_BOTTOM_FREEFORM, IDB_FS_BOTTOM_FREEFORM, ESide::Bottom, true, 'F'},
};

// The perfs-cut button of each single side, in left, top, right, bottom order, the same order of
// sides as the rows of g_featureButtons. The all-sides perfs-cut button is not among them.
const int g_perfsCutButtons[4] = {IDC_FS_LEFT_PERFS_CUT, IDC_FS_TOP_PERFS_CUT,
                                  IDC_FS_RIGHT_PERFS_CUT, IDC_FS_BOTTOM_PERFS_CUT};

// The file format entries; index 0 is the bitmap entry and index 1 the jpeg entry.
const char* const g_formatItems[2] = {".bmp (bitmap)", ".jpg  (jpeg)"};
// The printer type entries, black and white first.
const char* const g_printerItems[2] = {"Black & White", "Color"};
// The measuring method entries, Standard first and Robust second.
const char* const g_methodItems[2] = {"Standard", "Robust"};
