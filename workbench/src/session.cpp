/*
 * Runs a viewer host on its own UI thread, turns the page's gestures into host calls and publishes
 * what the page shows. Each gesture goes through gesture(): on the UI thread, Runner dispatches
 * it, keepShowable lowers a zoom the page cannot be shown at, and publish runs. publish serialises
 * documents, view, menus, toolbar and windows into hostState_ and numbers the page tiles, then
 * swaps both in under mutex_, bumps version_ and wakes waitForChange. Other threads read through
 * published(), which adds the dialog state; answering a dialog or dismissing an alert also bumps
 * version_.
 */
#include "session.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "sdk/host_error.h"
#include "viewer/text.h"
#include "viewer/windows.h"

namespace workbench {
namespace {

using nlohmann::json;

// The stops for StepZoom in percent, ascending: zooming in takes the first stop above the zoom,
// zooming out the last stop below it.
constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400, 800};
// The most pixels of a page image drawn for the page (an 8K screen's worth): bigger ones take
// seconds to draw, send and decode for each mark. A letter page fits at 800 %; a wider one
// zooms less far.
constexpr double kMostImagePixels = 32e6;

// A message as the page shows it (UTF-8): the host's messages may quote host text, such as a
// menu item's title, in Windows-1252.
std::string personText(std::string_view message) {
  return viewer::isValidUtf8(message) ? std::string(message) : viewer::windows::toUtf8(message);
}

// Looks up a top-level window by the handle the page sent. The window may have closed since the
// page's snapshot, and that becomes a refusal for the person.
viewer::windows::TopLevel window(std::uintptr_t handle) {
  const auto found = viewer::windows::byHandle(handle);
  if (!found) throw std::invalid_argument("That window is no longer open.");
  return *found;
}

// Maps each window-system refusal to an std::invalid_argument carrying a line for the person,
// which gesture() hands back; Done returns quietly.
void check(viewer::windows::Outcome outcome) {
  using viewer::windows::Outcome;
  switch (outcome) {
    case Outcome::Done:
      return;
    case Outcome::NoWindow:
      throw std::invalid_argument("That window is no longer open.");
    case Outcome::NoControl:
      throw std::invalid_argument("That control is no longer there.");
    case Outcome::Refused:
      throw std::invalid_argument("That control is not available now.");
    case Outcome::NotAnEdit:
      throw std::invalid_argument("Only a text field takes typing.");
    case Outcome::Unencodable:
      throw std::invalid_argument("The text has a character that cannot be used here.");
  }
}

// Groups menu items under their menus in the host's order. A new menu entry starts whenever an
// item's menu differs from the previous item's, so a menu's items must be adjacent to share one
// entry. For items in menus A, A, B the result is A with two items and B with one.
json menuState(viewer::Host& host) {
  json menus = json::array();
  for (const auto& item : host.menuItems()) {
    if (menus.empty() || menus.back()["title"] != viewer::windows::toUtf8(item.menu)) {
      menus.push_back({{"title", viewer::windows::toUtf8(item.menu)}, {"items", json::array()}});
    }
    menus.back()["items"].push_back(
        {{"title", viewer::windows::toUtf8(item.title)}, {"enabled", item.enabled}});
  }
  return menus;
}

// The help text is what PressToolButton names a button by, so it is sent here converted to UTF-8.
json toolbarState(const viewer::Host& host) {
  json buttons = json::array();
  for (const auto& button : host.toolButtons()) {
    buttons.push_back({{"toolbar", button.toolbar},
                       {"name", button.name},
                       {"helpText", viewer::windows::toUtf8(button.helpText)}});
  }
  return buttons;
}

}  // namespace

// dialogs_ calls publish whenever its dialogs change, so the page sees them too.
Session::Session(const std::vector<std::filesystem::path>& documents,
                 const std::filesystem::path& plugIns)
    : dialogs_([this] { publish(); }) {
  // Every host call runs on the UI thread. A failure resets host_ there before the error leaves as
  // std::runtime_error.
  ui_.run([&] {
    host_.emplace();
    try {
      for (const auto& path : documents) host_->openDocument(path);
      // The first document is activated only after all of them have opened.
      if (!documents.empty()) host_->activateDocument(host_->documents().front());
    } catch (const HostError& error) {
      host_.reset();
      throw std::runtime_error(error.what());
    }
    // loadPlugIn answers a reason only when loading fails.
    if (const auto reason = host_->loadPlugIn(plugIns)) {
      host_.reset();
      throw std::runtime_error(*reason);
    }
    dialogs_.setFolderOf([this](AVDoc doc) { return host_->documentPath(doc).parent_path(); });
    host_->setDialogFrontEnd(&dialogs_);
    // The first state is published only after the zoom fits the active page.
    keepShowable();
    publish();
  });
}

