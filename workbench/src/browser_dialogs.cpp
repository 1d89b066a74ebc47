/*
 * Keeps at most one open dialog, under one mutex shared by the UI thread and the server threads.
 * confirm() and chooseSaveAsTarget() go through ask(), which stores the dialog, runs the shown
 * callback and waits on the condition variable. A server thread reads the dialog with pending()
 * and settles it with answer(), which stores the reply and wakes the waiter. closeAll() makes
 * every wait, present and later, end with no reply. Alerts and dialogs draw ids from one counter,
 * so no two share an id.
 */
#include "browser_dialogs.h"

#include "viewer/windows.h"

namespace workbench {

std::optional<BrowserDialogs::Reply> BrowserDialogs::ask(Pending dialog) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    dialog.id = nextId_++;
    open_ = std::move(dialog);
  }
  // Run without the lock, so the callback may call pending() or any other member that locks.
  shown_();
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [this] { return closed_ || open_->reply.has_value(); });
  // When closing, a reply that came in is dropped; the dialog is cleared either way, so pending()
  // then shows nothing.
  std::optional<Reply> reply = closed_ ? std::nullopt : std::move(open_->reply);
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
  // An empty status ends the busy state without telling the page.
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
  dialog.kind = DialogKind::Confirm;
  dialog.text = viewer::windows::toUtf8(question);
  const auto reply = ask(std::move(dialog));
  return reply && reply->yes;
}

std::optional<std::filesystem::path> BrowserDialogs::chooseSaveAsTarget(AVDoc doc) {
  const std::filesystem::path folder = folderOf_(doc);
  for (;;) {
    Pending dialog;
    dialog.kind = DialogKind::SaveAs;
    dialog.text = "Save a copy beside the document as:";
    dialog.folder = folder;
    const auto reply = ask(std::move(dialog));
    if (!reply || !reply->name) return std::nullopt;
    const std::string& name = reply->name->text();
    const std::filesystem::path target = folder / name;
    // The name was checked when it came in; a file that is there is replaced only after a Yes.
    std::error_code error;
    // symlink_status looks at the entry itself, so a link pointing nowhere still counts as
    // present. After a No the loop asks for another name. Once the workbench is ending, confirm
    // answers No and the next ask returns none.
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return target;
    if (confirm(name + " already exists. Replace it?")) return target;
  }
}

nlohmann::json BrowserDialogs::pending() const {
  std::lock_guard lock(mutex_);
  // A dialog already answered but not yet collected by the UI thread is shown as none.
  if (!open_ || open_->reply) return nullptr;
  return {{"id", open_->id},
          {"kind", open_->kind == DialogKind::Confirm ? "confirm" : "saveAs"},
          {"text", open_->text},
          {"refusal", open_->refusal}};
}

std::optional<std::string> BrowserDialogs::answer(long id, const nlohmann::json& reply) {
  std::lock_guard lock(mutex_);
  // A repeated or stale answer from the page is turned away by its id.
  if (!open_ || open_->id != id || open_->reply) return "That dialog is no longer open.";
  const OrRefused<DialogReply> parsed = parseDialogReply(open_->kind, reply);
  if (const auto* refused = std::get_if<Refused>(&parsed)) return refused->why;
  Reply taken;
  if (const auto* confirm = std::get_if<replies::Confirm>(&std::get<DialogReply>(parsed))) {
    taken.yes = confirm->yes;
  } else if (const auto* typed = std::get_if<replies::TypedName>(&std::get<DialogReply>(parsed))) {
    // A refused name leaves the reply empty, so the UI thread keeps waiting and pending() carries
    // the reason.
    OrRefused<SaveAsName> name = checkSaveAsName(open_->folder, typed->name);
    if (const auto* refused = std::get_if<Refused>(&name)) {
      open_->refusal = refused->why;
      return refused->why;
    }
    taken.name = std::get<SaveAsName>(std::move(name));
  }
  open_->reply = std::move(taken);
  answered_.notify_all();
  return std::nullopt;
}

void BrowserDialogs::closeAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

}  // namespace workbench
