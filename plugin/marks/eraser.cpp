#include "marks/eraser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "host/host_tables.h"
#include "marks/sign_off_log.h"
#include "marks/used_marks.h"
#include "sdk/host_error.h"

namespace {

constexpr const char* kClearQuestion =
    "Remove every Quillmark tickmark, cross-reference, sign-off, note, stamp, highlight, tape "
    "line, legend, and pending redaction mark from this document?";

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

bool IsOwnAnnotation(PDAnnot annot) {
  return gPDModel->PDAnnotIsValid(annot) &&
         gCos->CosDictKnown(gPDModel->PDAnnotGetCosObj(annot), Atom("Zentrel"));
}

void EraseMarkAt(AVPageView view, AVDevCoord x, AVDevCoord y) {
  PDPage page = nullptr;
  bool failed = false;
  gCore->ASPushExceptionFrame();
  try {
    const PDDoc doc = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
    page = gPDModel->PDDocAcquirePage(doc, gAcroView->AVPageViewGetPageNum(view));
    if (page != nullptr) {
      ASFixedPoint point{};
      gAcroView->AVPageViewDevicePointToPage(view, x, y, &point);
      if (RemoveTopmostMarkAt(page, point)) {
        gPDModel->PDPageNotifyContentsDidChange(page);
        gAcroView->AVPageViewDrawNow(view);
      }
    }
    gCore->ASPopExceptionFrame();
  } catch (const HostError&) {
    gCore->ASPopExceptionFrame();
    failed = true;
  }
  if (page != nullptr) gPDModel->PDPageRelease(page);
  if (failed) gAcroView->AVAlertNote("Failed to erase mark.");
}

void ClearAllMarks() {
  const AVDoc active = gAcroView->AVAppGetActiveDoc();
  if (active == nullptr) {
    gAcroView->AVAlertNote("No document is open.");
    return;
  }
  if (!gAcroView->AVAlertConfirm(kClearQuestion)) return;

  int removed = 0;
  PDPage page = nullptr;
  bool failed = false;
  gCore->ASPushExceptionFrame();
  try {
    const PDDoc doc = gAcroView->AVDocGetPDDoc(active);
    const std::int32_t pages = gPDModel->PDDocGetNumPages(doc);
    for (std::int32_t pageNum = 0; pageNum < pages; ++pageNum) {
      page = gPDModel->PDDocAcquirePage(doc, pageNum);
      if (page == nullptr) continue;
      removed += RemoveOwnMarks(page);
      gPDModel->PDPageNotifyContentsDidChange(page);
      gPDModel->PDPageRelease(page);
      page = nullptr;
    }
    gCore->ASPopExceptionFrame();
  } catch (const HostError&) {
    gCore->ASPopExceptionFrame();
    failed = true;
  }
  if (page != nullptr) gPDModel->PDPageRelease(page);
  if (failed) {
    gAcroView->AVAlertNote("Failed to clear Quillmark marks.");
    return;
  }
  ClearUsedMarks();
  ClearSignOffLog();
  char message[64];
  std::snprintf(message, sizeof message, "Removed %d Quillmark mark(s).", removed);
  gAcroView->AVAlertNote(message);
}
