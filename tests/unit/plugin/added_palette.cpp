// A palette with its tool as a new one is added to the plug-in: this file, and its line in the
// build. It arms its own tool value, places a small check mark where the page is clicked and
// counts the marks on its status line; nothing of the plug-in's own files names it.
#include <cstdio>

#include "marks/placed_mark.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

constexpr ToolState kCheckTool{9};
constexpr int kArmId = 1400;
constexpr int kCloseId = 1401;
constexpr int kStatusId = 1402;

int placedChecks = 0;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"QuillmarkCheckPalette", &PaletteProc};

constexpr ControlRow kControls[] = {
    {"BUTTON", "Arm check", kArmId, 14, 14, 100, 28, BS_OWNERDRAW, ControlRole::MainAction},
    {"BUTTON", "Close", kCloseId, 124, 14, 80, 28, BS_OWNERDRAW},
    {"STATIC", "", kStatusId, 14, 52, 260, 20, 0},
};

void RefreshStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  char status[64];
  std::snprintf(status, sizeof status, "%s %d placed.",
                toolState == kCheckTool ? "Armed." : "Idle.", placedChecks);
  SetDlgItemText(window, kStatusId, status);
}

bool RunCommand(HWND /*window*/, int id) {
  if (id != kArmId) return false;
  toolState = kCheckTool;
  RefreshStatus();
  return true;
}

void BeforeClose(HWND /*window*/) {
  if (toolState == kCheckTool) toolState = ToolState::None;
}

const PaletteDesign kDesign{palette,
                            {"Quillmark Check", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 80, 300, 120},
                            [](HWND window) { AddPaletteControls(window, kControls); },
                            &RefreshStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

void OpenCheckPalette() { ShowPalette(kDesign); }

void PlaceCheck(AVPageView view, AVDevCoord x, AVDevCoord y) {
  const FreeTextMark mark{"v",
                          "Check",
                          "Check",
                          "CHK",
                          {0.1, 0.5, 0.2},
                          8,
                          "q 0.1 0.5 0.2 RG 1.2 w 2 6 m 5 3 l 12 11 l S Q",
                          14};
  RunGuarded(false, [&](CommandScope& scope) {
    return PlaceMarkAtClick(
        scope, view, x, y, {2, 14, 14}, mark, [](CosObj, CosDoc) {},
        [](PDDoc) {
          ++placedChecks;
          RefreshToolStatus(kCheckTool);
        });
  });
}

const AttachedCommand kCommand{{
    .order = 14,
    .run = &OpenCheckPalette,
    .menuTitle = "Check Palette",
    .menuName = "ADBE:WPCheck",
    .buttonName = "ADBE:QuillmarkCheck",
    .tooltip = "Quillmark Check",
    .tool = kCheckTool,
    .place = &PlaceCheck,
    .refreshStatus = &RefreshStatus,
    .resetAtLoad = [] { placedChecks = 0; },
}};

}  // namespace
