// Creating and destroying windows, and walking the window tree.
#include <algorithm>

#include "state.h"

namespace winsys::detail {

// Climbs parent links while the window is a child, and answers null when a link leads to a handle
// no longer recorded.
HWND topLevelOf(HWND handle) {
  Window* window = find(handle);
  while (window != nullptr && window->isChild()) {
    handle = window->parent;
    window = find(handle);
  }
  return window == nullptr ? nullptr : handle;
}

// Follows parent links only and stops at the top-level window, so an owned window is not a
// descendant of its owner.
bool isDescendantOrSelf(HWND handle, HWND ancestor) {
  for (Window* window = find(handle); window != nullptr; window = find(window->parent)) {
    if (window->handle == ancestor) return true;
    if (!window->isChild()) break;
  }
  return false;
}

bool reallyVisible(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return false;
  // Every window from this one up to its top-level window must carry WS_VISIBLE; a top-level
  // window's owner is not consulted.
  for (; window != nullptr; window = window->isChild() ? find(window->parent) : nullptr) {
    if ((window->style & WS_VISIBLE) == 0) return false;
  }
  return true;
}

bool reallyEnabled(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return false;
  for (; window != nullptr; window = window->isChild() ? find(window->parent) : nullptr) {
    if ((window->style & WS_DISABLED) != 0) return false;
  }
  return true;
}

// Depth first: each child is followed by its whole subtree, with children in front-to-back order.
std::vector<HWND> descendants(HWND parent) {
  std::vector<HWND> all;
  Window* window = find(parent);
  if (window == nullptr) return all;
  for (HWND child : window->children) {
    all.push_back(child);
    std::vector<HWND> below = descendants(child);
    all.insert(all.end(), below.begin(), below.end());
  }
  return all;
}

namespace {

// Flags the whole subtree before any message goes out. A procedure reacting to WM_DESTROY then
// cannot create children under a dying window or start a second DestroyWindow on it.
void markDestroying(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return;
  window->destroying = true;
  for (HWND child : window->children) markDestroying(child);
}

// WM_DESTROY reaches the parent before its children. The children list is read after the send and
// copied, because the procedure may destroy windows and change it.
void sendDestroy(HWND handle) {
  send(handle, WM_DESTROY, 0, 0);
  Window* window = find(handle);
  if (window == nullptr) return;
  std::vector<HWND> children = window->children;
  for (HWND child : children) sendDestroy(child);
}

// Clearing focus, activation and the mouse window along with the record leaves no state naming a
// handle that is gone.
void unlink(HWND handle) {
  auto& state = system();
  const Changing changing;
  Window* window = find(handle);
  if (window->isChild()) {
    if (Window* parent = find(window->parent)) std::erase(parent->children, handle);
  } else {
    std::erase(state.zOrder, handle);
  }
  if (state.focus == handle) state.focus = nullptr;
  if (state.active == handle) state.active = nullptr;
  if (state.mouseWindow == handle) state.mouseWindow = nullptr;
  state.windows.erase(handle);
}

// Children are freed first, so WM_NCDESTROY reaches the deepest windows before their parents, the
// reverse of WM_DESTROY's order.
void freeWindow(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return;
  std::vector<HWND> children = window->children;
  for (HWND child : children) freeWindow(child);
  send(handle, WM_NCDESTROY, 0, 0);
  // The procedure may already have removed the window while handling WM_NCDESTROY.
  if (find(handle) != nullptr) unlink(handle);
}

}  // namespace

}  // namespace winsys::detail

