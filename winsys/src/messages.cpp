// Sending messages, default processing, subclassing, properties, texts and dialog items.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "gdi.h"
#include "state.h"

namespace winsys::detail {

namespace {
// Declared here because send uses it; its body is in the later anonymous namespace.
void logProcedureFailure(const std::string& whose, UINT message);

// Messages that only read a window, or ask it to paint for the snapshot: no procedure is expected
// to change what it shows on these.
bool onlyReads(UINT message) {
  // Any message not listed counts as one that may change what the window shows.
  switch (message) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case BM_GETCHECK:
    case BM_GETSTATE:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_GETTOPINDEX:
    case WM_ERASEBKGND:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}
}  // namespace

// The fence of the message path, as the host has one around every callback: a procedure that
// lets an exception out answers 0 and leaves one line in the failure log, and the window system
// goes on from a state it knows.
LRESULT send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = find(handle);
  // An unknown handle answers 0 without calling any procedure.
  if (window == nullptr) return 0;
  // Counted before and after: the snapshot may be taken while the procedure runs.
  std::optional<Changing> changing;
  // Held in an optional so it lasts across the call and ends when send returns.
  if (!onlyReads(message)) changing.emplace();
  WNDPROC procedure = window->procedure;
  try {
    return procedure(handle, message, wParam, lParam);
  } catch (...) {
    // The procedure may have destroyed its window on the way out.
    const Window* still = find(handle);
    logProcedureFailure(
        still != nullptr ? "of class " + still->windowClass->name : "of a destroyed window",
        message);
  }
  return 0;
}

// wParam carries the control id, cut to 16 bits, in the low word and the code in the high word;
// lParam carries the control. A top-level or unknown window sends nothing and answers 0.
LRESULT notifyParent(HWND control, std::uint16_t code) {
  Window* window = find(control);
  if (window == nullptr || !window->isChild()) return 0;
  return send(window->parent, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(window->id), code),
              reinterpret_cast<LPARAM>(control));
}

// size counts the terminator. "Hello" into size 4 writes "Hel" and its terminator and returns 3. A
// null buffer or zero size writes nothing.
LRESULT copyText(const std::string& text, WPARAM size, LPARAM buffer) {
  if (buffer == 0 || size == 0) return 0;
  std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
  char* out = reinterpret_cast<char*>(buffer);
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
  return static_cast<LRESULT>(copied);
}

namespace {

// Rethrows the exception being handled to read its message, so it must only be called from inside
// a catch block.
std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

void logProcedureFailure(const std::string& whose, UINT message) {
  char code[16];
  // The message number is printed in hex, at least four digits.
  std::snprintf(code, sizeof code, "0x%04X", message);
  std::string failure = "window procedure " + whose + " raised on message " + code + ": " +
                        describeCurrentException();
  std::fprintf(stderr, "%s\n", failure.c_str());
  // Each failure is printed to stderr and also kept in procedureFailures.
  system().procedureFailures.push_back(std::move(failure));
}

// The default answer: black text, the given background on the context, and the brush handle as the
// result.
LRESULT controlColours(WPARAM dc, COLORREF background, HBRUSH brush) {
  SetTextColor(reinterpret_cast<HDC>(dc), kWindowTextColour);
  SetBkColor(reinterpret_cast<HDC>(dc), background);
  return reinterpret_cast<LRESULT>(brush);
}

// Names match ignoring case, and the first match is returned.
auto findProperty(Window& window, const char* name) {
  return std::find_if(
      window.properties.begin(), window.properties.end(),
      [name](const auto& property) { return equalsIgnoringCase(property.first, name); });
}

}  // namespace

}  // namespace winsys::detail

using namespace winsys::detail;

// Goes through send, so the exception fence and change marking apply.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return send(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = find(handle);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_SETTEXT:
      // A null text sets the empty string.
      window->text = lParam == 0 ? "" : reinterpret_cast<const char*>(lParam);
      return TRUE;
    case WM_GETTEXT:
      return copyText(window->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    case WM_ERASEBKGND: {
      HBRUSH brush = window->windowClass->background;
      RECT client{0, 0, clientWidth(*window), clientHeight(*window)};
      // Fills the client area with the class background and answers 1 only when a brush exists and
      // FillRect succeeds.
      return brush != nullptr && FillRect(reinterpret_cast<HDC>(wParam), &client, brush) != 0 ? 1
                                                                                              : 0;
    }
    case WM_ACTIVATE:
      // Any activation except WA_INACTIVE moves the focus to the window itself.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(handle);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // Edits and list boxes get the window colour; buttons and statics get the button face below.
      return controlColours(wParam, kWindowColour, windowBrush());
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return controlColours(wParam, kButtonFaceColour, buttonFaceBrush());
    default:
      return 0;
  }
}

