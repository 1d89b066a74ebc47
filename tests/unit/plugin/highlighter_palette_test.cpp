// The highlighter palette as a user meets it: opened, looked at, its colours chosen and the
// highlighter armed, with the highlights it arms placed on the page.
#include "palettes/highlighter_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "marks/eraser.h"
#include "marks/highlighter.h"
#include "palettes/tickmark_palette.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "tools/tool_state.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/snapshot.h"
#include "winsys/system.h"

namespace {

using winsys::ChildSnapshot;
using winsys::Colour;
using winsys::Rect;
using winsys::RectangleOp;
using winsys::TextOp;
using Styles = std::vector<std::string>;

constexpr const char* kTitle = "Quillmark Highlighter";
constexpr const char* kIdle = "Choose a color, click Arm, then click the PDF.";

// The status line the palette shows while the highlighter is armed in the given colour.
std::string Armed(const std::string& word) {
  return "Armed: " + word + " highlight.  Click a word to highlight it.";
}

// Searches every top-level window for the title. A second match is recorded as a test failure, the
// last match is returned, and null means no palette is open.
HWND FindPalette(const char* title = kTitle) {
  HWND found = nullptr;
  for (HWND window : winsys::topLevelWindows()) {
    // GetWindowText truncates to fit the 64-byte buffer, so a title of 64 characters or more could
    // never match.
    char text[64];
    GetWindowText(window, text, sizeof text);
    if (std::string(text) == title) {
      EXPECT_EQ(found, nullptr) << "two palettes";
      found = window;
    }
  }
  return found;
}

class HighlighterPaletteTest : public PlugInTest {
 protected:
  void SetUp() override {
    // Every test starts with the markup sample loaded and the palette open.
    PlugInTest::SetUp();
    OpenAndLoad(MarkupSamplePath());
    Open();
  }
  void TearDown() override {
    // highlightColor is a global that outlives the fixture. It is reset so a colour chosen in one
    // test does not carry into the next.
    highlightColor = HighlightColor::Yellow;
    PlugInTest::TearDown();
  }

  void Open() {
    OpenHighlighterPalette();
    palette_ = FindPalette();
    ASSERT_NE(palette_, nullptr);
  }
  // A click that does not land, for example when GetDlgItem finds no control with that id, fails
  // the test at once.
  void Press(int id) { ASSERT_TRUE(winsys::click(GetDlgItem(palette_, id))) << id; }
  std::string Status() const {
    char text[256];
    // 1285 is the status line, as the control table in the first test shows.
    GetDlgItemText(palette_, 1285, text, sizeof text);
    return text;
  }
  std::vector<int> Checked() const {
    std::vector<int> checked;
    // The three colour radios are 1280 to 1282 (Yellow, Green, Pink). The auto-radio group means
    // at most one should appear here.
    for (int id = 1280; id <= 1282; ++id) {
      if (IsDlgButtonChecked(palette_, id) == BST_CHECKED) checked.push_back(id);
    }
    return checked;
  }

  winsys::WindowSnapshot Shown() const {
    for (auto& window : winsys::snapshot()) {
      // The palette is found in the snapshot by its window handle. If it is absent, the test fails
      // and an empty snapshot is returned.
      if (window.handle == reinterpret_cast<std::uintptr_t>(palette_)) return window;
    }
    ADD_FAILURE() << "the palette is not shown";
    return {};
  }
  static const ChildSnapshot& Control(const winsys::WindowSnapshot& shown, int id) {
    for (const auto& child : shown.children) {
      if (child.id == id) return child;
    }
    // Throws instead of returning a reference to nothing when the id is not among the children.
    throw std::runtime_error("no control " + std::to_string(id));
  }

  // Clicks the middle of "Balance" and answers the colour of the highlight placed there.
  std::vector<double> ColourPlaced() {
    // (80, 703) in points, shifted into 16.16 fixed. It goes through pageToDevice so the click
    // travels the view's own path.
    const AVDevPoint device = host_->pageToDevice(View(), {80 << 16, 703 << 16});
    EXPECT_TRUE(host_->click(View(), device.x, device.y));
    const auto annots = Annots(SaveAndDump(), samples::kMarkupWordsPage);
    // The newest annotation on the words page is the one this click placed.
    return annots.back().at("C").get<std::vector<double>>();
  }

  HWND palette_ = nullptr;
};

struct ExpectedControl {
  const char* className;
  int id;
  std::string text;
  Rect rect;
  Styles styles;
};

TEST_F(HighlighterPaletteTest, OpensAsATopmostToolWindowWithItsControlsInPlace) {
  const auto shown = Shown();
  EXPECT_EQ(shown.className, "VirezovedEzadedovo");
  EXPECT_EQ(shown.title, kTitle);
  EXPECT_EQ(shown.rect, (Rect{540, 260, 860, 440}));
  EXPECT_EQ(shown.styles,
            (Styles{"caption", "sysmenu", "border", "dlgframe", "toolwindow", "topmost"}));
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.owner, 0u);

