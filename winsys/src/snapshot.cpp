// The snapshot: geometry, texts and states from the records; colours, backgrounds and owner-drawn
// painting from the window procedures, through recording drawing contexts.
#include "winsys/snapshot.h"

#include <string_view>

#include "gdi.h"
#include "state.h"

namespace winsys {

using namespace detail;

namespace {

struct StyleName {
  DWORD bit;
  const char* name;
};

// Every bit of an entry must be set, so a multi-bit value like WS_CAPTION matches only when
// complete. Zero entries are skipped because they would always match. Names follow the table's
// order.
void addStyleNames(std::vector<std::string>& names, DWORD style,
                   std::initializer_list<StyleName> table) {
  for (const StyleName& entry : table) {
    if ((style & entry.bit) == entry.bit && entry.bit != 0) names.emplace_back(entry.name);
  }
}

std::vector<std::string> childStyleNames(const Window& window) {
  std::vector<std::string> names;
  addStyleNames(names, window.style,
                {{WS_VISIBLE, "visible"},
                 {WS_BORDER, "border"},
                 {WS_GROUP, "group"},
                 {WS_VSCROLL, "vscroll"}});
  switch (window.windowClass->kind) {
    case ControlKind::Static:
    case ControlKind::Edit:
      // The low two bits hold the alignment for both kinds; left, zero, adds no name.
      if ((window.style & 0x3) == SS_CENTER) names.emplace_back("center");
      if ((window.style & 0x3) == SS_RIGHT) names.emplace_back("right");
      if (window.windowClass->kind == ControlKind::Edit) {
        addStyleNames(names, window.style,
                      {{ES_MULTILINE, "multiline"},
                       {ES_UPPERCASE, "uppercase"},
                       {ES_AUTOVSCROLL, "autovscroll"},
                       {ES_AUTOHSCROLL, "autohscroll"},
                       {ES_READONLY, "readonly"},
                       {ES_WANTRETURN, "wantreturn"},
                       {ES_NUMBER, "number"}});
      }
      break;
    case ControlKind::Button: {
      static const char* const kinds[16] = {"push",  "defpush",   "checkbox", "autocheckbox",
                                            "radio", "",          "",         "",
                                            "",      "autoradio", "",         "ownerdraw"};
      const char* kind = kinds[window.style & BS_TYPEMASK];
      // A type whose entry is empty text is reported as "push".
      names.emplace_back(*kind == '\0' ? "push" : kind);
      break;
    }
    case ControlKind::ListBox:
      addStyleNames(names, window.style, {{LBS_SORT, "sort"}});
      break;
    case ControlKind::Window:
      break;
  }
  return names;
}

// Sends WM_ERASEBKGND with a recording context and returns what the procedure drew on it.
std::vector<DrawOp> eraseBackground(HWND handle) {
  Recording recording;
  send(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(recording.dc()), 0);
  return recording.operations();
}

UINT colourMessage(const Window& control) {
  switch (control.windowClass->kind) {
    case ControlKind::Edit: {
      // A read-only or disabled edit asks for static colours, so the parent colours it like a
      // label.
      bool looksStatic = (control.style & ES_READONLY) != 0 || !reallyEnabled(control.handle);
      return looksStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    }
    case ControlKind::ListBox:
      return WM_CTLCOLORLISTBOX;
    case ControlKind::Button:
      return WM_CTLCOLORBTN;
    default:
      return WM_CTLCOLORSTATIC;
  }
}

// The parent answers with a brush, and the text colour, background and mode are read from what it
// set on the context. The handle must name a live control, because its record is dereferenced.
ControlColours askColours(HWND handle, UINT message) {
  Window* control = find(handle);
  HDC dc = createContext(control->font);
  LRESULT brush = send(control->parent, message, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(handle));
  const DeviceContext* context = findContext(dc);
  ControlColours colours{solidBrushColour(reinterpret_cast<HGDIOBJ>(brush)),
                         colourOf(context->text), colourOf(context->background),
                         context->mode == TRANSPARENT};
  deleteContext(dc);
  return colours;
}

std::vector<DrawOp> drawItem(HWND handle) {
  Window* button = find(handle);
  HDC dc = createContext(button->font);
  // Pressed, focused and disabled map onto ODS_SELECTED, ODS_FOCUS and ODS_DISABLED.
  UINT state = (button->pressed ? ODS_SELECTED : 0U) | (GetFocus() == handle ? ODS_FOCUS : 0U) |
               (reallyEnabled(handle) ? 0U : ODS_DISABLED);
  DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(button->id),
                      0,          ODA_DRAWENTIRE,
                      state,      handle,
                      dc,         {0, 0, clientWidth(*button), clientHeight(*button)},
                      0};
  send(button->parent, WM_DRAWITEM, static_cast<WPARAM>(button->id),
       reinterpret_cast<LPARAM>(&item));
  // The recorded operations are copied out before the context is deleted.
  std::vector<DrawOp> painting = findContext(dc)->operations;
  deleteContext(dc);
  return painting;
}

// "&Print Tape" reads "Print Tape", " Initials: " reads "Initials"; "&&" is one "&".
std::string shownName(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // '&' is dropped and the next character kept as it is; a lone trailing '&' stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    name += text[i];
  }
  // Trailing whitespace and colons go; from the front, only whitespace.
  const auto last = name.find_last_not_of(" \t\r\n:");
  name.erase(last == std::string::npos ? 0 : last + 1);
  const auto first = name.find_first_not_of(" \t\r\n");
  name.erase(0, first == std::string::npos ? name.size() : first);
  return name;
}

