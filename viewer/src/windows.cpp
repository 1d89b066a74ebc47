// The front-end's facade over the window system.
#include "viewer/windows.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "state.h"
#include "winsys/input.h"
#include "winsys/json.h"
#include "winsys/snapshot.h"
#include "winsys/system.h"
#include "winsys/text.h"

namespace viewer::windows {
namespace {

std::string hostTitle(HWND window) {
  // One more than the length leaves room for the terminating NUL that GetWindowText writes; the
  // string is then cut to the count actually copied, which is shorter if the title shrank in
  // between.
  std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The control's kind, read the way the user sees the window; only asked to explain a refusal.
std::optional<winsys::ControlKind> kindOf(HWND control) {
  // Searches a fresh snapshot of every top-level window's children for this one handle.
  for (const auto& window : winsys::snapshot()) {
    for (const auto& child : window.children) {
      if (child.handle == reinterpret_cast<std::uintptr_t>(control)) return child.kind;
    }
  }
  return std::nullopt;
}

// The window system names each control; a name given twice keeps its first control.
void nameChildren(const std::vector<winsys::ChildSnapshot>& children,
                  std::vector<NamedControl>& names) {
  for (const auto& child : children) {
    // Controls without a name, static texts and plain child windows get no name here.
    if (child.name.empty() || child.kind == winsys::ControlKind::Static ||
        child.kind == winsys::ControlKind::Window) {
      continue;
    }
    std::string name = toUtf8(child.name);
    // A linear search of the names so far, which keeps the first control for a repeated name.
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const NamedControl& named) { return named.name == name; });
    if (!known) names.push_back({std::move(name), child.id});
  }
}

}  // namespace

std::vector<NamedControl> controlNames(TopLevel window) {
  std::vector<NamedControl> names;
  const auto handle = reinterpret_cast<std::uintptr_t>(window.handle);
  for (const auto& shown : winsys::snapshot()) {
    // Every snapshot entry with this handle feeds the same list, so first-wins holds across them
    // too.
    if (shown.handle == handle) nameChildren(shown.children, names);
  }
  return names;
}

std::optional<int> controlNamed(TopLevel window, std::string_view name) {
  // Builds the whole list from a fresh snapshot on every call.
  for (const auto& control : controlNames(window)) {
    if (control.name == name) return control.id;
  }
  return std::nullopt;
}

std::optional<TopLevel> find(std::string_view wanted) {
  std::optional<TopLevel> beginning;
  for (HWND window : winsys::topLevelWindows()) {
    if (!IsWindowVisible(window)) continue;
    const std::string shown = toUtf8(hostTitle(window));
    // An exact title wins at once; otherwise the first visible window whose title begins with
    // `wanted`. Example: windows titled "Save As" then "Save", asked for "Save", give "Save";
    // asked for "Sav", they give "Save As".
    if (shown == wanted) return TopLevel{window};
    if (!beginning && shown.starts_with(wanted)) beginning = TopLevel{window};
  }
  return beginning;
}

std::string title(TopLevel window) { return toUtf8(hostTitle(window.handle)); }

std::optional<TopLevel> byHandle(std::uintptr_t handle) {
  for (HWND window : winsys::topLevelWindows()) {
    // A hidden window is treated as if it were not there.
    if (reinterpret_cast<std::uintptr_t>(window) == handle && IsWindowVisible(window)) {
      return TopLevel{window};
    }
  }
  return std::nullopt;
}

Outcome press(TopLevel window, int id) {
  // Made before any check, so it spans the whole call whichever path returns; it is given whatever
  // currentHostIfAny yields, even when no host is current.
  const GestureScope gesture(currentHostIfAny());
  if (!IsWindow(window.handle)) return Outcome::NoWindow;
  HWND control = GetDlgItem(window.handle, id);
  if (control == nullptr) return Outcome::NoControl;
  return winsys::click(control) ? Outcome::Done : Outcome::Refused;
}

Outcome type(TopLevel window, int id, std::string_view text) {
  const GestureScope gesture(currentHostIfAny());
  if (!IsWindow(window.handle)) return Outcome::NoWindow;
  HWND control = GetDlgItem(window.handle, id);
  if (control == nullptr) return Outcome::NoControl;
  const auto bytes = toHostText(text);
  // Text that Windows-1252 cannot hold is reported before the control is touched.
  if (!bytes) return Outcome::Unencodable;
  if (winsys::typeText(control, *bytes)) return Outcome::Done;
  // The kind is asked only after a refusal; a control missing from the snapshot gives no kind,
  // which is not Edit, so it reports NotAnEdit.
  return kindOf(control) == winsys::ControlKind::Edit ? Outcome::Refused : Outcome::NotAnEdit;
}

Outcome pressKey(TopLevel window, int virtualKey, bool shift) {
  const GestureScope gesture(currentHostIfAny());
  if (!IsWindow(window.handle)) return Outcome::NoWindow;
  return winsys::pressKey(window.handle, virtualKey, shift) ? Outcome::Done : Outcome::Refused;
}

Outcome clickCloseBox(TopLevel window) {
  const GestureScope gesture(currentHostIfAny());
  if (!IsWindow(window.handle)) return Outcome::NoWindow;
  return winsys::clickCloseBox(window.handle) ? Outcome::Done : Outcome::Refused;
}

Outcome move(TopLevel window, int left, int top) {
  if (!IsWindow(window.handle)) return Outcome::NoWindow;
  RECT frame{};
  GetWindowRect(window.handle, &frame);
  // Keeps the window's current width and height; TRUE has it repainted.
  const bool moved = MoveWindow(window.handle, left, top, frame.right - frame.left,
                                frame.bottom - frame.top, TRUE);
  return moved ? Outcome::Done : Outcome::Refused;
}

std::optional<std::string> controlText(TopLevel window, int id) {
  HWND control = GetDlgItem(window.handle, id);
  if (control == nullptr) return std::nullopt;
  return toUtf8(hostTitle(control));
}

std::optional<bool> isChecked(TopLevel window, int id) {
  if (GetDlgItem(window.handle, id) == nullptr) return std::nullopt;
  // Only BST_CHECKED counts as checked, so an indeterminate box reads false.
  return IsDlgButtonChecked(window.handle, id) == BST_CHECKED;
}

std::string snapshotJson() {
  // Writing the snapshot out costs far more than anything a click does to the windows, and most
  // gestures change none of them: it is written again only after the window system counted a
  // change. Only the UI thread calls this.
  struct Written {
    std::uint64_t atChange = 0;
    std::string json;
  };
  static std::optional<Written> last;
  const std::uint64_t now = winsys::changeCount();
  // The first call always writes; after that an unchanged count returns the cached string.
  if (!last || last->atChange != now) {
    // The count as it was before the procedures painted: a change they make counts later.
    last = Written{now, nlohmann::json(winsys::snapshot()).dump()};
  }
  return last->json;
}

// Host text is Windows-1252; these two functions are where it meets UTF-8, and toHostText gives no
// value for text Windows-1252 cannot hold.
std::string toUtf8(std::string_view hostText) { return winsys::windows1252ToUtf8(hostText); }

std::optional<std::string> toHostText(std::string_view text) {
  return winsys::utf8ToWindows1252(text);
}

}  // namespace viewer::windows
