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

void Document::Impl::changing() {
  if (stepOpen || doc()->journal == nullptr) return;
  fz_context* const ctx = this->ctx();
  const Place place = placeOf(ctx, doc());
  placeAtOpen = {place.position, place.steps};
  runMupdf(ctx, "Cannot change " + name(),
           [&]() noexcept { pdf_begin_operation(ctx, doc(), "change"); });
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
  const Place before{d.placeAtOpen.first, d.placeAtOpen.second};
  d.stepOpen = false;
  runMupdf(ctx, "Cannot change " + d.name(), [&]() noexcept { pdf_end_operation(ctx, d.doc()); });
  const Place after = placeOf(ctx, d.doc());
  auto& bySteps = d.appliedBySteps;
  if (after.steps == 0) {
    // MuPDF dropped its history (it had to repair the file): what was applied stays applied.
    for (auto& [place, regions] : bySteps) place = 0;
  } else if (after.position != before.position || after.steps != before.steps) {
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
  // A step taken back may have changed a page's content (a redaction): every tile is new.
  tiled.reset();
  pages.clear();
  pages.build(doc(), pageCount);
}

}  // namespace engine
