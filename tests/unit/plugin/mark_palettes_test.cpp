// The cross-reference, sign-off, review-note and stamp palettes as a user meets them: opened,
// looked at, their fields typed into and their buttons pressed.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "marks/cross_references.h"
#include "marks/review_notes.h"
#include "marks/sign_offs.h"
#include "marks/stamps.h"
#include "palettes/cross_reference_palette.h"
#include "palettes/review_note_palette.h"
#include "palettes/sign_off_palette.h"
#include "palettes/stamp_palette.h"
#include "plugin_fixture.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"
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

// Colours the painting checks compare against. kWhite is the fill of white buttons, the caption
// colour on blue ones and the background of edit fields. kBlue and kGrey are button fills. kDark
// is the text of white and grey buttons and of plain labels. The palette background, {247, 244,
// 238}, is written out where it is checked.
const Colour kWhite{252, 250, 245}, kBlue{31, 77, 122}, kGrey{232, 226, 216}, kDark{28, 35, 41};

// Compares every top-level window's caption with the title and returns the match, or nullptr when
// none is found. A second match records a failure but the later window is still returned. The
// caption is read into 64 bytes, so at most 63 characters are compared.
HWND FindWindowTitled(const std::string& title) {
  HWND found = nullptr;
  for (HWND window : winsys::topLevelWindows()) {
    char text[64];
    GetWindowText(window, text, sizeof text);
    if (title == text) {
      EXPECT_EQ(found, nullptr) << "two windows " << title;
      found = window;
    }
  }
  return found;
}

// Looks the window up in the current snapshot by its handle, taken as an integer, and returns a
// copy. An unshown window throws, which fails the test rather than letting it check an empty
// snapshot.
winsys::WindowSnapshot Shown(HWND window) {
  for (auto& shown : winsys::snapshot()) {
    if (shown.handle == reinterpret_cast<std::uintptr_t>(window)) return shown;
  }
  throw std::runtime_error("the window is not shown");
}

// Returns the first child with that id. Several labels share id 0, so asking for 0 always yields
// the first of them.
const ChildSnapshot& Control(const winsys::WindowSnapshot& shown, int id) {
  for (const auto& child : shown.children) {
    if (child.id == id) return child;
  }
  throw std::runtime_error("no control " + std::to_string(id));
}

// Reads the control's current text into 300 bytes; anything longer is cut to 299 characters.
std::string Text(HWND window, int id) {
  char text[300];
  GetDlgItemText(window, id, text, sizeof text);
  return text;
}

// One expected child of a palette. Rows are compared by position with the snapshot's children, so
// they must stay in the order the controls are created. Only the two-way checkbox and the Preparer
// radio are expected checked.
struct ExpectedControl {
  const char* className;
  int id;
  std::string text;
  Rect rect;
  Styles styles;
  bool checked = false;
};

// Everything one palette is expected to show. The three button lists group owner-drawn buttons by
// their fill, and fields lists the edit controls. tool is the state the palette arms, and closeId
// is its Close button. The last entry of controls must be the status line, which the disarm test
// reads.
struct PaletteCase {
  const char* name;
  void (*open)();
  const char* className;
  const char* title;
  Rect rect;
  std::vector<ExpectedControl> controls;
  std::vector<int> blueButtons;
  std::vector<int> whiteButtons;
  std::vector<int> greyButtons;
  std::vector<int> fields;  // edit controls: paper white
  ToolState tool;
  int closeId;
};

// Used by googletest to print a parameter, so failure messages show the palette's name instead of
// raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

// Stamp buttons run five to a row, 62 apart across and 32 apart down, each 56 by 26. For example,
// i = 7 gives x = 12 + 62 * 2 = 136 and y = 34 + 32 * 1 = 66, so the rect is {136, 66, 192, 92}.
// Ids count up from 1250. The heading ends "page" while the status line ends "PDF".
std::vector<ExpectedControl> StampControls() {
  std::vector<ExpectedControl> rows = {
      {"STATIC", 0, "Select a stamp, then click the page.", {12, 10, 342, 28}, {"visible"}}};
  for (int i = 0; i < kStampCount; ++i) {
    const int x = 12 + 62 * (i % 5);
    const int y = 34 + 32 * (i / 5);
    rows.push_back(
        {"BUTTON", 1250 + i, StampTable[i].code, {x, y, x + 56, y + 26}, {"visible", "ownerdraw"}});
  }
  rows.push_back({"BUTTON", 1270, "Close", {12, 138, 92, 164}, {"visible", "ownerdraw"}});
  rows.push_back(
      {"STATIC", 1271, "Select a stamp, then click the PDF.", {12, 172, 342, 212}, {"visible"}});
  return rows;
}