// Calls the procedure directly, without send's catch or change marking; an exception goes up to
// the enclosing send.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

// Unknown windows and unsupported indices read 0.
LONG_PTR GetWindowLongPtr(HWND handle, int index) {
  Window* window = find(handle);
  if (window == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_USERDATA:
      return window->userData;
    case GWLP_ID:
      return window->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(window->exStyle);
    default:
      return 0;
  }
}

// Only the procedure and user data can be set; any other index returns 0 and changes nothing.
LONG_PTR SetWindowLongPtr(HWND handle, int index, LONG_PTR value) {
  Window* window = find(handle);
  if (window == nullptr) return 0;
  // A new procedure, or new data its procedure reads, may paint differently.
  const Changing changing;
  switch (index) {
    case GWLP_WNDPROC: {
      // A null procedure is refused, and the current one stays.
      if (value == 0) return 0;
      WNDPROC previous = window->procedure;
      window->procedure = reinterpret_cast<WNDPROC>(value);
      return reinterpret_cast<LONG_PTR>(previous);
    }
    case GWLP_USERDATA:
      return std::exchange(window->userData, value);
    default:
      return 0;
  }
}

// A name already present, in any case, gets new data; otherwise the property is appended.
BOOL SetProp(HWND handle, const char* name, HANDLE data) {
  Window* window = find(handle);
  if (window == nullptr || name == nullptr) return FALSE;
  const Changing changing;
  auto property = findProperty(*window, name);
  if (property != window->properties.end()) {
    property->second = data;
  } else {
    window->properties.emplace_back(name, data);
  }
  return TRUE;
}

HANDLE GetProp(HWND handle, const char* name) {
  Window* window = find(handle);
  if (window == nullptr || name == nullptr) return nullptr;
  auto property = findProperty(*window, name);
  return property == window->properties.end() ? nullptr : property->second;
}

HANDLE RemoveProp(HWND handle, const char* name) {
  Window* window = find(handle);
  if (window == nullptr || name == nullptr) return nullptr;
  auto property = findProperty(*window, name);
  if (property == window->properties.end()) return nullptr;
  // Marked as a change only when a property is actually removed.
  const Changing changing;
  HANDLE data = property->second;
  window->properties.erase(property);
  return data;
}

// Goes through WM_SETTEXT so a subclassing procedure sees the change; the result is the
// procedure's answer.
BOOL SetWindowText(HWND window, const char* text) {
  if (find(window) == nullptr) return FALSE;
  return send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowText(HWND window, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  // Emptied first, so an unknown window or a procedure that copies nothing leaves "".
  buffer[0] = '\0';
  return static_cast<int>(
      send(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
  return static_cast<int>(send(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND parent, int id, const char* text) {
  return SetWindowText(GetDlgItem(parent, id), text);
}

UINT GetDlgItemText(HWND parent, int id, char* buffer, int maxCount) {
  if (buffer != nullptr && maxCount > 0) buffer[0] = '\0';
  return static_cast<UINT>(GetWindowText(GetDlgItem(parent, id), buffer, maxCount));
}

// TRUE whenever the item exists, whatever the button answers.
BOOL CheckDlgButton(HWND parent, int id, UINT check) {
  HWND button = GetDlgItem(parent, id);
  if (button == nullptr) return FALSE;
  send(button, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing item answers 0 through send.
UINT IsDlgButtonChecked(HWND parent, int id) {
  return static_cast<UINT>(send(GetDlgItem(parent, id), BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND parent, int firstId, int lastId, int checkId) {
  Window* window = find(parent);
  if (window == nullptr) return FALSE;
  // Copied because the procedures may change the child list.
  std::vector<HWND> children = window->children;
  for (HWND button : children) {
    Window* child = find(button);
    // The id range is inclusive at both ends. Every child in it gets BM_SETCHECK, whatever its
    // kind, and only checkId is checked.
    if (child == nullptr || child->id < firstId || child->id > lastId) continue;
    send(button, BM_SETCHECK, child->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  // Only shift is tracked; every other key reads as up.
  bool down = virtualKey == VK_SHIFT && system().shiftDown;
  // The high bit set means the key is down.
  return down ? static_cast<SHORT>(-0x8000) : SHORT{0};
}
