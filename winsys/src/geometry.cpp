// Where windows are and how big: outer rectangles, client areas, the fixed frame metrics and the
// front-to-back order of windows.
#include <algorithm>

#include "state.h"

namespace winsys::detail {

namespace {

// Frame metrics in pixels: a one-pixel line for WS_BORDER, a thicker dialog frame, and two caption
// heights, the shorter one for tool windows.
constexpr int kThinBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kCaption = 23;
constexpr int kToolCaption = 19;

}  // namespace

// A dialog frame (from the style or the extended style) wins over a plain border. The caption
// counts only when every WS_CAPTION bit is set, and that includes WS_DLGFRAME, so a captioned
// window always has the 3-pixel edge. Edge 3 and caption 23 give {3, 26, 3, 3}: the edge on all
// four sides, with the caption height added once.
Frame frameOf(DWORD style, DWORD exStyle) {
  int edge = 0;
  if ((style & WS_DLGFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) {
    edge = kFixedFrame;
  } else if ((style & WS_BORDER) != 0) {
    edge = kThinBorder;
  }
  int caption = 0;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    caption = (exStyle & WS_EX_TOOLWINDOW) != 0 ? kToolCaption : kCaption;
  }
  return {edge, edge + caption, edge, edge};
}

// Outer width less the left and right frame, never below zero: width 100 with a 3-pixel edge gives
// 94, and width 4 gives 0.
int clientWidth(const Window& window) {
  Frame frame = frameOf(window.style, window.exStyle);
  return std::max(window.width - frame.left - frame.right, 0);
}

int clientHeight(const Window& window) {
  Frame frame = frameOf(window.style, window.exStyle);
  return std::max(window.height - frame.top - frame.bottom, 0);
}

// A child's x and y are relative to its parent's client area, so this recurses up the parents to
// reach top-level coordinates. A child whose parent record is gone uses only its own offset.
std::pair<int, int> clientOrigin(const Window& window) {
  Frame frame = frameOf(window.style, window.exStyle);
  int x = window.x + frame.left;
  int y = window.y + frame.top;
  if (window.isChild()) {
    if (Window* parent = find(window.parent)) {
      auto [parentX, parentY] = clientOrigin(*parent);
      x += parentX;
      y += parentY;
    }
  }
  return {x, y};
}

namespace {

// An unknown handle counts as not topmost.
bool isTopmost(HWND handle) {
  Window* window = find(handle);
  return window != nullptr && (window->exStyle & WS_EX_TOPMOST) != 0;
}

// Children are ordered within their parent's list, and top-level windows within the shared zOrder,
// where index 0 is the front. A child's parent must still exist, because the lookup result is
// dereferenced.
std::vector<HWND>& siblingsOf(Window& window) {
  if (window.isChild()) return find(window.parent)->children;
  return system().zOrder;
}

// Puts the window at `index` of its siblings (clamped), keeping topmost windows in front.
void placeAt(HWND handle, std::size_t index) {
  const Changing changing;
  Window* window = find(handle);
  std::vector<HWND>& siblings = siblingsOf(*window);
  // The window is taken out first, so `index` counts only the other siblings.
  std::erase(siblings, handle);
  if (!window->isChild()) {
    // Top-level topmost windows form a prefix of zOrder, and bandStart is its length. In [T1, T2,
    // A, B], a plain window asked for index 0 is moved to 2, giving [T1, T2, C, A, B].
    auto firstPlain = std::find_if(siblings.begin(), siblings.end(),
                                   [](HWND other) { return !isTopmost(other); });
    auto bandStart = static_cast<std::size_t>(firstPlain - siblings.begin());
    if (isTopmost(handle)) {
      index = std::min(index, bandStart);
    } else {
      index = std::max(index, bandStart);
    }
  }
  // Any index past the end means last.
  index = std::min(index, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), handle);
}

// Reorders by SetWindowPos's insertAfter; false when that names no sibling.
bool reorder(HWND handle, HWND insertAfter) {
  Window* window = find(handle);
  // Top of its own band: placeAt stops a plain window from passing topmost ones.
  if (insertAfter == HWND_TOP) {
    placeAt(handle, 0);
  } else if (insertAfter == HWND_BOTTOM) {
    // Going to the bottom drops the topmost flag, so that placeAt lets the window reach the end of
    // zOrder.
    if (!window->isChild()) window->exStyle &= ~WS_EX_TOPMOST;
    placeAt(handle, siblingsOf(*window).size());
  } else if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    if (!window->isChild()) {
      if (insertAfter == HWND_TOPMOST) {
        window->exStyle |= WS_EX_TOPMOST;
      } else {
        window->exStyle &= ~WS_EX_TOPMOST;
      }
    }
    placeAt(handle, 0);
  } else {
    // Inserting after itself changes nothing and still succeeds.
    if (insertAfter == handle) return true;
    std::vector<HWND>& siblings = siblingsOf(*window);
    auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
    // A handle outside this sibling list fails, and SetWindowPos then returns FALSE before any
    // move or resize.
    if (at == siblings.end()) return false;
    // Going behind a window puts this one into that window's band.
    if (!window->isChild()) {
      window->exStyle =
          (window->exStyle & ~WS_EX_TOPMOST) | (find(insertAfter)->exStyle & WS_EX_TOPMOST);
    }
    // The window is erased before searching so the position is counted without it. [A, B, C] with
    // C after A becomes [A, B], then C goes to index 1: [A, C, B].
    std::erase(siblings, handle);
    at = std::find(siblings.begin(), siblings.end(), insertAfter);
    placeAt(handle, static_cast<std::size_t>(at - siblings.begin()) + 1);
  }
  return true;
}

}  // namespace

