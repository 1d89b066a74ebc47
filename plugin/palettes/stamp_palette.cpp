/*
 * Shows a topmost palette with one owner-drawn button per StampTable entry, a Close button and a
 * status line, all run by the shared palette procedure. A stamp button stores its index in
 * stampSettings and sets toolState to Stamp in the same step, and the status line then names that
 * stamp. Closing clears the tool but keeps the index.
 */
#include "palettes/stamp_palette.h"

#include <cstdio>

#include "marks/stamps.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

// Stamp button IDs run from here up to kFirstStampId + kStampCount - 1, so more than 20 stamps
// would reach kCloseId's value.
constexpr int kFirstStampId = 1250;
constexpr int kCloseId = 1270;
constexpr int kStatusId = 1271;

// Five stamp buttons to a row.
constexpr int kPerRow = 5;
constexpr int kRowTop = 34;
constexpr int kRowPitch = 32;

// Declared ahead so that palette can name it; it is defined after kDesign, which it passes on.
LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"RaderuzezOdide", &PaletteProc};

void AddControls(HWND window) {
  AddPaletteControl(window,
                    {"STATIC", "Select a stamp, then click the page.", 0, 12, 10, 330, 18, 0});
  for (int i = 0; i < kStampCount; ++i) {
    // Button i sits in column i % 5 and row i / 5: for i = 7 that gives x 12 + 62 × 2 = 136 and y
    // 34 + 32 = 66.
    AddPaletteControl(
        window, {"BUTTON", StampTable[i].code, kFirstStampId + i, 12 + 62 * (i % kPerRow),
                 kRowTop + kRowPitch * (i / kPerRow), 56, 26, BS_OWNERDRAW, ControlRole::Choice});
  }
  // Close stands 40 below the top of the last, partly filled stamp row; the status line 34 below
  // Close.
  static_assert(kStampCount % kPerRow != 0);
  // With 12 stamps, for example, the last row is (12 - 1) / 5 = 2, so Close goes at y 34 + 64 + 40
  // = 138 and the status line at 172.
  const int closeTop = kRowTop + kRowPitch * ((kStampCount - 1) / kPerRow) + 40;
  AddPaletteControl(window, {"BUTTON", "Close", kCloseId, 12, closeTop, 80, 26, BS_OWNERDRAW});
  AddPaletteControl(window, {"STATIC", "", kStatusId, 12, closeTop + 34, 330, 40, 0});
}

// Closing disarms the stamp tool only; the chosen stamp is kept.
void BeforeClose(HWND /*window*/) {
  if (toolState == ToolState::Stamp) toolState = ToolState::None;
}

// Choosing a stamp arms the tool; there is no separate Place button.
bool RunCommand(HWND /*window*/, int id) {
  // Any ID outside the stamp range answers false.
  if (id < kFirstStampId || id >= kFirstStampId + kStampCount) return false;
  stampSettings.stampIndex = id - kFirstStampId;
  toolState = ToolState::Stamp;
  RefreshStampStatus();
  return true;
}

const PaletteDesign kDesign{palette,
                            {"Quillmark Stamps", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 220, 360, 280},
                            &AddControls,
                            &RefreshStampStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenStampPalette() { ShowPalette(kDesign); }

void RefreshStampStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  const int index = stampSettings.stampIndex;
  // The range check keeps the StampTable read in bounds; an armed tool with an out-of-range index
  // shows the idle text instead.
  if (toolState != ToolState::Stamp || index < 0 || index >= kStampCount) {
    SetDlgItemText(window, kStatusId, "Select a stamp, then click the PDF.");
    return;
  }
  char status[128];
  // 0x97 is the em dash in the host's encoding.
  std::snprintf(status, sizeof status, "Armed: %s \x97 %s.  Click the page to place.",
                StampTable[index].code, StampTable[index].label);
  SetDlgItemText(window, kStatusId, status);
}

namespace {

// Registers the stamp command: its menu item and button open this palette, and the record links
// the Stamp tool to PlaceStamp, RefreshStampStatus and ResetStampSettings.
const AttachedCommand kCommand{{
    .order = 6,
    .run = &OpenStampPalette,
    .menuTitle = "Stamps",
    .menuName = "ADBE:WPStamp",
    .buttonName = "ADBE:RaruzudarEviviDor",
    .tooltip = "Quillmark Stamps",
    .tool = ToolState::Stamp,
    .place = &PlaceStamp,
    .refreshStatus = &RefreshStampStatus,
    .resetAtLoad = &ResetStampSettings,
}};

}  // namespace
