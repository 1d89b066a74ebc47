#include "shell/lifecycle.h"

#include "calculator/calculator_engine.h"
#include "marks/cross_references.h"
#include "marks/highlighter.h"
#include "marks/review_notes.h"
#include "marks/sign_offs.h"
#include "marks/stamps.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "palettes/about_box.h"
#include "palettes/palette_kit.h"
#include "redaction/redaction_marks.h"
#include "shell/commands.h"
#include "shell/startup_log.h"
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
  ClosePalettesForUnload();
  DeleteAboutTitleFont();
  ForgetToolbarButtons();
  toolState = ToolState::None;
  DeletePaletteResources();
  return true;
}

void ResetLoadedState() {
  toolState = ToolState::None;
  ResetTickSettings();
  ResetCrossReferenceSettings();
  ResetSignOffSettings();
  ClearSignOffLog();
  ResetNoteSettings();
  ResetStampSettings();
  ClearUsedMarks();
  highlightColor = HighlightColor::Yellow;
  redactOverlay = RedactOverlay::SolidBlack;
  ResetCalculator();
}
