#include "session.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sdk/host_error.h"
#include "viewer/windows.h"

namespace workbench {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxTextBytes = 4096;
constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400, 800};

// A whole number the page sent, refused outside [lowest, highest].
std::int64_t whole(const json& value, std::int64_t lowest, std::int64_t highest) {
  if (!value.is_number_integer()) throw std::invalid_argument("A number was expected.");
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) {
    throw std::invalid_argument("A number is out of range.");
  }
  const std::int64_t number = value.get<std::int64_t>();
  if (number < lowest || number > highest) throw std::invalid_argument("A number is out of range.");
  return number;
}

int smallWhole(const json& value) { return static_cast<int>(whole(value, -1'000'000, 1'000'000)); }

// A device coordinate of the page view, as the page sends it.
AVDevCoord coordinate(const json& value) {
  return static_cast<AVDevCoord>(whole(value, -32768, 32767));
}

AVDevPoint point(const json& value) {
  return {coordinate(value.at("x")), coordinate(value.at("y"))};
}

std::string text(const json& gesture, const char* field) {
  std::string value = gesture.at(field).get<std::string>();
  if (value.size() > kMaxTextBytes) throw std::invalid_argument("The text is too long.");
  return value;
}

viewer::windows::TopLevel window(const json& gesture) {
  const auto found = viewer::windows::byHandle(
      static_cast<std::uintptr_t>(whole(gesture.at("window"), 0, INT64_MAX)));
  if (!found) throw std::invalid_argument("That window is no longer open.");
  return *found;
}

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

Session::Session(const std::vector<std::filesystem::path>& documents,
                 const std::filesystem::path& plugIns)
    : dialogs_([this] { publish(); }) {
  ui_.run([&] {
    host_.emplace();
    try {
      for (const auto& path : documents) host_->openDocument(path);
      if (!documents.empty()) host_->activateDocument(host_->documents().front());
    } catch (const HostError& error) {
      host_.reset();
      throw std::runtime_error(error.what());
    }
    if (const auto reason = host_->loadPlugIn(plugIns)) {
      host_.reset();
      throw std::runtime_error(*reason);
    }
    dialogs_.setFolderOf([this](AVDoc doc) { return host_->documentPath(doc).parent_path(); });
    host_->setDialogFrontEnd(&dialogs_);
    publish();
  });
}

Session::~Session() {
  close();
  ui_.run([this] { host_.reset(); });
}

std::optional<std::string> Session::gesture(const json& gesture) {
  return ui_.run([&]() -> std::optional<std::string> {
    lastError_.clear();
    try {
      runGesture(gesture);
    } catch (const HostError& error) {
      lastError_ = error.what();
    } catch (const std::invalid_argument& error) {
      lastError_ = error.what();
    } catch (const json::exception&) {
      lastError_ = "The workbench sent a gesture it does not know.";
    } catch (const std::exception& error) {
      lastError_ = error.what();
    }
    publish();
    if (lastError_.empty()) return std::nullopt;
    return lastError_;
  });
}

