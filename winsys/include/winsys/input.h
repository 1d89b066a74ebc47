// Input as a user gives it. Each gesture is refused (false) when its window is not a live window,
// is hidden or disabled, or sits in a hidden or disabled window; a gesture on an inactive
// top-level window first activates it, as a click on it would.
#pragma once

#include <string_view>

#include "sdk/winsys.h"
#include "winsys/export.h"

namespace winsys {

// The mouse pressed on a window and released on it. A button shows pressed in between, takes
// the focus, checks itself (automatic radio buttons uncheck the rest of their group) or toggles
// (automatic check boxes), then sends BN_CLICKED to its parent. An edit or list box takes the
// focus.
WINSYS_HOST bool click(HWND window);
// The two halves of a click, for a front-end that shows the press.
WINSYS_HOST bool pressMouse(HWND window);
// Releases a pending press over the pressed window (or, `over` false, beside it, which clicks
// nothing). Answers whether a press was pending.
WINSYS_HOST bool releaseMouse(bool over = true);
// Replaces the edit's text as typing would: the edit is clicked, all of its text selected, and
// each byte typed as WM_CHAR ("\n" as Enter); the edit's styles decide what it keeps. An empty
// text deletes the selection. False when the window is not an edit.
WINSYS_HOST bool typeText(HWND edit, std::string_view text);
// A key down (with Shift held when `shift`), sent to the focus inside the top-level window (to
// the window itself when nothing has the focus), followed by the character it types, if any.
WINSYS_HOST bool pressKey(HWND topLevel, int virtualKey, bool shift = false);
// The close box: WM_CLOSE. False when the window has none (no WS_SYSMENU) or is disabled.
WINSYS_HOST bool clickCloseBox(HWND topLevel);

}  // namespace winsys
