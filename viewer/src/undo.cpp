// Undo and redo of the user's changes: the engine keeps each document's history; the host closes
// a step after each gesture, draws the page again after a move in the history and tells the
// plug-ins, whose records of the document follow.
#include "state.h"
#include "viewer/host.h"

namespace viewer {

void Host::State::closeChangeSteps() {
  for (const auto& entry : documents) {
    try {
      entry->document.closeStep();
    } catch (const HostError& error) {
      note(error.what());
    }
  }
}

bool Host::State::moveInHistory(DocumentEntry& entry, bool back) {
  closeChangeSteps();
  engine::Document& document = entry.document;
  if (back ? !document.canUndo() : !document.canRedo()) return false;
  if (back) {
    document.undo();
  } else {
    document.redo();
  }
  entry.forgetHandles();
  ++entry.view.redraws;
  // A copy of the list is walked: a handler may register or unregister handlers while it runs.
  const std::vector<PageViewHandler> handlers = undoRedoHandlers;
  for (const auto& handler : handlers) {
    if (auto* callback = callbacks.find(handler.callback)) {
      callPlugInProc<AVDocUndoRedoProc>(*this, *callback, entry.pd, handler.data);
    }
  }
  return true;
}

bool Host::undo(AVDoc doc) { return state_->moveInHistory(state_->document(doc), true); }

bool Host::redo(AVDoc doc) { return state_->moveInHistory(state_->document(doc), false); }

bool Host::canUndo(AVDoc doc) const { return state_->document(doc).document.canUndo(); }

bool Host::canRedo(AVDoc doc) const { return state_->document(doc).document.canRedo(); }

}  // namespace viewer
