// Confirmations and Save As shown in the browser. The UI thread waits inside confirm() and
// chooseSaveAsTarget() until the page answers, as a modal dialog waits on a desktop; the answer
// comes in on a server thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "gestures.h"
#include "security.h"
#include "viewer/dialogs.h"

namespace workbench {

class BrowserDialogs : public viewer::DialogFrontEnd {
 public:
  // `shown` runs on the UI thread each time a dialog opens, so that the page learns of it.
  explicit BrowserDialogs(std::function<void()> shown) : shown_(std::move(shown)) {}

  void alert(std::string_view text) override;
  bool confirm(std::string_view question) override;
  // The documents' folder comes from `folderOf`, asked on the UI thread.
  void setFolderOf(std::function<std::filesystem::path(AVDoc)> folderOf) {
    folderOf_ = std::move(folderOf);
  }
  std::optional<std::filesystem::path> chooseSaveAsTarget(AVDoc doc) override;
  // Shown at once (the page learns of it as of a dialog); its end shows with the gesture's end.
  void status(std::string_view text) override;
  // What the host is busy with, UTF-8; empty when nothing.
  std::string busy() const;

  // The open dialog as the page shows it, or null.
  nlohmann::json pending() const;
  // The alerts not yet dismissed, oldest first: [{"id", "text"}].
  nlohmann::json alerts() const;
  void dismissAlert(long id);
  // The page's answer to dialog `id`: {"yes": bool} for a question, {"name": "..."} or
  // {"cancel": true} for Save As. Answers why it was refused, or none when taken; a refused name
  // leaves the dialog open with the reason shown in it.
  std::optional<std::string> answer(long id, const nlohmann::json& reply);
  // Answers No and Cancel to whatever is open, now and from now on: the workbench is ending.
  void closeAll();

 private:
  // A reply as it was taken: Yes or No, or Save As's checked name (none: cancelled).
  struct Reply {
    bool yes = false;
    std::optional<SaveAsName> name;
  };
  struct Pending {
    long id = 0;
    DialogKind kind = DialogKind::Confirm;
    std::string text;  // UTF-8
    std::filesystem::path folder;
    std::optional<Reply> reply;
    std::string refusal;  // why the last name was refused, shown in the dialog
  };
  // Opens a dialog and waits for its reply; none when the workbench is ending.
  std::optional<Reply> ask(Pending dialog);

  std::function<void()> shown_;
  std::function<std::filesystem::path(AVDoc)> folderOf_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<Pending> open_;
  struct Alert {
    long id;
    std::string text;
  };
  std::deque<Alert> alerts_;
  long nextId_ = 1;
  bool closed_ = false;
  std::string status_;
};

}  // namespace workbench
