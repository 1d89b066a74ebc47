// The tickmark palette as a user meets it: opened, looked at, its buttons pressed and its fields
// typed into, with the ticks it arms placed on the page.
#include "palettes/tickmark_palette.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "marks/eraser.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "palettes/palette_kit.h"
#include "plugin_fixture.h"
#include "tools/tool_state.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/snapshot.h"
#include "winsys/system.h"

namespace {

using nlohmann::json;
using winsys::ChildSnapshot;
using winsys::Colour;
using winsys::Rect;
using winsys::RectangleOp;
using winsys::TextOp;
using Styles = std::vector<std::string>;

// The exact caption FindPalette matches to pick the palette out from the other top-level windows.
// It is also the title the layout test expects.
constexpr const char* kTitle = "Quillmark Tickmarks";
// The status line shown while no tick is armed. Tests expect it after pressing only a colour,
// after Cancel Tool, after a right-click on the page, after switching to the eraser, and on
// reopening with nothing armed.
constexpr const char* kIdle = "Select a tickmark, then click the PDF to place it.";

// Builds the status line shown while a tick is armed: the code and the meaning joined by a fixed
// separator, followed by the same placing instructions every time. Both catalogue ticks and the
// custom tick use this form.
std::string Armed(const std::string& code, const std::string& meaning) {
  return "Armed: " + code + " \x97 " + meaning +
         ".  Click the page to place.  Right-click cancels.";
}

// Returns null when no window carries the title. If two do, it records a failure, so the reopening
// tests catch a second palette instead of silently using one of them.
HWND FindPalette() {
  HWND found = nullptr;
  for (HWND window : winsys::topLevelWindows()) {
    // GetWindowText truncates to this buffer, so only titles shorter than 64 characters can ever
    // compare equal to kTitle.
    char title[64];
    GetWindowText(window, title, sizeof title);
    if (std::string(title) == kTitle) {
      EXPECT_EQ(found, nullptr) << "two palettes";
      found = window;
    }
  }
  return found;
}

// Each test starts with the sample document loaded and the palette open, with its handle kept in
// palette_. Closing destroys that window, so tests that reopen the palette must fetch the handle
// again with FindPalette.
class TickmarkPaletteTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    OpenTickmarkPalette();
    palette_ = FindPalette();
    ASSERT_NE(palette_, nullptr);
  }

  // Press and Type go through the simulated input layer by dialog id. A failure reports the id.
  void Press(int id) { ASSERT_TRUE(winsys::click(GetDlgItem(palette_, id))) << id; }
  void Type(int id, const char* text) {
    ASSERT_TRUE(winsys::typeText(GetDlgItem(palette_, id), text)) << id;
  }
  // GetDlgItemText cuts anything longer than 255 characters, which is well beyond every text these
  // tests read.
  std::string Text(int id) const {
    char text[256];
    GetDlgItemText(palette_, id, text, sizeof text);
    return text;
  }
  // Control 1205 is the status static at the bottom of the palette.
  std::string Status() const { return Text(1205); }

  // Looks the palette up in the window snapshot by its handle as an integer. If the palette is
  // missing, it records a failure and returns an empty snapshot, so a later Control lookup throws
  // instead of indexing nothing.
  winsys::WindowSnapshot Shown() const {
    for (auto& window : winsys::snapshot()) {
      if (window.handle == reinterpret_cast<std::uintptr_t>(palette_)) return window;
    }
    ADD_FAILURE() << "the palette is not shown";
    return {};
  }
  // Returns the first child with the id. The plain labels all have id 0, so only controls with
  // their own id can be reached this way. An unknown id throws, which ends the test.
  static const ChildSnapshot& Control(const winsys::WindowSnapshot& shown, int id) {
    for (const auto& child : shown.children) {
      if (child.id == id) return child;
    }
    throw std::runtime_error("no control " + std::to_string(id));
  }

  // Clicks the ledger page and answers the annotation it placed.
  json TickPlacedAt(AVDevCoord y) {
    // Saves the document and dumps the ledger page, then takes the last annotation as the one just
    // placed. It returns null json when the page has none, so the caller's .at() fails the test.
    EXPECT_TRUE(host_->click(View(), 100, y));
    const json annots = Annots(SaveAndDump(), kSample.ledger);
    return annots.empty() ? json() : annots.back();
  }

  HWND palette_ = nullptr;
};

