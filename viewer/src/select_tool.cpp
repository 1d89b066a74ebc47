// The host's own select tool, which has the page whenever no handler takes a press: a press on
// an annotation selects it, a drag moves it with its appearance, and the selection can be
// deleted. Any annotation can be moved, so that a block printed over a figure can be moved off it.
#include <algorithm>
#include <limits>

#include "fixed.h"
#include "state.h"

namespace viewer {
namespace {

constexpr int kHiddenFlag = 2;

engine::Point toPoint(ASFixedPoint point) { return {toReal(point.h), toReal(point.v)}; }

bool shown(engine::Document& doc, engine::ObjHandle annot) {
  if (!doc.isAnnotation(annot)) return false;
  if (doc.nameValue(doc.dictGet(annot, "Subtype")) == "Popup") return false;
  const engine::ObjHandle flags = doc.dictGet(annot, "F");
  return doc.type(flags) != engine::ObjType::Integer || (doc.intValue(flags) & kHiddenFlag) == 0;
}

// The topmost shown annotation under the point: the last drawn is the one on top.
engine::ObjHandle annotationAt(engine::Document& doc, int page, engine::Point at) {
  for (int i = doc.annotationCount(page) - 1; i >= 0; --i) {
    const engine::ObjHandle annot = doc.annotationAt(page, i);
    if (!shown(doc, annot)) continue;
    const engine::Rect box = doc.annotationRect(annot);
    if (at.x >= box.x0 && at.x <= box.x1 && at.y >= box.y0 && at.y <= box.y1) return annot;
  }
  return nullptr;
}

// Where the annotation is in the page's list; -1 once something else removed it.
int indexOf(engine::Document& doc, int page, engine::ObjHandle annot) {
  for (int i = doc.annotationCount(page) - 1; i >= 0; --i) {
    if (doc.sameObject(doc.annotationAt(page, i), annot)) return i;
  }
  return -1;
}

}  // namespace

bool Host::mouseGesture(AVPageView view, AVDevPoint press, AVDevPoint release) {
  auto& record = state_->view(view);
  answerNextDrag(release);
  const bool taken = click(view, press.x, press.y);
  discardDragAnswers();
  if (taken) return true;

  engine::Document& doc = record.document->document;
  const engine::Point from = toPoint(deviceToPage(view, press.x, press.y));
  record.selected = annotationAt(doc, record.page, from);
  if (record.selected != nullptr && (press.x != release.x || press.y != release.y)) {
    const engine::Point to = toPoint(deviceToPage(view, release.x, release.y));
    doc.moveAnnotation(record.selected, to.x - from.x, to.y - from.y);
    doc.pageContentsChanged(record.page);
  }
  return false;
}

std::optional<AVDevRect> Host::selection(AVPageView view) {
  auto& record = state_->view(view);
  if (record.selected == nullptr) return std::nullopt;
  engine::Document& doc = record.document->document;
  if (indexOf(doc, record.page, record.selected) < 0) {
    record.selected = nullptr;
    return std::nullopt;
  }
  const engine::Rect box = doc.annotationRect(record.selected);
  constexpr AVDevCoord kLow = std::numeric_limits<AVDevCoord>::min();
  constexpr AVDevCoord kHigh = std::numeric_limits<AVDevCoord>::max();
  AVDevRect shownBox{kHigh, kHigh, kLow, kLow};
  for (const engine::Point corner :
       {engine::Point{box.x0, box.y0}, engine::Point{box.x1, box.y1}, engine::Point{box.x0, box.y1},
        engine::Point{box.x1, box.y0}}) {
    const AVDevPoint at = pageToDevice(view, toFixed(corner));
    shownBox = {std::min(shownBox.left, at.x), std::min(shownBox.top, at.y),
                std::max(shownBox.right, at.x), std::max(shownBox.bottom, at.y)};
  }
  return shownBox;
}

bool Host::deleteSelection(AVPageView view) {
  auto& record = state_->view(view);
  if (record.selected == nullptr) return false;
  engine::Document& doc = record.document->document;
  const int index = indexOf(doc, record.page, record.selected);
  record.selected = nullptr;
  if (index < 0) return false;
  doc.removeAnnotation(record.page, index);
  doc.pageContentsChanged(record.page);
  return true;
}

}  // namespace viewer
