// The built-in controls as a user meets them: buttons, radio groups, edits and list boxes.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "window_test_support.h"
#include "winsys/input.h"

namespace winsys_test {
namespace {

// Gives every test a visible captioned palette made in SetUp. button() adds visible BUTTON
// children to it, and checks() reads back which ids are checked.
class ButtonTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    palette_ = topLevel("Palette", WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  }
  HWND button(int id, DWORD style, const char* text = "") {
    return child(palette_, "BUTTON", id, WS_VISIBLE | style, text);
  }
  // Maps each id to whether IsDlgButtonChecked answers BST_CHECKED, so an indeterminate or missing
  // button reads as false.
  std::map<int, bool> checks(std::initializer_list<int> ids) {
    std::map<int, bool> states;
    for (int id : ids) states[id] = IsDlgButtonChecked(palette_, id) == BST_CHECKED;
    return states;
  }
  HWND palette_ = nullptr;
};

// Two groups, each opened by WS_GROUP: 1200 to 1203, with a static between, and 1052 onward.
// Clicking Black unchecks Blue but not Manual, which is a BS_RADIOBUTTON, nor Scientific in the
// other group. Clicking Simple then unchecks only Scientific.
TEST_F(ButtonTest, AnAutomaticRadioButtonUnchecksOnlyTheAutomaticRadiosOfItsGroup) {
  button(1200, BS_AUTORADIOBUTTON | WS_GROUP, "Red");
  button(1201, BS_AUTORADIOBUTTON, "Blue");
  HWND black = button(1202, BS_AUTORADIOBUTTON, "Black");
  child(palette_, "STATIC", 0, WS_VISIBLE, "Custom code");
  button(1203, BS_RADIOBUTTON, "Manual");
  HWND simple = button(1052, BS_AUTORADIOBUTTON | WS_GROUP, "Simple");
  button(1053, BS_AUTORADIOBUTTON, "Scientific");
  CheckDlgButton(palette_, 1201, BST_CHECKED);
  CheckDlgButton(palette_, 1203, BST_CHECKED);
  CheckDlgButton(palette_, 1053, BST_CHECKED);

  winsys::click(black);
  EXPECT_EQ(
      checks({1200, 1201, 1202, 1203, 1052, 1053}),
      (std::map<int, bool>{
          {1200, false}, {1201, false}, {1202, true}, {1203, true}, {1052, false}, {1053, true}}));
  winsys::click(simple);
  EXPECT_EQ(checks({1202, 1052, 1053}),
            (std::map<int, bool>{{1202, true}, {1052, true}, {1053, false}}));
  winsys::click(black);  // clicking the checked one keeps it checked
  EXPECT_TRUE(IsDlgButtonChecked(palette_, 1202));
}

// With no WS_GROUP anywhere, the palette's first child opens the group, so clicking 2 unchecks 1.
TEST_F(ButtonTest, AGroupWithoutAStartingStyleBeginsAtTheFirstChild) {
  HWND first = button(1, BS_AUTORADIOBUTTON);
  HWND second = button(2, BS_AUTORADIOBUTTON);
  winsys::click(first);
  winsys::click(second);
  EXPECT_EQ(checks({1, 2}), (std::map<int, bool>{{1, false}, {2, true}}));
}

TEST_F(ButtonTest, TheParentHearsOfTheClickAfterTheCheckChanged) {
  HWND blue = button(1201, BS_AUTORADIOBUTTON | WS_GROUP, "Blue");
  HWND twoWay = button(1213, BS_AUTOCHECKBOX, "Two-way");
  std::vector<std::pair<int, UINT>> seen;
  // Reads the check state while the WM_COMMAND is being handled, which shows the change is made
  // before the parent is told. The auto check box toggles, giving 1 and then 0.
  behave([&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND) {
      seen.emplace_back(LOWORD(wParam), IsDlgButtonChecked(window, LOWORD(wParam)));
    }
    return std::nullopt;
  });
  winsys::click(blue);
  winsys::click(twoWay);
  winsys::click(twoWay);
  EXPECT_EQ(seen, (std::vector<std::pair<int, UINT>>{{1201, 1}, {1213, 1}, {1213, 0}}));
  // received() is the fixture's message log. The first command carries BN_CLICKED in its high word
  // and the button's own handle as lParam.
  auto commands = received(WM_COMMAND);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
  EXPECT_EQ(reinterpret_cast<HWND>(commands[0].lParam), blue);
}

