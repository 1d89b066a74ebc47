/*
 * Holds the plug-in's shared brushes and fonts, created on first need and deleted by
 * DeletePaletteResources, and the window-procedure pieces every palette reuses. ShowPalette opens
 * a window through its PaletteSlot, adds the design's controls, fills the status line, sets each
 * child's font by role and then shows the window. RunPaletteProcedure first lets
 * HandlePaletteMessage paint the background, owner-drawn buttons and control colours, then routes
 * commands and closing. Slots link themselves into one list when constructed, and
 * ClosePalettesForUnload walks that list to destroy windows and unregister classes.
 */
#include "palettes/palette_kit.h"

#include <cstdint>

#include "palettes/palette_controls.h"

HBRUSH windowBackgroundBrush = nullptr;
HBRUSH editBackgroundBrush = nullptr;
HBRUSH listBackgroundBrush = nullptr;
HFONT interfaceFont = nullptr;
HFONT boldInterfaceFont = nullptr;
HFONT fixedPitchFont = nullptr;
HFONT displayFont = nullptr;

namespace {

// Head of the slot list, newest first. It is constant-initialized to null, so it is set before any
// slot constructor runs, in any translation unit.
PaletteSlot* lastSlot = nullptr;

constexpr const char* kOldProcProperty = "WPOldProc";

// A negative height asks GDI for that character height rather than a cell height; width 0 lets GDI
// choose the width from the aspect.
HFONT MakeFont(int characterHeight, int weight, DWORD pitchAndFamily, const char* face) {
  return CreateFont(-characterHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, pitchAndFamily,
                    face);
}

// Deletes the object and nulls the global, so a second call does nothing and
// EnsurePaletteResources can make the object again.
template <typename Object>
void DeleteShared(Object& object) {
  if (object == nullptr) return;
  DeleteObject(object);
  object = nullptr;
}

struct ButtonScheme {
  COLORREF fill;
  COLORREF border;
  COLORREF text;
};

constexpr ButtonScheme kRedScheme{RGB(181, 36, 23), RGB(140, 24, 16), kLightText};
constexpr ButtonScheme kBlueScheme{RGB(31, 77, 122), RGB(22, 56, 90), kLightText};
constexpr ButtonScheme kDarkScheme{RGB(36, 42, 48), RGB(24, 28, 32), kLightText};
constexpr ButtonScheme kWhiteScheme{RGB(252, 250, 245), RGB(214, 207, 196), kDarkText};
constexpr ButtonScheme kGreyScheme{RGB(232, 226, 216), RGB(214, 207, 196), kDarkText};

ButtonScheme SchemeOf(ControlRole role) {
  switch (role) {
    case ControlRole::MainAction:
      return kBlueScheme;
    case ControlRole::Operator:
      return kRedScheme;
    case ControlRole::Digit:
      return kDarkScheme;
    case ControlRole::Choice:
      return kWhiteScheme;
    default:
      return kGreyScheme;
  }
}

// Scales each channel to four fifths for a pressed button, using integer division: the blue fill
// 31, 77, 122 becomes 24, 61, 97.
COLORREF Darkened(COLORREF colour) {
  return RGB(static_cast<std::uint8_t>(GetRValue(colour) * 4 / 5),
             static_cast<std::uint8_t>(GetGValue(colour) * 4 / 5),
             static_cast<std::uint8_t>(GetBValue(colour) * 4 / 5));
}

HFONT FontForControl(HWND control) {
  switch (RoleOf(control)) {
    case ControlRole::Display:
      return displayFont;
    case ControlRole::Tape:
      return fixedPitchFont;
    case ControlRole::Heading:
      return boldInterfaceFont;
    default:
      return interfaceFont;
  }
}

// Edits and list boxes are painted opaque on the edit background. Only a list box with the Tape
// role gets red text on the list background, falling back to the edit brush if the list brush was
// not made.
LRESULT ColourEditOrList(UINT message, HDC dc, HWND control) {
  EnsurePaletteResources();
  SetBkMode(dc, OPAQUE);
  if (message == WM_CTLCOLORLISTBOX && RoleOf(control) == ControlRole::Tape) {
    SetTextColor(dc, RGB(181, 36, 23));
    SetBkColor(dc, kListBackground);
    const HBRUSH brush = listBackgroundBrush != nullptr ? listBackgroundBrush : editBackgroundBrush;
    return reinterpret_cast<LRESULT>(brush);
  }
  SetTextColor(dc, kDarkText);
  SetBkColor(dc, kEditBackground);
  return reinterpret_cast<LRESULT>(editBackgroundBrush);
}

// Labels, status lines, read-only edits, check boxes and radio buttons sit on the background.
LRESULT ColourOnBackground(HDC dc) {
  EnsurePaletteResources();
  // Transparent mode lets the returned window brush show behind the text, so these controls blend
  // into the palette.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kDarkText);
  SetBkColor(dc, kWindowBackground);
  return reinterpret_cast<LRESULT>(windowBackgroundBrush);
}

WNDPROC OldProcOf(HWND child) {
  return reinterpret_cast<WNDPROC>(reinterpret_cast<LONG_PTR>(GetProp(child, kOldProcProperty)));
}

// Key-downs are sent to the parent and swallowed, so the child's own procedure never sees them.
// Every other message goes to the saved procedure, or to the default one when none is stored.
LRESULT ForwardKeysProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC oldProc = OldProcOf(child);
  if (message == WM_KEYDOWN) {
    if (const HWND parent = GetParent(child)) SendMessage(parent, message, wParam, lParam);
    return 0;
  }
  // WM_NCDESTROY is the last message a window gets, so the property is dropped here. oldProc was
  // read first and still receives this message.
  if (message == WM_NCDESTROY) RemoveProp(child, kOldProcProperty);
  if (oldProc == nullptr) return DefWindowProc(child, message, wParam, lParam);
  return CallWindowProc(oldProc, child, message, wParam, lParam);
}

}  // namespace

