#include "browser_dialogs.h"

#include "security.h"
#include "viewer/windows.h"

namespace workbench {

std::optional<nlohmann::json> BrowserDialogs::ask(Pending dialog) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    dialog.id = nextId_++;
    open_ = std::move(dialog);
  }
  shown_();
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [this] { return closed_ || open_->reply.has_value(); });
  std::optional<nlohmann::json> reply = closed_ ? std::nullopt : open_->reply;
  open_.reset();
  return reply;
}

void BrowserDialogs::alert(std::string_view text) {
  std::lock_guard lock(mutex_);
  alerts_.push_back({nextId_++, viewer::windows::toUtf8(text)});
}

void BrowserDialogs::status(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    status_ = viewer::windows::toUtf8(text);
  }
  if (!text.empty()) shown_();
}

std::string BrowserDialogs::busy() const {
  std::lock_guard lock(mutex_);
  return status_;
}

nlohmann::json BrowserDialogs::alerts() const {
  std::lock_guard lock(mutex_);
  nlohmann::json shown = nlohmann::json::array();
  for (const Alert& alert : alerts_) shown.push_back({{"id", alert.id}, {"text", alert.text}});
  return shown;
}

void BrowserDialogs::dismissAlert(long id) {
  std::lock_guard lock(mutex_);
  std::erase_if(alerts_, [id](const Alert& alert) { return alert.id == id; });
}

bool BrowserDialogs::confirm(std::string_view question) {
  Pending dialog;
  dialog.kind = "confirm";
  dialog.text = viewer::windows::toUtf8(question);
  const auto reply = ask(std::move(dialog));
  return reply && reply->value("yes", false);
}

std::optional<std::filesystem::path> BrowserDialogs::chooseSaveAsTarget(AVDoc doc) {
  const std::filesystem::path folder = folderOf_(doc);
  for (;;) {
    Pending dialog;
    dialog.kind = "saveAs";
    dialog.text = "Save a copy beside the document as:";
    dialog.folder = folder;
    const auto reply = ask(std::move(dialog));
    if (!reply || !reply->contains("name")) return std::nullopt;
    const std::string name = reply->at("name").get<std::string>();
    const std::filesystem::path target = folder / name;
    // The name was checked when it came in; a file that is there is replaced only after a Yes.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return target;
    if (confirm(name + " already exists. Replace it?")) return target;
  }
}

nlohmann::json BrowserDialogs::pending() const {
  std::lock_guard lock(mutex_);
  if (!open_ || open_->reply) return nullptr;
  return {
      {"id", open_->id}, {"kind", open_->kind}, {"text", open_->text}, {"refusal", open_->refusal}};
}

std::optional<std::string> BrowserDialogs::answer(long id, const nlohmann::json& reply) {
  std::lock_guard lock(mutex_);
  if (!open_ || open_->id != id || open_->reply) return "That dialog is no longer open.";
  if (open_->kind == "confirm") {
    if (!reply.contains("yes") || !reply["yes"].is_boolean()) return "Answer Yes or No.";
  } else if (!reply.value("cancel", false)) {
    if (!reply.contains("name") || !reply["name"].is_string()) return "Type a file name.";
    if (auto refusal = refuseSaveAsName(open_->folder, reply["name"].get<std::string>())) {
      open_->refusal = *refusal;
      return refusal;
    }
  }
  open_->reply = reply;
  answered_.notify_all();
  return std::nullopt;
}

void BrowserDialogs::closeAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

}  // namespace workbench