// The same ids the stamp buttons get, 1250 up to 1250 + kStampCount - 1; every stamp is expected
// painted white.
std::vector<int> StampIds() {
  std::vector<int> ids;
  for (int i = 0; i < kStampCount; ++i) ids.push_back(1250 + i);
  return ids;
}

// Built once as a static and handed to ValuesIn; each row's name becomes the test's suffix.
const std::vector<PaletteCase>& Palettes() {
  static const std::vector<PaletteCase> cases = {
      {"CrossReference",
       &OpenCrossReferencePalette,
       "DuvirazidODar",
       "Quillmark Cross-Reference",
       {540, 120, 900, 400},
       {{"STATIC", 0, "This workpaper", {14, 16, 154, 32}, {"visible"}},
        {"EDIT", 1210, "TB-1", {160, 14, 330, 36}, {"visible", "border", "autohscroll"}},
        {"STATIC", 0, "See workpaper", {14, 46, 154, 62}, {"visible"}},
        {"EDIT", 1211, "A-1", {160, 44, 330, 66}, {"visible", "border", "autohscroll"}},
        {"STATIC", 0, "Dest. page (optional)", {14, 76, 154, 92}, {"visible"}},
        {"EDIT", 1212, "", {160, 74, 230, 96}, {"visible", "border", "number"}},
        {"BUTTON",
         1213,
         "Two-way (place return ref on dest page)",
         {14, 108, 324, 128},
         {"visible", "autocheckbox"},
         true},
        {"BUTTON", 1214, "Place on page", {14, 142, 134, 170}, {"visible", "ownerdraw"}},
        {"BUTTON", 1215, "Close", {144, 142, 224, 170}, {"visible", "ownerdraw"}},
        {"STATIC",
         1216,
         "Fill the indexes, click Place, then click the PDF.",
         {14, 180, 334, 228},
         {"visible"}}},
       {1214},
       {},
       {1215},
       {1210, 1211, 1212},
       ToolState::CrossReference,
       1215},
      {"SignOff",
       &OpenSignOffPalette,
       "VirazevidUvovAro",
       "Quillmark Sign-off",
       {540, 160, 900, 420},
       {{"STATIC", 0, "Initials", {14, 16, 94, 32}, {"visible"}},
        {"EDIT", 1220, "", {100, 14, 180, 36}, {"visible", "border", "uppercase"}},
        {"BUTTON",
         1221,
         "Preparer (P)",
         {14, 48, 154, 68},
         {"visible", "group", "autoradio"},
         true},
        {"BUTTON", 1222, "Reviewer (R)", {14, 70, 154, 90}, {"visible", "autoradio"}},
        {"BUTTON", 1223, "Partner (PT)", {14, 92, 154, 112}, {"visible", "autoradio"}},
        {"BUTTON", 1224, "Place on page", {14, 122, 134, 150}, {"visible", "ownerdraw"}},
        {"BUTTON", 1233, "Print summary", {144, 122, 254, 150}, {"visible", "ownerdraw"}},
        {"BUTTON", 1225, "Close", {264, 122, 334, 150}, {"visible", "ownerdraw"}},
        {"STATIC",
         1226,
         "Enter initials, choose a role, then Place.",
         {14, 162, 334, 202},
         {"visible"}}},
       {1224, 1233},
       {},
       {1225},
       {1220},
       ToolState::SignOff,
       1225},
      {"ReviewNote",
       &OpenReviewNotePalette,
       "ZodovizodEriz",
       "Quillmark Review Note",
       {540, 200, 920, 430},
       {{"STATIC", 0, "Note text", {14, 12, 134, 28}, {"visible"}},
        {"EDIT",
         1240,
         "",
         {14, 32, 354, 112},
         {"visible", "border", "multiline", "autovscroll", "wantreturn"}},
        {"BUTTON", 1241, "Place on page", {14, 122, 134, 150}, {"visible", "ownerdraw"}},
        {"BUTTON", 1242, "Close", {144, 122, 224, 150}, {"visible", "ownerdraw"}},
        {"STATIC",
         1243,
         "Type the note, click Place, then click the PDF.",
         {14, 158, 354, 186},
         {"visible"}}},
       {1241},
       {},
       {1242},
       {1240},
       ToolState::Note,
       1242},
      {"Stamps",
       &OpenStampPalette,
       "RaderuzezOdide",
       "Quillmark Stamps",
       {540, 220, 900, 500},
       StampControls(),
       {},
       // The stamps are choices, white; Close is a plain button, grey like every other Close.
       StampIds(),
       {1270},
       {},
       ToolState::Stamp,
       1270},
  };
  return cases;
}

