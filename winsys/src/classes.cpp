// Window classes: the system's four controls and the ones applications register.
#include <algorithm>
#include <cctype>

#include "state.h"

namespace winsys::detail {

// One System for the whole process, created on first use.
System& system() {
  static System instance;
  return instance;
}

// Null and unknown handles both answer null. The record stays owned by `windows`, so the pointer
// is good only while the window is recorded there.
Window* find(HWND handle) {
  if (handle == nullptr) return nullptr;
  auto& windows = system().windows;
  auto found = windows.find(handle);
  return found == windows.end() ? nullptr : found->second.get();
}

void noteChange() { ++system().changes; }

// Lowers each byte with std::tolower in the current C locale. Each char is cast to unsigned char
// first, because a negative value is undefined for tolower.
std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return lower;
}

// Sizes are compared first, so texts of different lengths are never lowered.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

namespace {

// Classes are keyed by the lower-cased name, which makes lookups ignore case. Atoms come from
// nextAtom in order of registration. emplace keeps an existing entry, so callers must check
// findClass first.
ATOM addClass(const WindowClass& windowClass) {
  auto& state = system();
  auto record = std::make_unique<WindowClass>(windowClass);
  record->atom = state.nextAtom++;
  ATOM atom = record->atom;
  state.classes.emplace(lowerCase(windowClass.name), std::move(record));
  return atom;
}

}  // namespace

// Runs once: a STATIC class already present means all four are registered. RegisterClass and
// UnregisterClass both call it, so the system controls take the first atoms.
void registerSystemClasses() {
  if (findClass("STATIC") != nullptr) return;
  struct SystemClass {
    const char* name;
    WNDPROC procedure;
    ControlKind kind;
  };
  for (const SystemClass& control :
       {SystemClass{"STATIC", staticProcedure, ControlKind::Static},
        SystemClass{"EDIT", editProcedure, ControlKind::Edit},
        SystemClass{"BUTTON", buttonProcedure, ControlKind::Button},
        SystemClass{"LISTBOX", listBoxProcedure, ControlKind::ListBox}}) {
    // System classes have no instance, cursor or background brush.
    addClass({control.name, control.procedure, nullptr, nullptr, nullptr, control.kind, 0});
  }
}

const WindowClass* findClass(std::string_view name) {
  auto& classes = system().classes;
  auto found = classes.find(lowerCase(name));
  return found == classes.end() ? nullptr : found->second.get();
}

}  // namespace winsys::detail

using namespace winsys::detail;

ATOM RegisterClass(const WNDCLASS* windowClass) {
  registerSystemClasses();
  const Changing changing;
  if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
      windowClass->lpszClassName == nullptr || *windowClass->lpszClassName == '\0') {
    return 0;
  }
  // Extra bytes and menus have no place to live here; refusing them beats ignoring them.
  if (windowClass->cbClsExtra != 0 || windowClass->cbWndExtra != 0 ||
      windowClass->lpszMenuName != nullptr) {
    return 0;
  }
  // Names collide regardless of case, so a class named "Edit" is refused because EDIT exists.
  if (findClass(windowClass->lpszClassName) != nullptr) return 0;
  return addClass({windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->hInstance,
                   windowClass->hCursor, windowClass->hbrBackground, winsys::ControlKind::Window,
                   0});
}

// The instance is ignored. The four system classes can never be removed. A class stays registered
// while any recorded window still uses it.
BOOL UnregisterClass(const char* className, HINSTANCE) {
  registerSystemClasses();
  const Changing changing;
  if (className == nullptr) return FALSE;
  const WindowClass* windowClass = findClass(className);
  if (windowClass == nullptr || windowClass->kind != winsys::ControlKind::Window) return FALSE;
  for (const auto& [handle, window] : system().windows) {
    if (window->windowClass == windowClass) return FALSE;
  }
  system().classes.erase(lowerCase(className));
  return TRUE;
}
