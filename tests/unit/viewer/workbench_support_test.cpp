// What a person's front-end needs of the host: the select tool (select, move, delete any
// annotation when no handler takes the press), dialogs answered by the front-end, page images
// drawn again only for the page that changed, and the UI thread that owns the host.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pdf_fixture.h"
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
  const auto before = host_.pageTiles(view_, 100).tiles;
  EXPECT_FALSE(host_.mouseGesture(view_, kOnSquare, {kOnSquare.x + 100, kOnSquare.y + 300}));
  const auto moved = host_.selection(view_);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->left, 400);
  EXPECT_EQ(moved->top, 452);
  EXPECT_NE(host_.pageTiles(view_, 100).tiles, before) << "the moved page is drawn again";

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

TEST_F(SelectToolTest, OnlyTilesThatChangedAreDrawnAgain) {
  const Host::PageTiles first = host_.pageTiles(view_, 100);
  host_.mouseGesture(view_, kOnSquare, kOnSquare);
  EXPECT_EQ(host_.pageTiles(view_, 100).tiles, first.tiles) << "a selection draws nothing";
  host_.deleteSelection(view_);
  // The square lay at x 300..420, y 152..202: in the second tile of the first row alone.
  const Host::PageTiles now = host_.pageTiles(view_, 100);
  ASSERT_EQ(now.tiles.size(), first.tiles.size());
  for (std::size_t i = 0; i < now.tiles.size(); ++i) {
    EXPECT_EQ(now.tiles[i] != first.tiles[i], i == 1) << "tile " << i;
  }
}

// Two pages cropped to (36, 36)-(576, 756), shown 540 x 720 with the crop box's top-left corner
// at device (0, 0): on page 1 a mark and the block of three lines grouped with it, a reply that is
// not grouped, links to page 2 by /Dest and by a GoTo action, and a link to a web page.
class PageBoxTest : public ::testing::Test {
 protected:
  static std::string object(std::size_t index) {
    return std::to_string(testing::annotationObject(2, index)) + " 0 R";
  }
  static std::string square(const char* rect, const std::string& extra = "") {
    return std::string("<< /Type /Annot /Subtype /Square /Rect ") + rect + " " + extra + " >>";
  }
  void SetUp() override {
    path_ = testing::scratchDir() / "page-box.pdf";
    testing::PageLayout first = testing::croppedPage({36, 36, 576, 756});
    first.annotations = {
        square("[100 600 200 620]"),  // 0: the block's first line, device y 136..156
        square("[100 580 200 600]", "/IRT " + object(0) + " /RT /Group"),
        square("[100 560 200 580]", "/IRT " + object(0) + " /RT /Group"),
        square("[300 600 340 620]", "/IRT " + object(0)),  // a reply, not of the block
        "<< /Type /Annot /Subtype /Link /Rect [100 400 200 420] /Border [0 0 0] /Dest [6 0 R /XYZ "
        "null null null] >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 400 400 420] /A << /S /GoTo /D [6 0 R /Fit] >> "
        ">>",
        "<< /Type /Annot /Subtype /Link /Rect [100 300 200 320] /A << /S /URI /URI "
        "(https://example.com/) >> >>",
    };
    testing::writePdf(path_, {first, testing::croppedPage({36, 36, 576, 756})});
    doc_ = host_.openDocument(path_);
    view_ = host_.pageView(doc_);
  }
  // Device y of a page y on these pages: the crop box's top is at 756.
  static AVDevCoord deviceY(int pageY) { return static_cast<AVDevCoord>(756 - pageY); }
  static AVDevCoord deviceX(int pageX) { return static_cast<AVDevCoord>(pageX - 36); }

  Host host_;
  std::filesystem::path path_;
  AVDoc doc_ = nullptr;
  AVPageView view_ = nullptr;
};