// Each test starts with the sample loaded and the palette opened and found by its title. A failed
// ASSERT in SetUp stops googletest from running the test body with a null palette_.
class MarkPaletteTest : public PlugInTest, public ::testing::WithParamInterface<PaletteCase> {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    GetParam().open();
    palette_ = FindWindowTitled(GetParam().title);
    ASSERT_NE(palette_, nullptr);
  }

  HWND palette_ = nullptr;
};

// Checks the window and then each child in order. A font height of -13 is a character height in
// the LOGFONT sense, and weight 400 is the normal weight.
TEST_P(MarkPaletteTest, OpensAsATopmostToolWindowWithItsControlsInPlace) {
  const PaletteCase& c = GetParam();
  const auto shown = Shown(palette_);
  EXPECT_EQ(shown.className, c.className);
  EXPECT_EQ(shown.title, c.title);
  EXPECT_EQ(shown.rect, c.rect);
  EXPECT_EQ(shown.styles,
            (Styles{"caption", "sysmenu", "border", "dlgframe", "toolwindow", "topmost"}));
  EXPECT_TRUE(shown.visible);
  EXPECT_TRUE(shown.active);
  EXPECT_EQ(shown.owner, 0u);

  ASSERT_EQ(shown.children.size(), c.controls.size());
  for (std::size_t i = 0; i < c.controls.size(); ++i) {
    const ChildSnapshot& child = shown.children[i];
    const ExpectedControl& row = c.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " " + row.text);
    EXPECT_EQ(child.className, row.className);
    EXPECT_EQ(child.id, row.id);
    EXPECT_EQ(child.text, row.text);
    EXPECT_EQ(child.rect, row.rect);
    EXPECT_EQ(child.styles, row.styles);
    EXPECT_TRUE(child.visible);
    EXPECT_TRUE(child.enabled);
    EXPECT_EQ(child.checked, row.checked);
    ASSERT_TRUE(child.font.has_value());
    EXPECT_EQ(child.font->face, "Segoe UI");
    EXPECT_EQ(child.font->height, -13);
    EXPECT_EQ(child.font->weight, 400);
  }
}

