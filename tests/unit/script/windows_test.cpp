// Window commands and checks against real windows of the window system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/winsys.h"
#include "session.h"

namespace script {
namespace {

using testing::av;

// Control ids shared by every palette. control() places each one at 10 + 25 * id pixels down, so
// id 1 sits at y 35 and id 6 at y 160, and no two overlap at a height of 22.
constexpr int kPushButton = 1;
constexpr int kCheckBox = 2;
constexpr int kCodeEdit = 3;  // upper case
constexpr int kStatus = 4;
constexpr int kDisabledButton = 5;
constexpr int kNotesEdit = 6;  // multi-line

// Filled by paletteProc whichever palette received the message. SetUp clears both vectors, so each
// test sees only messages from its own runs.
std::vector<int> commands;
std::vector<int> keysDown;

// Each command is told as an alert, as a palette's buttons tell what they did.
LRESULT paletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the id of the sending control. The alert lets a script check a press
  // with expect alert.
  if (message == WM_COMMAND) {
    commands.push_back(LOWORD(wParam));
    av().AVAlertNote(("command " + std::to_string(LOWORD(wParam))).c_str());
    return 0;
  }
  // Key presses are only recorded; they still fall through to DefWindowProc.
  if (message == WM_KEYDOWN) keysDown.push_back(static_cast<int>(wParam));
  // Destroying the window here is what makes close followed by expect no-window pass. Returning 0
  // keeps DefWindowProc from also handling the close.
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowCommandsTest : public testing::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    commands.clear();
    keysDown.clear();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = paletteProc;
    windowClass.lpszClassName = "ScriptTestPalette";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    // Only behind_ gets WS_SYSMENU. The refusal case that closes "Ticker" relies on front_ having
    // no close box.
    behind_ = palette("Tick", WS_CAPTION | WS_SYSMENU);
    front_ = palette("Ticker \xE9", WS_CAPTION);
  }

  // Makes a captioned, visible, top-level palette at 10,10, 300 by 200 pixels, holding all six
  // controls.
  static HWND palette(const char* title, DWORD style) {
    HWND window = CreateWindowEx(0, "ScriptTestPalette", title, style | WS_VISIBLE, 10, 10, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    control(window, "BUTTON", kPushButton, BS_PUSHBUTTON, "Go");
    control(window, "BUTTON", kCheckBox, BS_AUTOCHECKBOX, "Blue");
    control(window, "EDIT", kCodeEdit, ES_UPPERCASE | ES_AUTOHSCROLL, "");
    control(window, "STATIC", kStatus, 0, "Ready \x97 go");
    control(window, "BUTTON", kDisabledButton, BS_PUSHBUTTON | WS_DISABLED, "Off");
    control(window, "EDIT", kNotesEdit, ES_MULTILINE | ES_WANTRETURN, "");
    return window;
  }

  // The child's id travels in the HMENU argument, as child windows take it. The returned handle is
  // dropped because controls are found by id afterwards.
  static void control(HWND parent, const char* className, int id, DWORD style, const char* text) {
    CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 25 * id, 100, 22,
                   parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                   nullptr);
  }

  // Reads at most 255 bytes plus the terminator, so a longer text comes back cut short.
  static std::string textOf(HWND window, int id) {
    char buffer[256] = {};
    GetDlgItemText(window, id, buffer, sizeof buffer);
    return buffer;
  }

  HWND behind_ = nullptr;
  HWND front_ = nullptr;
};

TEST_F(WindowCommandsTest, ATitleNamesTheWindowItEqualsBeforeOneItBegins) {
  ASSERT_TRUE(
      run("press 1 in \"Tick\"\n"
          "press 1 in \"Ticker\"\n"
          "expect alert \"command 1\"\n"
          "expect alert \"command 1\"\n"))
      << err();
  EXPECT_EQ(commands, (std::vector<int>{kPushButton, kPushButton}));
  // Each press went to its own window: the check box of each toggles separately.
  ASSERT_TRUE(
      run("press 2 in \"Ticker é\"\n"
          "expect checked 2 in \"Ticker é\"\n"
          "expect unchecked 2 in \"Tick\"\n"))
      << err();
  // The script's own checks are repeated here straight through the window system, so a runner bug
  // in expect cannot hide a wrong toggle.
  EXPECT_EQ(IsDlgButtonChecked(front_, kCheckBox), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(behind_, kCheckBox), BST_UNCHECKED);
}

TEST_F(WindowCommandsTest, TypingAppliesTheEditsStylesAndSpeaksWindows1252) {
  ASSERT_TRUE(
      run("type 3 \"fx café\" in \"Tick\"\n"
          "expect text 3 \"FX CAFÉ\" in \"Tick\"\n"
          "type 6 \"one\\ntwo\" in \"Tick\"\n"
          "expect text 6 \"one\\ntwo\" in \"Tick\"\n"
          "expect text 4 \"Ready — go\" in \"Tick\"\n"))
      << err();
  // The edit's upper-case style also applies to text a script types, and the control holds single
  // bytes rather than the script's UTF-8.
  EXPECT_EQ(textOf(behind_, kCodeEdit), "FX CAF\xC9");
  // The multi-line edit stores the script's newline as a carriage return plus line feed, while the
  // script's expect text still compares it as a plain newline.
  EXPECT_EQ(textOf(behind_, kNotesEdit), "one\r\ntwo");
  // Typing an empty string clears the edit rather than being refused.
  ASSERT_TRUE(run("type 3 \"\" in \"Tick\"\nexpect text 3 \"\" in \"Tick\"\n")) << err();
}

