#pragma once
// The one way to name a side of the stamp. Every table of four (codes, lines, rows, gauges,
// margins) is kept in the display order left, top, right, bottom.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

enum class ESide : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// The display order, for loops over the four sides.
inline constexpr std::array<ESide, 4> kSides = {ESide::Left, ESide::Top, ESide::Right,
                                                ESide::Bottom};

constexpr std::size_t SideIndex(ESide side) { return static_cast<std::size_t>(side); }
constexpr bool IsVerticalSide(ESide side) { return side == ESide::Left || side == ESide::Right; }
constexpr ESide OppositeSide(ESide side) {
  return static_cast<ESide>((static_cast<int>(side) + 2) % 4);
}
// The side's letter as the corner clipping and the reports write it: 'L', 'T', 'R', 'B'.
constexpr char SideLetter(ESide side) { return "LTRB"[SideIndex(side)]; }
// Lower-case English name: "left", "top", "right", "bottom".
constexpr const char* SideName(ESide side) {
  constexpr const char* kNames[] = {"left", "top", "right", "bottom"};
  return kNames[SideIndex(side)];
}

// An axis of the stamp: horizontal sizes lie between the left and right lines, vertical ones
// between the top and bottom lines.
enum class EAxis : int { Horizontal = 0, Vertical = 1 };
// The two sides an axis runs between: left and right, or top and bottom.
constexpr ESide FirstSide(EAxis axis) {
  return axis == EAxis::Horizontal ? ESide::Left : ESide::Top;
}
constexpr ESide SecondSide(EAxis axis) {
  return axis == EAxis::Horizontal ? ESide::Right : ESide::Bottom;
}

// Four values indexed by side.
template <class T>
class CSideArray {
public:
  T& operator[](ESide side) { return m_values[SideIndex(side)]; }
  const T& operator[](ESide side) const { return m_values[SideIndex(side)]; }
  auto begin() { return m_values.begin(); }
  auto end() { return m_values.end(); }
  auto begin() const { return m_values.begin(); }
  auto end() const { return m_values.end(); }

  std::array<T, 4> m_values{};
};

// Writes the side's name (for test messages).
std::ostream& operator<<(std::ostream& out, ESide side);

// The three lines of a side: the paper edge (the margin line), the design frame, and the
// perforation line.
enum class ELineKind : int { Edge = 0, Frame = 1, Perf = 2 };

// The twelve line names used in files and scripts: "left_edge", "bottom_frame", "top_perf".
std::string LineKey(ESide side, ELineKind kind);
// The same for people: "left edge", "bottom frame", "top perforation line".
std::string LineLabel(ESide side, ELineKind kind);
// Reads a line name; false for anything that is not one of the twelve.
bool ParseLineKey(std::string_view key, ESide& side, ELineKind& kind);
