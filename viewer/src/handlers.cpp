// Page-view handlers: clicks, right clicks and cursor adjustment are offered to the registered
// handlers in the order they registered, until one takes them.
#include <algorithm>
#include <utility>

#include "acroview_entries.h"
#include "fixed.h"
#include "sdk/winsys.h"
#include "state.h"

namespace viewer {
namespace {

using Handlers = std::vector<PageViewHandler> Host::State::*;

// Registering a handler again keeps its place and takes the new data.
void registerHandler(Handlers list, ASCallback proc, void* data) {
  auto& state = currentHost();
  state.callback(proc);
  auto& handlers = state.*list;
  auto it = std::find_if(handlers.begin(), handlers.end(),
                         [&](const PageViewHandler& handler) { return handler.callback == proc; });
  if (it != handlers.end()) {
    it->data = data;
  } else {
    handlers.push_back({proc, data});
  }
}

void unregisterHandler(Handlers list, ASCallback proc) {
  auto& state = currentHost();
  state.callback(proc);
  std::erase_if(state.*list,
                [&](const PageViewHandler& handler) { return handler.callback == proc; });
}

// A copy of the list is walked: a handler may register or unregister handlers while it runs.
template <typename Proc, typename... Args>
bool offer(Host::State& state, Handlers list, Args... args) {
  const std::vector<PageViewHandler> handlers = state.*list;
  for (const auto& handler : handlers) {
    auto* callback = state.callbacks.find(handler.callback);
    if (callback == nullptr) continue;
    if (callPlugIn<Proc>(state, *callback, ASBool{false}, args..., handler.data)) return true;
  }
  return false;
}

// Where the user works, for as long as a click is being handled.
class WorkingScope {
 public:
  WorkingScope(Host::State& state, Host::State::WorkingAt at)
      : state_(state), before_(std::exchange(state.workingAt, at)) {}
  ~WorkingScope() { state_.workingAt = before_; }
  WorkingScope(const WorkingScope&) = delete;
  WorkingScope& operator=(const WorkingScope&) = delete;

 private:
  Host::State& state_;
  std::optional<Host::State::WorkingAt> before_;
};

// A single left or right click, no modifier keys.
constexpr std::uint16_t kNoModifiers = 0;
constexpr std::int32_t kSingleClick = 1;

}  // namespace

namespace av {

void appRegisterForPageViewClicks(ASCallback proc, void* data) {
  registerHandler(&Host::State::clickHandlers, proc, data);
}
void appUnregisterForPageViewClicks(ASCallback proc) {
  unregisterHandler(&Host::State::clickHandlers, proc);
}
void appRegisterForPageViewRightClicks(ASCallback proc, void* data) {
  registerHandler(&Host::State::rightClickHandlers, proc, data);
}
void appUnregisterForPageViewRightClicks(ASCallback proc) {
  unregisterHandler(&Host::State::rightClickHandlers, proc);
}
void appRegisterForPageViewAdjustCursor(ASCallback proc, void* data) {
  registerHandler(&Host::State::cursorHandlers, proc, data);
}
void appUnregisterForPageViewAdjustCursor(ASCallback proc) {
  unregisterHandler(&Host::State::cursorHandlers, proc);
}
void appRegisterForDocUndoRedo(ASCallback proc, void* data) {
  registerHandler(&Host::State::undoRedoHandlers, proc, data);
}
void appUnregisterForDocUndoRedo(ASCallback proc) {
  unregisterHandler(&Host::State::undoRedoHandlers, proc);
}

}  // namespace av

bool Host::click(AVPageView view, AVDevCoord x, AVDevCoord y) {
  const auto& record = state_->view(view);
  // A point that page coordinates cannot hold is no click on the page: refused before any
  // handler could place a mark at a wrapped position.
  const ASFixedPoint at = deviceToPage(view, x, y);
  if (!isOnPage(view, x, y)) return false;
  const GestureScope gesture(state_.get());
  const WorkingScope working(*state_, {record.document, record.page, {toReal(at.h), toReal(at.v)}});
  return offer<AVPageViewClickProc>(*state_, &State::clickHandlers, view, x, y, kNoModifiers,
                                    kSingleClick);
}

bool Host::rightClick(AVPageView view, AVDevCoord x, AVDevCoord y) {
  state_->view(view);
  if (!isOnPage(view, x, y)) return false;
  const GestureScope gesture(state_.get());
  return offer<AVPageViewClickProc>(*state_, &State::rightClickHandlers, view, x, y, kNoModifiers,
                                    kSingleClick);
}

namespace {

struct NamedCursor {
  PageCursor cursor;
  std::string_view name;
};

constexpr NamedCursor kCursorNames[] = {{PageCursor::Host, "host"},
                                        {PageCursor::Cross, "cross"},
                                        {PageCursor::No, "no"},
                                        {PageCursor::Arrow, "arrow"}};

}  // namespace

std::string_view pageCursorName(PageCursor cursor) {
  for (const NamedCursor& named : kCursorNames) {
    if (named.cursor == cursor) return named.name;
  }
  return "host";
}

std::optional<PageCursor> pageCursorNamed(std::string_view name) {
  for (const NamedCursor& named : kCursorNames) {
    if (named.name == name) return named.cursor;
  }
  return std::nullopt;
}

PageCursor Host::cursorAt(AVPageView view, AVDevCoord x, AVDevCoord y) {
  state_->view(view);
  // The host's own arrow first, so that a handler that claims the cursor without setting one
  // does not leave an earlier cursor showing.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (!isOnPage(view, x, y)) return PageCursor::Host;
  if (!offer<AVPageViewCursorProc>(*state_, &State::cursorHandlers, view, x, y)) {
    return PageCursor::Host;
  }
  const HCURSOR shown = GetCursor();
  if (shown == LoadCursor(nullptr, IDC_CROSS)) return PageCursor::Cross;
  if (shown == LoadCursor(nullptr, IDC_NO)) return PageCursor::No;
  return PageCursor::Arrow;
}

}  // namespace viewer