// Owner-drawn, so the test sees the bare state bits. Pressing sets BST_PUSHED and BST_FOCUS and
// sends no command; the command comes only on release, when BST_PUSHED clears.
TEST_F(ButtonTest, APushButtonShowsPressedWhileTheMouseIsDownAndTakesTheFocus) {
  HWND use = button(1232, BS_OWNERDRAW, "Use");
  ASSERT_TRUE(winsys::pressMouse(use));
  EXPECT_EQ(SendMessage(use, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  EXPECT_EQ(GetFocus(), use);
  EXPECT_TRUE(received(WM_COMMAND).empty());
  EXPECT_TRUE(winsys::releaseMouse());
  EXPECT_EQ(SendMessage(use, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS));
  EXPECT_EQ(received(WM_COMMAND).size(), 1u);
  EXPECT_FALSE(winsys::releaseMouse());  // nothing pending
}

TEST_F(ButtonTest, ReleasingBesideTheButtonClicksNothing) {
  HWND check = button(1054, BS_AUTOCHECKBOX, "Click numbers");
  winsys::pressMouse(check);
  // false releases the mouse away from the button. The press state clears, but the check box keeps
  // its old state and the parent hears nothing.
  winsys::releaseMouse(false);
  EXPECT_FALSE(IsDlgButtonChecked(palette_, 1054));
  EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0) & static_cast<LRESULT>(BST_PUSHED), 0);
  EXPECT_TRUE(received(WM_COMMAND).empty());
}

// A plain push button ignores BM_SETCHECK, while BM_CLICK goes through the whole click and yields
// one WM_COMMAND.
TEST_F(ButtonTest, PushButtonsHaveNoCheckAndBmClickClicks) {
  HWND close = button(1204, BS_PUSHBUTTON, "Close");
  SendMessage(close, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessage(close, BM_GETCHECK, 0, 0), 0);
  SendMessage(close, BM_CLICK, 0, 0);
  EXPECT_EQ(received(WM_COMMAND).size(), 1u);
}

// click still answers true when the handler destroys the palette. The button goes with its parent,
// and nothing is left active.
TEST_F(ButtonTest, AParentThatDestroysItselfOnTheCommandTakesItsButtonsAlong) {
  HWND close = button(1204, BS_OWNERDRAW, "Close");
  behave([](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && LOWORD(wParam) == 1204) {
      DestroyWindow(window);
      return 0;
    }
    return std::nullopt;
  });
  EXPECT_TRUE(winsys::click(close));
  EXPECT_FALSE(IsWindow(palette_));
  EXPECT_FALSE(IsWindow(close));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(ButtonTest, HiddenOrDisabledButtonsTakeNoClick) {
  // Made with child() directly and so without WS_VISIBLE, unlike the buttons that button() makes.
  HWND hidden = child(palette_, "BUTTON", 1, BS_PUSHBUTTON);
  HWND disabled = button(2, BS_PUSHBUTTON);
  EnableWindow(disabled, FALSE);
  EXPECT_FALSE(winsys::click(hidden));
  EXPECT_FALSE(winsys::click(disabled));
  EXPECT_TRUE(received(WM_COMMAND).empty());
}

// CheckRadioButton checks 1343 and unchecks the other ids from 1342 to 1344. 1345 lies outside the
// range and stays checked.
TEST_F(ButtonTest, CheckRadioButtonChecksOneOfARangeOfIds) {
  for (int id : {1342, 1343, 1344}) button(id, BS_AUTORADIOBUTTON);
  button(1345, BS_AUTOCHECKBOX);
  CheckDlgButton(palette_, 1345, BST_CHECKED);
  EXPECT_TRUE(CheckRadioButton(palette_, 1342, 1344, 1343));
  EXPECT_EQ(checks({1342, 1343, 1344, 1345}),
            (std::map<int, bool>{{1342, false}, {1343, true}, {1344, false}, {1345, true}}));
}

// One row of the typing table: the edit style to add, the text set at creation, what typeText
// sends (\n for a line break, \b for backspace) and the text expected afterwards.
struct TypingCase {
  const char* what;
  DWORD style;
  const char* before;
  const char* typed;
  const char* after;
};

