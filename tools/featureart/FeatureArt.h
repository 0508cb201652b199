#pragma once
// The 21 pictures of the feature codes dialog: a perforated stamp whose design runs
// to its perforations, and per side an overlay for each other edge and frame: a straight-cut
// edge, and a margin with a straight, partial, ornate or free-form frame. Every overlay is
// cut from one drawing of the whole stamp, so overlays of neighbouring sides meet at mitred
// corners whatever their kinds.

#include <QImage>

#include <utility>
#include <vector>

// Base units of the dialog font the committed pictures are drawn for (Liberation Sans 8 at
// 96 dots per inch).
inline constexpr int FEATURE_ART_UNIT_X = 6;
inline constexpr int FEATURE_ART_UNIT_Y = 12;

// Each picture by bitmap number, at the size its control takes in the dialog.
std::vector<std::pair<int, QImage>> DrawFeaturePictures(int nBaseUnitX = FEATURE_ART_UNIT_X,
                                                        int nBaseUnitY = FEATURE_ART_UNIT_Y);

// The stamp as the dialog shows it for eight codes (edges left, top, right, bottom, then the
// frames): the shown pictures stacked at their places.
QImage ComposeFeaturePictures(const char chCodes[8], int nBaseUnitX = FEATURE_ART_UNIT_X,
                              int nBaseUnitY = FEATURE_ART_UNIT_Y);
