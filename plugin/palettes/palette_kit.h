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

// Child-window enumeration procedure: gives the child the font its control ID calls for.
BOOL ApplyPaletteFonts(HWND child, LPARAM unused);

// Paints one owner-drawn button in the colours its control ID calls for.
void DrawPaletteButton(const DRAWITEMSTRUCT* item);

// Background, owner drawing and control colours for the plug-in's windows. True when the message
// was handled, with the procedure's answer in `result`.
bool HandlePaletteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Child-window enumeration procedure: subclasses the child so that its key-down messages go to
// its parent instead. The previous procedure is kept in the child's "WPOldProc" property.
BOOL ForwardKeysToParent(HWND child, LPARAM unused);