class TypingTest : public WindowTest, public ::testing::WithParamInterface<TypingCase> {};

// typeText also gives the edit the focus, which the last check requires for every row.
TEST_P(TypingTest, TypingReplacesTheTextAsTheEditsStylesAllow) {
  const TypingCase& c = GetParam();
  HWND palette = topLevel("Palette", WS_CAPTION | WS_VISIBLE);
  HWND edit = child(palette, "EDIT", 1230, WS_VISIBLE | WS_BORDER | c.style, c.before);
  ASSERT_TRUE(winsys::typeText(edit, c.typed));
  EXPECT_EQ(textOf(edit), c.after);
  EXPECT_EQ(GetFocus(), edit);
}

// Each row's what string becomes the test name through testName. The rows cover filtering by
// ES_NUMBER, case folding by ES_UPPERCASE, ES_READONLY keeping even an empty typing from clearing
// the text, and line breaks kept as CR LF only in multi-line edits.
INSTANTIATE_TEST_SUITE_P(
    Edits, TypingTest,
    ::testing::Values(
        TypingCase{"plain", ES_AUTOHSCROLL, "old", "Tick", "Tick"},
        TypingCase{"upper case", ES_UPPERCASE, "", "fx", "FX"},
        TypingCase{"upper case of accented letters", ES_UPPERCASE, "", "\xE9t\xE9 \xDF\xFF",
                   "\xC9T\xC9 \xDF\x9F"},
        TypingCase{"digits only", ES_NUMBER, "", "1a2.3-", "123"},
        TypingCase{"digits only keeps the old text when nothing fits", ES_NUMBER, "5", "x", "5"},
        TypingCase{"read-only", ES_READONLY, "0", "123", "0"},
        TypingCase{"read-only is not emptied", ES_READONLY, "0", "", "0"},
        TypingCase{"empty text clears", 0, "old", "", ""},
        TypingCase{"multi-line keeps CR LF", ES_MULTILINE | ES_AUTOVSCROLL, "", "one\ntwo",
                   "one\r\ntwo"},
        TypingCase{"single line drops line breaks", 0, "", "one\ntwo", "onetwo"},
        TypingCase{"backspace removes a whole line break", ES_MULTILINE, "", "a\n\b", "a"},
        TypingCase{"backspace", 0, "", "abc\b", "ab"}),
    [](const auto& param) { return testName(param.param.what); });

using EditTest = WindowTest;

// SetWindowText bypasses the typing filters, so "fx" stays lower case in an ES_UPPERCASE |
// ES_NUMBER edit. Only the single-line edit sends EN_CHANGE for it; the multi-line one stays
// silent there, yet reports each character typed into it.
TEST_F(EditTest, TextSetFromOutsideIsKeptAsGivenAndSingleLineEditsReportChanges) {
  HWND palette = topLevel("Palette", WS_CAPTION | WS_VISIBLE);
  HWND code = child(palette, "EDIT", 1230, WS_VISIBLE | ES_UPPERCASE | ES_NUMBER);
  HWND note = child(palette, "EDIT", 1240, WS_VISIBLE | ES_MULTILINE);
  clearLog();
  SetWindowText(code, "fx");
  SetWindowText(note, "a\r\nb");
  EXPECT_EQ(textOf(code), "fx");
  auto changes = received(WM_COMMAND);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].wParam, MAKEWPARAM(1230, EN_CHANGE));
  EXPECT_EQ(reinterpret_cast<HWND>(changes[0].lParam), code);

  clearLog();
  winsys::typeText(note, "xy");
  EXPECT_EQ(received(WM_COMMAND).size(), 2u);  // one per typed character
}

// pressKey on the palette reaches the edit that the click focused. Return adds CR LF, Shift+A
// types A, backspace removes it, and an unshifted B types b, giving "Note\r\nb".
TEST_F(EditTest, KeysTypeIntoTheFocusedEdit) {
  HWND palette = topLevel("Palette", WS_CAPTION | WS_VISIBLE);
  HWND edit = child(palette, "EDIT", 1240, WS_VISIBLE | ES_MULTILINE, "Note");
  winsys::click(edit);
  winsys::pressKey(palette, VK_RETURN);
  winsys::pressKey(palette, 'A', true);
  winsys::pressKey(palette, VK_BACK);
  winsys::pressKey(palette, 'B');
  EXPECT_EQ(textOf(edit), "Note\r\nb");
}

