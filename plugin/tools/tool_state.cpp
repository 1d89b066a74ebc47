#include "tools/tool_state.h"

#include "palettes/highlighter_palette.h"
#include "palettes/tickmark_palette.h"

ToolState toolState = ToolState::None;

void ToggleEraser() {
  toolState = toolState == ToolState::Eraser ? ToolState::None : ToolState::Eraser;
  RefreshAllStatus();
}

// Each palette with a status line adds its refresh here; a palette that is not open is skipped.
void RefreshAllStatus() {
  RefreshTickmarkStatus();
  RefreshHighlighterStatus();
}
