// What a person's front-end needs of the host: the select tool (select, move, delete any
// annotation when no handler takes the press), dialogs answered by the front-end, page images
// drawn again only for the page that changed, and the UI thread that owns the host.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/dialogs.h"
#include "viewer/host.h"
#include "viewer/ui_thread.h"

namespace viewer {
namespace {

const AcroViewTable& av() { return Host::acroViewTable(); }

class SelectToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::scratchDir() / "workpaper.pdf";
    samples::writeSampleWorkpaper(path_);
    doc_ = host_.openDocument(path_);
    view_ = host_.pageView(doc_);
    host_.showPage(view_, samples::kWorkpaperAnnotatedPage);
  }
  // The foreign square spans (300, 590)-(420, 640) in user space: shown at x 300..420,
  // y 152..202 on the unturned letter page.
  static constexpr AVDevPoint kOnSquare{310, 160};
  static constexpr AVDevPoint kBesideSquare{200, 160};

  Host host_;
  std::filesystem::path path_;
  AVDoc doc_ = nullptr;
  AVPageView view_ = nullptr;
};

TEST_F(SelectToolTest, PressSelectsTheAnnotationUnderIt) {
  EXPECT_FALSE(host_.mouseGesture(view_, kBesideSquare, kBesideSquare));
  EXPECT_FALSE(host_.selection(view_));
  EXPECT_FALSE(host_.mouseGesture(view_, kOnSquare, kOnSquare));
  const auto selected = host_.selection(view_);
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->left, 300);
  EXPECT_EQ(selected->top, 152);
  EXPECT_EQ(selected->right, 420);
  EXPECT_EQ(selected->bottom, 202);
  // Another page clears it.
  host_.showPage(view_, 0);
  EXPECT_FALSE(host_.selection(view_));
}

TEST_F(SelectToolTest, DragMovesTheAnnotationAndItsImage) {
  const std::string before = host_.pageImage(view_, 100);
  EXPECT_FALSE(host_.mouseGesture(view_, kOnSquare, {kOnSquare.x + 100, kOnSquare.y + 300}));
  const auto moved = host_.selection(view_);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->left, 400);
  EXPECT_EQ(moved->top, 452);
  EXPECT_NE(host_.pageImage(view_, 100), before) << "the moved page is drawn again";

  const auto saved = testing::scratchDir() / "moved.pdf";
  host_.saveAs(doc_, saved);
  Host reader;
  const AVDoc reopened = reader.openDocument(saved);
  const AVPageView view = reader.pageView(reopened);
  reader.showPage(view, samples::kWorkpaperAnnotatedPage);
  EXPECT_FALSE(reader.mouseGesture(view, {410, 460}, {410, 460}));
  EXPECT_TRUE(reader.selection(view));
}

TEST_F(SelectToolTest, DeleteRemovesOnlyTheSelection) {
  EXPECT_FALSE(host_.deleteSelection(view_));
  host_.mouseGesture(view_, kOnSquare, kOnSquare);
  EXPECT_TRUE(host_.deleteSelection(view_));
  EXPECT_FALSE(host_.selection(view_));
  EXPECT_FALSE(host_.deleteSelection(view_));
  host_.mouseGesture(view_, kOnSquare, kOnSquare);
  EXPECT_FALSE(host_.selection(view_)) << "nothing is left there";
}

TEST_F(SelectToolTest, OnlyPagesThatChangedAreDrawnAgain) {
  const std::string* first = &host_.pageImage(view_, 100);
  const std::string firstPng = *first;
  host_.showPage(view_, 0);
  const std::string otherPng = host_.pageImage(view_, 100);
  host_.showPage(view_, samples::kWorkpaperAnnotatedPage);
  host_.mouseGesture(view_, kOnSquare, kOnSquare);
  host_.deleteSelection(view_);
  EXPECT_NE(host_.pageImage(view_, 100), firstPng);
  host_.showPage(view_, 0);
  EXPECT_EQ(host_.pageImage(view_, 100), otherPng);
}

// A front-end that answers from a list and writes down what it was asked.
class ListedAnswers : public DialogFrontEnd {
 public:
  void alert(std::string_view text) override { asked.emplace_back(text); }
  bool confirm(std::string_view question) override {
    asked.emplace_back(question);
    return yes;
  }
  std::optional<std::filesystem::path> chooseSaveAsTarget(AVDoc) override {
    asked.emplace_back("save as");
    return target;
  }
  std::vector<std::string> asked;
  bool yes = true;
  std::optional<std::filesystem::path> target;
};

TEST_F(SelectToolTest, FrontEndAnswersInsteadOfTheQueue) {
  ListedAnswers frontEnd;
  host_.answerNextConfirm(false);  // a queued answer is not used while a front-end answers
  host_.setDialogFrontEnd(&frontEnd);
  EXPECT_TRUE(av().AVAlertConfirm("Clear all marks?"));
  av().AVAlertNote("Legend printed.");
  frontEnd.target = testing::scratchDir() / "chosen.pdf";
  EXPECT_TRUE(host_.saveAsWithDialog(doc_));
  EXPECT_TRUE(std::filesystem::exists(*frontEnd.target));
  frontEnd.target.reset();
  EXPECT_FALSE(av().AVDocDoSaveAs(doc_));
  EXPECT_EQ(frontEnd.asked, (std::vector<std::string>{"Clear all marks?", "Legend printed.",
                                                      "save as", "save as"}));
  ASSERT_EQ(host_.dialogs().size(), 4U);
  EXPECT_EQ(host_.dialogs()[2].target, testing::scratchDir() / "chosen.pdf");
  EXPECT_FALSE(host_.dialogs()[3].answer);

  host_.setDialogFrontEnd(nullptr);
  EXPECT_FALSE(av().AVAlertConfirm("Again?")) << "the queue answers again";
}

TEST(UiThread, RunsWorkInOrderOnOneThreadAndPassesResultsAndErrorsBack) {
  UiThread ui;
  const auto uiId = ui.run([] { return std::this_thread::get_id(); });
  EXPECT_NE(uiId, std::this_thread::get_id());
  std::vector<int> order;
  std::vector<std::thread> posters;
  for (int i = 0; i < 4; ++i) {
    posters.emplace_back([&, i] {
      ui.run([&] {
        EXPECT_EQ(std::this_thread::get_id(), uiId);
        order.push_back(i);
      });
    });
  }
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(order.size(), 4U);
  EXPECT_EQ(ui.run([&] { return ui.run([] { return 7; }); }), 7) << "work inside work runs at once";
  EXPECT_THROW(ui.run([]() -> int { throw HostError(HostErrorCode::BadArgument, "No page."); }),
               HostError);
  EXPECT_EQ(ui.run([] { return 1; }), 1) << "the thread survives an error";
}

}  // namespace
}  // namespace viewer
