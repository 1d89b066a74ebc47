#include "palettes/tickmark_palette.h"

#include <cstdio>
#include <cstring>

#include "annotations/text_format.h"
#include "host/host_tables.h"
#include "marks/legend.h"
#include "marks/tickmarks.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "palettes/tickmark_palette_ids.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"WorkQuillmarkPalette", &PaletteProc};

void AddControls(HWND window) {
  AddPaletteControl(window,
                    {"STATIC", "Select a mark, then click the PDF page.", 0, 12, 10, 350, 18, 0});
  // Six to a row, in catalogue order.
  for (int i = 0; i < kTickmarkCount; ++i) {
    AddPaletteControl(window,
                      {"BUTTON", TickmarkCatalogue[i].code, kTickFirstId + i, 12 + 58 * (i % 6),
                       34 + 32 * (i / 6), 52, 26, BS_OWNERDRAW, ControlRole::Choice});
  }
  const ControlRow rows[] = {
      {"BUTTON", "Red", kTickRedId, 12, 170, 60, 22, BS_AUTORADIOBUTTON | WS_GROUP},
      {"BUTTON", "Blue", kTickBlueId, 78, 170, 60, 22, BS_AUTORADIOBUTTON},
      {"BUTTON", "Black", kTickBlackId, 144, 170, 64, 22, BS_AUTORADIOBUTTON},
      {"STATIC", "Custom code", 0, 12, 201, 80, 16, 0},
      {"EDIT", customCode, kTickCustomCodeId, 96, 198, 56, 22,
       WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE},
      {"STATIC", "Custom meaning", 0, 158, 198, 130, 22, 0, ControlRole::Plain, true},
      {"EDIT", customMeaning, kTickCustomMeaningId, 158, 198, 130, 22, WS_BORDER | ES_AUTOHSCROLL},
      {"BUTTON", "Use", kTickUseId, 294, 198, 56, 22, BS_OWNERDRAW, ControlRole::MainAction},
      {"BUTTON", "Print Legend", kTickPrintLegendId, 12, 230, 100, 26, BS_OWNERDRAW,
       ControlRole::MainAction},
      {"BUTTON", "Cancel Tool", kTickCancelToolId, 120, 230, 100, 26, BS_OWNERDRAW},
      {"BUTTON", "Close", kTickCloseId, 228, 230, 80, 26, BS_OWNERDRAW},
      {"STATIC", "", kTickStatusId, 12, 266, 350, 48, 0},
  };
  AddPaletteControls(window, rows);

  // Any colour value other than the three is drawn red.
  const int colour = static_cast<int>(tickColour);
  CheckDlgButton(window, colour >= 0 && colour <= 2 ? kTickRedId + colour : kTickRedId,
                 BST_CHECKED);
}

// Reads the custom fields and arms the custom tick, unless no code was typed.
void UseCustomTick(HWND window) {
  GetDlgItemText(window, kTickCustomCodeId, customCode, sizeof customCode);
  GetDlgItemText(window, kTickCustomMeaningId, customMeaning, sizeof customMeaning);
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
  if (id >= kTickFirstId && id < kTickFirstId + kTickmarkCount) {
    useCustomTick = false;
    selectedTick = id - kTickFirstId;
    toolState = ToolState::Tickmark;
    RefreshTickmarkStatus();
    return true;
  }
  switch (id) {
    case kTickRedId:
    case kTickBlueId:
    case kTickBlackId:
      // Choosing a colour neither arms nor disarms.
      tickColour = static_cast<TickColour>(id - kTickRedId);
      RefreshTickmarkStatus();
      return true;
    case kTickPrintLegendId:
      PrintTickmarkLegend();
      return true;
    case kTickCancelToolId:
      toolState = ToolState::None;
      RefreshAllStatus();
      return true;
    case kTickUseId:
      UseCustomTick(window);
      return true;
    default:
      return false;
  }
}

// Closing disarms the tickmark tool only; another palette's tool stays armed.
void BeforeClose(HWND /*window*/) {
  if (toolState == ToolState::Tickmark) toolState = ToolState::None;
}

const PaletteDesign kDesign{palette,
                            {"Quillmark Tickmarks", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 80, 380, 520},
                            &AddControls,
                            &RefreshTickmarkStatus,
                            &RunCommand,
                            kTickCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenTickmarkPalette() { ShowPalette(kDesign); }

namespace {

// The status line as this palette last wrote it, and into which window: every tick placed
// refreshes it, and the same words need not go through the window system again. A window
// handle is never given twice, and a load into another host starts afresh.
struct WrittenStatus {
  HWND window;
  unsigned handshake;
  char text[160];
};
WrittenStatus gWrittenStatus{};

void ShowStatus(HWND paletteWindow, const char* text) {
  if (gWrittenStatus.window == paletteWindow && gWrittenStatus.handshake == gHandshakes &&
      std::strcmp(gWrittenStatus.text, text) == 0) {
    return;
  }
  gWrittenStatus.window = nullptr;
  if (!SetDlgItemText(paletteWindow, kTickStatusId, text)) return;
  gWrittenStatus.window = paletteWindow;
  gWrittenStatus.handshake = gHandshakes;
  std::snprintf(gWrittenStatus.text, sizeof gWrittenStatus.text, "%s", text);
}

}  // namespace

void RefreshTickmarkStatus() {
  const HWND paletteWindow = PaletteWindow(palette);
  if (paletteWindow == nullptr) return;
  if (toolState != ToolState::Tickmark) {
    ShowStatus(paletteWindow, "Select a tickmark, then click the PDF to place it.");
    return;
  }
  const TickmarkEntry tick = CurrentTick();
  // "Armed: <code> — <meaning>.  Click the page to place.  Right-click cancels.", made after
  // every tick; 0x97 is the em dash in the host's encoding.
  char status[160];
  char* const end = status + sizeof status - 1;
  char* at =
      AppendText(AppendText(AppendText(status, end, "Armed: "), end, tick.code), end, " \x97 ");
  at = AppendText(AppendText(at, end, tick.meaning), end,
                  ".  Click the page to place.  Right-click cancels.");
  *at = '\0';
  ShowStatus(paletteWindow, status);
}

namespace {

const AttachedCommand kCommand{{
    .order = 2,
    .run = &OpenTickmarkPalette,
    .menuTitle = "Tickmark Palette",
    .menuName = "ADBE:WPTick",
    .buttonName = "ADBE:WorkQuillmarkBtn",
    .tooltip = "Quillmark Tickmarks",
    .tool = ToolState::Tickmark,
    .place = &PlaceTickmark,
    .refreshStatus = &RefreshTickmarkStatus,
    .resetAtLoad = &ResetTickSettings,
}};

}  // namespace
