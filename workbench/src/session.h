// The workbench's side of the host: the UI thread that owns the host and the plug-in, the
// gestures the page sends, and the state the page shows, published after every gesture.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "browser_dialogs.h"
#include "gestures.h"
#include "tiles.h"
#include "viewer/host.h"
#include "viewer/ui_thread.h"

namespace workbench {

struct Published {
  long version = 0;
  std::string state;  // one JSON object
  std::shared_ptr<const ShownTiles> tiles;
};

class Session {
 public:
  // Opens the documents (the first active) and loads the plug-in from `plugIns`. Throws
  // std::runtime_error with a one-line reason when either cannot be done.
  Session(const std::vector<std::filesystem::path>& documents,
          const std::filesystem::path& plugIns);
  // Unloads the plug-in on the UI thread; nothing is saved.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one gesture of the page on the UI thread. Answers an error message for the person, or
  // none. The new state is published either way.
  std::optional<std::string> gesture(const Gesture& gesture);
  // The cursor over the page view at a device point: "cross", "no", "arrow" or "host".
  std::string cursorAt(AVDevPoint where);
  std::optional<std::string> answerDialog(long id, const nlohmann::json& reply);
  void dismissAlert(long id);
  // The active document's file as last saved, and its name.
  std::pair<std::string, std::string> download();

  Published published() const;
  std::shared_ptr<const ShownTiles> publishedTiles() const;
  // Waits until the version passes `seen`, `timeout` passes, the session closes or `stop` is
  // set and wake() called.
  void waitForChange(long seen, std::chrono::milliseconds timeout,
                     const std::atomic<bool>& stop) const;
  void wake() const;
  // Releases every wait: dialogs answer No or Cancel, waiting pages are let go.
  void close();
  bool closed() const;

 private:
  struct Runner;
  // Lowers the zoom to the largest the active page can be shown whole at (a page turned to, or
  // a document opened, may need less than the zoom that was set).
  void keepShowable();
  // A line for the status region, which screen readers announce: each told once, by its number.
  void tell(std::string text);
  void tellSaved(AVDoc doc);
  // Called on the UI thread: reads the host and the window system and publishes the result.
  void publish();
  nlohmann::json documentState();
  // The tiles drawn now, numbered against those published last.
  std::shared_ptr<const ShownTiles> numberTiles(viewer::Host::PageTiles drawn);

  viewer::UiThread ui_;
  BrowserDialogs dialogs_;
  std::optional<viewer::Host> host_;  // made, used and destroyed on the UI thread only
  int pixelRatio_ = 1;                // the page's device pixels per CSS pixel
  long imageNumber_ = 0;              // counts the page images published (each tile's number)
  std::string lastError_;
  std::string status_;
  long statusNumber_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // The part read on the UI thread, serialised once: a JSON object's members without braces.
  std::string hostState_;
  std::shared_ptr<const ShownTiles> tiles_;
  long version_ = 0;
  bool closed_ = false;
};

}  // namespace workbench
