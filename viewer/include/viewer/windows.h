// The window system's top-level windows as a front-end meets them: found by title, their controls
// pressed, typed into and read, as a user's mouse and keyboard would. Texts are UTF-8 on this
// side; the windows hold Windows-1252.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/winsys.h"

namespace viewer::windows {

// A top-level window as found; the handle goes stale when the window is destroyed.
struct TopLevel {
  HWND handle;
};

// Among the shown top-level windows: the one whose title equals `title`, else the front-most
// whose title begins with it.
std::optional<TopLevel> find(std::string_view title);
std::string title(TopLevel window);
// The shown top-level window with that handle, as the snapshot numbers windows.
std::optional<TopLevel> byHandle(std::uintptr_t handle);

enum class Outcome {
  Done,
  NoWindow,     // the window is gone
  NoControl,    // the window has no control with that ID
  Refused,      // hidden or disabled, or (the close box) the window has none
  NotAnEdit,    // typing into a control that is not an edit
  Unencodable,  // a text that is not UTF-8 or has a character Windows-1252 cannot hold
};

// A click on control `id` of the window.
Outcome press(TopLevel window, int id);
// Replaces the text of edit `id` as typing would; the edit's styles decide what it keeps.
Outcome type(TopLevel window, int id, std::string_view text);
// A key down on the window's focus (the window itself when nothing in it has the focus).
Outcome pressKey(TopLevel window, int virtualKey, bool shift);
Outcome clickCloseBox(TopLevel window);
// Drags the window by its caption so that its frame's top-left corner lands at (left, top).
Outcome move(TopLevel window, int left, int top);

// The names a user knows a window's controls by: a button by its text, an edit or a list box by
// the label standing in front of it (the static text before it), without "&" and a closing
// ":". In the window's order; a name given twice keeps its first control.
struct NamedControl {
  std::string name;
  int id;
};
std::vector<NamedControl> controlNames(TopLevel window);
// The ID of the control of that name (compared as controlNames gives them), if there is one.
std::optional<int> controlNamed(TopLevel window, std::string_view name);

// None when the window has no control with that ID.
std::optional<std::string> controlText(TopLevel window, int id);
std::optional<bool> isChecked(TopLevel window, int id);

// Every top-level window as the user sees it, front to back, as one line of JSON.
std::string snapshotJson();

std::string toUtf8(std::string_view hostText);
// None when the text is not UTF-8 or has a character Windows-1252 cannot hold.
std::optional<std::string> toHostText(std::string_view text);

}  // namespace viewer::windows
