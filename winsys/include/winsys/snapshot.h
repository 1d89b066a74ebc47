// Every top-level window as the user would see it. Colours, backgrounds and the painting of
// owner-drawn buttons are obtained as the system obtains them when it paints: by sending the
// control-colour, erase-background and draw-item messages to the window procedures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/winsys.h"
#include "winsys/drawing.h"
#include "winsys/export.h"

namespace winsys {

enum class ControlKind { Static, Edit, Button, ListBox, Window };

// What a control-colour message answered, with the drawing context as the procedure left it.
struct ControlColours {
  std::optional<Colour> brush;  // none: the answer was not a live brush
  Colour text;
  Colour background;
  bool transparent = false;
};

struct ChildSnapshot {
  std::uintptr_t handle = 0;
  std::string className;
  int id = 0;
  std::string text;  // Windows-1252 bytes, line breaks as CR LF
  // The name a user, a screen reader and a script know the control by, in Windows-1252: a button
  // or a static by its text, an edit or a list box by the static text standing before it in its
  // parent's order (a hidden one names it too); without "&" marks, surrounding blanks and a
  // closing ":". Empty when there is none.
  std::string name;
  Rect rect;  // in the parent's client area
  ControlKind kind = ControlKind::Window;
  DWORD style = 0;
  DWORD exStyle = 0;
  // The style bits by name: "visible", "border", "group", "vscroll", "center", "right",
  // "multiline", "uppercase", "autovscroll", "autohscroll", "readonly", "wantreturn", "number",
  // "sort"; and for a button exactly one of "push", "defpush", "checkbox", "autocheckbox",
  // "radio", "autoradio", "ownerdraw".
  std::vector<std::string> styles;
  bool visible = false;  // itself and every ancestor shown
  bool enabled = false;
  bool checked = false;
  bool pressed = false;  // a button held down by the mouse
  bool focused = false;
  std::optional<Font> font;               // none: the system font
  std::optional<ControlColours> colours;  // none for owner-drawn buttons and plain windows
  std::vector<std::string> items;         // list boxes
  int topIndex = 0;                       // list boxes
  std::vector<DrawOp> painting;           // owner-drawn buttons: what draw-item painted
  std::vector<DrawOp> background;         // plain windows: what erase-background painted
  std::vector<ChildSnapshot> children;
};

struct WindowSnapshot {
  std::uintptr_t handle = 0;
  std::string className;
  std::string title;
  Rect rect;  // on the screen, frame included
  int clientWidth = 0;
  int clientHeight = 0;
  int clientLeft = 0;  // the client area's offset inside rect
  int clientTop = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  // "caption", "sysmenu", "border", "dlgframe", "popup", "toolwindow", "topmost", "dlgmodalframe"
  std::vector<std::string> styles;
  bool visible = false;
  bool enabled = false;
  bool active = false;
  std::uintptr_t owner = 0;
  std::vector<DrawOp> background;  // what erase-background painted
  std::vector<ChildSnapshot> children;
};

// Front to back: topmost windows first.
WINSYS_HOST std::vector<WindowSnapshot> snapshot();

// Grows with every change that may alter what snapshot() shows: a window's record, the order, the
// focus, activation, the mouse, or a message other than a query or a request to paint (after
// which a procedure may paint differently). While it stands still, snapshot() shows what it
// showed, so a front-end may keep what it made of the last one.
WINSYS_HOST std::uint64_t changeCount();

}  // namespace winsys
