#include "host/lifecycle.h"

#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "tools/page_view_handlers.h"
#include "tools/tool_state.h"

ASBool InitPlugIn() {
  RegisterPageViewHandlers();
  return true;
}

ASBool UnloadPlugIn() {
  UnregisterPageViewHandlers();
  toolState = ToolState::None;
  return true;
}

void ResetLoadedState() {
  toolState = ToolState::None;
  ResetTickSettings();
  ClearUsedMarks();
}
