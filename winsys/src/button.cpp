// The BUTTON control: push, owner-drawn, check boxes and radio buttons, automatic or not.
#include "state.h"

namespace winsys::detail {

namespace {

// The BS_TYPEMASK bits of the style pick exactly one button type.
DWORD buttonType(const Window& button) { return button.style & BS_TYPEMASK; }

// Only these four types keep a check state. Push and owner-drawn buttons answer 0 to BM_GETCHECK
// and ignore BM_SETCHECK.
bool isCheckable(const Window& button) {
  DWORD type = buttonType(button);
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
         type == BS_AUTORADIOBUTTON;
}

// The siblings from the nearest WS_GROUP control at or before the button up to the next one.
std::vector<HWND> groupOf(HWND handle) {
  // Expects a live button listed among its parent's children, since the search below has no end
  // check. Example with siblings A(WS_GROUP) B C D(WS_GROUP) E: for C, `first` walks back to A and
  // `last` stops at D, giving A B C. For D, `first` stays on D itself and `last` runs to the end,
  // giving D E. Index 0 starts a group even without WS_GROUP.
  Window* button = find(handle);
  Window* parent = find(button->parent);
  if (parent == nullptr) return {handle};
  const std::vector<HWND>& siblings = parent->children;
  std::size_t at = 0;
  while (siblings[at] != handle) ++at;
  std::size_t first = at;
  while (first > 0 && (find(siblings[first])->style & WS_GROUP) == 0) --first;
  std::size_t last = at + 1;
  while (last < siblings.size() && (find(siblings[last])->style & WS_GROUP) == 0) ++last;
  return {siblings.begin() + static_cast<std::ptrdiff_t>(first),
          siblings.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Changes go through BM_SETCHECK so the procedure sees them. A check box toggles, and an
// indeterminate one becomes checked. A radio button checks itself first, then unchecks only the
// other automatic radio buttons in its group.
void checkAutomatically(HWND handle) {
  Window* button = find(handle);
  if (buttonType(*button) == BS_AUTOCHECKBOX) {
    send(handle, BM_SETCHECK, button->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (buttonType(*button) == BS_AUTORADIOBUTTON) {
    std::vector<HWND> group = groupOf(handle);
    send(handle, BM_SETCHECK, BST_CHECKED, 0);
    for (HWND other : group) {
      Window* sibling = find(other);
      if (other != handle && sibling != nullptr &&
          sibling->windowClass->kind == ControlKind::Button &&
          buttonType(*sibling) == BS_AUTORADIOBUTTON) {
        send(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
  }
}

// The point is in client coordinates, with signed 16-bit x in the low word and y in the high word.
// For example, 0xFFFF0005 gives x 5, y -1, which lies outside.
bool inside(const Window& window, LPARAM point) {
  auto x = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(point)));
  auto y = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(point)));
  return x >= 0 && y >= 0 && x < clientWidth(window) && y < clientHeight(window);
}

}  // namespace

LRESULT buttonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = fontMessage(handle, message, wParam)) return *answer;
  Window* button = find(handle);
  if (button == nullptr) return 0;
  switch (message) {
    case BM_GETCHECK:
      return isCheckable(*button) ? static_cast<LRESULT>(button->check) : 0;
    case BM_SETCHECK:
      if (isCheckable(*button)) button->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      return 0;
    case BM_GETSTATE:
      // The check bits are combined with BST_PUSHED while the mouse holds the button and BST_FOCUS
      // while it has the focus.
      return static_cast<LRESULT>(button->check | (button->pressed ? BST_PUSHED : 0) |
                                  (GetFocus() == handle ? BST_FOCUS : 0));
    case BM_SETSTATE:
      button->pressed = wParam != 0;
      return 0;
    // A disabled button ignores BM_CLICK. Otherwise a press and release are sent at the centre, so
    // the release lands inside and takes the same path as a real click.
    case BM_CLICK:
      if (!reallyEnabled(handle)) return 0;
      send(handle, WM_LBUTTONDOWN, 0, centreOf(handle));
      send(handle, WM_LBUTTONUP, 0, centreOf(handle));
      return 0;
    case WM_LBUTTONDOWN:
      // SetFocus runs other procedures that may destroy the button, so it is looked up again.
      SetFocus(handle);
      if (Window* still = find(handle)) still->pressed = true;
      return 0;
    case WM_LBUTTONUP: {
      // A release with no press pending does nothing. A release outside the button ends the press
      // without checking or notifying.
      if (!button->pressed) return 0;
      button->pressed = false;
      if (!inside(*button, lParam)) return 0;
      // The check state changes before BN_CLICKED, so the parent reads the new state when it is
      // notified.
      checkAutomatically(handle);
      notifyParent(handle, BN_CLICKED);
      return 0;
    }
    default:
      return DefWindowProc(handle, message, wParam, lParam);
  }
}

}  // namespace winsys::detail
