/*
 * Runs the host's init and unload procedures. Init installs the commands, the page handlers and
 * the log line. Unload unhooks the handlers, then closes the palettes before the records release
 * what they keep and the palette resources go.
 */
#include "shell/lifecycle.h"

#include "palettes/palette_kit.h"
#include "shell/commands.h"
#include "shell/startup_log.h"
#include "tools/command_record.h"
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
  ForEachCommand([](const CommandRecord& record) {
    if (record.releaseAtUnload != nullptr) record.releaseAtUnload();
  });
  toolState = ToolState::None;
  DeletePaletteResources();
  return true;
}

void ResetLoadedState() {
  toolState = ToolState::None;
  ForEachCommand([](const CommandRecord& record) {
    if (record.resetAtLoad != nullptr) record.resetAtLoad();
  });
}