// The window background is one fill. Each owner-drawn button paints exactly two steps: a filled
// rectangle, then its own caption at weight 600.
TEST_P(MarkPaletteTest, WearsTheKitsColours) {
  const PaletteCase& c = GetParam();
  const auto shown = Shown(palette_);
  ASSERT_EQ(shown.background.size(), 1u);
  EXPECT_EQ(std::get<winsys::FillRectOp>(shown.background[0]).colour, (Colour{247, 244, 238}));

  const auto expectButtons = [&](const std::vector<int>& ids, Colour fill, Colour text) {
    for (const int id : ids) {
      SCOPED_TRACE("button " + std::to_string(id));
      const auto& painting = Control(shown, id).painting;
      ASSERT_EQ(painting.size(), 2u);
      EXPECT_EQ(std::get<RectangleOp>(painting[0]).fill, fill);
      EXPECT_EQ(std::get<TextOp>(painting[1]).colour, text);
      EXPECT_EQ(std::get<TextOp>(painting[1]).text, Control(shown, id).text);
      EXPECT_EQ(std::get<TextOp>(painting[1]).font.face, "Segoe UI");
      EXPECT_EQ(std::get<TextOp>(painting[1]).font.weight, 600);
    }
  };
  expectButtons(c.blueButtons, kBlue, kWhite);
  expectButtons(c.whiteButtons, kWhite, kDark);
  expectButtons(c.greyButtons, kGrey, kDark);

  // Labels, checkboxes and radios must draw transparently in dark text over a brush of the
  // background colour. "ownerdraw" is always listed last in a row's styles, so testing the last
  // style is enough to skip owner-drawn buttons.
  for (const auto& row : c.controls) {
    if (row.className == std::string("EDIT")) continue;
    if (row.styles.back() == "ownerdraw") continue;
    const auto& colours = Control(shown, row.id).colours;
    ASSERT_TRUE(colours.has_value()) << row.text;
    EXPECT_TRUE(colours->transparent) << row.text;
    EXPECT_EQ(colours->text, kDark) << row.text;
    EXPECT_EQ(colours->brush, (Colour{247, 244, 238})) << row.text;
  }
  // Edit fields, unlike labels, draw opaque on paper white.
  for (const int id : c.fields) {
    const auto& colours = Control(shown, id).colours;
    ASSERT_TRUE(colours.has_value()) << id;
    EXPECT_FALSE(colours->transparent) << id;
    EXPECT_EQ(colours->background, kWhite) << id;
    EXPECT_EQ(colours->brush, kWhite) << id;
  }
}

// A second open must reuse the window and bring it forward. FindWindowTitled would also record a
// failure if two windows carried the title.
TEST_P(MarkPaletteTest, OpeningItAgainKeepsTheOneWindow) {
  GetParam().open();
  EXPECT_EQ(FindWindowTitled(GetParam().title), palette_);
  EXPECT_EQ(GetForegroundWindow(), palette_);
}

// Runs both closing routes in each order. With another tool armed (Eraser), closing must leave it
// armed. With the palette's own tool armed, closing must disarm it. The palette is reopened after
// each close so the next step has a window.
TEST_P(MarkPaletteTest, ClosingDisarmsItsOwnToolOnly) {
  const PaletteCase& c = GetParam();
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Close button");
    toolState = ToolState::Eraser;
    if (closeBox) {
      ASSERT_TRUE(winsys::clickCloseBox(palette_));
    } else {
      ASSERT_TRUE(winsys::click(GetDlgItem(palette_, c.closeId)));
    }
    EXPECT_FALSE(IsWindow(palette_));
    EXPECT_EQ(toolState, ToolState::Eraser);

    c.open();
    palette_ = FindWindowTitled(c.title);
    ASSERT_NE(palette_, nullptr);
    toolState = c.tool;
    if (closeBox) {
      ASSERT_TRUE(winsys::click(GetDlgItem(palette_, c.closeId)));
    } else {
      ASSERT_TRUE(winsys::clickCloseBox(palette_));
    }
    EXPECT_EQ(toolState, ToolState::None);
    c.open();
    palette_ = FindWindowTitled(c.title);
    ASSERT_NE(palette_, nullptr);
  }
}

// The status line is the last control. After arming and a refresh it differs from the idle text. A
// right-click on the page disarms, and the idle text must come back with no further explicit
// refresh.
TEST_P(MarkPaletteTest, ADisarmElsewhereRewritesTheStatusLine) {
  const PaletteCase& c = GetParam();
  const int statusId = c.controls.back().id;
  const std::string idle = c.controls.back().text;
  toolState = c.tool;
  RefreshAllStatus();
  EXPECT_NE(Text(palette_, statusId), idle);
  EXPECT_TRUE(host_->rightClick(View(), 100, 100));
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(Text(palette_, statusId), idle);
}

