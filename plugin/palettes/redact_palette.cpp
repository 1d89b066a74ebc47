/*
 * Runs the redact palette. Three radio buttons choose the overlay for applied redactions,
 * owner-drawn buttons arm or cancel the redaction tool and apply pending marks, and a status line
 * reports the tool state and the active document's pending-mark count. Each command updates the
 * shared tool state or overlay and then rewrites the status line, except Apply, which leaves that
 * to ApplyRedactions.
 */
#include "palettes/redact_palette.h"

#include <cstdio>

#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "redaction/apply_redactions.h"
#include "redaction/redaction_marks.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

constexpr int kArmId = 1340;
constexpr int kCancelId = 1341;
// The three overlay IDs are consecutive and follow RedactOverlay's order. The check in AddControls
// and the cast in RunCommand both rely on the offset from kNoneId.
constexpr int kNoneId = 1342;
constexpr int kSolidBlackId = 1343;
constexpr int kRedactedTextId = 1344;
constexpr int kApplyId = 1345;
constexpr int kCloseId = 1346;
constexpr int kStatusId = 1347;

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot palette{"RavurededEzerev", &PaletteProc};

constexpr ControlRow kControls[] = {
    {"STATIC", "Overlay after apply", 0, 14, 12, 200, 16, 0},
    {"BUTTON", "None", kNoneId, 14, 32, 70, 20, BS_AUTORADIOBUTTON | WS_GROUP},
    {"BUTTON", "Solid black", kSolidBlackId, 90, 32, 100, 20, BS_AUTORADIOBUTTON},
    {"BUTTON", "REDACTED", kRedactedTextId, 200, 32, 100, 20, BS_AUTORADIOBUTTON},
    {"BUTTON", "Arm tool", kArmId, 14, 64, 100, 28, BS_OWNERDRAW, ControlRole::MainAction},
    {"BUTTON", "Cancel tool", kCancelId, 122, 64, 110, 28, BS_OWNERDRAW},
    {"BUTTON", "Apply redactions...", kApplyId, 14, 100, 170, 28, BS_OWNERDRAW,
     ControlRole::MainAction},
    {"BUTTON", "Close", kCloseId, 192, 100, 80, 28, BS_OWNERDRAW},
    {"STATIC", "", kStatusId, 14, 140, 320, 48, 0},
};

void AddControls(HWND window) {
  AddPaletteControls(window, kControls);
  // An overlay whose value is 1 checks 1343, the Solid black button. The WS_GROUP on None makes
  // the three buttons one radio group.
  CheckDlgButton(window, kNoneId + static_cast<int>(redactOverlay), BST_CHECKED);
}

// Closing disarms the redaction tool only; another palette's tool stays armed.
void BeforeClose(HWND /*window*/) {
  if (toolState == ToolState::Redact) toolState = ToolState::None;
}

bool RunCommand(HWND /*window*/, int id) {
  switch (id) {
    case kArmId:
      // Arming replaces any tool another palette armed, since toolState holds one tool at a time.
      toolState = ToolState::Redact;
      break;
    case kCancelId:
      if (toolState == ToolState::Redact) toolState = ToolState::None;
      break;
    case kNoneId:
    case kSolidBlackId:
    case kRedactedTextId:
      redactOverlay = static_cast<RedactOverlay>(id - kNoneId);
      break;
    case kApplyId:
      // Refreshes the status line itself when it succeeds.
      ApplyRedactions();
      // Returns before the shared status refresh below.
      return true;
    default:
      return false;
  }
  RefreshRedactStatus();
  return true;
}

// The count of the active document, or 0 without one; a count the host refuses is 0 too.
int PendingCount() {
  // Called on every status refresh, so the count is read from the host each time rather than kept.
  return RunGuarded(0, [](CommandScope& scope) {
    const AVDoc doc = gAcroView->AVAppGetActiveDoc();
    if (doc == nullptr) return 0;
    return static_cast<int>(CountPendingRedactions(scope, gAcroView->AVDocGetPDDoc(doc)));
  });
}

// refreshWhenReopened is true, so asking for the open palette recounts the pending marks in its
// status line.
const PaletteDesign kDesign{palette,
                            {"Quillmark Redact", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 520, 220, 360, 250},
                            &AddControls,
                            &RefreshRedactStatus,
                            &RunCommand,
                            kCloseId,
                            &BeforeClose,
                            nullptr,
                            true};

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenRedactPalette() { ShowPalette(kDesign); }

void RefreshRedactStatus() {
  const HWND window = PaletteWindow(palette);
  if (window == nullptr) return;
  const char* word = RedactOverlayWord(redactOverlay);
  const int pending = PendingCount();
  char status[224];
  // snprintf cuts a status longer than 223 characters and terminates it.
  if (toolState == ToolState::Redact) {
    std::snprintf(status, sizeof status,
                  "Armed (%s). Drag on the page to mark. Pending: %d. Right-click cancels.", word,
                  pending);
  } else {
    std::snprintf(status, sizeof status,
                  "Overlay: %s. Pending marks: %d. Arm, then drag on the PDF.", word, pending);
  }
  SetDlgItemText(window, kStatusId, status);
}

namespace {

// Pairs ToolState::Redact with the palette's opener, MarkRedactionAt as the place handler, the
// status refresh and the load-time reset.
const AttachedCommand kCommand{{
    .order = 9,
    .run = &OpenRedactPalette,
    .menuTitle = "Redact...",
    .menuName = "ADBE:WPRedact",
    .buttonName = "ADBE:DoveruzedUduvizIdu",
    .tooltip = "Quillmark Redact",
    .tool = ToolState::Redact,
    .place = &MarkRedactionAt,
    .refreshStatus = &RefreshRedactStatus,
    .resetAtLoad = &ResetRedactOverlay,
}};

}  // namespace