// close() releases every wait first. The host is then destroyed on the UI thread, where it was
// made and used.
Session::~Session() {
  close();
  ui_.run([this] { host_.reset(); });
}

// Runs each kind of gesture on the UI thread. Refusals that depend on what is open now (no
// document, a window closed meanwhile) are thrown as std::invalid_argument.
struct Session::Runner {
  Session& session;
  viewer::Host& host = *session.host_;
  // Read once when the Runner is made, before the gesture runs, so each handler acts on the
  // document that was active at the start. It is null when no document is open.
  AVDoc doc = host.activeDocument();

  // Every gesture on the page view needs an active document; without one the gesture is refused.
  AVPageView view() const {
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    return host.pageView(doc);
  }

  void operator()(const gestures::ChooseMenuItem& g) {
    // toHostText answers nothing when the title cannot be written in host text, so no menu item
    // could bear that title.
    const auto title = viewer::windows::toHostText(g.title);
    if (!title) throw std::invalid_argument("No such menu item.");
    host.chooseMenuItem(*title);
  }
  void operator()(const gestures::PressToolButton& g) {
    const auto helpText = viewer::windows::toHostText(g.helpText);
    if (!helpText) throw std::invalid_argument("No such button.");
    host.pressButton(*helpText);
  }
  void operator()(const gestures::PageMouse& g) {
    const AVPageView shown = view();
    // before and now are zero-based. Moving from index 2 to index 4 in a 10-page document tells
    // "Page 5 of 10".
    const int before = host.currentPage(shown);
    host.mouseGesture(shown, g.press, g.release);
    // A link followed: the page landed on is told, as the page bar alone may go unnoticed.
    if (const int now = host.currentPage(shown); now != before) {
      session.tell("Page " + std::to_string(now + 1) + " of " +
                   std::to_string(host.pageCount(doc)));
    }
  }
  void operator()(const gestures::PageRightClick& g) { host.rightClick(view(), g.at.x, g.at.y); }
  void operator()(const gestures::DeleteSelection&) { host.deleteSelection(view()); }
  void operator()(const gestures::ShowPage& g) { host.showPage(view(), g.page); }
  void operator()(const gestures::SetZoom& g) {
    const AVPageView shown = view();
    // largestZoom is the highest zoom that keeps the page image within kMostImagePixels. With a
    // largest of 300, a request for 400 is refused and the zoom stays as it was.
    if (const int largest = host.largestZoom(shown, kMostImagePixels); g.percent > largest) {
      throw std::invalid_argument("This page can be shown at up to " + std::to_string(largest) +
                                  "%.");
    }
    host.setZoom(shown, g.percent);
  }
  void operator()(const gestures::StepZoom& g) {
    const AVPageView shown = view();
    const int now = host.zoom(shown);
    int next = now;
    // Zooming out overwrites next with each step below now and ends on the highest of them. From
    // 110, in gives 125 and out gives 100. At 800 in, or at 25 out, next stays at now.
    for (int step : kZoomSteps) {
      if (g.in && step > now) {
        next = step;
        break;
      }
      if (!g.in && step < now) next = step;
    }
    // Zooming in stops at the most the page can be shown at, between the steps if need be.
    if (g.in) next = std::max(now, std::min(next, host.largestZoom(shown, kMostImagePixels)));
    host.setZoom(shown, next);
  }
  void operator()(const gestures::ActivateDocument& g) {
    const auto open = host.documents();
    if (g.index >= open.size()) throw std::invalid_argument("No such document.");
    host.activateDocument(open[g.index]);
  }
  // The ratio is only stored here; the next publish draws the tiles at the zoom times this ratio.
  void operator()(const gestures::SetPixelRatio& g) { session.pixelRatio_ = g.ratio; }
  void operator()(const gestures::PressControl& g) {
    check(viewer::windows::press(window(g.window), g.id));
  }
  void operator()(const gestures::TypeText& g) {
    check(viewer::windows::type(window(g.window), g.id, g.text));
  }
  void operator()(const gestures::PressKey& g) {
    check(viewer::windows::pressKey(window(g.window), g.virtualKey, g.shift));
  }
  void operator()(const gestures::CloseWindow& g) {
    check(viewer::windows::clickCloseBox(window(g.window)));
  }
  void operator()(const gestures::MoveWindow& g) {
    check(viewer::windows::move(window(g.window), g.left, g.top));
  }
  void operator()(const gestures::Save&) {
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    host.save(doc);
    session.tellSaved(doc);
  }
  void operator()(const gestures::SaveAs&) {
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    // Saving is told only when saveAsWithDialog answers true.
    if (host.saveAsWithDialog(doc)) session.tellSaved(doc);
  }
  void operator()(const gestures::MoveInHistory& g) {
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    const bool moved = g.back ? host.undo(doc) : host.redo(doc);
    // An empty history is told in the status region rather than thrown, so no error appears.
    if (!moved) session.tell(g.back ? "Nothing to undo." : "Nothing to redo.");
  }
};