// Only the window background brush is tested, so painting code may call this on every message
// cheaply. After DeletePaletteResources it is null again and all seven objects are recreated.
void EnsurePaletteResources() {
  if (windowBackgroundBrush != nullptr) return;
  windowBackgroundBrush = CreateSolidBrush(kWindowBackground);
  editBackgroundBrush = CreateSolidBrush(kEditBackground);
  listBackgroundBrush = CreateSolidBrush(kListBackground);
  interfaceFont = MakeFont(13, FW_NORMAL, DEFAULT_PITCH | FF_DONTCARE, "Segoe UI");
  boldInterfaceFont = MakeFont(13, FW_SEMIBOLD, DEFAULT_PITCH | FF_DONTCARE, "Segoe UI");
  fixedPitchFont = MakeFont(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Consolas");
  displayFont = MakeFont(22, FW_SEMIBOLD, FIXED_PITCH | FF_MODERN, "Consolas");
}

void DeletePaletteResources() {
  DeleteShared(interfaceFont);
  DeleteShared(boldInterfaceFont);
  DeleteShared(fixedPitchFont);
  DeleteShared(displayFont);
  DeleteShared(windowBackgroundBrush);
  DeleteShared(editBackgroundBrush);
  DeleteShared(listBackgroundBrush);
}

// Returns TRUE so EnumChildWindows goes on over every child. The TRUE in MAKELPARAM asks the
// control to redraw with the new font.
BOOL ApplyPaletteFonts(HWND child, LPARAM /*unused*/) {
  if (const HFONT font = FontForControl(child)) {
    SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(TRUE, 0));
  }
  return TRUE;
}

void DrawPaletteButton(const DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->CtlType != ODT_BUTTON) return;
  EnsurePaletteResources();
  const ButtonScheme scheme = SchemeOf(RoleOf(item->hwndItem));
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const HDC dc = item->hDC;
  const RECT& rect = item->rcItem;

  // Pen and brush are made for each paint and selected only while the rectangle is drawn. The old
  // objects are restored before deletion, since a GDI object must not be deleted while selected
  // into a DC.
  const HBRUSH fill = CreateSolidBrush(pressed ? Darkened(scheme.fill) : scheme.fill);
  const HPEN border = CreatePen(PS_SOLID, 1, scheme.border);
  const HGDIOBJ oldBrush = SelectObject(dc, fill);
  const HGDIOBJ oldPen = SelectObject(dc, border);
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(fill);
  DeleteObject(border);

  // Button text longer than 62 characters is cut; GetWindowText terminates it within the buffer.
  char text[63];
  GetWindowText(item->hwndItem, text, sizeof text);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, scheme.text);
  const HGDIOBJ font = boldInterfaceFont != nullptr ? static_cast<HGDIOBJ>(boldInterfaceFont)
                                                    : GetStockObject(DEFAULT_GUI_FONT);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  // A pressed button's text sinks with it.
  RECT textRect = rect;
  // Moving all four edges by one shifts the text one pixel down and right without changing its box
  // size.
  if (pressed) {
    textRect.left += 1;
    textRect.right += 1;
    textRect.top += 1;
    textRect.bottom += 1;
  }
  DrawText(dc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);

  if ((item->itemState & ODS_FOCUS) != 0) {
    const RECT focus{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

bool HandlePaletteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result) {
  // wParam is the DC for background and control-colour messages; for WM_DRAWITEM it is the control
  // ID, and dc goes unused.
  const HDC dc = reinterpret_cast<HDC>(wParam);
  switch (message) {
    case WM_ERASEBKGND: {
      EnsurePaletteResources();
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, windowBackgroundBrush);
      *result = 1;
      return true;
    }
    case WM_DRAWITEM:
      DrawPaletteButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      *result = TRUE;
      return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      *result = ColourEditOrList(message, dc, reinterpret_cast<HWND>(lParam));
      return true;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      *result = ColourOnBackground(dc);
      return true;
    default:
      return false;
  }
}

