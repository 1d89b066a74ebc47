// Save As answered from the page: the save receives only a name that passed the checks, and a
// cancelled reply never carries one along.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "browser_dialogs.h"

namespace workbench {
namespace {

using nlohmann::json;

// The BrowserDialogs under test reports each dialog it shows through the callback below, which
// counts it and wakes waitForDialog.
class SaveAsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / "workbench_dialogs";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // A file already in the folder, so choosing its name leads to the replace question.
    std::ofstream(folder_ / "existing.pdf") << "x";
    // Every document's folder is folder_, so a chosen name is placed there.
    dialogs_.setFolderOf([this](AVDoc) { return folder_; });
  }
  void TearDown() override {
    // closeAll comes before waiting on the future, so a Save As still open is ended and the wait
    // cannot block forever.
    dialogs_.closeAll();
    if (target_.valid()) target_.wait();
  }

  // Opens Save As as the UI thread does and waits until the page could see it.
  long open() {
    target_ =
        std::async(std::launch::async, [this] { return dialogs_.chooseSaveAsTarget(nullptr); });
    return waitForDialog("saveAs");
  }
  long waitForDialog(const char* kind) {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The count is read before pending() is checked, so a dialog shown between that check and
      // the wait changes the count and the wait returns at once; mutex_ is released meanwhile so
      // that the callback can take it.
      const int seen = dialogsShown_;
      lock.unlock();
      const json pending = dialogs_.pending();
      if (pending.is_object() && pending["kind"] == kind) return pending["id"].get<long>();
      lock.lock();
      shown_.wait(lock, [&] { return dialogsShown_ != seen; });
    }
  }

  std::mutex mutex_;
  std::condition_variable shown_;
  int dialogsShown_ = 0;
  // Declared after mutex_, shown_ and dialogsShown_, so these exist before dialogs_ can call the
  // callback and are destroyed after it.
  BrowserDialogs dialogs_{[this] {
    std::lock_guard lock(mutex_);
    ++dialogsShown_;
    shown_.notify_all();
  }};
  std::filesystem::path folder_;
  std::future<std::optional<std::filesystem::path>> target_;
};

TEST_F(SaveAsDialogTest, ACancelWithANameIsRefusedAndAPlainCancelSavesNothing) {
  const long id = open();
  for (const char* name : {"/tmp/x.pdf", "../x.pdf", ".bashrc"}) {
    EXPECT_EQ(dialogs_.answer(id, {{"cancel", true}, {"name", name}}),
              "A cancelled Save As carries no file name.")
        << name;
    // Without cancel each name is refused as well, and the dialog stays open; pending() then
    // carries the last refusal, the one for .bashrc.
    EXPECT_NE(dialogs_.answer(id, {{"name", name}}), std::nullopt) << name;
  }
  EXPECT_EQ(dialogs_.pending()["refusal"], "The file name cannot start with a dot.");
  EXPECT_EQ(dialogs_.answer(id, {{"cancel", true}}), std::nullopt);
  EXPECT_EQ(target_.get(), std::nullopt);
  // After the cancel the dialog is gone, and its id is answered with a refusal.
  EXPECT_EQ(dialogs_.answer(id, {{"cancel", true}}), "That dialog is no longer open.");
}

TEST_F(SaveAsDialogTest, ANewNameIsSavedBesideTheDocument) {
  const long id = open();
  // An id that names no open dialog is refused, and the open one is left waiting.
  EXPECT_EQ(dialogs_.answer(id + 1, {{"name", "copy.pdf"}}), "That dialog is no longer open.");
  EXPECT_EQ(dialogs_.answer(id, {{"name", "copy.pdf"}}), std::nullopt);
  EXPECT_EQ(target_.get(), folder_ / "copy.pdf");
}

TEST_F(SaveAsDialogTest, AnExistingFileIsReplacedOnlyAfterYes) {
  long id = open();
  ASSERT_EQ(dialogs_.answer(id, {{"name", "existing.pdf"}}), std::nullopt);
  long question = waitForDialog("confirm");
  EXPECT_EQ(dialogs_.pending()["text"], "existing.pdf already exists. Replace it?");
  // A confirm takes only yes; an answer shaped for Save As is refused.
  EXPECT_EQ(dialogs_.answer(question, {{"name", "other.pdf"}}), "Answer Yes or No.");
  ASSERT_EQ(dialogs_.answer(question, {{"yes", false}}), std::nullopt);
  // Answering No reopens Save As under a new id.
  id = waitForDialog("saveAs");  // No: asked for a name again
  ASSERT_EQ(dialogs_.answer(id, {{"name", "existing.pdf"}}), std::nullopt);
  question = waitForDialog("confirm");
  ASSERT_EQ(dialogs_.answer(question, {{"yes", true}}), std::nullopt);
  EXPECT_EQ(target_.get(), folder_ / "existing.pdf");
}

TEST_F(SaveAsDialogTest, EndingTheWorkbenchCancels) {
  open();
  dialogs_.closeAll();
  EXPECT_EQ(target_.get(), std::nullopt);
}

}  // namespace
}  // namespace workbench
