#include "tools/tool_state.h"

#include "palettes/cross_reference_palette.h"
#include "palettes/highlighter_palette.h"
#include "palettes/redact_palette.h"
#include "palettes/review_note_palette.h"
#include "palettes/sign_off_palette.h"
#include "palettes/stamp_palette.h"
#include "palettes/tickmark_palette.h"

ToolState toolState = ToolState::None;

void ToggleEraser() {
  toolState = toolState == ToolState::Eraser ? ToolState::None : ToolState::Eraser;
  RefreshAllStatus();
}

// Each palette with a status line adds its refresh here; a palette that is not open is skipped.
void RefreshAllStatus() {
  RefreshTickmarkStatus();
  RefreshCrossReferenceStatus();
  RefreshSignOffStatus();
  RefreshReviewNoteStatus();
  RefreshStampStatus();
  RefreshHighlighterStatus();
  RefreshRedactStatus();
}
