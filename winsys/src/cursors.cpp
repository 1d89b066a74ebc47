// The system's standard cursors: one record per cursor for the life of the process, so that
// LoadCursor answers the same handle every time and handles compare equal.
#include <array>

#include "sdk/winsys.h"

struct HCURSORRec {
  CursorId id;
};

namespace {

std::array<HCURSORRec, 3> standardCursors{{{IDC_ARROW}, {IDC_CROSS}, {IDC_NO}}};

// The arrow is what the system shows before anyone sets a cursor.
HCURSOR currentCursor = &standardCursors[0];

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, CursorId cursor) {
  // A module's own cursor resources would be looked up through its instance; there are none.
  if (instance != nullptr) return nullptr;
  for (auto& standard : standardCursors) {
    if (standard.id == cursor) return &standard;
  }
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = currentCursor;
  currentCursor = cursor;
  return previous;
}

HCURSOR GetCursor() { return currentCursor; }
