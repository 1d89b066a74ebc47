// The window system's own records. Everything runs on one thread. A window procedure may destroy
// any window, so code that sends a message looks its window up again afterwards instead of
// keeping a reference across the call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/winsys.h"
#include "winsys/snapshot.h"

namespace winsys::detail {

struct WindowClass {
  std::string name;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ControlKind kind = ControlKind::Window;
  ATOM atom = 0;
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* windowClass = nullptr;
  WNDPROC procedure = nullptr;
  HWND parent = nullptr;       // children only
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // front to back, which is creation order unless reordered
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  int x = 0;  // the window's outer rectangle: on the screen, or in the parent's client area
  int y = 0;
  int width = 0;
  int height = 0;
  std::string text;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<std::pair<std::string, HANDLE>> properties;
  bool destroying = false;

  // The built-in controls' own state.
  HFONT font = nullptr;
  WPARAM check = BST_UNCHECKED;
  bool pressed = false;
  bool allSelected = false;
  std::vector<std::string> items;
  int topIndex = 0;

  bool isChild() const { return (style & WS_CHILD) != 0; }
};

struct Frame {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct System {
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> zOrder;  // top-level windows, front to back, topmost ones first
  std::map<std::string, std::unique_ptr<WindowClass>> classes;  // by lower-case name
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND mouseWindow = nullptr;  // pressed by the mouse and not yet released
  bool shiftDown = false;
  std::vector<std::string> procedureFailures;  // one line per exception a procedure let out
  // Counts the changes that may alter what snapshot() shows; it only grows (see noteChange).
  std::uint64_t changes = 0;
  std::uintptr_t nextHandle = 0x10000;
  ATOM nextAtom = 0xC000;
};

System& system();
Window* find(HWND handle);
// Counts one change of what the snapshot may show. Called by every function that changes a
// window's record, the order or the focus, and by send() for every message that is not a query or
// a request to paint: a procedure may paint differently after any message it handles, as a
// window on a desktop repaints after one.
void noteChange();
// Counts a change where it begins and again where it ends: a procedure called on the way may show
// a dialog, for which the snapshot is taken, and what changes after that must count as well.
class Changing {
 public:
  Changing() { noteChange(); }
  ~Changing() { noteChange(); }
  Changing(const Changing&) = delete;
  Changing& operator=(const Changing&) = delete;
};
std::string lowerCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
const WindowClass* findClass(std::string_view name);
void registerSystemClasses();

// Geometry.
Frame frameOf(DWORD style, DWORD exStyle);
int clientWidth(const Window& window);
int clientHeight(const Window& window);
// The client area's top-left corner on the screen.
std::pair<int, int> clientOrigin(const Window& window);

// Tree.
HWND topLevelOf(HWND handle);
bool isDescendantOrSelf(HWND handle, HWND ancestor);
// Itself and every ancestor shown / enabled.
bool reallyVisible(HWND handle);
bool reallyEnabled(HWND handle);
std::vector<HWND> descendants(HWND parent);

// Focus and activation.
void activate(HWND topLevel, WPARAM how);
// Hands activation on when `leaving` stops being able to hold it (hidden or destroyed).
void passActivationOn(HWND leaving);
void dropFocusWithin(HWND handle);
void bringToFront(HWND handle);

// Messages between windows.
LRESULT send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND to the control's parent: its ID in the low word, `code` in the high word.
LRESULT notifyParent(HWND control, std::uint16_t code);
// WM_GETTEXT's copy: at most size - 1 bytes and a NUL into the buffer in lParam.
LRESULT copyText(const std::string& text, WPARAM size, LPARAM buffer);
// WM_SETFONT and WM_GETFONT for the built-in controls; none for any other message.
std::optional<LRESULT> fontMessage(HWND handle, UINT message, WPARAM wParam);
// The client rectangle's centre, as WM_LBUTTONDOWN carries it.
LPARAM centreOf(HWND handle);

// The built-in controls' procedures.
LRESULT editProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT buttonProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProcedure(HWND, UINT, WPARAM, LPARAM);

// Runs `undo` when the scope ends, however it ends: state a gesture changes for its duration is
// put back even when something escapes.
template <typename Undo>
class ScopeExit {
 public:
  explicit ScopeExit(Undo undo) : undo_(std::move(undo)) {}
  ~ScopeExit() { undo_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Undo undo_;
};

// Ends a pending press without clicking anything: no window holds the mouse, no button shows
// pressed.
void dropPress();

inline HWND toHandle(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }
inline std::uintptr_t handleValue(HWND handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace winsys::detail
