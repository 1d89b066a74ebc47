// Gestures run by the session with the real plug-in: every one that cannot be made answers the
// person's message and changes nothing; the zoom stays where the page can be shown whole.
#include "session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pdf_fixture.h"

namespace workbench {
namespace {

using nlohmann::json;
using namespace gestures;

// A letter page and a strip 20,000 points wide, which 16-bit device space holds up to 163 %
// (its image stays small, so that the test draws it quickly).
std::filesystem::path writeDocument() {
  viewer::testing::PageLayout wide;
  wide.mediaBox = {0, 0, 20000, 100};
  const auto path = std::filesystem::path(::testing::TempDir()) / "workbench_session.pdf";
  viewer::testing::writePdf(path, {{}, wide});
  return path;
}

class SessionTest : public ::testing::Test {
 protected:
  json state() const { return json::parse(session_.published().state); }
  json view() const { return state()["view"]; }

  Session session_{{writeDocument()}, QM_PLUGINS_DIR};
};

TEST_F(SessionTest, GesturesThatCannotBeMadeSaySoAndChangeNothing) {
  ASSERT_EQ(session_.gesture(ChooseMenuItem{"Tickmark Palette"}), std::nullopt);
  const json palette = state()["windows"][0];
  ASSERT_EQ(palette["title"], "Quillmark Tickmarks");
  const auto handle = palette["handle"].get<std::uintptr_t>();
  const int button = palette["children"][0]["id"].get<int>();
  const std::uintptr_t gone = handle + 1000;
  const int largest = view()["largestZoom"].get<int>();
  const std::string largestText = std::to_string(largest);

  struct Case {
    Gesture gesture;
    std::string error;
  };
  const std::vector<Case> cases = {
      {ChooseMenuItem{"No Such Item"}, "There is no menu item \"No Such Item\"."},
      {ChooseMenuItem{"\xe4\xb8\x80"}, "No such menu item."},  // no Windows-1252 form
      {ChooseMenuItem{"Caf\xc3\xa9"}, "There is no menu item \"Caf\xc3\xa9\"."},
      {PressToolButton{"\xe4\xb8\x80"}, "No such button."},
      {PressToolButton{"Nothing"}, "There is no toolbar button \"Nothing\"."},
      {ActivateDocument{1}, "No such document."},
      {ShowPage{2}, "The document has no page 3."},
      {ShowPage{-1}, "The document has no page 0."},
      {SetZoom{largest + 1}, "This page can be shown at up to " + largestText + "%."},
      {SetZoom{0}, "The zoom must be between 1% and 6400%."},
      {PressControl{gone, button}, "That window is no longer open."},
      {PressControl{handle, 99999}, "That control is no longer there."},
      {TypeText{handle, button, "x"}, "Only a text field takes typing."},
      {TypeText{handle, button, "\xe4\xb8\x80"},
       "The text has a character that cannot be used here."},
      {PressKey{gone, 13, false}, "That window is no longer open."},
      {CloseWindow{gone}, "That window is no longer open."},
      {MoveWindow{gone, 1, 1}, "That window is no longer open."},
  };
  const json before = state();
  for (const Case& c : cases) {
    EXPECT_EQ(session_.gesture(c.gesture), c.error) << c.error;
    const json after = state();
    EXPECT_EQ(after["error"], c.error);
    EXPECT_EQ(after["view"], before["view"]) << c.error;
    EXPECT_EQ(after["windows"], before["windows"]) << c.error;
  }
}

TEST_F(SessionTest, ZoomStopsWhereTheWidePageCanBeShownWhole) {
  // A letter page's image reaches 32 million pixels at 812 %.
  EXPECT_EQ(view()["largestZoom"], 812);
  ASSERT_EQ(session_.gesture(SetZoom{400}), std::nullopt);
  ASSERT_EQ(session_.gesture(ShowPage{1}), std::nullopt);
  json shown = view();
  const int largest = shown["largestZoom"].get<int>();
  EXPECT_EQ(largest, 163);
  EXPECT_EQ(shown["zoom"], largest) << "turned to the wide page, the zoom came down";
  EXPECT_EQ(shown["width"], 32600);
  ASSERT_EQ(session_.gesture(SetZoom{150}), std::nullopt);
  ASSERT_EQ(session_.gesture(StepZoom{true}), std::nullopt);
  EXPECT_EQ(view()["zoom"], largest) << "between the steps 150 and 200";
  ASSERT_EQ(session_.gesture(StepZoom{true}), std::nullopt);
  EXPECT_EQ(view()["zoom"], largest);
  ASSERT_EQ(session_.gesture(StepZoom{false}), std::nullopt);
  EXPECT_EQ(view()["zoom"], 150);
}

TEST(SessionWithoutDocuments, GesturesOnAPageSayThereIsNone) {
  Session session({}, QM_PLUGINS_DIR);
  for (const Gesture& gesture :
       std::vector<Gesture>{PageMouse{{1, 1}, {1, 1}}, PageRightClick{{1, 1}}, DeleteSelection{},
                            ShowPage{0}, SetZoom{100}, StepZoom{true}, Save{}, SaveAs{}}) {
    EXPECT_EQ(session.gesture(gesture), "No document is open.") << gesture.index();
  }
  EXPECT_EQ(session.cursorAt({1, 1}), "host");
}

}  // namespace
}  // namespace workbench
