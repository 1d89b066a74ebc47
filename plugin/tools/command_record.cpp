/*
 * Keeps the attached records as one singly linked list sorted by order, built by the records'
 * constructors during static initialisation, and answers lookups over it.
 */
#include "tools/command_record.h"

namespace {

// Constant-initialised, so records may attach themselves whatever the order in which the
// module's files are initialised.
AttachedCommand* firstCommand = nullptr;

}  // namespace

AttachedCommand::AttachedCommand(const CommandRecord& attached) : record(attached) {
  AttachedCommand** link = &firstCommand;
  while (*link != nullptr && (*link)->record.order <= record.order) link = &(*link)->next_;
  next_ = *link;
  *link = this;
}

const AttachedCommand* FirstCommand() { return firstCommand; }

const CommandRecord* CommandOfTool(ToolState state) {
  // None never names a tool, even for records that leave tool at its default of None.
  if (state == ToolState::None) return nullptr;
  for (const AttachedCommand* command = firstCommand; command != nullptr;
       command = command->next()) {
    if (command->record.tool == state) return &command->record;
  }
  return nullptr;
}

void RefreshToolStatus(ToolState state) {
  const CommandRecord* command = CommandOfTool(state);
  if (command != nullptr && command->refreshStatus != nullptr) command->refreshStatus();
}

void RefreshAllStatus() {
  ForEachCommand([](const CommandRecord& command) {
    if (command.refreshStatus != nullptr) command.refreshStatus();
  });
}
