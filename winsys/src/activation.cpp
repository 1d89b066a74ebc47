// Showing, enabling, activation and the keyboard focus. One thread owns every window, so the
// active window is also the foreground window.
#include "state.h"

namespace winsys::detail {

namespace {

// A window may take activation handed on from `leaving` only while it still exists, is not
// `leaving` itself, is not being destroyed, and is both visible and enabled. A null handle fails
// at once, because find answers null for it.
bool canTakeActivation(HWND handle, HWND leaving) {
  Window* window = find(handle);
  return window != nullptr && handle != leaving && !window->destroying &&
         (window->style & WS_VISIBLE) != 0 && (window->style & WS_DISABLED) == 0;
}

// Cancels a pending press whose window is `handle` or lies inside it. This way a hidden or
// disabled window keeps no button shown pressed and no press waiting for its release.
void releaseMouseWithin(HWND handle) {
  auto& state = system();
  if (state.mouseWindow != nullptr && isDescendantOrSelf(state.mouseWindow, handle)) {
    if (Window* pressed = find(state.mouseWindow)) pressed->pressed = false;
    state.mouseWindow = nullptr;
  }
}

}  // namespace

// The window is raised even when it is already active. Messages follow only on a real change.
// state.active is set before any message, so procedures handling WM_ACTIVATE or WM_KILLFOCUS
// already see the new active window.
void activate(HWND topLevel, WPARAM how) {
  const Changing changing;
  auto& state = system();
  bringToFront(topLevel);
  HWND previous = state.active;
  if (previous == topLevel) return;
  state.active = topLevel;
  if (previous != nullptr)
    send(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel));
  // A focus left outside the newly active window is cleared before WM_KILLFOCUS is sent. The
  // losing procedure therefore sees no focus anywhere.
  if (state.focus != nullptr && !isDescendantOrSelf(state.focus, topLevel)) {
    HWND lost = state.focus;
    state.focus = nullptr;
    send(lost, WM_KILLFOCUS, 0, 0);
  }
  // A procedure handling the messages above may have activated some other window. The new window
  // hears WM_ACTIVATE only if it is still the active one.
  if (state.active == topLevel) {
    send(topLevel, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(previous));
  }
}

// Does nothing unless `leaving` is the active window. The owner is preferred. Otherwise the first
// window in zOrder's order that canTakeActivation accepts is used.
void passActivationOn(HWND leaving) {
  const Changing changing;
  auto& state = system();
  if (state.active != leaving) return;
  Window* window = find(leaving);
  HWND next = nullptr;
  if (window != nullptr && canTakeActivation(window->owner, leaving)) {
    next = window->owner;
  } else {
    for (HWND other : state.zOrder) {
      if (canTakeActivation(other, leaving)) {
        next = other;
        break;
      }
    }
  }
  if (next != nullptr) {
    activate(next, WA_ACTIVE);
    return;
  }
  // No window can take over, so nothing stays active. The focus inside `leaving` is dropped, and
  // `leaving` is told it went inactive with 0 as the window gaining activation.
  dropFocusWithin(leaving);
  state.active = nullptr;
  send(leaving, WM_ACTIVATE, WA_INACTIVE, 0);
}

// Clears the focus only when it sits on `handle` or one of its descendants. WM_KILLFOCUS carries 0
// because no window receives the focus.
void dropFocusWithin(HWND handle) {
  const Changing changing;
  auto& state = system();
  if (state.focus != nullptr && isDescendantOrSelf(state.focus, handle)) {
    HWND lost = state.focus;
    state.focus = nullptr;
    send(lost, WM_KILLFOCUS, 0, 0);
  }
}

}  // namespace winsys::detail

using namespace winsys::detail;

// Answers whether the window was visible before the call, not whether the call did anything. An
// unknown command answers FALSE and leaves the style untouched.
BOOL ShowWindow(HWND handle, int command) {
  Window* window = find(handle);
  if (window == nullptr) return FALSE;
  const Changing changing;
  bool wasVisible = (window->style & WS_VISIBLE) != 0;
  bool child = window->isChild();
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) break;
      window->style &= ~WS_VISIBLE;
      releaseMouseWithin(handle);
      // The focus does not stay where no key could be seen arriving.
      dropFocusWithin(handle);
      // Only hiding a top-level window moves activation. A hidden child has already lost the press
      // and the focus above.
      if (!child) passActivationOn(handle);
      break;
    case SW_SHOW:
    case SW_SHOWNORMAL:
      window->style |= WS_VISIBLE;
      // Showing a top-level window activates and raises it, even when it was already visible.
      // SW_SHOWNA and SW_SHOWNOACTIVATE below only set the style bit.
      if (!child) activate(handle, WA_ACTIVE);
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      window->style |= WS_VISIBLE;
      break;
    default:
      return FALSE;
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) { return reallyVisible(handle) ? TRUE : FALSE; }

// Answers whether the window was disabled before the call. Disabling cancels a press and drops the
// focus inside the window. Enabling gives back neither.
BOOL EnableWindow(HWND handle, BOOL enable) {
  Window* window = find(handle);
  if (window == nullptr) return FALSE;
  const Changing changing;
  bool wasDisabled = (window->style & WS_DISABLED) != 0;
  if (enable != FALSE) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    releaseMouseWithin(handle);
    dropFocusWithin(handle);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
  Window* window = find(handle);
  return window != nullptr && (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Answers the focus held before the call. A null handle clears the focus, and WM_KILLFOCUS is sent
// only if something had it.
HWND SetFocus(HWND handle) {
  auto& state = system();
  const Changing changing;
  HWND previous = state.focus;
  if (handle == nullptr) {
    state.focus = nullptr;
    if (previous != nullptr) send(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  Window* window = find(handle);
  // An unknown window, or one being destroyed, gets no focus, and the focus stays where it was.
  if (window == nullptr || window->destroying) return nullptr;
  if (previous == handle) return previous;
  HWND before = previous;
  HWND topLevel = topLevelOf(handle);
  if (state.active != topLevel) {
    // Activation may move the focus already (default processing focuses the window itself).
    activate(topLevel, WA_ACTIVE);
    // The activation messages may have destroyed the window, or already put the focus on it.
    // Either way nothing more is sent.
    if (find(handle) == nullptr) return nullptr;
    previous = state.focus;
    if (previous == handle) return before;
  }
  // The focus is stored before messages go out. WM_SETFOCUS is sent only if the WM_KILLFOCUS
  // handler left the focus on `handle`.
  state.focus = handle;
  if (previous != nullptr) send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  if (state.focus == handle) send(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return before;
}

HWND GetFocus() { return system().focus; }

// Activates the top-level window holding `handle`. The answer is FALSE only when topLevelOf finds
// none.
BOOL SetForegroundWindow(HWND handle) {
  HWND topLevel = topLevelOf(handle);
  if (topLevel == nullptr) return FALSE;
  activate(topLevel, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() { return system().active; }

HWND GetActiveWindow() { return system().active; }

// A child is only moved to the front. A top-level window is activated, which also raises it.
BOOL BringWindowToTop(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return FALSE;
  if (window->isChild()) {
    bringToFront(handle);
  } else {
    activate(handle, WA_ACTIVE);
  }
  return TRUE;
}
