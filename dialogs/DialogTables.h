#pragma once
// The feature codes, Perforation Measuring and Preferences dialogs as data: their
// control tables, the codes each feature button sets and the stamp pictures each code shows.
// Plain data, so that the tool that draws the pictures reads the same positions.

#include "engine/Side.h"
#include "resources/DialogTemplate.h"

#include <cstddef>
#include <optional>

const CDialogTemplate& FeatureSpecTemplate();
const CDialogTemplate& PerfMeasureTemplate();
const CDialogTemplate& PreferencesTemplate();
const CDialogTemplate& StampDetailsTemplate();

// Where a dialog opens, in dialog units from the top-left corner of its owner's client area.
inline constexpr int DIALOG_OPEN_X = 50;
inline constexpr int DIALOG_OPEN_Y = 50;

// The row of a table with the given control number; nullptr when there is none.
const CDialogItem* FindDialogItem(const CDialogTemplate& dialog, int nId);

// Sides in the order of the eight feature codes (left, top, right, bottom); an overall
// button sets all four, and the stamp's own picture belongs to no one side.
inline constexpr std::optional<ESide> kAllSides = std::nullopt;

struct CFeatureButton {
  int m_nId;
  std::optional<ESide> m_side;  // a side, or kAllSides
  bool m_bFrame;                // false: the edge code, true: the frame code
  char m_chCode;
};
inline constexpr std::size_t FEATURE_BUTTON_COUNT = 35;
extern const CFeatureButton g_featureButtons[FEATURE_BUTTON_COUNT];

// One picture of the stamp: shown when its side carries its code; the stamp itself (side
// kAllSides) always. In stacking order, the stamp at the bottom.
struct CFeaturePicture {
  int m_nId;
  int m_nBitmap;
  std::optional<ESide> m_side;
  bool m_bFrame;
  char m_chCode;
};
inline constexpr std::size_t FEATURE_PICTURE_COUNT = 21;
extern const CFeaturePicture g_featurePictures[FEATURE_PICTURE_COUNT];

// The per-side "Perfs Cut" buttons, stacked above the pictures and group boxes.
extern const int g_perfsCutButtons[4];

// Items of the Preferences dialog's two lists, in their sorted order.
extern const char* const g_formatItems[2];
extern const char* const g_printerItems[2];
// The measuring methods in the order of EMethod.
extern const char* const g_methodItems[2];
