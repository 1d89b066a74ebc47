// Undo and redo on MuPDF's journal. Each change opens a MuPDF operation when none is open; the
// host closes it after a gesture, so that everything one gesture changed is one step. MuPDF
// swaps the objects a step changed for their earlier copies, so objects handed out before may
// no longer be the document's: every handle is released and what was read of the pages is read
// again.
#include <algorithm>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

struct Place {
  int position = 0;  // steps done; 0: the document as read
  int steps = 0;     // steps done and undone
};

Place placeOf(fz_context* ctx, pdf_document* doc) {
  Place place;
  if (doc->journal != nullptr) place.position = pdf_undoredo_state(ctx, doc, &place.steps);
  return place;
}

}  // namespace

void Document::Impl::beginStep() {
  fz_context* const ctx = this->ctx();
  // MuPDF finds its place in the history by walking every step, so it is asked only while
  // applied redactions are kept by their steps: a long session of marks would otherwise walk
  // its whole history twice for every mark.
  if (!appliedBySteps.empty()) {
    const Place place = placeOf(ctx, doc());
    placeAtOpen = {place.position, place.steps};
  }
  // The message is made only when it is needed: this runs on the first change of every gesture.
  if (const auto error =
          detail::tryMupdf(ctx, [&]() noexcept { pdf_begin_operation(ctx, doc(), "change"); })) {
    detail::throwFailure("Cannot change " + name(), *error);
  }
  stepOpen = true;
}

void Document::Impl::noteApplied(const std::vector<RedactionRegion>& regions) {
  applied.insert(applied.end(), regions.begin(), regions.end());
  appliedNow.insert(appliedNow.end(), regions.begin(), regions.end());
}

void Document::Impl::forgetApplied() {
  applied.clear();
  appliedBySteps.clear();
  appliedNow.clear();
}

void Document::closeStep() {
  // No step is open while a read is pending: asking reads nothing.
  if (!impl_ || !impl_->stepOpen) return;
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  d.stepOpen = false;
  if (const auto error =
          detail::tryMupdf(ctx, [&]() noexcept { pdf_end_operation(ctx, d.doc()); })) {
    detail::throwFailure("Cannot change " + d.name(), *error);
  }
  auto& bySteps = d.appliedBySteps;
  // With no redaction kept by its step and none applied in this one, no place is needed.
  if (bySteps.empty() && d.appliedNow.empty()) return;
  const Place before{d.placeAtOpen.first, d.placeAtOpen.second};
  const Place after = placeOf(ctx, d.doc());
  if (after.steps == 0) {
    // MuPDF dropped its history (it had to repair the file): what was applied stays applied.
    for (auto& [place, regions] : bySteps) place = 0;
  } else if (!bySteps.empty() &&
             (after.position != before.position || after.steps != before.steps)) {
    // A new step, the last one: whatever could have been redone is gone.
    std::erase_if(bySteps, [&](const auto& entry) { return entry.first >= after.position; });
  }
  if (!d.appliedNow.empty()) {
    bySteps.emplace_back(after.steps == 0 ? 0 : after.position, std::move(d.appliedNow));
    d.appliedNow.clear();
  }
}

bool Document::canUndo() const {
  Impl& d = self();
  if (d.stepOpen) return true;
  return d.doc()->journal != nullptr && pdf_can_undo(d.ctx(), d.doc()) != 0;
}

bool Document::canRedo() const {
  Impl& d = self();
  return !d.stepOpen && d.doc()->journal != nullptr && pdf_can_redo(d.ctx(), d.doc()) != 0;
}

void Document::undo() {
  closeStep();
  if (!canUndo()) throw HostError(HostErrorCode::BadArgument, "Nothing to undo.");
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  runMupdf(ctx, "Cannot undo the last change to " + d.name(),
           [&]() noexcept { pdf_undo(ctx, d.doc()); });
  d.afterHistoryMove();
}

void Document::redo() {
  closeStep();
  if (!canRedo()) throw HostError(HostErrorCode::BadArgument, "Nothing to redo.");
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  runMupdf(ctx, "Cannot redo the last change undone in " + d.name(),
           [&]() noexcept { pdf_redo(ctx, d.doc()); });
  d.afterHistoryMove();
}

void Document::Impl::afterHistoryMove() {
  const int position = placeOf(ctx(), doc()).position;
  applied.clear();
  for (const auto& [place, regions] : appliedBySteps) {
    if (place <= position) applied.insert(applied.end(), regions.begin(), regions.end());
  }
  objects.clear();
  words.clear();
  imageAreas.clear();
  recognised.clear();
  images.clear();
  geometries.clear();
  boxesMayChange();
  // A step taken back may have changed a page's content (a redaction): every tile is new.
  tiled.reset();
  pages.reset(doc(), pageCount);
}

}  // namespace engine