void Session::runGesture(const json& gesture) {
  viewer::Host& host = *host_;
  const std::string kind = gesture.at("kind").get<std::string>();
  const AVDoc doc = host.activeDocument();
  const AVPageView view = doc != nullptr ? host.pageView(doc) : nullptr;
  auto needView = [&] {
    if (view == nullptr) throw std::invalid_argument("No document is open.");
  };

  if (kind == "menu") {
    const auto title = viewer::windows::toHostText(text(gesture, "title"));
    if (!title) throw std::invalid_argument("No such menu item.");
    host.chooseMenuItem(*title);
  } else if (kind == "button") {
    const auto helpText = viewer::windows::toHostText(text(gesture, "helpText"));
    if (!helpText) throw std::invalid_argument("No such button.");
    host.pressButton(*helpText);
  } else if (kind == "pageMouse") {
    needView();
    const int before = host.currentPage(view);
    host.mouseGesture(view, point(gesture.at("press")), point(gesture.at("release")));
    // A link followed: the page landed on is told, as the page bar alone may go unnoticed.
    if (host.currentPage(view) != before) {
      tell("Page " + std::to_string(host.currentPage(view) + 1) + " of " +
           std::to_string(host.pageCount(doc)));
    }
  } else if (kind == "pageRightClick") {
    needView();
    const AVDevPoint at = point(gesture.at("at"));
    host.rightClick(view, at.x, at.y);
  } else if (kind == "deleteSelection") {
    needView();
    host.deleteSelection(view);
  } else if (kind == "showPage") {
    needView();
    host.showPage(view, smallWhole(gesture.at("page")));
  } else if (kind == "zoom") {
    needView();
    host.setZoom(view, smallWhole(gesture.at("percent")));
  } else if (kind == "zoomStep") {
    needView();
    const int now = host.zoom(view);
    const bool in = smallWhole(gesture.at("direction")) > 0;
    int next = now;
    for (int step : kZoomSteps) {
      if (in && step > now) {
        next = step;
        break;
      }
      if (!in && step < now) next = step;
    }
    host.setZoom(view, next);
  } else if (kind == "document") {
    const auto open = host.documents();
    const auto index = static_cast<std::size_t>(whole(gesture.at("index"), 0, 1000));
    if (index >= open.size()) throw std::invalid_argument("No such document.");
    host.activateDocument(open[index]);
  } else if (kind == "pixelRatio") {
    pixelRatio_ = static_cast<int>(whole(gesture.at("ratio"), 1, 4));
  } else if (kind == "press") {
    check(viewer::windows::press(window(gesture), smallWhole(gesture.at("id"))));
  } else if (kind == "type") {
    check(viewer::windows::type(window(gesture), smallWhole(gesture.at("id")),
                                text(gesture, "text")));
  } else if (kind == "key") {
    check(viewer::windows::pressKey(window(gesture),
                                    static_cast<int>(whole(gesture.at("key"), 1, 255)),
                                    gesture.value("shift", false)));
  } else if (kind == "close") {
    check(viewer::windows::clickCloseBox(window(gesture)));
  } else if (kind == "move") {
    check(viewer::windows::move(window(gesture), smallWhole(gesture.at("left")),
                                smallWhole(gesture.at("top"))));
  } else if (kind == "save") {
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    host.save(doc);
    tell("Saved " + host.documentPath(doc).filename().string());
  } else if (kind == "saveAs") {
    if (doc == nullptr) throw std::invalid_argument("No document is open.");
    if (host.saveAsWithDialog(doc)) tell("Saved " + host.documentPath(doc).filename().string());
  } else {
    throw std::invalid_argument("The workbench sent a gesture it does not know.");
  }
}

void Session::tell(std::string text) {
  status_ = std::move(text);
  ++statusNumber_;
}

std::string Session::cursorAt(const json& at) {
  const AVDevPoint where = point(at);
  return ui_.run([&]() -> std::string {
    const AVDoc doc = host_->activeDocument();
    if (doc == nullptr) return "host";
    return std::string(
        viewer::pageCursorName(host_->cursorAt(host_->pageView(doc), where.x, where.y)));
  });
}

json Session::documentState() {
  viewer::Host& host = *host_;
  json documents = json::array();
  for (AVDoc doc : host.documents()) {
    documents.push_back({{"name", host.documentPath(doc).filename().string()},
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
  state["view"] = {{"page", host.currentPage(view)}, {"pageCount", host.pageCount(doc)},
                   {"zoom", host.zoom(view)},        {"width", shown.width},
                   {"height", shown.height},         {"rotation", shown.rotation},
                   {"selection", selection}};
  return state;
}

void Session::publish() {
  viewer::Host& host = *host_;
  json state = documentState();
  // Only this thread replaces the image, so reading it here needs no lock. The page fetches an
  // image again only when its number changes.
  std::shared_ptr<const std::string> image;
  if (const AVDoc doc = host.activeDocument()) {
    const AVPageView view = host.pageView(doc);
    try {
      const std::string& png = host.pageImage(view, host.zoom(view) * pixelRatio_);
      image =
          pageImage_ && *pageImage_ == png ? pageImage_ : std::make_shared<const std::string>(png);
    } catch (const HostError& error) {
      if (lastError_.empty()) lastError_ = error.what();
    }
  }
  if (image != pageImage_) ++imageNumber_;
  if (!state["view"].is_null()) state["view"]["image"] = imageNumber_;
  state["menus"] = menuState(host);
  state["toolbar"] = toolbarState(host);
  state["error"] = lastError_;
  state["status"] = {{"number", statusNumber_}, {"text", status_}};
  // The window snapshot is large and already JSON: it goes in as written, never parsed again.
  std::string members = state.dump();
  members.back() = ',';
  members += "\"windows\":" + viewer::windows::snapshotJson();
  members.erase(0, 1);

  std::lock_guard lock(mutex_);
  hostState_ = std::move(members);
  pageImage_ = std::move(image);
  ++version_;
  changed_.notify_all();
}

Published Session::published() const {
  std::lock_guard lock(mutex_);
  const json ownParts = {
      {"alerts", dialogs_.alerts()}, {"dialog", dialogs_.pending()}, {"version", version_}};
  std::string state = ownParts.dump();
  if (!hostState_.empty()) {
    state.back() = ',';
    state += hostState_;
    state += '}';
  }
  return {version_, std::move(state), pageImage_};
}

std::optional<std::string> Session::answerDialog(long id, const json& reply) {
  auto refusal = dialogs_.answer(id, reply);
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

void Session::waitForChange(long seen, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return closed_ || version_ != seen; });
}

void Session::close() {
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
