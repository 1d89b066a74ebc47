/*
 * Applies every pending redaction mark of the active document in one PDDocApplyRedactions call,
 * after the user confirms. Each host step runs inside RunGuarded, whose first argument is the
 * result when the host raises. Marks are counted, collected into a vector reserved at that count,
 * applied, and then counted again. The success note and the Save As follow only when the host
 * reports success and the recount is zero.
 */
#include "redaction/apply_redactions.h"

#include <cstdint>
#include <new>
#include <vector>

#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "redaction/redaction_marks.h"
#include "sdk/redaction.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

constexpr const char* kNoDocument = "No document is open.";
constexpr const char* kNoMarks =
    "No pending Quillmark redaction marks. Arm the tool and mark a region first.";
constexpr const char* kQuestion =
    "This permanently removes the marked content and cannot be undone in this file.\n"
    "Save a copy first. Apply redactions now?";
constexpr const char* kOutOfMemory = "Out of memory collecting redaction marks.";
constexpr const char* kFailed =
    "Apply redactions failed. Acrobat Pro is required. The page was not redacted.";
constexpr const char* kApplied =
    "Redactions applied. Content was permanently removed. Save a copy of this file.";
constexpr const char* kNotSaved =
    "Save As did not complete. Use File > Save As so the original is not overwritten.";

struct Target {
  AVDoc avDoc;
  PDDoc pdDoc;
};

// In document order: pages from the first, annotations of a page from index 0, at most `marks`'
// capacity of them.
bool CollectMarks(PDDoc doc, std::vector<PDAnnot>& marks) {
  // Both loops stop once the vector reaches its reserved capacity, so push_back never reallocates.
  // With 3 marks counted and 4 found, the fourth is skipped, and the later recount reports the
  // failure.
  return RunGuarded(false, [&](CommandScope& scope) {
    const std::int32_t pages = gPDModel->PDDocGetNumPages(doc);
    for (std::int32_t pageNum = 0; pageNum < pages && marks.size() < marks.capacity(); ++pageNum) {
      const PDPage page = scope.AcquireOtherPage(doc, pageNum);
      if (page == nullptr) continue;
      const std::int32_t annots = gPDModel->PDPageGetNumAnnots(page);
      for (std::int32_t i = 0; i < annots && marks.size() < marks.capacity(); ++i) {
        const PDAnnot annot = gPDModel->PDPageGetAnnot(page, i);
        if (IsPendingRedaction(annot)) marks.push_back(annot);
      }
    }
    return true;
  });
}

// Gives ifRaised when counting raises, so each caller chooses how a raise reads.
std::int32_t CountGuarded(PDDoc doc, std::int32_t ifRaised) {
  return RunGuarded(ifRaised,
                    [&](CommandScope& scope) { return CountPendingRedactions(scope, doc); });
}

}  // namespace

void ApplyRedactions() {
  const Target target = RunGuarded(Target{nullptr, nullptr}, [](CommandScope&) {
    const AVDoc doc = gAcroView->AVAppGetActiveDoc();
    return Target{doc, doc != nullptr ? gAcroView->AVDocGetPDDoc(doc) : nullptr};
  });
  if (target.avDoc == nullptr || target.pdDoc == nullptr) {
    gAcroView->AVAlertNote(kNoDocument);
    return;
  }
  // A raise gives -1, which keeps a failed count apart from zero marks.
  const std::int32_t count = CountGuarded(target.pdDoc, -1);
  if (count < 0) {
    gAcroView->AVAlertNote(kFailed);
    return;
  }
  if (count == 0) {
    gAcroView->AVAlertNote(kNoMarks);
    return;
  }
  // A raise in the alert reads as no, and the command ends without a note.
  const bool confirmed = RunGuarded(
      false, [](CommandScope&) { return static_cast<bool>(gAcroView->AVAlertConfirm(kQuestion)); });
  if (!confirmed) return;

  std::vector<PDAnnot> marks;
  try {
    marks.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    gAcroView->AVAlertNote(kOutOfMemory);
    return;
  }
  if (!CollectMarks(target.pdDoc, marks)) {
    gAcroView->AVAlertNote(kFailed);
    return;
  }
  // Collection can still find none even after a positive count.
  if (marks.empty()) {
    gAcroView->AVAlertNote(kNoMarks);
    return;
  }

  const bool applied = RunGuarded(false, [&](CommandScope&) {
    PDApplyRedactionParamsRec params{};
    params.size = sizeof params;
    params.marks = marks.data();
    params.markCount = static_cast<std::int32_t>(marks.size());
    return static_cast<bool>(gPDModel->PDDocApplyRedactions(target.pdDoc, &params));
  });
  // Taken before the vector is emptied, because it is the recount's result if the recount raises.
  // After 5 marks were applied, such a raise reads as 5 remaining and a failure.
  const auto collected = static_cast<std::int32_t>(marks.size());
  marks = {};
  const std::int32_t remaining = CountGuarded(target.pdDoc, collected);
  // A false from the host or any mark still pending gives the failure note. This includes a mark
  // that collection left out.
  if (!applied || remaining > 0) {
    gAcroView->AVAlertNote(kFailed);
    return;
  }

  RunGuarded(false, [&](CommandScope&) {
    if (const AVPageView view = gAcroView->AVDocGetPageView(target.avDoc)) {
      gAcroView->AVPageViewDrawNow(view);
    }
    return true;
  });
  gAcroView->AVAlertNote(kApplied);
  // Save As comes after the note. If it answers false or raises, the redactions stay applied to
  // the open document and a second note says the file was not saved as a copy.
  const bool saved = RunGuarded(false, [&](CommandScope&) {
    return static_cast<bool>(gAcroView->AVDocDoSaveAs(target.avDoc));
  });
  if (!saved) gAcroView->AVAlertNote(kNotSaved);
  RefreshToolStatus(ToolState::Redact);
}
