// The host's own select tool, which has the page whenever no handler takes a press: a press on
// an annotation selects it, a drag moves it with its appearance, and the selection can be
// deleted. Any annotation can be moved, so that a block printed over a figure can be moved off it;
// it stays inside the page box. Annotations grouped as PDF groups them (/IRT naming the first,
// /RT /Group) are selected, moved and deleted as one block. A click on a link follows it, as
// readers do; a drag moves it.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "fixed.h"
#include "state.h"

namespace viewer {
namespace {

constexpr int kHiddenFlag = 2;
// A press and release on a link this many device pixels apart or closer are a click on it.
constexpr int kClickSlack = 2;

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

// The annotations on the page that move as one with `annot`: its group.
std::vector<engine::ObjHandle> blockOf(engine::Document& doc, int page, engine::ObjHandle annot) {
  const auto grouped = [&](engine::ObjHandle member) {
    const engine::ObjHandle relation = doc.dictGet(member, "RT");
    return doc.type(relation) == engine::ObjType::Name && doc.nameValue(relation) == "Group" &&
           doc.type(doc.dictGet(member, "IRT")) == engine::ObjType::Dict;
  };
  // A block whose first annotation was removed still moves as one.
  const engine::ObjHandle first = grouped(annot) ? doc.dictGet(annot, "IRT") : annot;
  std::vector<engine::ObjHandle> block;
  for (int i = 0; i < doc.annotationCount(page); ++i) {
    const engine::ObjHandle member = doc.annotationAt(page, i);
    if (doc.sameObject(member, first) ||
        (grouped(member) && doc.sameObject(doc.dictGet(member, "IRT"), first))) {
      block.push_back(member);
    }
  }
  if (block.empty()) block.push_back(annot);
  return block;
}

engine::Rect boundsOf(engine::Document& doc, const std::vector<engine::ObjHandle>& block) {
  engine::Rect bounds = doc.annotationRect(block.front());
  for (const engine::ObjHandle member : block) {
    const engine::Rect box = doc.annotationRect(member);
    bounds = {std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0), std::max(bounds.x1, box.x1),
              std::max(bounds.y1, box.y1)};
  }
  return bounds;
}

// The move by (dx, dy) cut short where it would take `bounds` past the page box; a block larger
// than the box keeps its left and top edges inside.
engine::Point keptInside(const engine::Rect& bounds, const engine::Rect& page, double dx,
                         double dy) {
  return {std::max(page.x0 - bounds.x0, std::min(dx, page.x1 - bounds.x1)),
          std::min(page.y1 - bounds.y1, std::max(dy, page.y0 - bounds.y0))};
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
  const GestureScope gesture(state_.get());
  answerNextDrag(release);
  const bool taken = click(view, press.x, press.y);
  discardDragAnswers();
  if (taken) return true;

  engine::Document& doc = record.document->document;
  const engine::Point from = toPoint(deviceToPage(view, press.x, press.y));
  record.selected = annotationAt(doc, record.page, from);
  if (record.selected == nullptr) return false;
  const bool clicked =
      std::abs(press.x - release.x) <= kClickSlack && std::abs(press.y - release.y) <= kClickSlack;
  if (clicked) {
    if (const auto target = doc.linkTarget(record.selected)) {
      showPage(view, *target);
      return false;
    }
  }
  if (press.x == release.x && press.y == release.y) return false;
  const auto block = blockOf(doc, record.page, record.selected);
  const engine::Point to = toPoint(deviceToPage(view, release.x, release.y));
  const engine::Point by = keptInside(boundsOf(doc, block), doc.pageGeometry(record.page).box,
                                      to.x - from.x, to.y - from.y);
  if (by.x == 0 && by.y == 0) return false;
  for (const engine::ObjHandle member : block) doc.moveAnnotation(member, by.x, by.y);
  doc.pageContentsChanged(record.page);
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
  const engine::Rect box = boundsOf(doc, blockOf(doc, record.page, record.selected));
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
  const GestureScope gesture(state_.get());
  if (record.selected == nullptr) return false;
  engine::Document& doc = record.document->document;
  const engine::ObjHandle selected = std::exchange(record.selected, nullptr);
  if (indexOf(doc, record.page, selected) < 0) return false;
  for (const engine::ObjHandle member : blockOf(doc, record.page, selected)) {
    const int index = indexOf(doc, record.page, member);
    if (index >= 0) doc.removeAnnotation(record.page, index);
  }
  doc.pageContentsChanged(record.page);
  return true;
}

}  // namespace viewer
