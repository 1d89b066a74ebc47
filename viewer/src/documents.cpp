// Opening, closing and saving documents.
#include <algorithm>

#include "redaction_report.h"
#include "state.h"
#include "winsys/text.h"

namespace viewer {

AVDoc Host::openDocument(const std::filesystem::path& path, History history) {
  DocumentEntry& opened = state_->addDocument(engine::Document::open(
      path, engine::OpenFor::Marking,
      history == History::Kept ? engine::History::Kept : engine::History::NotKept));
  if (opened.document.wasRepaired()) {
    state_->warnings.push_back(path.string() +
                               ": the file was damaged and has been repaired; keep the repaired "
                               "copy with Save As.");
  }
  if (opened.document.pageCountInvalid()) {
    state_->warnings.push_back(path.string() +
                               ": the page tree claims a negative number of pages; the file is "
                               "damaged and shows no pages.");
  }
  if (opened.document.openElsewhere()) {
    state_->warnings.push_back(path.string() +
                               ": another session has this file open; you can mark it and keep "
                               "your changes with Save As, but not save it.");
  }
  state_->active = &opened;
  return opened.av;
}

void Host::closeDocument(AVDoc doc) {
  DocumentEntry& entry = state_->document(doc);
  auto& documents = state_->documents;
  state_->documentSlots[entry.slot] = nullptr;
  std::erase_if(documents, [&](const auto& open) { return open.get() == &entry; });
  if (state_->active == &entry) {
    state_->active = documents.empty() ? nullptr : documents.back().get();
  }
}

AVDoc Host::activeDocument() const {
  return state_->active == nullptr ? nullptr : state_->active->av;
}

std::vector<AVDoc> Host::documents() const {
  std::vector<AVDoc> open;
  for (const auto& entry : state_->documents) open.push_back(entry->av);
  return open;
}

void Host::activateDocument(AVDoc doc) { state_->active = &state_->document(doc); }

int Host::pageCount(AVDoc doc) const { return state_->document(doc).document.pageCount(); }

std::filesystem::path Host::documentPath(AVDoc doc) const {
  return state_->document(doc).document.path();
}

bool Host::hasUnsavedChanges(AVDoc doc) const {
  return state_->document(doc).document.hasUnsavedChanges();
}

// The engine alone decides what a file can take (Document::rewriteReason): a repaired file is
// refused there, with the reason, and kept with Save As.
void Host::save(AVDoc doc) { state_->saveDocument(state_->document(doc)); }

void Host::State::saveDocument(DocumentEntry& entry) {
  const auto regions = entry.document.appliedRedactions();
  entry.document.saveIncremental();
  if (!regions.empty()) verifyRedactions(regions, entry.document.path());
}

void Host::saveAs(AVDoc doc, const std::filesystem::path& target) {
  state_->saveDocumentAs(state_->document(doc), target);
}

// The window shows the new file from now on, so that the next Save goes to it and not to the
// file the document came from. The engine reads the new file itself, once. A signed document
// copied as a complete rewrite loses its signatures' validity in the copy; the user is told why.
void Host::State::saveDocumentAs(DocumentEntry& entry, const std::filesystem::path& target) {
  const auto regions = entry.document.appliedRedactions();
  const engine::SavedCopy saved = entry.document.saveAs(target);
  entry.forgetHandles();
  if (saved.rewritten && saved.signatures > 0) {
    const std::string line = target.string() + ": the copy is a complete rewrite because " +
                             std::string(engine::describe(*saved.rewritten)) + ", so " +
                             (saved.signatures == 1 ? "its signature no longer verifies."
                                                    : "its signatures no longer verify.");
    alert(winsys::utf8ToWindows1252(line).value_or(line));
  }
  if (!regions.empty()) verifyRedactions(regions, target);
}

// The written file is read again, as any reader would, and each applied region looked into.
void Host::State::verifyRedactions(const std::vector<engine::RedactionRegion>& regions,
                                   const std::filesystem::path& written) {
  try {
    auto reread = engine::Document::open(written, engine::OpenFor::Reading);
    const auto findings = reread.inspectRegions(regions, true);
    const std::string verdict = redactionVerdict(regions.size(), findings);
    if (!findings.empty()) failedRedactionChecks.push_back(verdict);
    note(verdict);
  } catch (const HostError& error) {
    const std::string line = "Redaction could not be verified: " + std::string(error.what());
    failedRedactionChecks.push_back(line);
    note(line);
  }
}

}  // namespace viewer
