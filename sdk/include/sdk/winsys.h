// The window-system interface the plug-in links against (implemented by the winsys library).
#pragma once

#include <cstdint>

using HCURSOR = struct HCURSORRec*;
using HINSTANCE = struct HINSTANCERec*;

// Standard cursor identifiers, passed with a null instance.
using CursorId = std::uintptr_t;
inline constexpr CursorId IDC_ARROW = 32512;
inline constexpr CursorId IDC_CROSS = 32515;
inline constexpr CursorId IDC_NO = 32648;

#define WINSYS_API extern "C" __attribute__((visibility("default")))

// Null when the identifier is not a standard cursor.
WINSYS_API HCURSOR LoadCursor(HINSTANCE instance, CursorId cursor);
// Makes the cursor current; answers the previous one.
WINSYS_API HCURSOR SetCursor(HCURSOR cursor);
WINSYS_API HCURSOR GetCursor();

// ---------------------------------------------------------------------------------------------
// Windows, controls, messages and drawing: a small message-based window system. Texts are bytes
// in the host's 8-bit encoding (Windows-1252), NUL-terminated. A handle that names no live object
// never crashes anything: the call fails with FALSE, null or 0.

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using ATOM = std::uint16_t;
using SHORT = std::int16_t;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using HANDLE = void*;
using COLORREF = std::uint32_t;

using HWND = struct HWNDRec*;
using HMENU = struct HMENURec*;  // for a child window: its control ID
using HICON = struct HICONRec*;
using HDC = struct HDCRec*;
using HGDIOBJ = void*;  // any drawing object: a brush, pen or font converts to it
using HBRUSH = struct HBRUSHRec*;
using HPEN = struct HPENRec*;
using HFONT = struct HFONTRec*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM value);

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct WNDCLASS {
  UINT style;  // class styles: none are defined; keep 0
  WNDPROC lpfnWndProc;
  int cbClsExtra;  // extra bytes are not supported: keep 0
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;      // erases the client area in default processing; null: not erased
  const char* lpszMenuName;  // menus are not supported: keep null
  const char* lpszClassName;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// What WM_DRAWITEM carries in lParam: paint one owner-drawn control on hDC inside rcItem.
struct DRAWITEMSTRUCT {
  UINT CtlType;  // ODT_BUTTON
  UINT CtlID;
  UINT itemID;
  UINT itemAction;  // ODA_DRAWENTIRE
  UINT itemState;   // ODS_* bits
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  std::uintptr_t itemData;
};

// --- words and colours ----------------------------------------------------------------------
inline constexpr std::uint16_t LOWORD(std::uintptr_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}
inline constexpr std::uint16_t HIWORD(std::uintptr_t value) {
  return static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(std::uint16_t low, std::uint16_t high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
inline constexpr LPARAM MAKELPARAM(std::uint16_t low, std::uint16_t high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(low) |
                             (static_cast<std::uint32_t>(high) << 16));
}
inline constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
         (static_cast<COLORREF>(blue) << 16);
}
inline constexpr std::uint8_t GetRValue(COLORREF colour) { return colour & 0xFF; }
inline constexpr std::uint8_t GetGValue(COLORREF colour) { return (colour >> 8) & 0xFF; }
inline constexpr std::uint8_t GetBValue(COLORREF colour) { return (colour >> 16) & 0xFF; }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// --- messages -------------------------------------------------------------------------------
inline constexpr UINT WM_CREATE = 0x0001;  // lParam: CREATESTRUCT*; answer -1 to refuse
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;   // LOWORD(wParam): WA_*; lParam: the other window
inline constexpr UINT WM_SETFOCUS = 0x0007;   // wParam: the window that lost the focus
inline constexpr UINT WM_KILLFOCUS = 0x0008;  // wParam: the window that gets the focus
inline constexpr UINT WM_SETTEXT = 0x000C;    // lParam: const char*
inline constexpr UINT WM_GETTEXT = 0x000D;    // wParam: buffer size; lParam: char*
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;  // wParam: HDC; answer nonzero when erased
inline constexpr UINT WM_DRAWITEM = 0x002B;    // wParam: control ID; lParam: DRAWITEMSTRUCT*
inline constexpr UINT WM_SETFONT = 0x0030;     // wParam: HFONT; LOWORD(lParam): redraw
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NCDESTROY = 0x0082;     // the last message a window receives
inline constexpr UINT WM_KEYDOWN = 0x0100;       // wParam: virtual-key code
inline constexpr UINT WM_CHAR = 0x0102;          // wParam: the character typed
inline constexpr UINT WM_COMMAND = 0x0111;       // LOWORD(wParam): control ID; HIWORD: notification
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;  // wParam: HDC; lParam: the control
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;  // also read-only and disabled edits
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;     // lParam: client x, y
inline constexpr UINT WM_LBUTTONUP = 0x0202;

inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// Buttons.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;  // wParam: BST_UNCHECKED or BST_CHECKED
inline constexpr UINT BM_GETSTATE = 0x00F2;  // BST_* bits: check state, pushed, focus
inline constexpr UINT BM_SETSTATE = 0x00F3;  // wParam: pushed
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0x0;
inline constexpr WPARAM BST_CHECKED = 0x1;
inline constexpr WPARAM BST_PUSHED = 0x4;
inline constexpr WPARAM BST_FOCUS = 0x8;
inline constexpr std::uint16_t BN_CLICKED = 0;

// Edits.
inline constexpr UINT EM_SETSEL =
    0x00B1;  // (0, -1) selects all; anything else puts the caret at the end
inline constexpr std::uint16_t EN_CHANGE = 0x0300;

// List boxes.
inline constexpr UINT LB_ADDSTRING = 0x0180;  // lParam: const char*; answers the index
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_GETTEXT = 0x0189;     // wParam: index; lParam: buffer of LB_GETTEXTLEN + 1
inline constexpr UINT LB_GETTEXTLEN = 0x018A;  // wParam: index
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;  // wParam: index
inline constexpr LRESULT LB_ERR = -1;

// Owner drawing.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x1;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_FOCUS = 0x10;

// --- styles ---------------------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;  // the close box
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;

inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;  // Enter types a line break, kept as CR LF
inline constexpr DWORD ES_UPPERCASE = 0x8;  // letters typed become capitals
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;  // only digits can be typed

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;  // a click unchecks the rest of its group
inline constexpr DWORD BS_OWNERDRAW = 0xB;        // painted by the parent on WM_DRAWITEM
inline constexpr DWORD BS_TYPEMASK = 0xF;

inline constexpr DWORD LBS_SORT = 0x2;

// --- showing, placing, long values ------------------------------------------------------------
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

inline constexpr UINT SWP_NOSIZE = 0x1;
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
inline constexpr UINT SWP_HIDEWINDOW = 0x80;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::intptr_t{1});
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t{-2});

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// --- keys -----------------------------------------------------------------------------------
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_DELETE = 0x2E;

