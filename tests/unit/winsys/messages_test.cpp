// Default processing, subclassing, properties, keys and the close box.
#include <gtest/gtest.h>

#include <array>

#include "window_test_support.h"
#include "winsys/drawing.h"
#include "winsys/input.h"

namespace winsys_test {
namespace {

using DefaultTest = WindowTest;

// GetWindowText copies at most one less than the buffer size and returns the number copied: 9 of
// the 19-character title fit in 10 chars, and a buffer of 1 gets only the terminator and a result
// of 0. GetWindowTextLength still reports the full 19.
TEST_F(DefaultTest, TextIsKeptAndCopiedWithinTheBuffer) {
  HWND window = topLevel("Quillmark Tickmarks");
  std::array<char, 10> buffer{};
  EXPECT_EQ(GetWindowText(window, buffer.data(), 10), 9);
  EXPECT_STREQ(buffer.data(), "Quillmark");
  EXPECT_EQ(GetWindowTextLength(window), 19);
  EXPECT_EQ(GetWindowText(window, buffer.data(), 1), 0);
  EXPECT_STREQ(buffer.data(), "");

  // The title is stored as given, including the double space, and a null text empties the title
  // instead of failing.
  EXPECT_TRUE(SetWindowText(window, "Quillmark Calculator  (Simple)"));
  EXPECT_EQ(textOf(window), "Quillmark Calculator  (Simple)");
  EXPECT_TRUE(SetWindowText(window, nullptr));
  EXPECT_EQ(textOf(window), "");
}

// The window's 306 by 229 frame with a caption leaves a 300 by 200 client area, which is exactly
// the rectangle the default erase fills with the class brush.
TEST_F(DefaultTest, EraseBackgroundFillsTheClientAreaWithTheClassBrush) {
  HBRUSH brush = CreateSolidBrush(RGB(247, 244, 238));
  WNDCLASS painted{};
  painted.lpfnWndProc = DefWindowProc;
  painted.hbrBackground = brush;
  painted.lpszClassName = "Painted";
  RegisterClass(&painted);
  HWND window = CreateWindowEx(0, "Painted", "", WS_CAPTION, 0, 0, 306, 229, nullptr, nullptr,
                               nullptr, nullptr);
  HWND bare = topLevel();
  winsys::Recording withBrush;
  winsys::Recording without;

  EXPECT_EQ(SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(withBrush.dc()), 0), 1);
  // A class without a brush leaves erasing undone: the default answer is 0 and nothing is drawn.
  EXPECT_EQ(SendMessage(bare, WM_ERASEBKGND, reinterpret_cast<WPARAM>(without.dc()), 0), 0);