TEST_F(PageBoxTest, AClickOnALinkShowsItsPageAndADragMovesIt) {
  struct Case {
    const char* what;
    AVDevPoint press;
    AVDevPoint release;
    int pageAfter;
  };
  const Case cases[] = {
      {"a /Dest", {deviceX(150), deviceY(410)}, {deviceX(150), deviceY(410)}, 1},
      {"a GoTo action, the hand shaking by 2 pixels",
       {deviceX(350), deviceY(410)},
       {deviceX(352), deviceY(412)},
       1},
      {"a web page: selected, not followed",
       {deviceX(150), deviceY(310)},
       {deviceX(150), deviceY(310)},
       0},
      {"a link dragged", {deviceX(150), deviceY(410)}, {deviceX(150), deviceY(380)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.showPage(view_, 0);
    EXPECT_FALSE(host_.mouseGesture(view_, c.press, c.release));
    EXPECT_EQ(host_.currentPage(view_), c.pageAfter);
    EXPECT_EQ(host_.selection(view_).has_value(), c.pageAfter == 0);
  }
  const auto dragged = host_.selection(view_);
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->top, deviceY(420) + 30) << "the dragged link moved down by 30";
}

TEST_F(PageBoxTest, AMarkDraggedPastAnEdgeStopsAtThePageBox) {
  struct Case {
    const char* what;
    AVDevPoint release;  // the press is on the reply at (300, 600)-(340, 620)
    AVDevRect kept;
  };
  const AVDevPoint press{deviceX(320), deviceY(610)};
  const Case cases[] = {
      {"past the top and the right",
       {deviceX(900), deviceY(990)},
       {deviceX(536), deviceY(756), deviceX(576), deviceY(736)}},
      {"past the bottom and the left",
       {deviceX(-400), deviceY(-400)},
       {deviceX(36), deviceY(56), deviceX(76), deviceY(36)}},
      {"inside",
       {deviceX(330), deviceY(600)},
       {deviceX(310), deviceY(610), deviceX(350), deviceY(590)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.closeDocument(doc_);
    doc_ = host_.openDocument(path_);
    view_ = host_.pageView(doc_);
    host_.mouseGesture(view_, press, c.release);
    const auto kept = host_.selection(view_);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->left, c.kept.left);
    EXPECT_EQ(kept->top, c.kept.top);
    EXPECT_EQ(kept->right, c.kept.right);
    EXPECT_EQ(kept->bottom, c.kept.bottom);
  }
}

TEST_F(PageBoxTest, AGroupedBlockIsSelectedMovedAndDeletedAsOne) {
  // Pressed on its last line, the block moves up past the top: it stops with its first line
  // at the crop box's top and its lines as they stood to each other.
  host_.mouseGesture(view_, {deviceX(150), deviceY(570)}, {deviceX(150), deviceY(900)});
  const auto block = host_.selection(view_);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->top, deviceY(756));
  EXPECT_EQ(block->bottom, deviceY(696)) << "three lines of 20 points";
  EXPECT_EQ(block->left, deviceX(100));
  EXPECT_EQ(block->right, deviceX(200));
  // The reply is not of the block: where it was.
  host_.mouseGesture(view_, {deviceX(320), deviceY(610)}, {deviceX(320), deviceY(610)});
  const auto reply = host_.selection(view_);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->top, deviceY(620));

  host_.mouseGesture(view_, {deviceX(150), deviceY(746)}, {deviceX(150), deviceY(746)});
  EXPECT_TRUE(host_.deleteSelection(view_));
  for (int y : {746, 726, 706}) {
    host_.mouseGesture(view_, {deviceX(150), deviceY(y)}, {deviceX(150), deviceY(y)});
    EXPECT_FALSE(host_.selection(view_)) << "nothing left at " << y;
  }
  host_.mouseGesture(view_, {deviceX(320), deviceY(610)}, {deviceX(320), deviceY(610)});
  EXPECT_TRUE(host_.selection(view_)) << "the reply stays";
}

TEST_F(PageBoxTest, ADocumentHasUnsavedChangesFromAMoveUntilItIsSaved) {
  EXPECT_FALSE(host_.hasUnsavedChanges(doc_));
  (void)host_.pageTiles(view_, 100);
  EXPECT_FALSE(host_.hasUnsavedChanges(doc_)) << "drawing the page changes nothing";
  host_.mouseGesture(view_, {deviceX(320), deviceY(610)}, {deviceX(320), deviceY(610)});
  EXPECT_FALSE(host_.hasUnsavedChanges(doc_)) << "a selection is no change";
  host_.mouseGesture(view_, {deviceX(320), deviceY(610)}, {deviceX(330), deviceY(610)});
  EXPECT_TRUE(host_.hasUnsavedChanges(doc_));
  host_.save(doc_);
  EXPECT_FALSE(host_.hasUnsavedChanges(doc_));
  host_.mouseGesture(view_, {deviceX(330), deviceY(610)}, {deviceX(340), deviceY(610)});
  host_.saveAs(doc_, testing::scratchDir() / "page-box-copy.pdf");
  EXPECT_FALSE(host_.hasUnsavedChanges(doc_));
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
