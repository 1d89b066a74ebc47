/*
 * Runs the review-note palette. A multiline edit holds the note, Place copies it into noteSettings
 * and arms the note tool, and the status line says whether a click on the page will place it. The
 * edit is filled from noteSettings.text when the window is made and read back on Place and on
 * close, so the text survives reopening.
 */
#include "palettes/review_note_palette.h"

#include "host/host_tables.h"
#include "marks/review_notes.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

constexpr int kTextId = 1240;
constexpr int kPlaceId = 1241;
constexpr int kCloseId = 1242;
constexpr int kStatusId = 1243;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"ZodovizodEriz", &PaletteProc};

void AddControls(HWND window) {
  // Built at run time rather than as a constant table because the edit starts with the stored note
  // text.
  const ControlRow rows[] = {
      {"STATIC", "Note text", 0, 14, 12, 120, 16, 0},
      {"EDIT", noteSettings.text, kTextId, 14, 32, 340, 80,
       WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN},
      {"BUTTON", "Place on page", kPlaceId, 14, 122, 120, 28, BS_OWNERDRAW,
       ControlRole::MainAction},
      {"BUTTON", "Close", kCloseId, 144, 122, 80, 28, BS_OWNERDRAW},
      {"STATIC", "", kStatusId, 14, 158, 340, 28, 0},
  };
  AddPaletteControls(window, rows);
}

void ArmTool(HWND window) {
  // ReadControlText cuts the note to the size of noteSettings.text and terminates it.
  ReadControlText(window, kTextId, noteSettings.text);
  // An empty note leaves the tool unarmed and the status line unchanged after the alert.
  if (noteSettings.text[0] == '\0') {
    gAcroView->AVAlertNote("Type a review note first.");
    return;
  }
  toolState = ToolState::Note;
  RefreshReviewNoteStatus();
}

// Closing keeps what was typed, armed or not, and disarms the note tool only.
void BeforeClose(HWND window) {
  ReadControlText(window, kTextId, noteSettings.text);
  if (toolState == ToolState::Note) toolState = ToolState::None;
}

bool RunCommand(HWND window, int id) {
  if (id != kPlaceId) return false;
  ArmTool(window);
  return true;
}

// beforeShow is null and refreshWhenReopened is false, so asking for an open palette only brings
// it forward.
const PaletteDesign kDesign{palette,
                            {"Quillmark Review Note", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 540, 200, 380, 230},
                            &AddControls,
                            &RefreshReviewNoteStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenReviewNotePalette() { ShowPalette(kDesign); }

void RefreshReviewNoteStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  SetDlgItemText(window, kStatusId,
                 toolState == ToolState::Note
                     ? "Armed.  Click the page to place the note.  Right-click cancels."
                     : "Type the note, click Place, then click the PDF.");
}

namespace {

// Pairs ToolState::Note with the palette's opener, PlaceReviewNote as the place handler, the
// status refresh and the load-time reset.
const AttachedCommand kCommand{{
    .order = 5,
    .run = &OpenReviewNotePalette,
    .menuTitle = "Review Note",
    .menuName = "ADBE:WPNote",
    .buttonName = "ADBE:DidedarerUduzIra",
    .tooltip = "Quillmark Review Note",
    .tool = ToolState::Note,
    .place = &PlaceReviewNote,
    .refreshStatus = &RefreshReviewNoteStatus,
    .resetAtLoad = &ResetNoteSettings,
}};

}  // namespace