  EXPECT_EQ(withBrush.operations(),
            (std::vector<winsys::DrawOp>{winsys::FillRectOp{{0, 0, 300, 200}, {247, 244, 238}}}));
  EXPECT_TRUE(without.operations().empty());
  // The brush is deleted only after the window using its class is gone, and the deletion must
  // succeed.
  DestroyWindow(window);
  EXPECT_TRUE(DeleteObject(brush));
}

// Reads return what creation set (child() adds WS_CHILD to the given style). Writes succeed only
// for the user data, whose setter returns the previous value 0. Setting the ID or a null procedure
// answers 0 and changes nothing, and an unknown index reads 0.
TEST_F(DefaultTest, LongValuesReadTheWindowAndOnlyProcedureAndUserDataChange) {
  HWND window = topLevel("W", WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW);
  HWND button = child(window, "BUTTON", 1204, WS_VISIBLE | BS_OWNERDRAW);
  EXPECT_EQ(GetWindowLongPtr(button, GWLP_ID), 1204);
  EXPECT_EQ(GetWindowLongPtr(button, GWL_STYLE),
            static_cast<LONG_PTR>(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW));
  EXPECT_EQ(GetWindowLongPtr(window, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(SetWindowLongPtr(window, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 42);
  EXPECT_EQ(SetWindowLongPtr(button, GWLP_ID, 7), 0);
  EXPECT_EQ(SetWindowLongPtr(button, GWLP_WNDPROC, 0), 0);  // a window always has a procedure
  EXPECT_EQ(GetWindowLongPtr(button, GWLP_ID), 1204);
  EXPECT_EQ(GetWindowLongPtr(button, 12345), 0);
}

// The process handle is non-null and the same on every call, while any named module is unknown and
// yields null.
TEST_F(DefaultTest, TheModuleHandleOfTheProcessIsFixedAndNamedModulesAreUnknown) {
  EXPECT_NE(GetModuleHandle(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandle(nullptr), GetModuleHandle(nullptr));
  EXPECT_EQ(GetModuleHandle("Brenmoor.api"), nullptr);
}

// The key-forwarding subclass a palette puts on its controls: key downs go to the parent, the
// old procedure lives in a property that goes away with the control.
constexpr const char* kOldProc = "WPOldProc";
// Every (window, message) pair the forwarder sees, in arrival order; tests clear it before use.
std::vector<std::pair<HWND, UINT>> forwarderLog;

// Reads the previous procedure from the property on every call. Key downs are handed to the parent
// and answered 0 without reaching the previous procedure, and anything else is chained to it, or
// to DefWindowProc while the property is absent.
LRESULT forwardKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetProp(window, kOldProc));
  forwarderLog.emplace_back(window, message);
  if (message == WM_KEYDOWN) {
    if (HWND parent = GetParent(window)) SendMessage(parent, message, wParam, lParam);
    return 0;
  }
  // The property goes on WM_NCDESTROY, the control's last message, but `old` was already read, so
  // the button's own procedure still gets that message.
  if (message == WM_NCDESTROY) RemoveProp(window, kOldProc);
  return old != nullptr ? CallWindowProc(old, window, message, wParam, lParam)
                        : DefWindowProc(window, message, wParam, lParam);
}

using SubclassTest = WindowTest;

TEST_F(SubclassTest, AReplacedProcedureSeesMessagesFirstAndPassesTheRestOn) {
  forwarderLog.clear();
  HWND calculator = topLevel("Calculator", WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  HWND key = child(calculator, "BUTTON", 1017, WS_VISIBLE | BS_OWNERDRAW, "7");
  auto buttonProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtr(key, GWLP_WNDPROC));
  // SetWindowLongPtr returns the procedure it replaced, which must be the button's own, so the
  // forwarder can chain to it.
  LONG_PTR old = SetWindowLongPtr(key, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(forwardKeys));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(old), buttonProcedure);
  // The property is set only after the swap; any message arriving in between would find no
  // property and fall back to DefWindowProc.
  ASSERT_TRUE(SetProp(key, kOldProc, reinterpret_cast<HANDLE>(old)));
  EXPECT_EQ(GetWindowLongPtr(key, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(forwardKeys));

  // A click still works: the mouse messages go through to the button's own procedure.
  ASSERT_TRUE(winsys::click(key));
  // Mouse messages pass through the forwarder, so the button takes the focus and sends one
  // WM_COMMAND with its ID 1017 in the low word.
  ASSERT_EQ(GetFocus(), key);
  auto commands = received(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 1017);

  // The key goes to the focused button, and the forwarder re-sends it to the parent, which is
  // where the single logged key down arrives.
  clearLog();
  ASSERT_TRUE(winsys::pressKey(calculator, '7'));
  auto keys = received(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].window, calculator);
  EXPECT_EQ(keys[0].wParam, WPARAM{'7'});

  // Destroying the parent destroys the child, and the forwarder's last message for it is
  // WM_NCDESTROY.
  forwarderLog.clear();
  DestroyWindow(calculator);
  ASSERT_FALSE(forwarderLog.empty());
  EXPECT_EQ(forwarderLog.back(), std::make_pair(key, WM_NCDESTROY));
}

// A null procedure answers 0 instead of being called. DefWindowProc answers 6, the length of the
// default title topLevel() gives.
TEST_F(SubclassTest, CallingANullPreviousProcedureAnswersZero) {
  HWND window = topLevel();
  EXPECT_EQ(CallWindowProc(nullptr, window, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(CallWindowProc(DefWindowProc, window, WM_GETTEXTLENGTH, 0, 0), 6);
}

using PropertyTest = WindowTest;

// Properties belong to one window and their names ignore case. Setting an existing name in another
// case replaces its value, and removal returns the value and then null. A null name is refused on
// set and reads null.
TEST_F(PropertyTest, PropertiesAreNamedPerWindowWithoutRegardToCase) {
  HWND first = topLevel();
  HWND second = topLevel();
  int a = 1;
  int b = 2;
  EXPECT_TRUE(SetProp(first, "WPOldProc", &a));
  EXPECT_EQ(GetProp(first, "wpoldproc"), &a);
  EXPECT_EQ(GetProp(second, "WPOldProc"), nullptr);
  EXPECT_TRUE(SetProp(first, "WPOLDPROC", &b));  // replaces
  EXPECT_EQ(GetProp(first, "WPOldProc"), &b);
  EXPECT_EQ(RemoveProp(first, "WPOldProc"), &b);
  EXPECT_EQ(GetProp(first, "WPOldProc"), nullptr);
  EXPECT_EQ(RemoveProp(first, "WPOldProc"), nullptr);
  EXPECT_FALSE(SetProp(first, nullptr, &a));
  EXPECT_EQ(GetProp(first, nullptr), nullptr);
}

using KeyTest = WindowTest;

// GetKeyState is negative while the key is down. Shift counts as down only while the shifted key
// down is delivered and is up again afterwards, and a key never pressed reads 0.
TEST_F(KeyTest, ShiftIsDownOnlyWhileItsKeyIsDelivered) {
  HWND window = topLevel("Calculator", WS_CAPTION | WS_VISIBLE);
  std::vector<bool> shiftSeen;
  // Returning std::nullopt gives no answer of its own, so the message continues to default
  // processing.
  behave([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_KEYDOWN) shiftSeen.push_back(GetKeyState(VK_SHIFT) < 0);
    return std::nullopt;
  });
  winsys::pressKey(window, '8', true);
  winsys::pressKey(window, '8');
  EXPECT_EQ(shiftSeen, (std::vector<bool>{true, false}));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_RETURN), 0);
}

TEST_F(KeyTest, AKeyGoesToTheFocusAndThenTypesItsCharacter) {
  struct Case {
    int key;
    bool shift;
    std::optional<char> typed;
  };
  // Each case is a virtual key, the shift state and the character expected, or none. Letters type
  // lower case unless shifted, 0xBB types '=' or '+' with shift, 0x6B types '+', and Delete and
  // Shift type nothing.
  const Case cases[] = {{'8', true, '*'},
                        {'8', false, '8'},
                        {'F', false, 'f'},
                        {'F', true, 'F'},
                        {0xBB, true, '+'},
                        {0xBB, false, '='},
                        {VK_RETURN, false, '\r'},
                        {VK_BACK, false, '\b'},
                        {0x6B, false, '+'},
                        {VK_DELETE, false, std::nullopt},
                        {VK_SHIFT, false, std::nullopt}};
  HWND window = topLevel("Window", WS_CAPTION | WS_VISIBLE);
  HWND plain = child(window, kTestClass, 9);
  // The key is pressed at the top-level window, but with the focus on the child, both the key down
  // and the character must arrive at the child.
  SetFocus(plain);
  for (const Case& c : cases) {
    clearLog();
    ASSERT_TRUE(winsys::pressKey(window, c.key, c.shift));
    // The key down is the first message logged for the press, and any WM_CHAR follows it.
    auto log = received();
    ASSERT_FALSE(log.empty()) << c.key;
    EXPECT_EQ(log[0].window, plain);
    EXPECT_EQ(log[0].message, WM_KEYDOWN);
    EXPECT_EQ(log[0].wParam, static_cast<WPARAM>(c.key));
    auto chars = received(WM_CHAR);
    if (c.typed) {
      ASSERT_EQ(chars.size(), 1u) << c.key;
      EXPECT_EQ(chars[0].window, plain);
      // Casting through unsigned char keeps characters above 127 from sign-extending into the
      // WPARAM.
      EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(static_cast<unsigned char>(*c.typed)));
    } else {
      EXPECT_TRUE(chars.empty()) << c.key;
    }
  }
}