// The old procedure must be stored before the new one is installed. Read afterwards, GWLP_WNDPROC
// would return ForwardKeysProc itself, and forwarding would call back into it endlessly.
BOOL ForwardKeysToParent(HWND child, LPARAM /*unused*/) {
  SetProp(child, kOldProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtr(child, GWLP_WNDPROC)));
  SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForwardKeysProc));
  return TRUE;
}

bool RegisterPaletteWindowClass(const char* className, WNDPROC procedure) {
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandle(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = windowBackgroundBrush;
  windowClass.lpszClassName = className;
  return RegisterClass(&windowClass) != 0;
}

// Each slot prepends itself, so the list runs from the last-constructed slot back to the first.
PaletteSlot::PaletteSlot(const char* name, WNDPROC windowProcedure)
    : className(name), procedure(windowProcedure), next(lastSlot) {
  lastSlot = this;
}

HWND PaletteWindow(PaletteSlot& slot) {
  // A handle the window system no longer knows is dropped here, so a window gone without
  // ForgetPaletteWindow can still be reopened.
  if (slot.window != nullptr && !IsWindow(slot.window)) slot.window = nullptr;
  return slot.window;
}

HWND OpenPalette(PaletteSlot& slot, const PaletteFrame& frame, HWND owner) {
  // Returning null for an already open window is how ShowPalette knows not to add controls a
  // second time.
  if (const HWND open = PaletteWindow(slot)) {
    SetForegroundWindow(open);
    return nullptr;
  }
  EnsurePaletteResources();
  // A failed registration is not remembered; it is tried again at the next open.
  if (!slot.registered)
    slot.registered = RegisterPaletteWindowClass(slot.className, slot.procedure);
  if (!slot.registered) return nullptr;
  slot.window =
      CreateWindowEx(frame.exStyle, slot.className, frame.title, frame.style, frame.x, frame.y,
                     frame.width, frame.height, owner, nullptr, GetModuleHandle(nullptr), nullptr);
  return slot.window;
}

HWND ShowPalette(const PaletteDesign& design, HWND owner) {
  // With refreshWhenReopened set, the open window's status line is rewritten here. Without it,
  // OpenPalette below brings the window forward and returns null.
  if (design.refreshWhenReopened && PaletteWindow(design.slot) != nullptr) {
    SetForegroundWindow(design.slot.window);
    design.refreshStatus();
    return nullptr;
  }
  const HWND window = OpenPalette(design.slot, design.frame, owner);
  if (window == nullptr) return nullptr;
  // The controls must exist before refreshStatus writes the status line, and the font pass reaches
  // only controls already made. slot.window is already set, so the refresh finds the window.
  design.addControls(window);
  design.refreshStatus();
  EnsurePaletteResources();
  EnumChildWindows(window, &ApplyPaletteFonts, 0);
  if (design.beforeShow != nullptr) design.beforeShow(window);
  ShowWindow(window, SW_SHOW);
  return window;
}

LRESULT RunPaletteProcedure(const PaletteDesign& design, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  LRESULT result = 0;
  if (HandlePaletteMessage(window, message, wParam, lParam, &result)) return result;
  switch (message) {
    // Only the low word, the control ID, is compared. A runCommand that answers false lets the
    // message reach DefWindowProc.
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id != design.closeId) {
        if (design.runCommand != nullptr && design.runCommand(window, id)) return 0;
        break;
      }
      [[fallthrough]];
    }
    case WM_CLOSE:
      // beforeClose runs while the controls still exist, so it can read what was typed; forgetting
      // afterwards leaves no stale handle in the slot.
      design.beforeClose(window);
      DestroyWindow(window);
      ForgetPaletteWindow(design.slot, window);
      return 0;
    // Also covers destruction that skips WM_CLOSE, such as DestroyPalette; the message still goes
    // on to DefWindowProc.
    case WM_DESTROY:
      ForgetPaletteWindow(design.slot, window);
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void DestroyPalette(PaletteSlot& slot) {
  if (const HWND open = PaletteWindow(slot)) DestroyWindow(open);
  slot.window = nullptr;
}

void ForgetPaletteWindow(PaletteSlot& slot, HWND destroyed) {
  if (slot.window == destroyed) slot.window = nullptr;
}

void UnregisterPalette(PaletteSlot& slot) {
  if (!slot.registered) return;
  UnregisterClass(slot.className, GetModuleHandle(nullptr));
  slot.registered = false;
}

void ClosePalettesForUnload() {
  // Windows are destroyed in a first pass because UnregisterClass fails while any window of the
  // class still exists.
  for (PaletteSlot* slot = lastSlot; slot != nullptr; slot = slot->next) DestroyPalette(*slot);
  // The module may be unloaded after this; a class left registered would keep a procedure
  // pointing into it.
  for (PaletteSlot* slot = lastSlot; slot != nullptr; slot = slot->next) UnregisterPalette(*slot);
}
