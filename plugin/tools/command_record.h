// One command of the plug-in, declared beside the code it runs: its menu item and toolbar button
// and, for a tool, the tool's state value, placement routine, cursor and status refresh. Declaring
// a record attaches it; the menu, the toolbar, the page-click routing, the status refreshes and the
// load-time reset go over every record in `order`, so a new palette with its tool touches no
// shared file.
#pragma once

#include <cstdint>

#include "sdk/types.h"
#include "tools/tool_state.h"

// What the pointer over pages shows while the tool is armed.
enum class ArmedCursor : std::uint8_t { CrossHair, SlashedCircle };

struct CommandRecord {
  // The record's place in the menu and on the toolbar, and the order of the loops over records.
  int order = 0;
  // The command the menu item and the button run.
  void (*run)() = nullptr;
  // The menu item; no title: none.
  const char* menuTitle = nullptr;
  const char* menuName = nullptr;
  // Enabled only while the host has an active document, or always.
  bool needsDocument = true;
  // The toolbar button; no name: none.
  const char* buttonName = nullptr;
  const char* tooltip = nullptr;

  // The tool the command's palette arms, with the routine a left click on a page goes to while
  // it is armed (the click in device space).
  ToolState tool = ToolState::None;
  void (*place)(AVPageView view, AVDevCoord x, AVDevCoord y) = nullptr;
  ArmedCursor cursor = ArmedCursor::CrossHair;
  // Rewrites the status line of the command's palette; does nothing while it is closed.
  void (*refreshStatus)() = nullptr;

  // While no tool is armed: a left click on a page is offered here first (true: taken), and the
  // pointer over pages is a cross-hair while this answers true.
  bool (*idleClick)(AVPageView view, AVDevCoord x, AVDevCoord y) = nullptr;
  bool (*idleCrossHair)() = nullptr;

  // Puts the settings the command keeps back to their values at load.
  void (*resetAtLoad)() = nullptr;
  // After an undo or redo changed the document: reads what the command keeps about it (its
  // records) again from the document's marks.
  void (*rereadRecords)(PDDoc doc) = nullptr;
  // Lets go of what the command keeps beyond its window, at unload after the windows closed.
  void (*releaseAtUnload)() = nullptr;
};

// A record attached to the plug-in for as long as the module is loaded. Declare one at namespace
// scope; records are kept in `order`, later declarations of the same order after earlier ones.
class AttachedCommand {
 public:
  explicit AttachedCommand(const CommandRecord& record);
  AttachedCommand(const AttachedCommand&) = delete;
  AttachedCommand& operator=(const AttachedCommand&) = delete;

  const CommandRecord record;
  const AttachedCommand* next() const { return next_; }

 private:
  AttachedCommand* next_ = nullptr;
};

// The first attached record in order; null before any is attached.
const AttachedCommand* FirstCommand();

// Calls `visit` with every attached record, in order.
template <typename Visit>
void ForEachCommand(Visit&& visit) {
  for (const AttachedCommand* command = FirstCommand(); command != nullptr;
       command = command->next()) {
    visit(command->record);
  }
}

// The record of the tool `state` arms, or null when no record arms it.
const CommandRecord* CommandOfTool(ToolState state);

// Rewrites the status line of the palette whose tool is `state`: the hook a placement calls after
// it changed what its palette shows.
void RefreshToolStatus(ToolState state);

// Rewrites the status line of every open palette after the armed tool changed, in record order.
void RefreshAllStatus();