TEST_F(WindowCommandsTest, KeysGoToTheFocusAndTheCloseBoxClosesTheWindow) {
  ASSERT_TRUE(
      run("key Esc in \"Ticker\"\n"
          "key 0x41 shift in \"Ticker\"\n"
          "close \"Tick\"\n"
          "expect no-window \"Tick \"\n"
          "expect window \"Tic\"\n"))
      << err();
  // Esc reaches the focus as VK_ESCAPE, and 0x41 with shift arrives as 'A'. A script key is
  // recorded as exactly one WM_KEYDOWN.
  EXPECT_EQ(keysDown, (std::vector<int>{VK_ESCAPE, 'A'}));
  EXPECT_FALSE(IsWindow(behind_));
  // Neither keys nor close raise an alert, so the transcript stays empty.
  EXPECT_EQ(out(), "");
}

TEST_F(WindowCommandsTest, AHiddenWindowIsNotThere) {
  // Hiding front_ is enough for the run to treat it as absent, while behind_ is still found.
  ShowWindow(front_, SW_HIDE);
  EXPECT_TRUE(run("expect no-window \"Ticker\"\nexpect window \"Tick\"\n")) << err();
}

// One refused script line and the single error line the run must report for it.
struct Refusal {
  std::string script;
  std::string error;
};

class WindowRefusals : public WindowCommandsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WindowRefusals, StopTheRun) {
  // The appended press would record a command if the run carried on past the refused first line,
  // so an empty commands list shows the run stopped there.
  EXPECT_FALSE(run(GetParam().script + "\npress 1 in \"Tick\"\n"));
  EXPECT_EQ(err(), "session.qms:1: " + GetParam().error + "\n");
  EXPECT_TRUE(commands.empty());
}

// Each case is named by its index. The close refusal reports the window under its full title
// although the script named it by a prefix.
INSTANTIATE_TEST_SUITE_P(
    Runner, WindowRefusals,
    ::testing::Values(
        Refusal{"press 1 in \"Calculator\"", "there is no window \"Calculator\""},
        Refusal{"press 99 in \"Tick\"", "\"Tick\" has no control 99"},
        Refusal{"press 5 in \"Tick\"", "control 5 of \"Tick\" is hidden or disabled"},
        Refusal{"type 1 \"x\" in \"Tick\"", "control 1 of \"Tick\" is not an edit"},
        Refusal{"close \"Ticker\"", "\"Ticker é\" has no close box or is disabled"},
        Refusal{"expect text 99 \"x\" in \"Tick\"", "\"Tick\" has no control 99"},
        Refusal{"expect checked 2 in \"Tick\"",
                "expected control 2 of \"Tick\" to be checked, found it unchecked"},
        Refusal{"expect text 4 \"Ready\" in \"Tick\"",
                "expected control 4 of \"Tick\" to read \"Ready\", found \"Ready — go\""},
        Refusal{"expect no-window \"Tick\"", "expected no window \"Tick\", found \"Tick\""}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(WindowCommandsTest, PrintWindowsWritesTheSnapshotAsOneLineOfJson) {
  ASSERT_TRUE(run("print-windows\n")) << err();
  const std::string line = out();
  ASSERT_TRUE(line.starts_with("windows: [")) << line;
  // The whole snapshot, titles and control texts included, fits on one line ending in the single
  // newline.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_NE(line.find("\"Ticker é\""), std::string::npos);
  EXPECT_NE(line.find("\"Ready — go\""), std::string::npos);
}

// A newcomer names a button by its text and an edit by the label in front of it.
TEST_F(WindowCommandsTest, ControlsAreNamedByTheirTextOrTheLabelInFrontOfThem) {
  // A third palette made inside the test. Its controls use ids 10 to 14, apart from the fixture's
  // six.
  HWND window = CreateWindowEx(0, "ScriptTestPalette", "Labelled", WS_CAPTION | WS_VISIBLE, 10, 10,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
  // The ampersand is dropped from the name, and this label names edit 11, which is created just
  // after it.
  control(window, "STATIC", 10, 0, "&Initials:");
  control(window, "EDIT", 11, ES_UPPERCASE, "");
  control(window, "BUTTON", 12, BS_PUSHBUTTON, "&Print Tape");
  control(window, "BUTTON", 13, BS_AUTOCHECKBOX, "Caf\xE9");
  control(window, "EDIT", 14, 0, "");  // no label in front of it: no name
  ASSERT_TRUE(
      run("type \"Initials\" \"jd\" in \"Labelled\"\n"
          "expect text \"Initials\" \"JD\" in \"Labelled\"\n"
          "press \"Print Tape\" in \"Labelled\"\n"
          "press \"Café\" in \"Labelled\"\n"
          "expect checked \"Café\" in \"Labelled\"\n"))
      << err();
  // std::erase removes every 11, however many notifications the typing sent, so only the two
  // presses are left to compare.
  std::erase(commands, 11);  // the edit telling of its change
  EXPECT_EQ(commands, (std::vector<int>{12, 13}));
  EXPECT_EQ(textOf(window, 11), "JD");

  // Only named controls are listed: the label 10 and the unlabelled edit 14 do not appear.
  ASSERT_TRUE(run("print-controls \"Labelled\"\n")) << err();
  // After the alerts the pressed buttons raised, which every run's transcript repeats.
  EXPECT_TRUE(out().ends_with(
      "\ncontrols: \"Labelled\": \"Initials\" 11, \"Print Tape\" 12, \"Café\" 13\n"))
      << out();

  // A name must match whole: "Print" only begins "Print Tape". The error then lists every named
  // control.
  EXPECT_FALSE(run("press \"Print\" in \"Labelled\"\n"));
  EXPECT_EQ(err(),
            "session.qms:1: \"Labelled\" has no control named \"Print\"; its controls are "
            "\"Initials\", \"Print Tape\", \"Café\"\n");
}

}  // namespace
}  // namespace script