// Unknown handles are ignored; a plain window only reaches the front of the plain band.
void bringToFront(HWND handle) {
  if (find(handle) != nullptr) placeAt(handle, 0);
}

}  // namespace winsys::detail

using namespace winsys::detail;

// Negative sizes are stored as 0; the repaint flag is ignored.
BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
  Window* window = find(handle);
  if (window == nullptr) return FALSE;
  const Changing changing;
  window->x = x;
  window->y = y;
  window->width = std::max(width, 0);
  window->height = std::max(height, 0);
  return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Window* window = find(handle);
  if (window == nullptr) return FALSE;
  const Changing changing;
  // The z-order is handled first, so a bad insertAfter leaves position and size untouched.
  if ((flags & SWP_NOZORDER) == 0 && !reorder(handle, insertAfter)) return FALSE;
  if ((flags & SWP_NOMOVE) == 0) {
    window->x = x;
    window->y = y;
  }
  if ((flags & SWP_NOSIZE) == 0) {
    window->width = std::max(width, 0);
    window->height = std::max(height, 0);
  }
  // SWP_HIDEWINDOW wins when both show flags are given.
  if ((flags & SWP_HIDEWINDOW) != 0) {
    ShowWindow(handle, SW_HIDE);
  } else if ((flags & SWP_SHOWWINDOW) != 0) {
    ShowWindow(handle, SW_SHOWNA);
  }
  // ShowWindow runs window procedures that may destroy the window, so the record is looked up
  // again.
  window = find(handle);
  // Only a visible top-level window is activated, and only when neither SWP_NOACTIVATE nor
  // SWP_NOZORDER is set.
  if (window != nullptr && !window->isChild() && (flags & (SWP_NOACTIVATE | SWP_NOZORDER)) == 0 &&
      (window->style & WS_VISIBLE) != 0) {
    activate(handle, WA_ACTIVE);
  }
  return TRUE;
}

// The client rectangle always starts at 0,0.
BOOL GetClientRect(HWND handle, RECT* rect) {
  Window* window = find(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = {0, 0, clientWidth(*window), clientHeight(*window)};
  return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
  Window* window = find(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  int x = window->x;
  int y = window->y;
  // Same coordinate space as top-level windows: a child is offset by its parent's client origin.
  if (window->isChild()) {
    if (Window* parent = find(window->parent)) {
      auto [parentX, parentY] = clientOrigin(*parent);
      x += parentX;
      y += parentY;
    }
  }
  *rect = {x, y, x + window->width, y + window->height};
  return TRUE;
}

// Menus are not supported, so any menu fails. Otherwise the client rectangle grows by the frame:
// {0,0,200,100} with a captioned style gives {-3,-26,203,103}.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr || menu != FALSE) return FALSE;
  Frame frame = frameOf(style, exStyle);
  rect->left -= frame.left;
  rect->top -= frame.top;
  rect->right += frame.right;
  rect->bottom += frame.bottom;
  return TRUE;
}
