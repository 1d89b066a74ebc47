// Page views: the page shown, the zoom, and device space (pixels from the top-left corner of the
// shown page, y down) against page space. The AcroView table is assembled here.
#include <algorithm>
#include <cmath>
#include <limits>

#include "acroview_entries.h"
#include "fixed.h"
#include "state.h"

namespace viewer {
namespace {

const engine::PageGeometry& geometry(AVPageViewRec& view) {
  // Read from the engine on first use and kept until showPage clears it for a new page.
  if (!view.geometry) view.geometry = view.document->document.pageGeometry(view.page);
  return *view.geometry;
}

// The zoom is a percentage, so 150 gives a factor of 1.5.
double scale(const AVPageViewRec& view) { return view.zoom / 100.0; }

ASFixedPoint toPage(AVPageViewRec& view, AVDevCoord x, AVDevCoord y) {
  const double s = scale(view);
  // Device pixels are first divided by the zoom, then mapped back through the page's display
  // transform. Example: at 200% device x 100 becomes 50 in shown-page units.
  const engine::Point shown{x / s, y / s};
  return exactFixed(geometry(view).toDisplay.inverse().apply(shown));
}

// A device coordinate; HostError when the point lies outside what 16-bit device space reaches.
AVDevCoord toDevice(double value) {
  constexpr double lowest = std::numeric_limits<AVDevCoord>::min();
  constexpr double highest = std::numeric_limits<AVDevCoord>::max();
  // Rounded to the nearest pixel first, so with 16-bit coordinates 32767.4 is accepted as 32767
  // and 32767.6, giving 32768, is refused.
  const double rounded = std::round(value);
  // Written as a negated test so that a NaN, for which both comparisons are false, is refused too.
  if (!(rounded >= lowest && rounded <= highest)) {
    throw HostError(HostErrorCode::BadArgument,
                    "The point lies outside the page view at this zoom; zoom out to reach it.");
  }
  return static_cast<AVDevCoord>(rounded);
}

AVDoc appGetActiveDoc() {
  auto& state = currentHost();
  // Null when no document is active.
  return state.active == nullptr ? nullptr : state.active->av;
}

PDDoc docGetPDDoc(AVDoc doc) { return currentHost().document(doc).pd; }

// Each document has one page view, stored with its entry.
AVPageView docGetPageView(AVDoc doc) { return currentHost().document(doc).viewHandle; }

AVDoc pageViewGetAVDoc(AVPageView view) { return currentHost().view(view).document->av; }

std::int32_t pageViewGetPageNum(AVPageView view) { return currentHost().view(view).page; }

void pageViewDevicePointToPage(AVPageView view, AVDevCoord x, AVDevCoord y, ASFixedPoint* point) {
  auto& record = currentHost().view(view);
  // The view is looked up before this test, so an unknown view is reported ahead of a missing
  // output pointer.
  if (point == nullptr) throw HostError(HostErrorCode::BadArgument, "No place for the page point.");
  *point = toPage(record, x, y);
}

// Counts only: the front-end draws when it shows the view, so placing many marks stays cheap.
void pageViewDrawNow(AVPageView view) { ++currentHost().view(view).redraws; }

}  // namespace

AVPageView Host::pageView(AVDoc doc) const { return state_->document(doc).viewHandle; }

void Host::showPage(AVPageView view, int pageNum) {
  auto& record = state_->view(view);
  // Page numbers are 0-based here and 1-based in the message: asking for page 5 of a five-page
  // document reports "no page 6".
  if (pageNum < 0 || pageNum >= record.document->document.pageCount()) {
    throw HostError(HostErrorCode::BadArgument,
                    "The document has no page " + std::to_string(pageNum + 1) + ".");
  }
  record.page = pageNum;
  // The cached geometry belonged to the old page; the selection is dropped with it.
  record.geometry.reset();
  record.selected = nullptr;
}

void Host::setZoom(AVPageView view, int percent) {
  auto& record = state_->view(view);
  if (percent < kMinZoom || percent > kMaxZoom) {
    throw HostError(HostErrorCode::BadArgument, "The zoom must be between " +
                                                    std::to_string(kMinZoom) + "% and " +
                                                    std::to_string(kMaxZoom) + "%.");
  }
  record.zoom = percent;
}

int Host::largestZoom(AVPageView view, double mostPixels) const {
  auto& record = state_->view(view);
  const engine::PageGeometry& shown = geometry(record);
  const double longest = std::max(shown.width, shown.height);
  constexpr double highest = std::numeric_limits<AVDevCoord>::max();
  // Starts from the scale the page's images allow for the pixel budget, capped at kMaxZoom.
  int percent = std::min(kMaxZoom, largestImageScale(view, mostPixels));
  // A page with no size skips the device-space bound entirely.
  if (longest > 0) {
    // Keeps the page's longest side within 16-bit device space. Example: longest 612 gives
    // floor(32767 * 100 / 612) = 5353, and ceil(612 * 5353 / 100) = 32761 fits, so the loop below,
    // which guards against rounding, does not step down.
    percent = std::min(percent, static_cast<int>(std::floor(highest * 100 / longest)));
    while (percent > kMinZoom && std::ceil(longest * percent / 100) > highest) --percent;
  }
  // Raised to kMinZoom even when the bounds above came out lower.
  return std::max(percent, kMinZoom);
}

int Host::largestImageScale(AVPageView view, double mostPixels) const {
  auto& record = state_->view(view);
  return record.document->document.largestImageScale(record.page, mostPixels);
}

int Host::currentPage(AVPageView view) const { return state_->view(view).page; }

int Host::zoom(AVPageView view) const { return state_->view(view).zoom; }

ASFixedPoint Host::deviceToPage(AVPageView view, AVDevCoord x, AVDevCoord y) const {
  return toPage(state_->view(view), x, y);
}

AVDevPoint Host::pageToDevice(AVPageView view, ASFixedPoint point) const {
  auto& record = state_->view(view);
  const double s = scale(record);
  // The reverse of toPage: the display transform first, then the zoom; at a high zoom toDevice
  // throws rather than wrap.
  const engine::Point shown = geometry(record).toDisplay.apply({toReal(point.h), toReal(point.v)});
  return {toDevice(shown.x * s), toDevice(shown.y * s)};
}

bool Host::isOnPage(AVPageView view, AVDevCoord x, AVDevCoord y) const {
  auto& record = state_->view(view);
  const double s = scale(record);
  const auto& shown = geometry(record);
  // Edges count as on the page: at 100% a page 612 wide takes x from 0 to 612.
  return x >= 0 && y >= 0 && x <= shown.width * s && y <= shown.height * s;
}

int Host::redrawCount(AVPageView view) const { return state_->view(view).redraws; }

Host::ShownPage Host::shownPage(AVPageView view) const {
  auto& record = state_->view(view);
  const engine::PageGeometry& shown = geometry(record);
  // Rounded up so that a partly covered pixel at the edge is included.
  return {toDevice(std::ceil(shown.width * scale(record))),
          toDevice(std::ceil(shown.height * scale(record))), shown.turn};
}

Host::PageTiles Host::pageTiles(AVPageView view, int scalePercent) {
  auto& record = state_->view(view);
  const engine::PageTiles& drawn = record.document->document.pageTiles(record.page, scalePercent);
  return {
      drawn.pageNum, drawn.scalePercent, drawn.width, drawn.height, engine::PageTiles::kTileSize,
      drawn.columns, drawn.rows,         drawn.tiles};
}

const AcroViewTable& Host::acroViewTable() {
  // Built once on first call and returned by reference, so every caller sees the same table at the
  // same address.
  static const AcroViewTable table{
      .AVAlertNote = av::alertNote,
      .AVAlertConfirm = av::alertConfirm,
      .AVAppGetActiveDoc = appGetActiveDoc,
      .AVDocGetPDDoc = docGetPDDoc,
      .AVDocGetPageView = docGetPageView,
      .AVDocDoSaveAs = av::docDoSaveAs,
      .AVPageViewGetAVDoc = pageViewGetAVDoc,
      .AVPageViewGetPageNum = pageViewGetPageNum,
      .AVPageViewDevicePointToPage = pageViewDevicePointToPage,
      .AVPageViewDrawNow = pageViewDrawNow,
      .AVPageViewDragRect = av::pageViewDragRect,
      .AVAppGetMenubar = av::appGetMenubar,
      .AVMenuNew = av::menuNew,
      .AVMenubarAddMenu = av::menubarAddMenu,
      .AVMenuItemNew = av::menuItemNew,
      .AVMenuAddMenuItem = av::menuAddMenuItem,
      .AVMenuItemSetExecuteProc = av::menuItemSetExecuteProc,
      .AVMenuItemSetComputeEnabledProc = av::menuItemSetComputeEnabledProc,
      .AVAppGetToolBarByName = av::appGetToolBarByName,
      .AVAppNewToolBar = av::appNewToolBar,
      .AVToolButtonNew = av::toolButtonNew,
      .AVToolButtonSetExecuteProc = av::toolButtonSetExecuteProc,
      .AVToolButtonSetHelpText = av::toolButtonSetHelpText,
      .AVToolBarAddButton = av::toolBarAddButton,
      .AVAppRegisterForPageViewClicks = av::appRegisterForPageViewClicks,
      .AVAppUnregisterForPageViewClicks = av::appUnregisterForPageViewClicks,
      .AVAppRegisterForPageViewRightClicks = av::appRegisterForPageViewRightClicks,
      .AVAppUnregisterForPageViewRightClicks = av::appUnregisterForPageViewRightClicks,
      .AVAppRegisterForPageViewAdjustCursor = av::appRegisterForPageViewAdjustCursor,
      .AVAppUnregisterForPageViewAdjustCursor = av::appUnregisterForPageViewAdjustCursor,
      .AVAppRegisterForDocUndoRedo = av::appRegisterForDocUndoRedo,
      .AVAppUnregisterForDocUndoRedo = av::appUnregisterForDocUndoRedo,
  };
  return table;
}

}  // namespace viewer