// --- drawing --------------------------------------------------------------------------------
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;       // what a drawing context starts with
inline constexpr int DEFAULT_GUI_FONT = 17;  // "MS Shell Dlg", 11 pixels, weight 400

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_NOPREFIX = 0x800;

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD CLEARTYPE_QUALITY = 5;
inline constexpr DWORD DEFAULT_PITCH = 0x0;
inline constexpr DWORD FIXED_PITCH = 0x1;
inline constexpr DWORD VARIABLE_PITCH = 0x2;
inline constexpr DWORD FF_DONTCARE = 0x00;
inline constexpr DWORD FF_ROMAN = 0x10;
inline constexpr DWORD FF_SWISS = 0x20;
inline constexpr DWORD FF_MODERN = 0x30;

// --- classes and windows --------------------------------------------------------------------
// Class names compare without regard to case. "STATIC", "EDIT", "BUTTON" and "LISTBOX" are the
// system's controls. Answers 0 when the class is malformed or its name is already registered.
WINSYS_API ATOM RegisterClass(const WNDCLASS* windowClass);
// Fails while a window of the class exists, and for the system's controls.
WINSYS_API BOOL UnregisterClass(const char* className, HINSTANCE instance);
// A top-level window (no WS_CHILD; x, y on the screen; parent, if given, becomes its owner) or a
// child (WS_CHILD; x, y in the parent's client area; menu is the control ID). The size is the
// window's outer size. Null when the class, the parent or the menu is not valid, or when the
// window procedure answers -1 to WM_CREATE.
WINSYS_API HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName,
                               DWORD style, int x, int y, int width, int height, HWND parent,
                               HMENU menu, HINSTANCE instance, void* param);
// Destroys the window's owned windows, then the window: WM_DESTROY goes to the window and then to
// its children, WM_NCDESTROY to the children and then, last, to the window itself. The handle is
// valid until that last message returns.
WINSYS_API BOOL DestroyWindow(HWND window);
WINSYS_API BOOL IsWindow(HWND window);
// A child's parent, or a WS_POPUP window's owner; otherwise null.
WINSYS_API HWND GetParent(HWND window);
// Every descendant, children before their own children, in creation order. A null parent
// enumerates the top-level windows, front to back. Stops when the procedure answers FALSE.
WINSYS_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM value);
WINSYS_API HWND GetDlgItem(HWND parent, int id);
// The process's own module for a null name; null for any other name.
WINSYS_API HINSTANCE GetModuleHandle(const char* moduleName);

