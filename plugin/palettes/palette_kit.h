// The look every window of the plug-in shares: the shared brushes and fonts, the font pass over a
// new window's controls, the painting of owner-drawn buttons, the background and control-colour
// answers every window procedure offers first, and key forwarding for controls.
#pragma once

#include "sdk/winsys.h"

inline constexpr COLORREF kDarkText = RGB(28, 35, 41);
inline constexpr COLORREF kLightText = RGB(252, 250, 245);
inline constexpr COLORREF kWindowBackground = RGB(247, 244, 238);
inline constexpr COLORREF kEditBackground = RGB(252, 250, 245);
inline constexpr COLORREF kListBackground = RGB(176, 226, 245);

// The shared drawing objects; null until first needed and again after unload.
extern HBRUSH windowBackgroundBrush;
extern HBRUSH editBackgroundBrush;
extern HBRUSH listBackgroundBrush;
extern HFONT interfaceFont;
extern HFONT boldInterfaceFont;
extern HFONT fixedPitchFont;
extern HFONT displayFont;

// Creates the three brushes and four fonts unless the window background brush exists already.
void EnsurePaletteResources();
// Deletes each shared object that exists and forgets it.
void DeletePaletteResources();

// Registers the window class of one of the plug-in's windows as they all have it: no class style,
// the window's own procedure, the host process's module, the arrow cursor and the window
// background brush.
bool RegisterPaletteWindowClass(const char* className, WNDPROC procedure);

// One window of the plug-in: its class and procedure, the window while it is open and whether
// the class is registered. A window declares its slot at namespace scope; every slot declared
// joins the list that unload goes over, so a new window needs nothing else to be let go.
struct PaletteSlot {
  PaletteSlot(const char* className, WNDPROC procedure);
  PaletteSlot(const PaletteSlot&) = delete;
  PaletteSlot& operator=(const PaletteSlot&) = delete;

  const char* className;
  WNDPROC procedure;
  HWND window = nullptr;
  bool registered = false;
  PaletteSlot* next;  // the slot declared before this one
};

// Where and how a slot's window is made.
struct PaletteFrame {
  const char* title;
  DWORD style;
  DWORD exStyle;
  int x, y, width, height;
};

// The slot's window, or null when it is not open (a handle that is no longer a window is
// forgotten).
HWND PaletteWindow(PaletteSlot& slot);
// Makes the slot's window, registering its class first when needed, and keeps it in the slot.
// Null when there is nothing more to do: the window was open already (it is brought to the
// front) or the window system refused the class or the window.
HWND OpenPalette(PaletteSlot& slot, const PaletteFrame& frame, HWND owner = nullptr);
// Destroys the slot's window if it is open; its state is the owner's to keep or drop.
void DestroyPalette(PaletteSlot& slot);
// For the window procedure's WM_DESTROY: however the window goes, its handle is not used again.
void ForgetPaletteWindow(PaletteSlot& slot, HWND destroyed);
// Unregisters the slot's class, whose procedure lives in this module, if it is registered.
void UnregisterPalette(PaletteSlot& slot);

// What one palette adds to the shape they all share: its frame, its controls, its status line, its
// commands and what it keeps or disarms when it closes.
struct PaletteDesign {
  PaletteSlot& slot;
  PaletteFrame frame;
  // Makes the controls and checks the buttons that show the current settings.
  void (*addControls)(HWND window);
  void (*refreshStatus)();
  // False for a control ID the palette does not know (it then goes to the default procedure).
  bool (*runCommand)(HWND window, int id);
  int closeId;
  // Before the window goes by its Close button or its close box: keep what was typed, disarm.
  void (*beforeClose)(HWND window);
  // Optional: after the kit's fonts, just before the window is shown.
  void (*beforeShow)(HWND window) = nullptr;
  // Asking for the open palette also rewrites its status line.
  bool refreshWhenReopened = false;
};

// Opens the palette as they all open: the window (owned by `owner`, if any), its controls, its
// status line, the kit's fonts on every control, then shown. When it is open already it is
// brought to the front instead. Answers the window made, or null.
HWND ShowPalette(const PaletteDesign& design, HWND owner = nullptr);
// The window procedure every palette has: the kit's shared handling first, the palette's
// commands, Close and the close box, and forgetting the window however it goes.
LRESULT RunPaletteProcedure(const PaletteDesign& design, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);

// For unload: destroys every open window of the plug-in, then unregisters every class.
void ClosePalettesForUnload();

// Child-window enumeration procedure: gives the child the font its role calls for.
BOOL ApplyPaletteFonts(HWND child, LPARAM unused);

// Paints one owner-drawn button in the colours its role calls for.
void DrawPaletteButton(const DRAWITEMSTRUCT* item);

// Background, owner drawing and control colours for the plug-in's windows. True when the message
// was handled, with the procedure's answer in `result`.
bool HandlePaletteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Child-window enumeration procedure: subclasses the child so that its key-down messages go to
// its parent instead. The previous procedure is kept in the child's "WPOldProc" property.
BOOL ForwardKeysToParent(HWND child, LPARAM unused);
