#include "palettes/highlighter_palette.h"

#include <cstdint>
#include <cstdio>

#include "marks/highlighter.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/tool_state.h"

namespace {

constexpr int kYellowId = 1280;
constexpr int kGreenId = 1281;
constexpr int kPinkId = 1282;
constexpr int kArmId = 1283;
constexpr int kCloseId = 1284;
constexpr int kStatusId = 1285;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"VirezovedEzadedovo", &PaletteProc};

struct ControlRow {
  const char* className;
  const char* text;
  int id;  // 0: not addressed
  int x, y, width, height;
  DWORD style;
};

constexpr ControlRow kControls[] = {
    {"STATIC", "Color", 0, 14, 16, 60, 16, 0},
    {"BUTTON", "Yellow", kYellowId, 70, 14, 70, 20, BS_AUTORADIOBUTTON | WS_GROUP},
    {"BUTTON", "Green", kGreenId, 144, 14, 70, 20, BS_AUTORADIOBUTTON},
    {"BUTTON", "Pink", kPinkId, 218, 14, 70, 20, BS_AUTORADIOBUTTON},
    {"BUTTON", "Arm highlighter", kArmId, 14, 50, 130, 28, BS_OWNERDRAW},
    {"BUTTON", "Close", kCloseId, 154, 50, 80, 28, BS_OWNERDRAW},
    {"STATIC", "", kStatusId, 14, 92, 280, 36, 0},
};

void AddControls(HWND window) {
  for (const ControlRow& row : kControls) {
    CreateWindowEx(0, row.className, row.text, WS_CHILD | WS_VISIBLE | row.style, row.x, row.y,
                   row.width, row.height, window,
                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(row.id)),
                   GetModuleHandle(nullptr), nullptr);
  }
  // Any value other than green and pink is yellow.
  const int colour = static_cast<int>(highlightColor);
  CheckDlgButton(window, colour == 1 || colour == 2 ? kYellowId + colour : kYellowId, BST_CHECKED);
}

// Closing disarms the highlighter only; another palette's tool stays armed.
void Close(HWND window) {
  if (toolState == ToolState::Highlight) toolState = ToolState::None;
  DestroyWindow(window);
  ForgetPaletteWindow(palette, window);
}

// False for a command the palette does not know.
bool RunCommand(int id) {
  switch (id) {
    case kYellowId:
    case kGreenId:
    case kPinkId:
      // Choosing a colour neither arms nor disarms.
      highlightColor = static_cast<HighlightColor>(id - kYellowId);
      RefreshHighlighterStatus();
      return true;
    case kArmId:
      toolState = ToolState::Highlight;
      RefreshHighlighterStatus();
      return true;
    default:
      return false;
  }
}

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandlePaletteMessage(window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_CLOSE:
      Close(window);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kCloseId) {
        Close(window);
        return 0;
      }
      if (RunCommand(id)) return 0;
      break;
    }
    case WM_DESTROY:
      ForgetPaletteWindow(palette, window);
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void OpenHighlighterPalette() {
  const HWND window = OpenPalette(palette, {"Quillmark Highlighter", WS_CAPTION | WS_SYSMENU,
                                            WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 260, 320, 180});
  if (window == nullptr) return;
  AddControls(window);
  RefreshHighlighterStatus();
  EnsurePaletteResources();
  EnumChildWindows(window, &ApplyPaletteFonts, 0);
  ShowWindow(window, SW_SHOW);
}

void RefreshHighlighterStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  if (toolState != ToolState::Highlight) {
    SetDlgItemText(window, kStatusId, "Choose a color, click Arm, then click the PDF.");
    return;
  }
  char status[192];
  std::snprintf(status, sizeof status, "Armed: %s highlight.  Click a word to highlight it.",
                HighlightColorWord(highlightColor));
  SetDlgItemText(window, kStatusId, status);
}
