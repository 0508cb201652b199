/*
 * Builds the twelve line names from side names and line kinds, reads them back, and writes sides
 * to streams.
 */
#include "engine/Side.h"

#include <ostream>

namespace {
const char* KindKey(ELineKind kind) {
  switch (kind) {
    case ELineKind::Edge:
      return "edge";
    case ELineKind::Frame:
      return "frame";
    case ELineKind::Perf:
      return "perf";
  }
  // The switch covers all three kinds; any other value gives an empty kind.
  return "";
}
}  // namespace

std::string LineKey(ESide side, ELineKind kind) {
  return std::string(SideName(side)) + "_" + KindKey(kind);
}

std::string LineLabel(ESide side, ELineKind kind) {
  return std::string(SideName(side)) + (kind == ELineKind::Perf    ? " perforation line"
                                        : kind == ELineKind::Frame ? " frame"
                                                                   : " edge");
}

// The key must exactly match one of the twelve built keys, letter case included. On false, side
// and kind are left untouched.
bool ParseLineKey(std::string_view key, ESide& side, ELineKind& kind) {
  for (ESide s : kSides) {
    for (ELineKind k : {ELineKind::Edge, ELineKind::Frame, ELineKind::Perf}) {
      if (key == LineKey(s, k)) {
        side = s;
        kind = k;
        return true;
      }
    }
  }
  return false;
}

std::ostream& operator<<(std::ostream& out, ESide side) {
  // A value outside the four sides prints its number, such as "side 7", rather than indexing the
  // name table.
  if (SideIndex(side) < kSides.size())
    return out << SideName(side);
  return out << "side " << static_cast<int>(side);
}
