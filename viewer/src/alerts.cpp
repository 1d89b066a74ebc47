// Alerts, confirmations, Save As and rectangle drags: each is answered from what the front-end
// queued beforehand, and each is recorded so that the front-end can show it.
#include <algorithm>

#include "acroview_entries.h"
#include "state.h"

namespace viewer {
namespace {

// Oldest answer first. An empty queue gives none, so each caller falls back on its own default.
template <typename Answer>
std::optional<Answer> takeNext(std::deque<Answer>& queue) {
  if (queue.empty()) return std::nullopt;
  Answer next = std::move(queue.front());
  queue.pop_front();
  return next;
}

}  // namespace

// Kept twice: among all dialogs, and in the alert list that Host::alerts returns. A front-end,
// when set, is shown it first.
void Host::State::alert(std::string text) {
  if (dialogFrontEnd != nullptr) dialogFrontEnd->alert(text);
  dialogs.push_back({Dialog::Kind::Alert, text, true, {}});
  alerts.push_back(std::move(text));
}

// The front-end shows a note as an alert, but the note is recorded only among the dialogs, never
// in alerts().
void Host::State::note(std::string text) {
  if (dialogFrontEnd != nullptr) dialogFrontEnd->alert(text);
  dialogs.push_back({Dialog::Kind::Note, std::move(text), true, {}});
}

namespace av {

void alertNote(const char* text) {
  if (text == nullptr) throw HostError(HostErrorCode::BadArgument, "An alert needs a text.");
  currentHost().alert(text);
}

ASBool alertConfirm(const char* text) {
  if (text == nullptr) throw HostError(HostErrorCode::BadArgument, "A question needs a text.");
  auto& state = currentHost();
  // Queued answers are used only when no front-end is set. An empty queue counts as no.
  const bool yes = state.dialogFrontEnd != nullptr ? state.dialogFrontEnd->confirm(text)
                                                   : takeNext(state.confirmAnswers).value_or(false);
  state.confirmations.push_back({text, yes});
  state.dialogs.push_back({Host::Dialog::Kind::Confirm, text, yes, {}});
  return yes;
}

// A save that fails answers false and tells the user why.
ASBool docDoSaveAs(AVDoc doc) {
  auto& state = currentHost();
  auto& entry = state.document(doc);
  // The front-end's choice is wrapped in an optional so that both branches have the queued
  // answer's type: an optional holding an optional path.
  const auto answer = state.dialogFrontEnd != nullptr
                          ? std::optional(state.dialogFrontEnd->chooseSaveAsTarget(doc))
                          : takeNext(state.saveAsAnswers);
  // Cancelled both when nothing was queued and when the queued answer was itself none.
  const bool chosen = answer && *answer;
  state.dialogs.push_back(
      {Host::Dialog::Kind::SaveAs, {}, chosen, chosen ? **answer : std::filesystem::path{}});
  if (!chosen) return false;
  try {
    state.saveDocumentAs(entry, **answer);
  } catch (const HostError& error) {
    state.alert(error.what());
    return false;
  }
  return true;
}

// The rectangle spanned by the press and the release, whichever way the mouse went.
void pageViewDragRect(AVPageView view, AVDevCoord x, AVDevCoord y, AVDevRect* result) {
  auto& state = currentHost();
  state.view(view);
  if (result == nullptr)
    throw HostError(HostErrorCode::BadArgument, "No place for the dragged rectangle.");
  // Example: a press at (50, 80) and a queued release at (10, 120) give the rectangle (10, 80, 50,
  // 120).
  const AVDevPoint end = takeNext(state.dragEnds).value_or(AVDevPoint{x, y});
  *result = {std::min(x, end.x), std::min(y, end.y), std::max(x, end.x), std::max(y, end.y)};
}

}  // namespace av

const std::vector<std::string>& Host::alerts() const { return state_->alerts; }

const std::vector<Host::Confirmation>& Host::confirmations() const { return state_->confirmations; }

void Host::answerNextConfirm(bool yes) { state_->confirmAnswers.push_back(yes); }

void Host::answerNextSaveAs(std::optional<std::filesystem::path> target) {
  state_->saveAsAnswers.push_back(std::move(target));
}

void Host::answerNextDrag(AVDevPoint releasedAt) { state_->dragEnds.push_back(releasedAt); }

// Leaves confirm and Save As answers queued; only release points are dropped.
void Host::discardDragAnswers() { state_->dragEnds.clear(); }

const std::vector<Host::Dialog>& Host::dialogs() const { return state_->dialogs; }

const std::vector<std::string>& Host::failedRedactionChecks() const {
  return state_->failedRedactionChecks;
}

// Passing null returns every later dialog to the queued answers.
void Host::setDialogFrontEnd(DialogFrontEnd* frontEnd) { state_->dialogFrontEnd = frontEnd; }

// Takes the same path as the plug-in's Save As entry, so it consumes a front-end choice or a
// queued answer alike.
bool Host::saveAsWithDialog(AVDoc doc) { return av::docDoSaveAs(doc); }

}  // namespace viewer
