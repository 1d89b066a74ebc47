/*
 * Edits `xrefSettings` through a palette and arms the cross-reference tool.
 * `ReadCrossReferencePalette` copies the fields into the settings; it runs before arming and on
 * close, so the settings match what was typed. Arming requires a destination index and sets the
 * single shared `toolState`. The status line is rewritten from `toolState` and the settings. The
 * attached command registers `PlaceCrossReference` as the click action and resets the settings at
 * load.
 */
#include "palettes/cross_reference_palette.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/host_tables.h"
#include "marks/cross_references.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

// Control IDs, used both to create the controls and to read them back.
constexpr int kThisIndexId = 1210;
constexpr int kDestIndexId = 1211;
constexpr int kDestPageId = 1212;
constexpr int kTwoWayId = 1213;
constexpr int kPlaceId = 1214;
constexpr int kCloseId = 1215;
constexpr int kStatusId = 1216;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"DuvirazidODar", &PaletteProc};

void AddControls(HWND window) {
  // Built at run time because the edit fields open with the current settings text.
  const ControlRow rows[] = {
      {"STATIC", "This workpaper", 0, 14, 16, 140, 16, 0},
      {"EDIT", xrefSettings.thisIndex, kThisIndexId, 160, 14, 170, 22, WS_BORDER | ES_AUTOHSCROLL},
      {"STATIC", "See workpaper", 0, 14, 46, 140, 16, 0},
      {"EDIT", xrefSettings.destIndex, kDestIndexId, 160, 44, 170, 22, WS_BORDER | ES_AUTOHSCROLL},
      {"STATIC", "Dest. page (optional)", 0, 14, 76, 140, 16, 0},
      // Opens empty whatever page was used last.
      {"EDIT", "", kDestPageId, 160, 74, 70, 22, WS_BORDER | ES_NUMBER},
      {"BUTTON", "Two-way (place return ref on dest page)", kTwoWayId, 14, 108, 310, 20,
       BS_AUTOCHECKBOX},
      {"BUTTON", "Place on page", kPlaceId, 14, 142, 120, 28, BS_OWNERDRAW,
       ControlRole::MainAction},
      {"BUTTON", "Close", kCloseId, 144, 142, 80, 28, BS_OWNERDRAW},
      {"STATIC", "", kStatusId, 14, 180, 320, 48, 0},
  };
  AddPaletteControls(window, rows);
  // The check box is set from the settings only after it exists.
  CheckDlgButton(window, kTwoWayId, xrefSettings.twoWay ? BST_CHECKED : BST_UNCHECKED);
}

// An empty field, or one that is not a number the settings can hold, names no page.
std::int32_t PageNumberOf(const char* text) {
  // "12" gives 12. "12a" gives 0 because parsing stops before the end. An empty text fails to
  // parse, and so does a number beyond int32, giving 0 for both.
  std::int32_t page = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, page);
  return error == std::errc{} && stop == end ? page : 0;
}

void ArmTool() {
  // Read first, so the check below sees the latest typing.
  ReadCrossReferencePalette();
  if (xrefSettings.destIndex[0] == '\0') {
    gAcroView->AVAlertNote("Destination workpaper index is required.");
    return;
  }
  // Arming replaces whichever tool was armed before.
  toolState = ToolState::CrossReference;
  RefreshCrossReferenceStatus();
}

// Closing keeps what was typed and disarms the cross-reference tool only.
void BeforeClose(HWND /*window*/) {
  ReadCrossReferencePalette();
  // Another palette's armed tool stays armed.
  if (toolState == ToolState::CrossReference) toolState = ToolState::None;
}

bool RunCommand(HWND /*window*/, int id) {
  // Any other id returns false, leaving the command unhandled here.
  if (id != kPlaceId) return false;
  ArmTool();
  return true;
}

// The close button's id and `BeforeClose` are handed to the kit along with the controls and the
// status refresher.
const PaletteDesign kDesign{palette,
                            {"Quillmark Cross-Reference", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 120, 360, 280},
                            &AddControls,
                            &RefreshCrossReferenceStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenCrossReferencePalette() { ShowPalette(kDesign); }

void ReadCrossReferencePalette() {
  const HWND window = PaletteWindow(palette);
  // With no palette open, the settings keep their previous values.
  if (window == nullptr) return;
  ReadControlText(window, kThisIndexId, xrefSettings.thisIndex);
  ReadControlText(window, kDestIndexId, xrefSettings.destIndex);
  char page[16];
  ReadControlText(window, kDestPageId, page);
  // 0 means no destination page; the status line treats it as text only.
  xrefSettings.destPage = PageNumberOf(page);
  xrefSettings.twoWay = IsDlgButtonChecked(window, kTwoWayId) == BST_CHECKED;
}

void RefreshCrossReferenceStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  if (toolState != ToolState::CrossReference) {
    SetDlgItemText(window, kStatusId, "Fill the indexes, click Place, then click the PDF.");
    return;
  }
  char status[160];
  // With no page, the two-way choice is not shown, because a return reference needs a destination
  // page.
  if (xrefSettings.destPage <= 0) {
    std::snprintf(status, sizeof status, "Armed: %s  ->  %s (text only).  Click the page to place.",
                  xrefSettings.thisIndex, xrefSettings.destIndex);
  } else {
    std::snprintf(status, sizeof status, "Armed: %s  ->  %s (page %d)%s.  Click the page to place.",
                  xrefSettings.thisIndex, xrefSettings.destIndex,
                  static_cast<int>(xrefSettings.destPage), xrefSettings.twoWay ? ", two-way" : "");
  }
  SetDlgItemText(window, kStatusId, status);
}

namespace {

// Ties the menu item and toolbar button to this palette, and the armed `CrossReference` tool to
// `PlaceCrossReference`.
const AttachedCommand kCommand{{
    .order = 3,
    .run = &OpenCrossReferencePalette,
    .menuTitle = "Cross-Reference",
    .menuName = "ADBE:WPXRef",
    .buttonName = "ADBE:DorovurevOZidOvo",
    .tooltip = "Quillmark Cross-Reference",
    .tool = ToolState::CrossReference,
    .place = &PlaceCrossReference,
    .refreshStatus = &RefreshCrossReferenceStatus,
    .resetAtLoad = &ResetCrossReferenceSettings,
}};

}  // namespace