// Names the controls of one parent, in its order: a label names the one control after it.
void nameControls(std::vector<ChildSnapshot>& children) {
  const ChildSnapshot* label = nullptr;
  for (ChildSnapshot& child : children) {
    switch (child.kind) {
      case ControlKind::Static:
      case ControlKind::Button:
        // Statics and buttons are named by their own text.
        child.name = shownName(child.text);
        break;
      case ControlKind::Edit:
      case ControlKind::ListBox:
        // An edit or list box takes a name only from a static directly before it.
        if (label != nullptr) child.name = label->name;
        break;
      case ControlKind::Window:
        break;
    }
    // Any other kind resets the label: in static, button, edit, the edit gets no name. The pointer
    // stays valid because the vector does not grow during the loop.
    label = child.kind == ControlKind::Static ? &child : nullptr;
  }
}

std::optional<ChildSnapshot> childSnapshot(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return std::nullopt;
  ChildSnapshot child;
  child.handle = handleValue(handle);
  child.className = window->windowClass->name;
  child.id = window->id;
  child.text = window->text;
  // Position relative to the parent's client area, as stored.
  child.rect = {window->x, window->y, window->x + window->width, window->y + window->height};
  child.kind = window->windowClass->kind;
  child.style = window->style;
  child.exStyle = window->exStyle;
  child.styles = childStyleNames(*window);
  child.visible = reallyVisible(handle);
  child.enabled = reallyEnabled(handle);
  child.checked = window->check == BST_CHECKED;
  child.pressed = window->pressed;
  child.focused = GetFocus() == handle;
  child.font = fontOf(window->font);
  child.items = window->items;
  child.topIndex = window->topIndex;
  bool ownerDrawn =
      child.kind == ControlKind::Button && (window->style & BS_TYPEMASK) == BS_OWNERDRAW;
  // Copied before the procedures run, because they may change the child list.
  std::vector<HWND> children = window->children;
  // The procedures called below may do anything, even destroy this control.
  if (ownerDrawn) {
    child.painting = drawItem(handle);
  } else if (child.kind == ControlKind::Window) {
    child.background = eraseBackground(handle);
  } else {
    child.colours = askColours(handle, colourMessage(*window));
  }
  for (HWND grandchild : children) {
    // Children destroyed along the way are skipped.
    if (auto snapshot = childSnapshot(grandchild)) child.children.push_back(std::move(*snapshot));
  }
  nameControls(child.children);
  return child;
}

std::optional<WindowSnapshot> windowSnapshot(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return std::nullopt;
  WindowSnapshot snapshot;
  snapshot.handle = handleValue(handle);
  snapshot.className = window->windowClass->name;
  snapshot.title = window->text;
  snapshot.rect = {window->x, window->y, window->x + window->width, window->y + window->height};
  snapshot.clientWidth = clientWidth(*window);
  snapshot.clientHeight = clientHeight(*window);
  Frame frame = frameOf(window->style, window->exStyle);
  snapshot.clientLeft = frame.left;
  snapshot.clientTop = frame.top;
  snapshot.style = window->style;
  snapshot.exStyle = window->exStyle;
  addStyleNames(snapshot.styles, window->style,
                {{WS_CAPTION, "caption"},
                 {WS_SYSMENU, "sysmenu"},
                 {WS_BORDER, "border"},
                 {WS_DLGFRAME, "dlgframe"},
                 {WS_POPUP, "popup"}});
  addStyleNames(snapshot.styles, window->exStyle,
                {{WS_EX_TOOLWINDOW, "toolwindow"},
                 {WS_EX_TOPMOST, "topmost"},
                 {WS_EX_DLGMODALFRAME, "dlgmodalframe"}});
  // Visible and enabled come from this window's own style bits only.
  snapshot.visible = (window->style & WS_VISIBLE) != 0;
  snapshot.enabled = (window->style & WS_DISABLED) == 0;
  snapshot.active = system().active == handle;
  snapshot.owner = handleValue(window->owner);
  // Copied before the procedures run, because erasing the background may change the list.
  std::vector<HWND> children = window->children;
  snapshot.background = eraseBackground(handle);
  for (HWND child : children) {
    if (auto childShot = childSnapshot(child)) snapshot.children.push_back(std::move(*childShot));
  }
  nameControls(snapshot.children);
  return snapshot;
}

}  // namespace

std::uint64_t changeCount() { return system().changes; }

std::vector<WindowSnapshot> snapshot() {
  std::vector<WindowSnapshot> windows;
  // A copy, because the procedures run during the walk may reorder or destroy windows; windows
  // gone by their turn are skipped.
  std::vector<HWND> frontToBack = system().zOrder;
  for (HWND handle : frontToBack) {
    if (auto window = windowSnapshot(handle)) windows.push_back(std::move(*window));
  }
  return windows;
}

}  // namespace winsys
