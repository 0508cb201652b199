/*
 * Tests the side helpers: keys built from every side and line kind parse back to the same pair,
 * malformed keys are refused, and each side maps to its opposite, orientation and letter.
 */
#include "engine/Side.h"

#include <gtest/gtest.h>

TEST(Side, LineKeysReadBackAndRefuseOthers) {
  for (ESide side : kSides) {
    for (ELineKind kind : {ELineKind::Edge, ELineKind::Frame, ELineKind::Perf}) {
      ESide readSide{};
      ELineKind readKind{};
      ASSERT_TRUE(ParseLineKey(LineKey(side, kind), readSide, readKind)) << LineKey(side, kind);
      EXPECT_EQ(readSide, side);
      EXPECT_EQ(readKind, kind);
    }
  }
  // Keys join the lower-case side and kind with an underscore, while labels use a space.
  EXPECT_EQ(LineKey(ESide::Bottom, ELineKind::Frame), "bottom_frame");
  EXPECT_EQ(LineLabel(ESide::Left, ELineKind::Edge), "left edge");
  ESide side{};
  ELineKind kind{};
  // Rejected cases show that parsing is exact, with no case folding or trimming of spaces.
  for (const char* bad : {"", "left", "Left_frame", "left_frame ", "middle_edge", "left_margin"})
    EXPECT_FALSE(ParseLineKey(bad, side, kind)) << bad;
}

TEST(Side, OppositeAndOrientation) {
  EXPECT_EQ(OppositeSide(ESide::Left), ESide::Right);
  EXPECT_EQ(OppositeSide(ESide::Top), ESide::Bottom);
  EXPECT_EQ(OppositeSide(ESide::Bottom), ESide::Top);
  EXPECT_TRUE(IsVerticalSide(ESide::Right));
  EXPECT_FALSE(IsVerticalSide(ESide::Top));
  EXPECT_EQ(SideLetter(ESide::Bottom), 'B');
}
