/*
 * Chooses the highlight colour and arms the highlight tool through a small palette. The three
 * radio buttons have consecutive IDs, and `RunCommand` turns a button into `HighlightColor` by
 * subtracting `kYellowId`. The arm button sets the shared `toolState`. `RefreshHighlighterStatus`
 * rewrites the status line from `toolState` and the colour, and closing disarms only the
 * highlighter. The attached command registers `PlaceHighlight` for clicks and resets the colour at
 * load.
 */
#include "palettes/highlighter_palette.h"

#include <cstdio>

#include "marks/highlighter.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

// These three IDs must stay consecutive and in the order of the `HighlightColor` values 0, 1 and
// 2.
constexpr int kYellowId = 1280;
constexpr int kGreenId = 1281;
constexpr int kPinkId = 1282;
constexpr int kArmId = 1283;
constexpr int kCloseId = 1284;
constexpr int kStatusId = 1285;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"VirezovedEzadedovo", &PaletteProc};

// `WS_GROUP` on the first radio button starts the group, so the three auto radio buttons exclude
// each other.
constexpr ControlRow kControls[] = {
    {"STATIC", "Color", 0, 14, 16, 60, 16, 0},
    {"BUTTON", "Yellow", kYellowId, 70, 14, 70, 20, BS_AUTORADIOBUTTON | WS_GROUP},
    {"BUTTON", "Green", kGreenId, 144, 14, 70, 20, BS_AUTORADIOBUTTON},
    {"BUTTON", "Pink", kPinkId, 218, 14, 70, 20, BS_AUTORADIOBUTTON},
    {"BUTTON", "Arm highlighter", kArmId, 14, 50, 130, 28, BS_OWNERDRAW, ControlRole::MainAction},
    {"BUTTON", "Close", kCloseId, 154, 50, 80, 28, BS_OWNERDRAW},
    {"STATIC", "", kStatusId, 14, 92, 280, 36, 0},
};

void AddControls(HWND window) {
  AddPaletteControls(window, kControls);
  // Any value other than green and pink is yellow.
  const int colour = static_cast<int>(highlightColor);
  // Pink (2) checks 1280 + 2 = 1282; an out-of-range value checks Yellow.
  CheckDlgButton(window, colour == 1 || colour == 2 ? kYellowId + colour : kYellowId, BST_CHECKED);
}

// Closing disarms the highlighter only; another palette's tool stays armed.
void BeforeClose(HWND /*window*/) {
  if (toolState == ToolState::Highlight) toolState = ToolState::None;
}

// False for a command the palette does not know.
bool RunCommand(HWND /*window*/, int id) {
  switch (id) {
    case kYellowId:
    case kGreenId:
    case kPinkId:
      // Choosing a colour neither arms nor disarms.
      highlightColor = static_cast<HighlightColor>(id - kYellowId);
      RefreshHighlighterStatus();
      return true;
    case kArmId:
      // Arming replaces any other palette's armed tool.
      toolState = ToolState::Highlight;
      RefreshHighlighterStatus();
      return true;
    default:
      return false;
  }
}

const PaletteDesign kDesign{palette,
                            {"Quillmark Highlighter", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 260, 320, 180},
                            &AddControls,
                            &RefreshHighlighterStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenHighlighterPalette() { ShowPalette(kDesign); }

// Does nothing while the palette is closed.
void RefreshHighlighterStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  if (toolState != ToolState::Highlight) {
    SetDlgItemText(window, kStatusId, "Choose a color, click Arm, then click the PDF.");
    return;
  }
  char status[192];
  // The colour word comes from `HighlightColorWord`, so the text follows the current setting.
  std::snprintf(status, sizeof status, "Armed: %s highlight.  Click a word to highlight it.",
                HighlightColorWord(highlightColor));
  SetDlgItemText(window, kStatusId, status);
}

namespace {

// Ties the menu item and toolbar button to this palette, and the armed `Highlight` tool to
// `PlaceHighlight`.
const AttachedCommand kCommand{{
    .order = 7,
    .run = &OpenHighlighterPalette,
    .menuTitle = "Highlighter",
    .menuName = "ADBE:WPHi",
    .buttonName = "ADBE:RidavadarOvEde",
    .tooltip = "Quillmark Highlighter",
    .tool = ToolState::Highlight,
    .place = &PlaceHighlight,
    .refreshStatus = &RefreshHighlighterStatus,
    .resetAtLoad = &ResetHighlightColor,
}};

}  // namespace
