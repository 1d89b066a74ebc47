#include "tools/page_view_handlers.h"

#include "host/host_tables.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

// Kept from registration so that unload can unregister exactly what was registered.
ASCallback clickHandler = nullptr;
ASCallback rightClickHandler = nullptr;
ASCallback adjustCursorHandler = nullptr;
ASCallback undoRedoHandler = nullptr;

// What the commands keep about the document is read again from it, and the palettes show it.
void OnUndoRedo(PDDoc doc, void* /*data*/) {
  ForEachCommand([&](const CommandRecord& record) {
    if (record.rereadRecords != nullptr) record.rereadRecords(doc);
  });
  RefreshAllStatus();
}

// With no tool armed, the first record that takes the click has it.
ASBool OfferIdleClick(AVPageView view, AVDevCoord x, AVDevCoord y) {
  for (const AttachedCommand* command = FirstCommand(); command != nullptr;
       command = command->next()) {
    const auto idleClick = command->record.idleClick;
    if (idleClick != nullptr && idleClick(view, x, y)) return true;
  }
  return false;
}

bool IdleCrossHair() {
  for (const AttachedCommand* command = FirstCommand(); command != nullptr;
       command = command->next()) {
    const auto crossHair = command->record.idleCrossHair;
    if (crossHair != nullptr && crossHair()) return true;
  }
  return false;
}

}  // namespace

ASBool OnPageClick(AVPageView view, AVDevCoord x, AVDevCoord y, std::uint16_t /*flags*/,
                   std::int32_t /*clickCount*/, void* /*data*/) {
  if (toolState == ToolState::None) return OfferIdleClick(view, x, y);
  // A value no record arms takes the click and does nothing.
  const CommandRecord* tool = CommandOfTool(toolState);
  if (tool != nullptr && tool->place != nullptr) tool->place(view, x, y);
  return true;
}

ASBool OnPageRightClick(AVPageView /*view*/, AVDevCoord /*x*/, AVDevCoord /*y*/,
                        std::uint16_t /*flags*/, std::int32_t /*clickCount*/, void* /*data*/) {
  if (toolState == ToolState::None) return false;
  toolState = ToolState::None;
  RefreshAllStatus();
  return true;
}

ASBool OnAdjustCursor(AVPageView /*view*/, AVDevCoord /*x*/, AVDevCoord /*y*/, void* /*data*/) {
  if (toolState == ToolState::None) {
    if (!IdleCrossHair()) return false;
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    return true;
  }
  const CommandRecord* tool = CommandOfTool(toolState);
  const bool slashed = tool != nullptr && tool->cursor == ArmedCursor::SlashedCircle;
  SetCursor(LoadCursor(nullptr, slashed ? IDC_NO : IDC_CROSS));
  return true;
}

void RegisterPageViewHandlers() {
  const ASCallback click = Callback(reinterpret_cast<ASProc>(&OnPageClick));
  gAcroView->AVAppRegisterForPageViewClicks(click, nullptr);
  clickHandler = click;
  const ASCallback rightClick = Callback(reinterpret_cast<ASProc>(&OnPageRightClick));
  gAcroView->AVAppRegisterForPageViewRightClicks(rightClick, nullptr);
  rightClickHandler = rightClick;
  const ASCallback adjustCursor = Callback(reinterpret_cast<ASProc>(&OnAdjustCursor));
  gAcroView->AVAppRegisterForPageViewAdjustCursor(adjustCursor, nullptr);
  adjustCursorHandler = adjustCursor;
  // A host without undo has no such registration.
  if (gAcroView->AVAppRegisterForDocUndoRedo != nullptr) {
    const ASCallback undoRedo = Callback(reinterpret_cast<ASProc>(&OnUndoRedo));
    gAcroView->AVAppRegisterForDocUndoRedo(undoRedo, nullptr);
    undoRedoHandler = undoRedo;
  }
}

void UnregisterPageViewHandlers() {
  if (clickHandler != nullptr) {
    gAcroView->AVAppUnregisterForPageViewClicks(clickHandler);
    clickHandler = nullptr;
  }
  if (rightClickHandler != nullptr) {
    gAcroView->AVAppUnregisterForPageViewRightClicks(rightClickHandler);
    rightClickHandler = nullptr;
  }
  if (adjustCursorHandler != nullptr) {
    gAcroView->AVAppUnregisterForPageViewAdjustCursor(adjustCursorHandler);
    adjustCursorHandler = nullptr;
  }
  if (undoRedoHandler != nullptr) {
    gAcroView->AVAppUnregisterForDocUndoRedo(undoRedoHandler);
    undoRedoHandler = nullptr;
  }
}