std::optional<std::string> Session::gesture(const Gesture& gesture) {
  return ui_.run([&]() -> std::optional<std::string> {
    // Cleared for each gesture. publish may also write to it when drawing fails, and it writes the
    // value into the state.
    lastError_.clear();
    // Every failure becomes the person's message: the state is published and answered anyway.
    const auto noted = [this](auto&& step) {
      try {
        step();
      } catch (const std::exception& error) {
        // Only the first failure is kept. The gesture's own message therefore outranks one from
        // keepShowable or from drawing.
        if (lastError_.empty()) lastError_ = personText(error.what());
      }
    };
    // Each step runs even if an earlier one threw, so the state is always published.
    noted([&] { std::visit(Runner{*this}, gesture); });
    noted([&] { keepShowable(); });
    noted([&] { publish(); });
    if (lastError_.empty()) return std::nullopt;
    return lastError_;
  });
}

// Each line gets a new number, so the same text told twice is still announced twice.
void Session::tell(std::string text) {
  status_ = std::move(text);
  ++statusNumber_;
}

void Session::tellSaved(AVDoc doc) {
  tell("Saved " + viewer::validUtf8(host_->documentPath(doc).filename().string()));
}

std::string Session::cursorAt(AVDevPoint where) {
  return ui_.run([&]() -> std::string {
    const AVDoc doc = host_->activeDocument();
    // With no document, every point belongs to the host and answers "host".
    if (doc == nullptr) return "host";
    return std::string(
        viewer::pageCursorName(host_->cursorAt(host_->pageView(doc), where.x, where.y)));
  });
}

void Session::keepShowable() {
  const AVDoc doc = host_->activeDocument();
  if (doc == nullptr) return;
  const AVPageView view = host_->pageView(doc);
  const int largest = host_->largestZoom(view, kMostImagePixels);
  // The zoom is only ever lowered; a zoom within the limit is left alone.
  if (host_->zoom(view) > largest) host_->setZoom(view, largest);
}

// view is null when no document is active. Otherwise it holds the current page, the page count,
// the zoom and its limit, the shown size and rotation, the selection box or null, and the undo and
// redo state.
json Session::documentState() {
  viewer::Host& host = *host_;
  json documents = json::array();
  for (AVDoc doc : host.documents()) {
    documents.push_back({{"name", viewer::validUtf8(host.documentPath(doc).filename().string())},
                         {"active", doc == host.activeDocument()},
                         {"unsaved", host.hasUnsavedChanges(doc)}});
  }
  json state = {{"documents", documents}, {"view", nullptr}};
  const AVDoc doc = host.activeDocument();
  if (doc == nullptr) return state;
  const AVPageView view = host.pageView(doc);
  const auto shown = host.shownPage(view);
  json selection = nullptr;
  if (const auto box = host.selection(view)) {
    selection = {
        {"left", box->left}, {"top", box->top}, {"right", box->right}, {"bottom", box->bottom}};
  }
  state["view"] = {
      {"page", host.currentPage(view)}, {"pageCount", host.pageCount(doc)},
      {"zoom", host.zoom(view)},        {"largestZoom", host.largestZoom(view, kMostImagePixels)},
      {"width", shown.width},           {"height", shown.height},
      {"rotation", shown.rotation},     {"selection", selection},
      {"canUndo", host.canUndo(doc)},   {"canRedo", host.canRedo(doc)}};
  return state;
}

std::shared_ptr<const ShownTiles> Session::numberTiles(viewer::Host::PageTiles drawn) {
  // Only this thread replaces the tiles, so reading them here needs no lock.
  const ShownTiles* const last = tiles_.get();
  // The grid matches only when size, tile size and tile count all equal the last tiles'. Only then
  // are tiles compared one by one, and only then are last's versions read.
  const bool sameGrid = last != nullptr && last->width == drawn.width &&
                        last->height == drawn.height && last->tileSize == drawn.tileSize &&
                        last->pngs.size() == drawn.tiles.size();
  auto next = std::make_shared<ShownTiles>();
  *next = {drawn.page,     drawn.scalePercent, drawn.width, drawn.height,
           drawn.tileSize, drawn.columns,      {},          std::move(drawn.tiles)};
  next->versions.reserve(next->pngs.size());
  // A new page or scale counts as a change even when every tile matches.
  bool changed = !sameGrid || last->page != next->page || last->scale != next->scale;
  for (std::size_t i = 0; i < next->pngs.size(); ++i) {
    const bool same = sameGrid && last->pngs[i] == next->pngs[i];
    changed = changed || !same;
    // An unchanged tile keeps its number; a changed tile takes the number this image will get.
    // With imageNumber_ at 7 and only tile 3 differing, tile 3 gets 8, the others keep theirs, and
    // imageNumber_ becomes 8.
    next->versions.push_back(same ? last->versions[i] : imageNumber_ + 1);
  }
  // When nothing changed, the published tiles are kept and no number is spent, so tilesLacking
  // finds no tile for the page.
  if (!changed) return tiles_;
  ++imageNumber_;
  return next;
}