// After unloading, no top-level window may remain and the tool must be disarmed. RegisterClass
// fails for a class name still registered, so success shows the plug-in unregistered it. The class
// is unregistered again afterwards.
TEST_P(MarkPaletteTest, UnloadClosesItAndFreesItsClass) {
  const PaletteCase& c = GetParam();
  toolState = c.tool;
  host_->unloadPlugIns();
  EXPECT_FALSE(IsWindow(palette_));
  EXPECT_TRUE(winsys::topLevelWindows().empty());
  EXPECT_EQ(toolState, ToolState::None);
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = &DefWindowProc;
  windowClass.lpszClassName = c.className;
  EXPECT_NE(RegisterClass(&windowClass), 0);
  EXPECT_TRUE(UnregisterClass(c.className, nullptr));
}

INSTANTIATE_TEST_SUITE_P(EachPalette, MarkPaletteTest, ::testing::ValuesIn(Palettes()),
                         [](const auto& row) { return std::string(row.param.name); });

// --- what each palette does with what the user gives it ----------------------------------------

class PaletteUseTest : public PlugInTest {
 protected:
  // Only the sample is loaded here; each test opens the palettes it needs.
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
  }

  // EXPECT rather than ASSERT, so a missing window is returned as nullptr and later steps fail on
  // it.
  HWND Open(void (*open)(), const char* title) {
    open();
    const HWND window = FindWindowTitled(title);
    EXPECT_NE(window, nullptr) << title;
    return window;
  }
  // An ASSERT inside these void helpers only leaves the helper; the test goes on after a failed
  // press or typing.
  void Press(HWND window, int id) { ASSERT_TRUE(winsys::click(GetDlgItem(window, id))) << id; }
  void Type(HWND window, int id, const char* text) {
    ASSERT_TRUE(winsys::typeText(GetDlgItem(window, id), text)) << id;
  }
};

// Cases: "" gives 0, no page; "007" drops the leading zeros; 2147483647, the largest int32, is
// kept; one more overflows to 0; "12a" keeps only the digits, giving 12.
TEST_F(PaletteUseTest, TheDestinationPageFieldGivesTheSettingsANumberOrNone) {
  const HWND palette = Open(&OpenCrossReferencePalette, "Quillmark Cross-Reference");
  struct Row {
    const char* typed;
    std::int32_t page;
  };
  // The field takes digits only; a number the settings cannot hold names no page.
  for (const Row& row : {Row{"", 0}, Row{"7", 7}, Row{"007", 7}, Row{"2147483647", 2147483647},
                         Row{"2147483648", 0}, Row{"999999999999999", 0}, Row{"12a", 12}}) {
    SCOPED_TRACE(row.typed);
    Type(palette, 1212, row.typed);
    // Each row reads the palette again, so destPage reflects only the text just typed.
    ReadCrossReferencePalette();
    EXPECT_EQ(xrefSettings.destPage, row.page);
  }
}

// The two-way box starts checked, so the first Place reads "two-way" and pressing the box turns it
// off. An emptied page field shows "text only". Pressing Place rewrites the status each time, and
// no step may raise an alert.
TEST_F(PaletteUseTest, CrossReferenceStatusFollowsThePageAndTheReturnChoice) {
  const HWND palette = Open(&OpenCrossReferencePalette, "Quillmark Cross-Reference");
  Type(palette, 1212, "5");
  Press(palette, 1214);
  EXPECT_EQ(toolState, ToolState::CrossReference);
  EXPECT_EQ(Text(palette, 1216),
            "Armed: TB-1  ->  A-1 (page 5), two-way.  Click the page to place.");
  Press(palette, 1213);
  Press(palette, 1214);
  EXPECT_EQ(Text(palette, 1216), "Armed: TB-1  ->  A-1 (page 5).  Click the page to place.");
  Type(palette, 1212, "");
  Press(palette, 1214);
  EXPECT_EQ(Text(palette, 1216), "Armed: TB-1  ->  A-1 (text only).  Click the page to place.");
  EXPECT_TRUE(host_->alerts().empty());
}

