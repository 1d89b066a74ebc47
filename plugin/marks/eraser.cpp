/*
 * Removes the plug-in's own marks. EraseMarkAt takes off the topmost own annotation whose rect
 * holds the click on the shown page. ClearAllMarks asks for confirmation, strips own annotations
 * from every page, then forgets the document's used-mark and sign-off records. ToggleEraser arms
 * or disarms the eraser tool, and two AttachedCommand entries tie the eraser and the clear to
 * menus. Annotations IsOwnAnnotation rejects are never touched.
 */
#include "marks/eraser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "annotations/mark_reader.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/sign_offs.h"
#include "marks/used_marks.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

namespace {

constexpr const char* kClearQuestion =
    "Remove every Quillmark tickmark, cross-reference, sign-off, note, stamp, highlight, tape "
    "line, legend, and pending redaction mark from this document?";

enum class EraseOutcome { Erased, Missed, NoPage, Failed };

// A click that misses, or has no page, is quiet; only a failure shows a note.
const char* NoteFor(EraseOutcome outcome) {
  return outcome == EraseOutcome::Failed ? "Failed to erase mark." : nullptr;
}

enum class ClearOutcome { Cleared, NoDocument, Declined, Failed };

// min and max take the corners in either order, and the edges count as inside: left 100, right 50
// still holds h 50.
bool Contains(const ASFixedRect& rect, ASFixedPoint point) {
  return std::min(rect.left, rect.right) <= point.h && point.h <= std::max(rect.left, rect.right) &&
         std::min(rect.bottom, rect.top) <= point.v && point.v <= std::max(rect.bottom, rect.top);
}

// Runs inside the caller's guarded block. Walks from the top of the page's list down, so that
// of overlapping marks the one drawn last goes first.
bool RemoveTopmostMarkAt(PDPage page, ASFixedPoint point) {
  for (std::int32_t i = gPDModel->PDPageGetNumAnnots(page) - 1; i >= 0; --i) {
    const PDAnnot annot = gPDModel->PDPageGetAnnot(page, i);
    if (!IsOwnAnnotation(annot)) continue;
    ASFixedRect rect{};
    gPDModel->PDAnnotGetRect(annot, &rect);
    if (!Contains(rect, point)) continue;
    // At most one mark goes per click.
    gPDModel->PDPageRemoveAnnot(page, i);
    return true;
  }
  return false;
}

// Runs inside the caller's guarded block. Walking down keeps the indices still to be visited.
int RemoveOwnMarks(PDPage page) {
  int removed = 0;
  for (std::int32_t i = gPDModel->PDPageGetNumAnnots(page) - 1; i >= 0; --i) {
    if (!IsOwnAnnotation(gPDModel->PDPageGetAnnot(page, i))) continue;
    gPDModel->PDPageRemoveAnnot(page, i);
    ++removed;
  }
  return removed;
}

}  // namespace

void EraseMarkAt(AVPageView view, AVDevCoord x, AVDevCoord y) {
  RunGuardedCommand(
      EraseOutcome::Failed,
      [&](CommandScope& scope) {
        const PDPage page = scope.AcquireShownPage(view);
        if (page == nullptr) return EraseOutcome::NoPage;
        ASFixedPoint point{};
        gAcroView->AVPageViewDevicePointToPage(view, x, y, &point);
        if (!RemoveTopmostMarkAt(page, point)) return EraseOutcome::Missed;
        gPDModel->PDPageNotifyContentsDidChange(page);
        gAcroView->AVPageViewDrawNow(view);
        return EraseOutcome::Erased;
      },
      &NoteFor);
}

void ClearAllMarks() {
  int removed = 0;
  PDDoc doc = nullptr;
  // RunGuarded rather than RunGuardedCommand, since the note needs the count. doc and removed are
  // captured by reference so the switch below can read them once the pages are released.
  const ClearOutcome outcome = RunGuarded(ClearOutcome::Failed, [&](CommandScope& scope) {
    const AVDoc active = gAcroView->AVAppGetActiveDoc();
    if (active == nullptr) return ClearOutcome::NoDocument;
    // The question comes inside the guarded block but before any page is acquired.
    if (!gAcroView->AVAlertConfirm(kClearQuestion)) return ClearOutcome::Declined;
    doc = gAcroView->AVDocGetPDDoc(active);
    const std::int32_t pages = gPDModel->PDDocGetNumPages(doc);
    // AcquireOtherPage releases the previous page, so only one page is held at a time during the
    // walk.
    for (std::int32_t pageNum = 0; pageNum < pages; ++pageNum) {
      // A page the host cannot give is skipped; the others are cleared.
      const PDPage page = scope.AcquireOtherPage(doc, pageNum);
      if (page == nullptr) continue;
      removed += RemoveOwnMarks(page);
      // Notified even when the page had none of the marks.
      gPDModel->PDPageNotifyContentsDidChange(page);
    }
    return ClearOutcome::Cleared;
  });

  switch (outcome) {
    case ClearOutcome::Cleared: {
      // Only a clear that went through forgets what the legend and the summary would print for
      // that document.
      ClearUsedMarks(doc);
      ClearSignOffLog(doc);
      char message[64];
      std::snprintf(message, sizeof message, "Removed %d Quillmark mark(s).", removed);
      gAcroView->AVAlertNote(message);
      break;
    }
    case ClearOutcome::NoDocument:
      gAcroView->AVAlertNote("No document is open.");
      break;
    // Declining leaves everything as it was and shows nothing.
    case ClearOutcome::Declined:
      break;
    case ClearOutcome::Failed:
      gAcroView->AVAlertNote("Failed to clear Quillmark marks.");
      break;
  }
}

void ToggleEraser() {
  // Pressing it while armed disarms; from any other tool state it arms the eraser.
  toolState = toolState == ToolState::Eraser ? ToolState::None : ToolState::Eraser;
  RefreshAllStatus();
}

namespace {

// Pairs ToolState::Eraser with EraseMarkAt as its place procedure.
const AttachedCommand kEraserCommand{{
    .order = 8,
    .run = &ToggleEraser,
    .menuTitle = "Eraser",
    .menuName = "ADBE:WPErase",
    .buttonName = "ADBE:DudaduzirIduruDav",
    .tooltip = "Quillmark Eraser",
    .tool = ToolState::Eraser,
    .place = &EraseMarkAt,
    .cursor = ArmedCursor::SlashedCircle,
}};

// Menu only: no button, tool or place procedure.
const AttachedCommand kClearCommand{{
    .order = 12,
    .run = &ClearAllMarks,
    .menuTitle = "Clear Quillmark Marks...",
    .menuName = "ADBE:WPClear",
}};

}  // namespace
