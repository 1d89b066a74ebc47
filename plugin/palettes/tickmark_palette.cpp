#include "palettes/tickmark_palette.h"

#include <cstdio>

#include "host/host_tables.h"
#include "marks/legend.h"
#include "marks/tickmarks.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/tool_state.h"

namespace {

constexpr int kFirstTickId = 1100;
constexpr int kRedId = 1200;
constexpr int kBlueId = 1201;
constexpr int kBlackId = 1202;
constexpr int kPrintLegendId = 1203;
constexpr int kCloseId = 1204;
constexpr int kStatusId = 1205;
constexpr int kCancelToolId = 1206;
constexpr int kCustomCodeId = 1230;
constexpr int kCustomMeaningId = 1231;
constexpr int kUseId = 1232;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"WorkQuillmarkPalette", &PaletteProc};

void AddControls(HWND window) {
  AddPaletteControl(window,
                    {"STATIC", "Select a mark, then click the PDF page.", 0, 12, 10, 350, 18, 0});
  // Six to a row, in catalogue order.
  for (int i = 0; i < kTickmarkCount; ++i) {
    AddPaletteControl(window, {"BUTTON", TickmarkCatalogue[i].code, kFirstTickId + i,
                               12 + 58 * (i % 6), 34 + 32 * (i / 6), 52, 26, BS_OWNERDRAW});
  }
  const ControlRow rows[] = {
      {"BUTTON", "Red", kRedId, 12, 170, 60, 22, BS_AUTORADIOBUTTON | WS_GROUP},
      {"BUTTON", "Blue", kBlueId, 78, 170, 60, 22, BS_AUTORADIOBUTTON},
      {"BUTTON", "Black", kBlackId, 144, 170, 64, 22, BS_AUTORADIOBUTTON},
      {"STATIC", "Custom code", 0, 12, 201, 80, 16, 0},
      {"EDIT", customCode, kCustomCodeId, 96, 198, 56, 22,
       WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE},
      {"EDIT", customMeaning, kCustomMeaningId, 158, 198, 130, 22, WS_BORDER | ES_AUTOHSCROLL},
      {"BUTTON", "Use", kUseId, 294, 198, 56, 22, BS_OWNERDRAW},
      {"BUTTON", "Print Legend", kPrintLegendId, 12, 230, 100, 26, BS_OWNERDRAW},
      {"BUTTON", "Cancel Tool", kCancelToolId, 120, 230, 100, 26, BS_OWNERDRAW},
      {"BUTTON", "Close", kCloseId, 228, 230, 80, 26, BS_OWNERDRAW},
      {"STATIC", "", kStatusId, 12, 266, 350, 48, 0},
  };
  AddPaletteControls(window, rows);

  // Any colour value other than the three is drawn red.
  const int colour = static_cast<int>(tickColour);
  CheckDlgButton(window, colour >= 0 && colour <= 2 ? kRedId + colour : kRedId, BST_CHECKED);
}

// Reads the custom fields and arms the custom tick, unless no code was typed.
void UseCustomTick(HWND window) {
  GetDlgItemText(window, kCustomCodeId, customCode, sizeof customCode);
  GetDlgItemText(window, kCustomMeaningId, customMeaning, sizeof customMeaning);
  if (customCode[0] == '\0') {
    gAcroView->AVAlertNote("Enter a custom tick code first (e.g. FX).");
    return;
  }
  useCustomTick = true;
  toolState = ToolState::Tickmark;
  RefreshTickmarkStatus();
}

// False for a command the palette does not know.
bool RunCommand(HWND window, int id) {
  if (id >= kFirstTickId && id < kFirstTickId + kTickmarkCount) {
    useCustomTick = false;
    selectedTick = id - kFirstTickId;
    toolState = ToolState::Tickmark;
    RefreshTickmarkStatus();
    return true;
  }
  switch (id) {
    case kRedId:
    case kBlueId:
    case kBlackId:
      // Choosing a colour neither arms nor disarms.
      tickColour = static_cast<TickColour>(id - kRedId);
      RefreshTickmarkStatus();
      return true;
    case kPrintLegendId:
      PrintTickmarkLegend();
      return true;
    case kCancelToolId:
      toolState = ToolState::None;
      RefreshAllStatus();
      return true;
    case kUseId:
      UseCustomTick(window);
      return true;
    default:
      return false;
  }
}

// Closing disarms the tickmark tool only; another palette's tool stays armed.
void Close(HWND window) {
  if (toolState == ToolState::Tickmark) toolState = ToolState::None;
  DestroyWindow(window);
  ForgetPaletteWindow(palette, window);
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
      if (RunCommand(window, id)) return 0;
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

void OpenTickmarkPalette() {
  const HWND window = OpenPalette(palette, {"Quillmark Tickmarks", WS_CAPTION | WS_SYSMENU,
                                            WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 80, 380, 520});
  if (window == nullptr) return;
  AddControls(window);
  RefreshTickmarkStatus();
  EnsurePaletteResources();
  EnumChildWindows(window, &ApplyPaletteFonts, 0);
  ShowWindow(window, SW_SHOW);
}

void RefreshTickmarkStatus() {
  const HWND paletteWindow = PaletteWindow(palette);
  if (paletteWindow == nullptr) return;
  if (toolState != ToolState::Tickmark) {
    SetDlgItemText(paletteWindow, kStatusId, "Select a tickmark, then click the PDF to place it.");
    return;
  }
  const TickmarkEntry tick = CurrentTick();
  char status[160];
  // 0x97 is the em dash in the host's encoding.
  std::snprintf(status, sizeof status,
                "Armed: %s \x97 %s.  Click the page to place.  Right-click cancels.", tick.code,
                tick.meaning);
  SetDlgItemText(paletteWindow, kStatusId, status);
}