  const std::vector<ExpectedControl> expected = {
      {"STATIC", 0, "Color", {14, 16, 74, 32}, {"visible"}},
      {"BUTTON", 1280, "Yellow", {70, 14, 140, 34}, {"visible", "group", "autoradio"}},
      {"BUTTON", 1281, "Green", {144, 14, 214, 34}, {"visible", "autoradio"}},
      {"BUTTON", 1282, "Pink", {218, 14, 288, 34}, {"visible", "autoradio"}},
      {"BUTTON", 1283, "Arm highlighter", {14, 50, 144, 78}, {"visible", "ownerdraw"}},
      {"BUTTON", 1284, "Close", {154, 50, 234, 78}, {"visible", "ownerdraw"}},
      {"STATIC", 1285, kIdle, {14, 92, 294, 128}, {"visible"}},
  };
  ASSERT_EQ(shown.children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ChildSnapshot& child = shown.children[i];
    const ExpectedControl& row = expected[i];
    SCOPED_TRACE("control " + row.text);
    EXPECT_EQ(child.className, row.className);
    EXPECT_EQ(child.id, row.id);
    EXPECT_EQ(child.text, row.text);
    EXPECT_EQ(child.rect, row.rect);
    EXPECT_EQ(child.styles, row.styles);
    // Only Yellow (1280) starts checked, matching highlightColor's reset value.
    EXPECT_EQ(child.checked, row.id == 1280);
    ASSERT_TRUE(child.font.has_value());
    EXPECT_EQ(child.font->face, "Segoe UI");
    EXPECT_EQ(child.font->weight, 400);
  }

  // Each owner-drawn button paints exactly a fill rectangle and then its text. Arm is blue with
  // light text, and Close is grey with dark text.
  const Colour light{252, 250, 245}, blue{31, 77, 122}, grey{232, 226, 216}, dark{28, 35, 41};
  for (const auto& [id, fill, text] :
       {std::tuple{1283, blue, light}, std::tuple{1284, grey, dark}}) {
    const auto& painting = Control(shown, id).painting;
    ASSERT_EQ(painting.size(), 2u) << id;
    EXPECT_EQ(std::get<RectangleOp>(painting[0]).fill, fill) << id;
    EXPECT_EQ(std::get<TextOp>(painting[1]).colour, text) << id;
  }
}

// Choosing Pink while armed keeps the highlighter armed and updates the line. Pink's green
// component is 0.72, and Green's red component is 0.72, as the placed highlights show.
TEST_F(HighlighterPaletteTest, ArmingSaysTheColourAndAColourChangeKeepsItArmed) {
  Press(1283);
  EXPECT_EQ(toolState, ToolState::Highlight);
  EXPECT_EQ(Status(), Armed("yellow"));
  Press(1282);
  EXPECT_EQ(highlightColor, HighlightColor::Pink);
  EXPECT_EQ(toolState, ToolState::Highlight);
  EXPECT_EQ(Checked(), std::vector<int>{1282});
  EXPECT_EQ(Status(), Armed("pink"));
  const std::vector<double> pink = ColourPlaced();
  ASSERT_EQ(pink.size(), 3u);
  EXPECT_NEAR(pink[1], 0.72, 1e-4);
  Press(1281);
  EXPECT_EQ(Status(), Armed("green"));
  EXPECT_NEAR(ColourPlaced()[0], 0.72, 1e-4);
  EXPECT_EQ(toolState, ToolState::Highlight);
}

// Without Arm, a colour only changes highlightColor; the tool and the status line stay idle.
TEST_F(HighlighterPaletteTest, AColourAloneDoesNotArm) {
  Press(1281);
  EXPECT_EQ(highlightColor, HighlightColor::Green);
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(Status(), kIdle);
}

TEST_F(HighlighterPaletteTest, ReopenedItShowsTheRememberedColourAndTheArmedState) {
  Press(1282);
  // Close (1284) keeps the chosen colour. Since toolState is then set directly, the reopened
  // palette must read both values at the time it opens.
  Press(1284);
  EXPECT_EQ(FindPalette(), nullptr);
  EXPECT_EQ(highlightColor, HighlightColor::Pink);
  toolState = ToolState::Highlight;  // armed again from outside
  Open();
  EXPECT_EQ(Checked(), std::vector<int>{1282});
  EXPECT_EQ(Status(), Armed("pink"));

  // Asked to open again, the open one comes forward.
  OpenHighlighterPalette();
  EXPECT_EQ(FindPalette(), palette_);
}

// Either way of closing disarms the highlighter. An armed eraser or tickmark tool is left as it
// was.
TEST_F(HighlighterPaletteTest, ClosingDisarmsOnlyTheHighlighter) {
  struct Case {
    bool closeBox;
    ToolState armed;
    ToolState after;
  };
  const Case cases[] = {{false, ToolState::Highlight, ToolState::None},
                        {true, ToolState::Highlight, ToolState::None},
                        {false, ToolState::Eraser, ToolState::Eraser},
                        {true, ToolState::Tickmark, ToolState::Tickmark}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.armed)) + (c.closeBox ? " close box" : ""));
    toolState = c.armed;
    if (c.closeBox) {
      ASSERT_TRUE(winsys::clickCloseBox(palette_));
    } else {
      Press(1284);
    }
    EXPECT_EQ(FindPalette(), nullptr);
    EXPECT_EQ(toolState, c.after);
    RefreshHighlighterStatus();  // a palette that is not there is skipped
    // Reopened at the end of each case so the next case has a palette to close.
    Open();
  }
}

TEST_F(HighlighterPaletteTest, TheStatusLineFollowsTheToolWhenItChangesElsewhere) {
  Press(1283);
  // A right click in the view disarms the highlighter, and the status line goes back to the idle
  // text.
  EXPECT_TRUE(host_->rightClick(View(), 100, 100));
  EXPECT_EQ(Status(), kIdle);
  Press(1283);
  // Toggling the eraser on replaces the highlighter and refreshes the line. The second toggle
  // turns it back off before the next arming.
  ToggleEraser();
  EXPECT_EQ(Status(), kIdle);
  ToggleEraser();
  // Arming another tool is not a refresh: the line keeps its text until the next one.
  Press(1283);
  OpenTickmarkPalette();
  // Button 1100 of the tickmark palette arms the tickmark tool.
  ASSERT_TRUE(winsys::click(GetDlgItem(FindPalette("Quillmark Tickmarks"), 1100)));
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(Status(), Armed("yellow"));
}

}  // namespace