void Session::publish() {
  viewer::Host& host = *host_;
  json state = documentState();
  std::shared_ptr<const ShownTiles> tiles;
  if (const AVDoc doc = host.activeDocument()) {
    const AVPageView view = host.pageView(doc);
    try {
      // A dense screen at the largest zoom gets a softer image rather than a slow one.
      const int scale =
          std::min(host.zoom(view) * pixelRatio_, host.largestImageScale(view, kMostImagePixels));
      tiles = numberTiles(host.pageTiles(view, scale));
    } catch (const HostError& error) {
      if (lastError_.empty()) lastError_ = personText(error.what());
    }
  }
  // Losing the tiles (no document, or a failed drawing) still moves the image number, so the
  // page's shown image no longer matches.
  if (!tiles && tiles_) ++imageNumber_;
  if (!state["view"].is_null()) {
    state["view"]["image"] = imageNumber_;
    state["view"]["tiles"] = nullptr;
    if (tiles) {
      state["view"]["tiles"] = {{"page", tiles->page},        {"scale", tiles->scale},
                                {"width", tiles->width},      {"height", tiles->height},
                                {"size", tiles->tileSize},    {"columns", tiles->columns},
                                {"versions", tiles->versions}};
    }
  }
  state["menus"] = menuState(host);
  state["toolbar"] = toolbarState(host);
  state["error"] = lastError_;
  state["told"] = {{"number", statusNumber_}, {"text", status_}};
  // The window snapshot is large and already JSON: it goes in as written, never parsed again.
  std::string members = state.dump();
  members.back() = ',';
  members += "\"windows\":" + viewer::windows::snapshotJson();
  members.erase(0, 1);

  // Only the swap holds mutex_; the drawing and serialising above run unlocked.
  std::lock_guard lock(mutex_);
  hostState_ = std::move(members);
  tiles_ = std::move(tiles);
  // hostState_, tiles_ and version_ change under one lock, so a reader always sees them together.
  ++version_;
  changed_.notify_all();
}

Published Session::published() const {
  std::lock_guard lock(mutex_);
  // Dialog state is read at each call rather than published, under the same lock as hostState_.
  const json ownParts = {{"alerts", dialogs_.alerts()},
                         {"dialog", dialogs_.pending()},
                         {"status", dialogs_.busy()},
                         {"version", version_}};
  std::string state = ownParts.dump();
  // Before the first publish the state is just these four members. After it, the closing brace
  // becomes a comma and hostState_ plus '}' follow.
  if (!hostState_.empty()) {
    state.back() = ',';
    state += hostState_;
    state += '}';
  }
  return {version_, std::move(state), tiles_};
}

std::shared_ptr<const ShownTiles> Session::publishedTiles() const {
  std::lock_guard lock(mutex_);
  return tiles_;
}

std::optional<std::string> Session::answerDialog(long id, const json& reply) {
  auto refusal = dialogs_.answer(id, reply);
  // Only an accepted answer bumps the version; a refusal is returned without waking any waiter.
  if (!refusal) {
    std::lock_guard lock(mutex_);
    ++version_;
    changed_.notify_all();
  }
  return refusal;
}

void Session::dismissAlert(long id) {
  dialogs_.dismissAlert(id);
  std::lock_guard lock(mutex_);
  ++version_;
  changed_.notify_all();
}

std::pair<std::string, std::string> Session::download() {
  // Only the path lookup runs on the UI thread. The file is read from disk on the calling thread.
  const auto path = ui_.run([this] {
    const AVDoc doc = host_->activeDocument();
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    return host_->documentPath(doc);
  });
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (!in.is_open() || !(bytes << in.rdbuf())) {
    throw std::invalid_argument("Cannot read " + path.string() + ".");
  }
  return {std::move(bytes).str(), path.filename().string()};
}

void Session::waitForChange(long seen, std::chrono::milliseconds timeout,
                            const std::atomic<bool>& stop) const {
  std::unique_lock lock(mutex_);
  // stop lives outside mutex_, so setting it wakes no one; wake() must notify so the predicate
  // sees it.
  changed_.wait_for(lock, timeout, [&] { return closed_ || version_ != seen || stop; });
}

void Session::wake() const {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

void Session::close() {
  // Open dialogs are closed before closed_ is set, and every waiter is woken.
  dialogs_.closeAll();
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool Session::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace workbench