// The field's uppercase style turns "mk" into "MK". Emptying it and pressing Print summary rereads
// the fields while the tool stays armed. The status then shows "(no initials)", and the click only
// alerts, adding nothing to the sign-off log.
TEST_F(PaletteUseTest, SignOffEmptiedWhileArmedSaysSoAndAsksAtTheClick) {
  const HWND palette = Open(&OpenSignOffPalette, "Quillmark Sign-off");
  Press(palette, 1222);
  Type(palette, 1220, "mk");
  Press(palette, 1224);
  EXPECT_STREQ(signOffSettings.role, "R");
  EXPECT_STREQ(signOffSettings.initials, "MK");
  Type(palette, 1220, "");
  Press(palette, 1233);  // reads the fields, then prints the summary
  EXPECT_EQ(toolState, ToolState::SignOff);
  RefreshAllStatus();
  EXPECT_EQ(Text(palette, 1226),
            "Armed: R / (no initials).  Click the page to place.  Right-click cancels.");
  EXPECT_TRUE(host_->click(View(), 100, 100));
  EXPECT_EQ(host_->alerts(),
            (std::vector<std::string>{"Sign-off summary printed to the current page.",
                                      "Enter initials before placing a sign-off."}));
  EXPECT_EQ(SignOffLogOf(PdDoc()).count, 0);
}

// Close reads the fields, storing "PT". On reopening, the initials come back but the radios are
// reset to Preparer.
TEST_F(PaletteUseTest, SignOffReopensWithTheInitialsAndThePreparerChecked) {
  HWND palette = Open(&OpenSignOffPalette, "Quillmark Sign-off");
  Press(palette, 1223);
  Type(palette, 1220, "jd");
  Press(palette, 1225);
  EXPECT_STREQ(signOffSettings.role, "PT");
  palette = Open(&OpenSignOffPalette, "Quillmark Sign-off");
  EXPECT_EQ(Text(palette, 1220), "JD");
  EXPECT_EQ(IsDlgButtonChecked(palette, 1221), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(palette, 1223), BST_UNCHECKED);
}

// The edit control stores a typed newline as "\r\n". Close keeps the text although Place was never
// pressed, and the tool stays disarmed.
TEST_F(PaletteUseTest, ANoteIsKeptWithItsLineBreaksEvenWhenNeverArmed) {
  HWND palette = Open(&OpenReviewNotePalette, "Quillmark Review Note");
  Type(palette, 1240, "one\ntwo");
  Press(palette, 1242);
  EXPECT_STREQ(noteSettings.text, "one\r\ntwo");
  EXPECT_EQ(toolState, ToolState::None);
  palette = Open(&OpenReviewNotePalette, "Quillmark Review Note");
  EXPECT_EQ(Text(palette, 1240), "one\r\ntwo");
}

// A stamp's index is its id minus 1250, so 1258 gives 8 and 1260 gives 10. Choosing another stamp
// while armed switches the index without disarming, and Close leaves the index as it was.
TEST_F(PaletteUseTest, AnotherStampSwitchesWithoutDisarming) {
  const HWND palette = Open(&OpenStampPalette, "Quillmark Stamps");
  Press(palette, 1258);
  EXPECT_EQ(toolState, ToolState::Stamp);
  EXPECT_EQ(stampSettings.stampIndex, 8);
  EXPECT_EQ(Text(palette, 1271), "Armed: DRAFT \x97 Draft.  Click the page to place.");
  Press(palette, 1260);
  EXPECT_EQ(toolState, ToolState::Stamp);
  EXPECT_EQ(stampSettings.stampIndex, 10);
  EXPECT_EQ(Text(palette, 1271), "Armed: CONF \x97 Confidential.  Click the page to place.");
  Press(palette, 1270);
  EXPECT_EQ(stampSettings.stampIndex, 10);
}

// The stamp palette, held in tick, keeps its armed text after the cross-reference tool takes over.
// Only RefreshAllStatus rewrites it, back to its idle line.
TEST_F(PaletteUseTest, ArmingAnotherToolLeavesAPalettesStatusUntilTheNextRefresh) {
  const HWND tick = Open(&OpenStampPalette, "Quillmark Stamps");
  Press(tick, 1250);
  const HWND xref = Open(&OpenCrossReferencePalette, "Quillmark Cross-Reference");
  Press(xref, 1214);
  EXPECT_EQ(toolState, ToolState::CrossReference);
  EXPECT_EQ(Text(tick, 1271), "Armed: OK \x97 Okay.  Click the page to place.");
  RefreshAllStatus();
  EXPECT_EQ(Text(tick, 1271), "Select a stamp, then click the PDF.");
}

}  // namespace