// Shown without activation, the window leaves `other` active. Its handler answers WM_ACTIVATE
// itself, so when pressKey activates the window, no default step gives it the focus.
TEST_F(KeyTest, WithNothingFocusedTheKeyGoesToTheWindowItself) {
  HWND other = topLevel("Other", WS_CAPTION | WS_VISIBLE);
  HWND window = topLevel("Window", WS_CAPTION);
  ShowWindow(window, SW_SHOWNA);
  ASSERT_EQ(GetActiveWindow(), other);
  behave([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ACTIVATE) return 0;  // keeps the focus off the window
    return std::nullopt;
  });
  // With the focus cleared, the key down has no focused window and goes to the window the key was
  // pressed at.
  SetFocus(nullptr);
  clearLog();
  ASSERT_TRUE(winsys::pressKey(window, VK_ESCAPE));
  EXPECT_EQ(GetActiveWindow(), window);
  auto keys = received(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].window, window);
}

using CloseBoxTest = WindowTest;

// Only a window with WS_SYSMENU has a close box. Clicking where none exists reports false and
// leaves the window alive. A real close box sends one WM_CLOSE, whose default processing destroys
// the window.
TEST_F(CloseBoxTest, TheCloseBoxSendsCloseWhichDestroysByDefault) {
  HWND window = topLevel("Palette", WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  HWND noBox = topLevel("No box", WS_CAPTION | WS_VISIBLE);
  EXPECT_FALSE(winsys::clickCloseBox(noBox));
  EXPECT_TRUE(IsWindow(noBox));
  EXPECT_TRUE(winsys::clickCloseBox(window));
  EXPECT_EQ(received(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace winsys_test
