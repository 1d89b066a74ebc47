// Gestures run by the session with the real plug-in: every one that cannot be made answers the
// person's message and changes nothing; the zoom stays where the page can be shown whole.
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "winsys/json.h"
#include "winsys/snapshot.h"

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

// The windows in a state are written again only after the window system counted a change. After
// each gesture of a person's work with the real plug-in's windows (palettes opened, tools armed,
// clicks on the page, fields typed into, keys, windows moved and closed), the state shows the
// windows as a fresh snapshot shows them: a change the count missed would show here.
TEST_F(SessionTest, EveryStateShowsTheWindowsAsTheyAreNow) {
  // Read while the UI thread waits for the next gesture, as the window system is not shared.
  const auto fresh = [] { return json(winsys::snapshot()); };
  const auto check = [&](const Gesture& gesture, const std::string& what) {
    EXPECT_EQ(session_.gesture(gesture), std::nullopt) << what;
    const json windows = state()["windows"];
    EXPECT_TRUE(windows == fresh()) << "after " << what;
  };
  const std::vector<std::string> palettes = {
      "Tickmark Palette", "Sign-off",    "Cross-Reference", "Stamps",
      "Review Note",      "Highlighter", "Redact...",       "Scientific Calculator"};
  for (const auto& title : palettes) check(ChooseMenuItem{title}, title);
  for (const auto& window : json(state()["windows"])) {
    const auto handle = window["handle"].get<std::uintptr_t>();
    const auto name = window["title"].get<std::string>();
    check(MoveWindow{handle, 40, 60}, "moving " + name);
    for (const auto& child : window["children"]) {
      const int id = child["id"].get<int>();
      const auto kind = child["kind"].get<std::string>();
      const auto& styles = child["styles"];
      const auto has = [&](const char* style) {
        return std::find(styles.begin(), styles.end(), style) != styles.end();
      };
      if (kind == "edit" && !has("readonly") && child["enabled"] == true) {
        check(TypeText{handle, id, "AB"}, "typing into " + name);
      } else if (kind == "button" && (has("autoradio") || has("autocheckbox")) &&
                 child["visible"] == true && child["enabled"] == true) {
        check(PressControl{handle, id}, "pressing " + child["text"].get<std::string>());
      }
    }
    check(PressKey{handle, '7', false}, "a key in " + name);
  }
  // The tickmark tool armed from its palette, then ticks on the page.
  check(ChooseMenuItem{"Tickmark Palette"}, "the tickmark palette again");
  for (const auto& window : json(state()["windows"])) {
    if (window["title"] != "Quillmark Tickmarks") continue;
    for (const auto& child : window["children"]) {
      if (child["text"] == "TB") {
        check(PressControl{window["handle"].get<std::uintptr_t>(), child["id"].get<int>()},
              "arming TB");
      }
    }
  }
  bool armed = false;
  for (const auto& window : json(state()["windows"])) {
    for (const auto& child : window["children"]) {
      armed = armed || child["text"].get<std::string>().starts_with("Armed: TB");
    }
  }
  EXPECT_TRUE(armed) << "the palette's status line says the tool is armed";
  check(PageMouse{{200, 200}, {200, 200}}, "a tick");
  check(PageMouse{{220, 260}, {220, 260}}, "another tick");
  check(PageRightClick{{10, 10}}, "a right click that puts the tool down");
  for (const auto& window : json(state()["windows"])) {
    if (window["visible"] == true) {
      const auto handle = window["handle"].get<std::uintptr_t>();
      check(CloseWindow{handle}, "closing " + window["title"].get<std::string>());
    }
  }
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
