/*
 * Runs the sign-off palette. Initials are typed and one of three roles is chosen; Place copies
 * them into signOffSettings and arms the sign-off tool, and Print summary copies them and prints.
 * ReadSignOffPalette is the one path from the controls to signOffSettings, used by Place, Print
 * summary and close alike, and it does nothing while the palette is closed.
 */
#include "palettes/sign_off_palette.h"

#include <cstdio>
#include <cstring>

#include "host/host_tables.h"
#include "marks/sign_offs.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

constexpr int kInitialsId = 1220;
constexpr int kPreparerId = 1221;
constexpr int kReviewerId = 1222;
constexpr int kPartnerId = 1223;
constexpr int kPlaceId = 1224;
constexpr int kCloseId = 1225;
constexpr int kStatusId = 1226;
constexpr int kPrintSummaryId = 1233;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"VirazevidUvovAro", &PaletteProc};

void AddControls(HWND window) {
  const ControlRow rows[] = {
      {"STATIC", "Initials", 0, 14, 16, 80, 16, 0},
      {"EDIT", signOffSettings.initials, kInitialsId, 100, 14, 80, 22, WS_BORDER | ES_UPPERCASE},
      {"BUTTON", "Preparer (P)", kPreparerId, 14, 48, 140, 20, BS_AUTORADIOBUTTON | WS_GROUP},
      {"BUTTON", "Reviewer (R)", kReviewerId, 14, 70, 140, 20, BS_AUTORADIOBUTTON},
      {"BUTTON", "Partner (PT)", kPartnerId, 14, 92, 140, 20, BS_AUTORADIOBUTTON},
      {"BUTTON", "Place on page", kPlaceId, 14, 122, 120, 28, BS_OWNERDRAW,
       ControlRole::MainAction},
      {"BUTTON", "Print summary", kPrintSummaryId, 144, 122, 110, 28, BS_OWNERDRAW,
       ControlRole::MainAction},
      {"BUTTON", "Close", kCloseId, 264, 122, 70, 28, BS_OWNERDRAW},
      {"STATIC", "", kStatusId, 14, 162, 320, 40, 0},
  };
  AddPaletteControls(window, rows);
  // The palette always opens on the preparer, whatever role was used last.
  CheckDlgButton(window, kPreparerId, BST_CHECKED);
}

void ArmTool() {
  ReadSignOffPalette();
  // The check runs on the stored initials after the read, so an empty edit leaves the tool
  // unarmed.
  if (signOffSettings.initials[0] == '\0') {
    gAcroView->AVAlertNote("Initials are required.");
    return;
  }
  toolState = ToolState::SignOff;
  RefreshSignOffStatus();
}

// Closing keeps what was typed and disarms the sign-off tool only.
void BeforeClose(HWND /*window*/) {
  ReadSignOffPalette();
  if (toolState == ToolState::SignOff) toolState = ToolState::None;
}

bool RunCommand(HWND /*window*/, int id) {
  switch (id) {
    case kPlaceId:
      ArmTool();
      return true;
    // Reads first so the summary uses what is on screen, not the values stored at the last Place
    // or close.
    case kPrintSummaryId:
      ReadSignOffPalette();
      PrintSignOffSummary();
      return true;
    default:
      return false;
  }
}

// refreshWhenReopened stays false and controls are made only with the window, so reopening an open
// palette keeps whatever role is checked.
const PaletteDesign kDesign{palette,
                            {"Quillmark Sign-off", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 160, 360, 260},
                            &AddControls,
                            &RefreshSignOffStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenSignOffPalette() { ShowPalette(kDesign); }

void ReadSignOffPalette() {
  const HWND window = PaletteWindow(palette);
  // With the palette closed, signOffSettings keeps its last stored values.
  if (window == nullptr) return;
  ReadControlText(window, kInitialsId, signOffSettings.initials);
  // Partner is the fallback: any state in which neither Preparer nor Reviewer is checked,
  // including none checked, stores PT.
  const char* role = "PT";
  if (IsDlgButtonChecked(window, kPreparerId) == BST_CHECKED) {
    role = "P";
  } else if (IsDlgButtonChecked(window, kReviewerId) == BST_CHECKED) {
    role = "R";
  }
  // snprintf keeps the role within signOffSettings.role and terminated.
  std::snprintf(signOffSettings.role, sizeof signOffSettings.role, "%s", role);
}

void RefreshSignOffStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  if (toolState != ToolState::SignOff) {
    SetDlgItemText(window, kStatusId, "Enter initials, choose a role, then Place.");
    return;
  }
  // Empty initials show as a placeholder in the armed status.
  const char* initials =
      signOffSettings.initials[0] != '\0' ? signOffSettings.initials : "(no initials)";
  char status[128];
  // A status longer than 127 characters is cut by snprintf.
  std::snprintf(status, sizeof status,
                "Armed: %s / %s.  Click the page to place.  Right-click cancels.",
                signOffSettings.role, initials);
  SetDlgItemText(window, kStatusId, status);
}

namespace {

// Pairs ToolState::SignOff with the palette's opener, PlaceSignOff as the place handler, the
// status refresh and the load-time reset.
const AttachedCommand kCommand{{
    .order = 4,
    .run = &OpenSignOffPalette,
    .menuTitle = "Sign-off",
    .menuName = "ADBE:WPSign",
    .buttonName = "ADBE:VozevurizEverAri",
    .tooltip = "Quillmark Sign-off",
    .tool = ToolState::SignOff,
    .place = &PlaceSignOff,
    .refreshStatus = &RefreshSignOffStatus,
    .resetAtLoad = &ResetSignOffSettings,
}};

}  // namespace
