/*
 * Set-up and unload entry points, and a reset of loaded state. InitPlugIn registers commands and
 * page-view handlers and appends the startup log line. UnloadPlugIn destroys the calculator and
 * palette windows before unregistering their classes, then drops the toolbar buttons, disarms the
 * tool and deletes palette resources. Both always answer true.
 */
#include "host/lifecycle.h"

#include "calculator/calculator_engine.h"
#include "calculator/calculator_window.h"
#include "host/commands.h"
#include "host/startup_log.h"
#include "marks/highlighter.h"
#include "marks/sign_off_log.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "palettes/highlighter_palette.h"
#include "palettes/palette_kit.h"
#include "palettes/tickmark_palette.h"
#include "tools/page_view_handlers.h"
#include "tools/tool_state.h"

ASBool InitPlugIn() {
  InstallCommands();
  RegisterPageViewHandlers();
  AppendStartupLog();
  return true;
}

ASBool UnloadPlugIn() {
  UnregisterPageViewHandlers();
  DestroyCalculatorWindow();
  DestroyTickmarkPalette();
  DestroyHighlighterPalette();
  // The module may be unloaded after this; a class left registered would keep a procedure
  // pointing into it.
  UnregisterCalculatorClass();
  UnregisterTickmarkPaletteClass();
  UnregisterHighlighterPaletteClass();
  ForgetToolbarButtons();
  toolState = ToolState::None;
  DeletePaletteResources();
  return true;
}

// Touches no host registration, only the plug-in's own state.
void ResetLoadedState() {
  toolState = ToolState::None;
  ResetTickSettings();
  ClearUsedMarks();
  ClearSignOffLog();
  highlightColor = HighlightColor::Yellow;
  ResetCalculator();
}
