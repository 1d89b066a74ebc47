// A user's clicks and keys, delivered as the messages they cause.
#include "winsys/input.h"

#include <optional>
#include <utility>

#include "state.h"

namespace winsys {

using namespace detail;

namespace {

// The window must be live, not being destroyed, and visible and enabled as reallyVisible and
// reallyEnabled judge it.
bool canTakeInput(HWND handle) {
  Window* window = find(handle);
  return window != nullptr && !window->destroying && reallyVisible(handle) && reallyEnabled(handle);
}

// Activation always goes to the top-level ancestor, and only when that window is not already
// active, so repeated clicks don't re-activate.
void activateForUser(HWND handle, WPARAM how) {
  HWND topLevel = topLevelOf(handle);
  if (system().active != topLevel) activate(topLevel, how);
}

// The character a key types on a US keyboard, if any.
std::optional<char> characterOf(int key, bool shift) {
  // Without shift 'A' types 'a'; with shift the letter stays upper case.
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') {
    // Shifted digits index the string by digit: '1' types '!', and '0' types ')'.
    return shift ? ")!@#$%^&*("[key - '0'] : static_cast<char>(key);
  }
  if (key >= 0x60 && key <= 0x69) return static_cast<char>('0' + key - 0x60);  // keypad digits
  switch (key) {
    case VK_BACK:
      return '\b';
    case VK_TAB:
      return '\t';
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return '\x1B';
    case VK_SPACE:
      return ' ';
    case 0x6A:
      return '*';
    case 0x6B:
      return '+';
    case 0x6D:
      return '-';
    case 0x6E:
      return '.';
    case 0x6F:
      return '/';
    default:
      break;
  }
  struct Punctuation {
    int key;
    char plain;
    char shifted;
  };
  for (Punctuation p :
       {Punctuation{0xBA, ';', ':'}, Punctuation{0xBB, '=', '+'}, Punctuation{0xBC, ',', '<'},
        Punctuation{0xBD, '-', '_'}, Punctuation{0xBE, '.', '>'}, Punctuation{0xBF, '/', '?'},
        Punctuation{0xC0, '`', '~'}, Punctuation{0xDB, '[', '{'}, Punctuation{0xDC, '\\', '|'},
        Punctuation{0xDD, ']', '}'}, Punctuation{0xDE, '\'', '"'}}) {
    if (p.key == key) return shift ? p.shifted : p.plain;
  }
  // Keys not handled above type nothing, so only WM_KEYDOWN is sent for them.
  return std::nullopt;
}

}  // namespace

namespace detail {

// Clears the recorded press and the window's pressed flag, and does nothing more when no press is
// recorded.
void dropPress() {
  const Changing changing;
  if (Window* pressed = find(std::exchange(system().mouseWindow, nullptr))) {
    pressed->pressed = false;
  }
}

}  // namespace detail

bool pressMouse(HWND window) {
  const Changing changing;
  // A press still held is first released off the window.
  if (system().mouseWindow != nullptr) releaseMouse(false);
  if (!canTakeInput(window)) return false;
  activateForUser(window, WA_CLICKACTIVE);
  // A true result here means the click was consumed without sending WM_LBUTTONDOWN.
  if (!canTakeInput(window)) return true;  // the activation took it away; the press is spent
  // The press is recorded before the message, so the procedure sees itself as the mouse window.
  system().mouseWindow = window;
  bool pressed = false;
  // If WM_LBUTTONDOWN does not return normally, the press is dropped instead of being left
  // recorded.
  const ScopeExit dropUnfinished([&pressed] {
    if (!pressed) dropPress();
  });
  send(window, WM_LBUTTONDOWN, 0, centreOf(window));
  pressed = true;
  return true;
}

bool releaseMouse(bool over) {
  const Changing changing;
  // The press is cleared before WM_LBUTTONUP is sent, so a press that a procedure starts during
  // the message begins clean.
  HWND window = std::exchange(system().mouseWindow, nullptr);
  if (window == nullptr) return false;
  // The mouse is up whatever the procedures make of it.
  const ScopeExit unpress([window] {
    if (Window* released = find(window)) released->pressed = false;
  });
  LPARAM point = over ? centreOf(window) : MAKELPARAM(0xFFFF, 0xFFFF);  // (-1, -1)
  send(window, WM_LBUTTONUP, 0, point);
  return true;
}

// A click whose press was spent by activation still returns true; releaseMouse then finds nothing
// to release.
bool click(HWND window) {
  if (!pressMouse(window)) return false;
  // Drops any press a procedure left recorded during WM_LBUTTONUP.
  const ScopeExit release([] { dropPress(); });
  releaseMouse(true);
  return true;
}

bool typeText(HWND edit, std::string_view text) {
  Window* window = find(edit);
  if (window == nullptr || window->windowClass->kind != ControlKind::Edit) return false;
  if (!click(edit)) return false;
  // Selects the whole text, so the typed characters replace it.
  send(edit, EM_SETSEL, 0, -1);
  // Keys go wherever the focus is, which is the edit unless a procedure moved it.
  if (text.empty()) send(GetFocus(), WM_KEYDOWN, VK_DELETE, 1);
  for (char c : text)
    send(GetFocus(), WM_CHAR, static_cast<unsigned char>(c == '\n' ? '\r' : c), 1);
  return true;
}

bool pressKey(HWND topLevel, int virtualKey, bool shift) {
  Window* window = find(topLevel);
  // Only a top-level window that can take input is accepted.
  if (window == nullptr || window->isChild() || !canTakeInput(topLevel)) return false;
  activateForUser(topLevel, WA_ACTIVE);
  HWND focus = GetFocus();
  // A focus outside this window's tree is ignored, and the key goes to the top-level window
  // itself.
  HWND target = focus != nullptr && isDescendantOrSelf(focus, topLevel) ? focus : topLevel;
  const Changing changing;
  // GetKeyState reports this shift state while the messages run, and the earlier state comes back
  // afterwards even if they do not return normally.
  const bool wasShifted = std::exchange(system().shiftDown, shift);
  const ScopeExit restoreShift([wasShifted] { system().shiftDown = wasShifted; });
  send(target, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  if (auto typed = characterOf(virtualKey, shift)) {
    send(target, WM_CHAR, static_cast<unsigned char>(*typed), 1);
  }
  return true;
}

// Needs WS_SYSMENU. The WM_CLOSE sent here is what DefWindowProc turns into DestroyWindow.
bool clickCloseBox(HWND topLevel) {
  Window* window = find(topLevel);
  if (window == nullptr || window->isChild() || (window->style & WS_SYSMENU) == 0 ||
      !canTakeInput(topLevel)) {
    return false;
  }
  activateForUser(topLevel, WA_CLICKACTIVE);
  send(topLevel, WM_CLOSE, 0, 0);
  return true;
}

}  // namespace winsys
