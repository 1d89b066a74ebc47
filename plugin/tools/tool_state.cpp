#include "tools/tool_state.h"

ToolState toolState = ToolState::None;

void ToggleEraser() {
  toolState = toolState == ToolState::Eraser ? ToolState::None : ToolState::Eraser;
  RefreshAllStatus();
}

// No palette with a status line is built into this version yet; each one adds its refresh here.
void RefreshAllStatus() {}