// typeText refuses a STATIC and leaves its text as it was.
TEST_F(EditTest, OnlyEditsCanBeTypedInto) {
  HWND palette = topLevel("Palette", WS_CAPTION | WS_VISIBLE);
  HWND label = child(palette, "STATIC", 1205, WS_VISIBLE, "Status");
  EXPECT_FALSE(winsys::typeText(label, "x"));
  EXPECT_EQ(textOf(label), "Status");
}

using ListBoxTest = WindowTest;

// An empty list box rejects LB_SETTOPINDEX, and a null string is not added. The out-of-range index
// 3 of items 0..2 gives LB_ERR for both LB_GETTEXT and LB_SETTOPINDEX, leaving the top index at 2.
// LB_RESETCONTENT empties the list and sets the top index back to 0.
TEST_F(ListBoxTest, ItemsAreAddedCountedResetAndScrolledTo) {
  HWND calculator = topLevel("Calculator", WS_CAPTION | WS_VISIBLE);
  HWND tape = child(calculator, "LISTBOX", 1002, WS_VISIBLE | WS_BORDER | WS_VSCROLL);
  EXPECT_EQ(SendMessage(tape, LB_SETTOPINDEX, 0, 0), LB_ERR);
  for (const char* line : {"12 +", "30 =", "42 *"}) {
    SendMessage(tape, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  EXPECT_EQ(SendMessage(tape, LB_ADDSTRING, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(tape, LB_GETCOUNT, 0, 0), 3);
  std::array<char, 16> line{};
  EXPECT_EQ(SendMessage(tape, LB_GETTEXTLEN, 1, 0), 4);
  EXPECT_EQ(SendMessage(tape, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line.data())), 4);
  EXPECT_STREQ(line.data(), "30 =");
  EXPECT_EQ(SendMessage(tape, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(line.data())), LB_ERR);

  EXPECT_EQ(SendMessage(tape, LB_SETTOPINDEX, 2, 0), 0);
  EXPECT_EQ(SendMessage(tape, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessage(tape, LB_SETTOPINDEX, 3, 0), LB_ERR);
  EXPECT_EQ(SendMessage(tape, LB_GETTOPINDEX, 0, 0), 2);

  SendMessage(tape, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(tape, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(tape, LB_GETTOPINDEX, 0, 0), 0);
}

// LB_ADDSTRING answers the index where the item landed. Unsorted items append at 0, 1 and 2, while
// the sorted list puts Apple before pear (0) and fig between them (1).
TEST_F(ListBoxTest, UnsortedListsKeepTheOrderOfAddingAndSortedOnesSort) {
  HWND window = topLevel();
  HWND unsorted = child(window, "LISTBOX", 1, WS_VISIBLE);
  HWND sorted = child(window, "LISTBOX", 2, WS_VISIBLE | LBS_SORT);
  std::vector<LRESULT> unsortedAt;
  std::vector<LRESULT> sortedAt;
  for (const char* item : {"pear", "Apple", "fig"}) {
    unsortedAt.push_back(SendMessage(unsorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)));
    sortedAt.push_back(SendMessage(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)));
  }
  EXPECT_EQ(unsortedAt, (std::vector<LRESULT>{0, 1, 2}));
  EXPECT_EQ(sortedAt, (std::vector<LRESULT>{0, 0, 1}));
  std::array<char, 8> first{};
  SendMessage(sorted, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first.data()));
  EXPECT_STREQ(first.data(), "Apple");
}

using FontMessageTest = WindowTest;

// Each control class starts with no font and then answers whatever WM_SETFONT gave it. The
// top-level test window keeps none even after WM_SETFONT.
TEST_F(FontMessageTest, ControlsKeepTheirFontAndPlainWindowsHaveNone) {
  HWND window = topLevel();
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const char* className : {"STATIC", "EDIT", "BUTTON", "LISTBOX"}) {
    HWND control = child(window, className, 1);
    EXPECT_EQ(SendMessage(control, WM_GETFONT, 0, 0), 0) << className;
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessage(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font)) << className;
    DestroyWindow(control);
  }
  SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(SendMessage(window, WM_GETFONT, 0, 0), 0);
}

}  // namespace
}  // namespace winsys_test