// --- messages -------------------------------------------------------------------------------
WINSYS_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Default processing: WM_CLOSE destroys the window; WM_SETTEXT, WM_GETTEXT and
// WM_GETTEXTLENGTH keep the window's text; WM_ERASEBKGND fills the client area with the class
// brush; an activated window takes the focus; the control-colour messages answer the system's
// colours; everything else answers 0.
WINSYS_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls `procedure` (a window's previous procedure); 0 when it is null.
WINSYS_API LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam);
// GWLP_WNDPROC (replacing it subclasses the window), GWLP_USERDATA; and, to read only, GWLP_ID,
// GWL_STYLE and GWL_EXSTYLE. Answers the previous value, 0 on failure.
WINSYS_API LONG_PTR GetWindowLongPtr(HWND window, int index);
WINSYS_API LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);

// Properties: named values on a window (names compare without regard to case), dropped with it.
WINSYS_API BOOL SetProp(HWND window, const char* name, HANDLE data);
WINSYS_API HANDLE GetProp(HWND window, const char* name);
WINSYS_API HANDLE RemoveProp(HWND window, const char* name);  // answers the value removed

// --- text and dialog items ------------------------------------------------------------------
WINSYS_API BOOL SetWindowText(HWND window, const char* text);
// Copies at most maxCount - 1 bytes and a NUL; answers the number of bytes copied.
WINSYS_API int GetWindowText(HWND window, char* buffer, int maxCount);
WINSYS_API int GetWindowTextLength(HWND window);
WINSYS_API BOOL SetDlgItemText(HWND parent, int id, const char* text);
WINSYS_API UINT GetDlgItemText(HWND parent, int id, char* buffer, int maxCount);
WINSYS_API BOOL CheckDlgButton(HWND parent, int id, UINT check);
WINSYS_API UINT IsDlgButtonChecked(HWND parent, int id);
// Checks `checkId` and unchecks every other button whose ID lies in [firstId, lastId].
WINSYS_API BOOL CheckRadioButton(HWND parent, int firstId, int lastId, int checkId);

// --- showing, placing, enabling, focus ------------------------------------------------------
// Answers whether the window was visible. SW_SHOW and SW_SHOWNORMAL also activate a top-level
// window.
WINSYS_API BOOL ShowWindow(HWND window, int command);
WINSYS_API BOOL IsWindowVisible(HWND window);  // the window and all its ancestors shown
WINSYS_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// insertAfter: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a sibling. Without
// SWP_NOACTIVATE or SWP_NOZORDER, a visible top-level window is also activated.
WINSYS_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                             UINT flags);
WINSYS_API BOOL GetClientRect(HWND window, RECT* rect);
WINSYS_API BOOL GetWindowRect(HWND window, RECT* rect);  // on the screen
// Grows a client rectangle to the window rectangle of these styles. The frame is fixed:
//   thin border (WS_BORDER alone): 1 pixel on every side;
//   fixed frame (WS_DLGFRAME, part of WS_CAPTION, or WS_EX_DLGMODALFRAME): 3 pixels on every side;
//   caption bar (WS_CAPTION): 23 pixels above the client area, 19 with WS_EX_TOOLWINDOW.
// Windows here have no menu bar: `menu` must be FALSE.
WINSYS_API BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Answers whether the window was disabled. A disabled window takes no clicks or keys, and loses
// the focus.
WINSYS_API BOOL EnableWindow(HWND window, BOOL enable);
WINSYS_API BOOL IsWindowEnabled(HWND window);
// Activates the window's top-level window if needed; answers the window that had the focus.
WINSYS_API HWND SetFocus(HWND window);
WINSYS_API HWND GetFocus();
// One thread owns every window, so the foreground window and the active window are the same.
WINSYS_API BOOL SetForegroundWindow(HWND window);
WINSYS_API HWND GetForegroundWindow();
WINSYS_API HWND GetActiveWindow();
// Moves the window to the front of its band (topmost or not) and activates it.
WINSYS_API BOOL BringWindowToTop(HWND window);
// High bit set while the key is down. Only VK_SHIFT is tracked.
WINSYS_API SHORT GetKeyState(int virtualKey);

// --- drawing objects and contexts -----------------------------------------------------------
WINSYS_API HBRUSH CreateSolidBrush(COLORREF colour);
WINSYS_API HPEN CreatePen(int style, int width, COLORREF colour);
// height < 0: character height; > 0: cell height. The face is kept to 31 bytes.
WINSYS_API HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                            DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                            DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                            DWORD pitchAndFamily, const char* face);
WINSYS_API HGDIOBJ GetStockObject(int object);
// Answers the object of the same kind that was selected before.
WINSYS_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails for an object still selected into a drawing context; stock objects are never deleted.
WINSYS_API BOOL DeleteObject(HGDIOBJ object);
WINSYS_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outlined with the selected pen, filled with the selected brush.
WINSYS_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// count -1: up to the NUL. Answers the height of the text.
WINSYS_API int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
WINSYS_API COLORREF SetTextColor(HDC dc, COLORREF colour);  // answers the previous colour
WINSYS_API COLORREF SetBkColor(HDC dc, COLORREF colour);
WINSYS_API int SetBkMode(HDC dc, int mode);  // answers the previous mode
WINSYS_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
