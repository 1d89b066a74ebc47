#include "host/lifecycle.h"

#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "palettes/palette_kit.h"
#include "palettes/tickmark_palette.h"
#include "tools/page_view_handlers.h"
#include "tools/tool_state.h"

ASBool InitPlugIn() {
  RegisterPageViewHandlers();
  return true;
}

ASBool UnloadPlugIn() {
  UnregisterPageViewHandlers();
  DestroyTickmarkPalette();
  // The module may be unloaded after this; a class left registered would keep a procedure
  // pointing into it.
  UnregisterTickmarkPaletteClass();
  toolState = ToolState::None;
  DeletePaletteResources();
  return true;
}

void ResetLoadedState() {
  toolState = ToolState::None;
  ResetTickSettings();
  ClearUsedMarks();
}