using namespace winsys::detail;

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
  registerSystemClasses();
  if (className == nullptr) return nullptr;
  const WindowClass* windowClass = findClass(className);
  if (windowClass == nullptr) return nullptr;
  Window* parentWindow = find(parent);
  // A parent that is being destroyed takes no new children.
  if (parent != nullptr && (parentWindow == nullptr || parentWindow->destroying)) return nullptr;
  bool child = (style & WS_CHILD) != 0;
  if (child && parentWindow == nullptr) return nullptr;
  // A top-level window has no menu bar here, so a menu handle can only be a mistake.
  if (!child && menu != nullptr) return nullptr;

  auto& state = system();
  const Changing changing;
  auto window = std::make_unique<Window>();
  // Handles run 0x10000, 0x10004 and so on; the counter is never moved back, so a handle is not
  // handed out twice.
  HWND handle = toHandle(state.nextHandle);
  state.nextHandle += 4;
  window->handle = handle;
  window->windowClass = windowClass;
  window->procedure = windowClass->procedure;
  window->style = style & ~WS_VISIBLE;  // shown once WM_CREATE has accepted the window
  window->exStyle = exStyle;
  window->x = x;
  window->y = y;
  window->width = std::max(width, 0);
  window->height = std::max(height, 0);
  window->text = windowName == nullptr ? "" : windowName;
  window->instance = instance;
  if (child) {
    window->parent = parent;
    // A child's menu argument carries its control ID.
    window->id = static_cast<int>(reinterpret_cast<std::uintptr_t>(menu));
    parentWindow->children.push_back(handle);
  } else {
    // The owner is always a top-level window, even when a child was passed as the parent.
    window->owner = parent == nullptr ? nullptr : topLevelOf(parent);
  }
  state.windows.emplace(handle, std::move(window));
  if (!child) {
    state.zOrder.push_back(handle);
    // The window joins the z-order before WM_CREATE, so its procedure already finds it among the
    // top-level windows.
    bringToFront(handle);
  }

  CREATESTRUCT create{
      param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  LRESULT answer = send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
  // WM_CREATE's handler may have destroyed the window, so the window is looked up again rather
  // than reached through a pointer kept from before.
  if (find(handle) == nullptr) return nullptr;
  if (answer == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if ((style & WS_VISIBLE) != 0) {
    // A child only gets the flag set; a top-level window is shown through ShowWindow.
    if (child) {
      find(handle)->style |= WS_VISIBLE;
    } else {
      ShowWindow(handle, SW_SHOW);
    }
  }
  return find(handle) == nullptr ? nullptr : handle;
}

BOOL DestroyWindow(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr || window->destroying) return FALSE;
  const Changing changing;
  markDestroying(handle);
  // Windows owned by this top-level window are collected first and then destroyed before it, since
  // each destruction changes the z-order being scanned.
  if (!window->isChild()) {
    std::vector<HWND> owned;
    for (HWND other : system().zOrder) {
      if (Window* candidate = find(other); candidate != nullptr && candidate->owner == handle) {
        owned.push_back(other);
      }
    }
    for (HWND other : owned) DestroyWindow(other);
  }
  ShowWindow(handle, SW_HIDE);
  sendDestroy(handle);
  freeWindow(handle);
  return TRUE;
}

BOOL IsWindow(HWND handle) { return find(handle) != nullptr ? TRUE : FALSE; }

HWND GetParent(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return nullptr;
  if (window->isChild()) return window->parent;
  return (window->style & WS_POPUP) != 0 ? window->owner : nullptr;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM value) {
  if (procedure == nullptr) return FALSE;
  std::vector<HWND> windows;
  // With no parent, the top-level windows are listed front to back. Either list is a copy taken
  // before any callback runs.
  if (parent == nullptr) {
    windows = system().zOrder;
  } else {
    if (find(parent) == nullptr) return FALSE;
    windows = descendants(parent);
  }
  for (HWND window : windows) {
    if (find(window) == nullptr) continue;  // destroyed by an earlier call
    // A FALSE from the callback stops the walk, yet the call still answers TRUE.
    if (procedure(window, value) == FALSE) break;
  }
  return TRUE;
}

HWND GetDlgItem(HWND parent, int id) {
  Window* window = find(parent);
  if (window == nullptr) return nullptr;
  // Only direct children are searched, front to back, and the first with the ID wins.
  for (HWND child : window->children) {
    if (find(child)->id == id) return child;
  }
  return nullptr;
}

HINSTANCE GetModuleHandle(const char* moduleName) {
  // Modules are not tracked by name; the process's own module has a fixed handle.
  if (moduleName != nullptr) return nullptr;
  return reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
}