// One expected child. Rows are compared against the snapshot children by index, so the list must
// follow the order in which the palette creates its controls.
struct ExpectedControl {
  const char* className;
  int id;
  std::string text;
  Rect rect;
  // Empty styles mark a hidden control. The layout test derives the expected visibility from this.
  Styles styles;
};

// The heading comes first, then one owner-drawn button per catalogue tick, then the fixed controls
// in creation order.
std::vector<ExpectedControl> ExpectedLayout() {
  std::vector<ExpectedControl> rows = {
      {"STATIC", 0, "Select a mark, then click the PDF page.", {12, 10, 362, 28}, {"visible"}}};
  for (int i = 0; i < kTickmarkCount; ++i) {
    // Tick buttons are laid out six to a row, 58 px apart across and 32 px down. For example,
    // index 7 gives i%6=1 and i/6=1, so x=70, y=66 and the box is {70, 66, 122, 92}. The last
    // index, 18, sits on row 3 at y=130 and ends at 156, above the colour radios at 170.
    const int x = 12 + 58 * (i % 6);
    const int y = 34 + 32 * (i / 6);
    // The id is 1100 plus the catalogue index and the caption is the catalogue code.
    // TickButtonTest relies on the same mapping.
    rows.push_back({"BUTTON",
                    1100 + i,
                    TickmarkCatalogue[i].code,
                    {x, y, x + 52, y + 26},
                    {"visible", "ownerdraw"}});
  }
  // Ids 1200 to 1202 are the colour radios in TickColour order, and only the first carries
  // "group", so the three act as one group. Edits 1230 and 1231 hold the custom code and meaning,
  // which are read when Use (1232) is pressed. The hidden label shares the meaning edit's
  // rectangle.
  const std::vector<ExpectedControl> rest = {
      {"BUTTON", 1200, "Red", {12, 170, 72, 192}, {"visible", "group", "autoradio"}},
      {"BUTTON", 1201, "Blue", {78, 170, 138, 192}, {"visible", "autoradio"}},
      {"BUTTON", 1202, "Black", {144, 170, 208, 192}, {"visible", "autoradio"}},
      {"STATIC", 0, "Custom code", {12, 201, 92, 217}, {"visible"}},
      {"EDIT", 1230, "OK", {96, 198, 152, 220}, {"visible", "border", "uppercase", "autohscroll"}},
      // Hidden: it only names the field after it.
      {"STATIC", 0, "Custom meaning", {158, 198, 288, 220}, {}},
      {"EDIT", 1231, "Custom tickmark", {158, 198, 288, 220}, {"visible", "border", "autohscroll"}},
      {"BUTTON", 1232, "Use", {294, 198, 350, 220}, {"visible", "ownerdraw"}},
      {"BUTTON", 1203, "Print Legend", {12, 230, 112, 256}, {"visible", "ownerdraw"}},
      {"BUTTON", 1206, "Cancel Tool", {120, 230, 220, 256}, {"visible", "ownerdraw"}},
      {"BUTTON", 1204, "Close", {228, 230, 308, 256}, {"visible", "ownerdraw"}},
      {"STATIC", 1205, kIdle, {12, 266, 362, 314}, {"visible"}},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

// Checks the window itself and then every child in creation order: class, id, text, box, styles,
// state and font.
TEST_F(TickmarkPaletteTest, OpensAsATopmostToolWindowWithItsControlsInPlace) {
  const auto shown = Shown();
  EXPECT_EQ(shown.className, "WorkQuillmarkPalette");
  EXPECT_EQ(shown.title, kTitle);
  EXPECT_EQ(shown.rect, (Rect{540, 80, 920, 600}));
  EXPECT_EQ(shown.styles,
            (Styles{"caption", "sysmenu", "border", "dlgframe", "toolwindow", "topmost"}));
  EXPECT_TRUE(shown.visible);
  EXPECT_TRUE(shown.active);
  // An owner of 0 means the palette is not owned by the viewer's window.
  EXPECT_EQ(shown.owner, 0u);

  const auto expected = ExpectedLayout();
  // The count is asserted first so the indexed loop below cannot step past either vector.
  ASSERT_EQ(shown.children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ChildSnapshot& child = shown.children[i];
    const ExpectedControl& row = expected[i];
    SCOPED_TRACE("control " + std::to_string(i) + " " + row.text);
    EXPECT_EQ(child.className, row.className);
    EXPECT_EQ(child.id, row.id);
    EXPECT_EQ(child.text, row.text);
    EXPECT_EQ(child.rect, row.rect);
    EXPECT_EQ(child.styles, row.styles);
    // A control is visible exactly when its row lists styles. Only the "Custom meaning" label has
    // none.
    EXPECT_EQ(child.visible, !row.styles.empty());
    EXPECT_TRUE(child.enabled);
    EXPECT_EQ(child.checked, row.id == 1200);  // the colour of new ticks, red at first
    // The font must be present before it is dereferenced, so this asserts rather than expects.
    ASSERT_TRUE(child.font.has_value());
    EXPECT_EQ(child.font->face, "Segoe UI");
    EXPECT_EQ(child.font->height, -13);
    EXPECT_EQ(child.font->weight, 400);
  }
}

// The expected painting of an owner-drawn button: the fill of its rectangle and the colour of its
// caption.
struct ButtonLook {
  int id;
  Colour fill;
  Colour text;
};

TEST_F(TickmarkPaletteTest, WearsTheKitsColours) {
  // The kit's colours: white is the paper of the fields and the caption colour on blue buttons,
  // blue and grey are button fills, and dark is the text colour elsewhere.
  const Colour white{252, 250, 245}, blue{31, 77, 122}, grey{232, 226, 216}, dark{28, 35, 41};
  const auto shown = Shown();
  ASSERT_EQ(shown.background.size(), 1u);
  EXPECT_EQ(std::get<winsys::FillRectOp>(shown.background[0]).colour, (Colour{247, 244, 238}));

  // Use and Print Legend are blue, Cancel Tool and Close are grey, and each of the tick buttons
  // 1100 to 1118 is white with dark text.
  std::vector<ButtonLook> looks = {
      {1232, blue, white}, {1203, blue, white}, {1206, grey, dark}, {1204, grey, dark}};
  for (int id = 1100; id <= 1118; ++id) looks.push_back({id, white, dark});
  for (const ButtonLook& look : looks) {
    SCOPED_TRACE("button " + std::to_string(look.id));
    const auto& painting = Control(shown, look.id).painting;
    // Each owner-drawn button paints exactly two operations: its filled rectangle, then its
    // caption in weight 600.
    ASSERT_EQ(painting.size(), 2u);
    EXPECT_EQ(std::get<RectangleOp>(painting[0]).fill, look.fill);
    EXPECT_EQ(std::get<TextOp>(painting[1]).colour, look.text);
    EXPECT_EQ(std::get<TextOp>(painting[1]).font.weight, 600);
  }
  // Radio buttons and labels sit transparently on the background; the fields are paper white.
  for (int id : {1200, 1201, 1202, 1205}) {
    // The radios and the status line draw transparently with dark text. Their brush is the
    // window's own background colour, so they blend in with it.
    const auto& colours = Control(shown, id).colours;
    ASSERT_TRUE(colours.has_value()) << id;
    EXPECT_TRUE(colours->transparent) << id;
    EXPECT_EQ(colours->text, dark) << id;
    EXPECT_EQ(colours->brush, (Colour{247, 244, 238})) << id;
  }
  for (int id : {1230, 1231}) {
    const auto& colours = Control(shown, id).colours;
    ASSERT_TRUE(colours.has_value()) << id;
    EXPECT_FALSE(colours->transparent) << id;
    EXPECT_EQ(colours->background, white) << id;
    EXPECT_EQ(colours->brush, white) << id;
  }
}

TEST_F(TickmarkPaletteTest, APressedBlueButtonIsDrawnDarker) {
  // The snapshot is taken while the mouse is still held down, so it records the pressed painting:
  // a darker fill in place of blue {31, 77, 122}.
  ASSERT_TRUE(winsys::pressMouse(GetDlgItem(palette_, 1232)));
  const auto shown = Shown();
  // Releasing with false ends the press away from the button, which the check on toolState below
  // depends on.
  winsys::releaseMouse(false);
  const auto& painting = Control(shown, 1232).painting;
  ASSERT_FALSE(painting.empty());
  EXPECT_EQ(std::get<RectangleOp>(painting[0]).fill, (Colour{24, 61, 97}));
  EXPECT_EQ(toolState, ToolState::None);  // released beside the button: nothing was pressed
}

// For each colour, the palette is closed, tickColour is set, and the palette is reopened. The only
// radio checked must be 1200 plus the enum value, so Black, value 2, checks 1202. Red runs last,
// which leaves the default colour behind.
TEST_F(TickmarkPaletteTest, OpensWithTheColourOfNewTicksChecked) {
  for (const TickColour colour : {TickColour::Blue, TickColour::Black, TickColour::Red}) {
    // WM_CLOSE destroys the window, which is why palette_ is fetched again below.
    SendMessage(palette_, WM_CLOSE, 0, 0);
    tickColour = colour;
    OpenTickmarkPalette();
    palette_ = FindPalette();
    ASSERT_NE(palette_, nullptr);
    for (int id = 1200; id <= 1202; ++id) {
      EXPECT_EQ(IsDlgButtonChecked(palette_, id) == BST_CHECKED,
                id == 1200 + static_cast<int>(colour))
          << id;
    }
  }
}

// One button case: its id, the code and meaning expected in the status line, and the Contents of
// the tick it places. For the check mark these differ ("CK" is placed as "v").
struct TickButtonCase {
  int id;
  std::string code;
  std::string meaning;
  std::string contents;  // of the placed tick
};

void PrintTo(const TickButtonCase& c, std::ostream* os) { *os << c.code; }

class TickButtonTest : public TickmarkPaletteTest,
                       public ::testing::WithParamInterface<TickButtonCase> {};

// Pressing a tick button arms the tool with catalogue index id - 1100 and drops any custom tick.
// After a placement the tool stays armed and the status line is unchanged, so the same tick can be
// placed again.
TEST_P(TickButtonTest, ArmsTheToolWithThatTick) {
  const TickButtonCase& c = GetParam();
  Press(c.id);
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(selectedTick, c.id - 1100);
  EXPECT_FALSE(useCustomTick);
  EXPECT_EQ(Status(), Armed(c.code, c.meaning));

  const json tick = TickPlacedAt(100);
  EXPECT_EQ(tick.at("Contents"), c.contents);
  EXPECT_EQ(tick.at("WPCode"), c.code);
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(Status(), Armed(c.code, c.meaning));
}

// Case names are built from the button id, such as "Id1115", because gtest names must be
// alphanumeric and codes like "#" are not.
INSTANTIATE_TEST_SUITE_P(SomeTicks, TickButtonTest,
                         ::testing::Values(TickButtonCase{1100, "F", "Footed", "F"},
                                           TickButtonCase{1103, "TB", "Traced to trial balance",
                                                          "TB"},
                                           TickButtonCase{1115, "CK", "Check / footing tick", "v"},
                                           TickButtonCase{1118, "#", "Recomputed", "#"}),
                         [](const auto& row) { return "Id" + std::to_string(row.param.id); });

// Pressing Black while nothing is armed only changes tickColour. Pressing Blue after arming F
// keeps the tool armed and the status line untouched. The placed tick then carries the blue colour
// text in its DA.
TEST_F(TickmarkPaletteTest, AColourNeitherArmsNorDisarmsAndColoursTheNextTick) {
  Press(1202);
  EXPECT_EQ(tickColour, TickColour::Black);
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(Status(), kIdle);

  Press(1100);
  Press(1201);
  EXPECT_EQ(tickColour, TickColour::Blue);
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(IsDlgButtonChecked(palette_, 1201), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(palette_, 1202), BST_UNCHECKED);
  EXPECT_EQ(Status(), Armed("F", "Footed"));
  EXPECT_EQ(TickPlacedAt(100).at("DA"), "0.120 0.300 0.480 rg /Helv 8 Tf");
}

// The code edit upper-cases what is typed ("fx" is shown as "FX"). Pressing Use copies both edits
// into the settings and arms the custom tick. A later catalogue button switches back to that tick
// but leaves the edits holding the custom text.
TEST_F(TickmarkPaletteTest, UseArmsTheCustomTickInCapitalsUntilACatalogueTickIsPressed) {
  Type(1230, "fx");
  Type(1231, "Fixed asset register");
  EXPECT_EQ(Text(1230), "FX");
  EXPECT_EQ(useCustomTick, false);  // what is typed counts only once "Use" is pressed
  Press(1232);
  EXPECT_STREQ(customCode, "FX");
  EXPECT_STREQ(customMeaning, "Fixed asset register");
  EXPECT_TRUE(useCustomTick);
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(Status(), Armed("FX", "Fixed asset register"));
  const json tick = TickPlacedAt(100);
  EXPECT_EQ(tick.at("WPCode"), "FX");
  EXPECT_EQ(tick.at("WPMeaning"), "Fixed asset register");

  Press(1102);
  EXPECT_FALSE(useCustomTick);
  EXPECT_EQ(Status(), Armed("T", "Traced"));
  EXPECT_EQ(Text(1230), "FX");
  EXPECT_EQ(Text(1231), "Fixed asset register");
}

// Use keeps the first 11 characters of the code and the first 63 of the meaning, so 15 letters
// become "ABCDEFGHIJK".
TEST_F(TickmarkPaletteTest, UseCutsTheFieldsToTheSettingsSizes) {
  const std::string meaning(80, 'm');
  Type(1230, "abcdefghijklmno");
  Type(1231, meaning.c_str());
  Press(1232);
  EXPECT_STREQ(customCode, "ABCDEFGHIJK");
  EXPECT_EQ(std::string(customMeaning), meaning.substr(0, 63));
}

// With F armed, pressing Use with an empty code raises one alert and clears the stored code. The
// meaning typed is still stored. The armed catalogue tick and its status line stay as they were.
TEST_F(TickmarkPaletteTest, UseWithNoCodeAsksForOneAndLeavesTheArmedTickAlone) {
  Press(1100);
  Type(1230, "");
  Type(1231, "Something");
  Press(1232);
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Enter a custom tick code first (e.g. FX)."});
  EXPECT_STREQ(customCode, "");
  EXPECT_STREQ(customMeaning, "Something");  // both fields were read before the check
  EXPECT_FALSE(useCustomTick);
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(Status(), Armed("F", "Footed"));
}

// Each round arms F through the palette and then sets another tool directly, as if it had been
// armed elsewhere. Cancel Tool must disarm any of them and restore the idle line without an alert.
TEST_F(TickmarkPaletteTest, CancelToolDisarmsWhateverIsArmed) {
  for (const ToolState armed : {ToolState::Tickmark, ToolState::Eraser, ToolState::Redact}) {
    Press(1100);
    toolState = armed;
    Press(1206);
    EXPECT_EQ(toolState, ToolState::None) << static_cast<int>(armed);
    EXPECT_EQ(Status(), kIdle);
  }
  EXPECT_TRUE(host_->alerts().empty());
}

// Changes made outside the palette reach the status line: a placement rewrites it from
// selectedTick (index 3 is TB), a right-click on the page disarms and idles it, and arming the
// eraser idles it too.
TEST_F(TickmarkPaletteTest, TheStatusLineFollowsTheToolWhenItChangesElsewhere) {
  Press(1100);
  // The selection changes without the palette (its next placement rewrites the line).
  selectedTick = 3;
  EXPECT_TRUE(host_->click(View(), 100, 100));
  EXPECT_EQ(Status(), Armed("TB", "Traced to trial balance"));
  EXPECT_TRUE(host_->rightClick(View(), 100, 100));
  EXPECT_EQ(Status(), kIdle);
  Press(1100);
  ToggleEraser();
  EXPECT_EQ(Status(), kIdle);
}

// With nothing placed, the legend only alerts. After one TB tick, it writes a heading and one line
// per code in use onto the page, giving three annotations in all.
TEST_F(TickmarkPaletteTest, PrintLegendPrintsWhatWasPlaced) {
  Press(1203);
  EXPECT_EQ(host_->alerts().back(),
            "No tickmarks have been placed yet. Place marks first, then print the legend.");
  Press(1103);
  TickPlacedAt(100);
  Press(1203);
  EXPECT_EQ(host_->alerts().back(), "Tickmark legend printed to the current page.");
  EXPECT_EQ(AnnotCount(kSample.ledger), 3);  // the tick, the heading and one line
}

// closeBox picks the title-bar close box instead of the Close button. armed is the tool set before
// closing and after is the tool expected once the palette is gone.
struct CloseCase {
  const char* description;
  bool closeBox;  // otherwise the "Close" button
  ToolState armed;
  ToolState after;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.description; }

class PaletteCloseTest : public TickmarkPaletteTest,
                         public ::testing::WithParamInterface<CloseCase> {};

// Closing disarms only the tickmark tool; an armed eraser or highlighter stays.
// RefreshTickmarkStatus is called with no palette open, and reopening must show a status line that
// matches whatever tool is left.
TEST_P(PaletteCloseTest, ClosingDisarmsOnlyItsOwnTool) {
  const CloseCase& c = GetParam();
  toolState = c.armed;
  if (c.closeBox) {
    ASSERT_TRUE(winsys::clickCloseBox(palette_));
  } else {
    Press(1204);
  }
  EXPECT_FALSE(IsWindow(palette_));
  EXPECT_EQ(FindPalette(), nullptr);
  EXPECT_EQ(toolState, c.after);
  RefreshTickmarkStatus();  // a palette that is not there is skipped

  OpenTickmarkPalette();  // and it opens again
  palette_ = FindPalette();
  ASSERT_NE(palette_, nullptr);
  EXPECT_EQ(Status(), c.after == ToolState::Tickmark ? Armed("F", "Footed") : kIdle);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PaletteCloseTest,
    ::testing::Values(
        CloseCase{"CloseWithTicksArmed", false, ToolState::Tickmark, ToolState::None},
        CloseCase{"CloseWithTheEraserArmed", false, ToolState::Eraser, ToolState::Eraser},
        CloseCase{"CloseBoxWithTicksArmed", true, ToolState::Tickmark, ToolState::None},
        CloseCase{"CloseBoxWithTheHighlighterArmed", true, ToolState::Highlight,
                  ToolState::Highlight},
        CloseCase{"CloseBoxWithNothingArmed", true, ToolState::None, ToolState::None}),
    [](const auto& row) { return std::string(row.param.description); });

// Each opening refills the edits with "OK" and "Custom tickmark", so text typed without pressing
// Use is lost on close.
TEST_F(TickmarkPaletteTest, WhatWasTypedAndNotUsedIsGoneWhenItOpensAgain) {
  Type(1230, "zz");
  Press(1204);
  OpenTickmarkPalette();
  palette_ = FindPalette();
  ASSERT_NE(palette_, nullptr);
  EXPECT_EQ(Text(1230), "OK");
  EXPECT_EQ(Text(1231), "Custom tickmark");
}

// A bare window procedure for classes the tests register themselves.
LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Another window is created and shown so that it holds the foreground. Opening the palette again
// must then activate the existing palette and not create a second one.
TEST_F(TickmarkPaletteTest, OpeningItAgainBringsTheOpenOneForward) {
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = &PlainProc;
  windowClass.lpszClassName = "PaletteTestOther";
  ASSERT_NE(RegisterClass(&windowClass), 0);
  const HWND other = CreateWindowEx(0, "PaletteTestOther", "Other", WS_CAPTION, 0, 0, 100, 100,
                                    nullptr, nullptr, nullptr, nullptr);
  ShowWindow(other, SW_SHOW);
  ASSERT_EQ(GetForegroundWindow(), other);

  OpenTickmarkPalette();
  EXPECT_EQ(GetForegroundWindow(), palette_);
  EXPECT_EQ(FindPalette(), palette_);  // still the one window

  // The extra window and its class are removed so later tests can register the class name again.
  DestroyWindow(other);
  UnregisterClass("PaletteTestOther", nullptr);
}

TEST_F(TickmarkPaletteTest, UnloadClosesItAndLeavesNothingBehind) {
  // A fresh host before taking the GDI baseline, so the count excludes objects left from the
  // fixture's own palette.
  Restart();
  const std::size_t gdiBefore = winsys::liveGdiObjectCount();
  OpenSampleAndLoad();
  OpenTickmarkPalette();
  palette_ = FindPalette();
  Press(1100);
  ASSERT_TRUE(winsys::pressMouse(GetDlgItem(palette_, 1203)));  // painted while held down
  ASSERT_GT(winsys::liveGdiObjectCount(), gdiBefore);

  // Unloading must destroy the palette, disarm the tool, release every GDI object created since
  // the baseline, clear the background brush and unregister the class.
  host_->unloadPlugIns();
  EXPECT_FALSE(IsWindow(palette_));
  EXPECT_TRUE(winsys::topLevelWindows().empty());
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(winsys::liveGdiObjectCount(), gdiBefore);
  EXPECT_EQ(windowBackgroundBrush, nullptr);
  // The class went with the module's procedure: the name is free again.
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = &PlainProc;
  windowClass.lpszClassName = "WorkQuillmarkPalette";
  EXPECT_NE(RegisterClass(&windowClass), 0);
  EXPECT_TRUE(UnregisterClass("WorkQuillmarkPalette", nullptr));

  // A new load starts afresh and opens the palette again.
  Restart();
  OpenSampleAndLoad();
  OpenTickmarkPalette();
  EXPECT_NE(FindPalette(), nullptr);
}

}  // namespace
