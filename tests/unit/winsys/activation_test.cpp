// Showing, activation, focus and enabling.
#include <gtest/gtest.h>

#include "window_test_support.h"
#include "winsys/input.h"
#include "winsys/system.h"

namespace winsys_test {
namespace {

using ActivationTest = WindowTest;

// The windows start hidden. ShowWindow answers whether the window was visible before, so the first
// show of each answers false.
TEST_F(ActivationTest, ShowingActivatesAndTheActiveWindowTakesTheFocus) {
  HWND first = topLevel("First");
  HWND second = topLevel("Second");
  clearLog();

  EXPECT_FALSE(ShowWindow(first, SW_SHOW));
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_EQ(GetFocus(), first);
  EXPECT_EQ(winsys::topLevelWindows().front(), first);

  clearLog();
  EXPECT_FALSE(ShowWindow(second, SW_SHOW));
  // Showing second first deactivates first and then activates second. The lParam of second's
  // WM_ACTIVATE names the window that lost activation.
  auto activations = received(WM_ACTIVATE);
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].window, first);
  EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
  EXPECT_EQ(activations[1].window, second);
  EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(activations[1].lParam), first);
  EXPECT_EQ(GetFocus(), second);
  EXPECT_TRUE(ShowWindow(second, SW_SHOW));  // it was visible
}

// SW_SHOWNA makes the window visible without activating it.
TEST_F(ActivationTest, ShowingWithoutActivatingLeavesTheActiveWindowAlone) {
  HWND active = topLevel("Active", WS_CAPTION | WS_VISIBLE);
  HWND quiet = topLevel("Quiet");
  ShowWindow(quiet, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(quiet));
  EXPECT_EQ(GetActiveWindow(), active);
}

// SetFocus answers the window that had the focus before. On the first call that is other, the
// active window, because focusing edit first activates palette.
TEST_F(ActivationTest, FocusingAControlActivatesItsWindowFirst) {
  HWND other = topLevel("Other", WS_CAPTION | WS_VISIBLE);
  HWND palette = topLevel("Palette", WS_CAPTION);
  ShowWindow(palette, SW_SHOWNA);
  HWND edit = child(palette, "EDIT", 1230);
  HWND plain = child(palette, kTestClass, 5);
  ASSERT_EQ(GetActiveWindow(), other);

  EXPECT_EQ(SetFocus(edit), other);
  EXPECT_EQ(GetActiveWindow(), palette);
  EXPECT_EQ(GetFocus(), edit);

  clearLog();
  EXPECT_EQ(SetFocus(plain), edit);
  auto gained = received(WM_SETFOCUS);
  ASSERT_EQ(gained.size(), 1u);
  // The wParam of WM_SETFOCUS names the window that lost the focus.
  EXPECT_EQ(reinterpret_cast<HWND>(gained[0].wParam), edit);
  clearLog();
  // A null target clears the focus, and only plain receives WM_KILLFOCUS.
  EXPECT_EQ(SetFocus(nullptr), plain);
  auto lost = received(WM_KILLFOCUS);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].window, plain);
  EXPECT_EQ(GetFocus(), nullptr);
}

// Box is owned by owner. Destroying box activates owner even though middle is in front. Once owner
// is hidden, activation falls to middle.
TEST_F(ActivationTest, ALeavingActiveWindowHandsOnToItsOwnerElseTheNextInFront) {
  HWND owner = topLevel("Owner", WS_CAPTION | WS_VISIBLE);
  HWND middle = topLevel("Middle", WS_CAPTION | WS_VISIBLE);
  HWND box = topLevel("Box", WS_CAPTION | WS_VISIBLE, 0, owner);
  ASSERT_EQ(GetActiveWindow(), box);

  DestroyWindow(box);
  EXPECT_EQ(GetActiveWindow(), owner);

  ShowWindow(owner, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), middle);
  EXPECT_EQ(GetFocus(), middle);

  DestroyWindow(middle);
  EXPECT_EQ(GetActiveWindow(), nullptr);  // the owner is hidden
  EXPECT_EQ(GetFocus(), nullptr);
}

// Disabled is brought in front of next, yet activation passes over it to next.
TEST_F(ActivationTest, ADisabledWindowIsSkippedWhenActivationMovesOn) {
  HWND disabled = topLevel("Disabled", WS_CAPTION | WS_VISIBLE);
  HWND next = topLevel("Next", WS_CAPTION | WS_VISIBLE);
  HWND leaving = topLevel("Leaving", WS_CAPTION | WS_VISIBLE);
  EnableWindow(disabled, FALSE);
  BringWindowToTop(disabled);
  BringWindowToTop(leaving);
  DestroyWindow(leaving);
  EXPECT_EQ(GetActiveWindow(), next);
}

// EnableWindow answers whether the window was disabled before the call. Disabling also clears the
// focus held by its child.
TEST_F(ActivationTest, DisablingTakesTheFocusAndAnswersTheFormerState) {
  HWND window = topLevel("Window", WS_CAPTION | WS_VISIBLE);
  HWND edit = child(window, "EDIT", 1);
  SetFocus(edit);
  EXPECT_FALSE(EnableWindow(window, FALSE));
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_TRUE(IsWindowEnabled(edit));  // its own flag; the window above it is what stops input
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(window, TRUE));
  EXPECT_FALSE(EnableWindow(window, TRUE));
}

// While its owned box is up and the owner is disabled, a click on the owner's button, Enter and
// the close box all answer false and send no WM_COMMAND. After the owner is enabled again and the
// box destroyed, one click gives one WM_COMMAND.
TEST_F(ActivationTest, ADisabledOwnerTakesNoInputUntilEnabledAgain) {
  HWND owner = topLevel("Owner", WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  HWND button = child(owner, "BUTTON", 1, WS_VISIBLE);
  HWND box = topLevel("About", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_DLGMODALFRAME, owner);
  EnableWindow(owner, FALSE);
  clearLog();

  EXPECT_FALSE(winsys::click(button));
  EXPECT_FALSE(winsys::pressKey(owner, VK_RETURN));
  EXPECT_FALSE(winsys::clickCloseBox(owner));
  EXPECT_TRUE(received(WM_COMMAND).empty());
  EXPECT_EQ(GetActiveWindow(), box);

  EnableWindow(owner, TRUE);
  DestroyWindow(box);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(winsys::click(button));
  EXPECT_EQ(received(WM_COMMAND).size(), 1u);
}

// Hiding the focused button clears the focus but leaves its window active. A click on the hidden
// button then fails.
TEST_F(ActivationTest, HidingAControlTakesTheFocusFromIt) {
  HWND window = topLevel("Window", WS_CAPTION | WS_VISIBLE);
  HWND button = child(window, "BUTTON", 1);
  winsys::click(button);
  ASSERT_EQ(GetFocus(), button);
  EXPECT_TRUE(ShowWindow(button, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(button));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_FALSE(winsys::click(button));
}

// The label gets no style of its own here. Its visibility follows its hidden parent and changes
// once the parent is shown.
TEST_F(ActivationTest, AChildIsVisibleOnlyWhenEveryWindowAboveItIs) {
  HWND window = topLevel("Window");
  HWND label = child(window, "STATIC", 1);
  EXPECT_FALSE(IsWindowVisible(label));
  ShowWindow(window, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(label));
}

}  // namespace
}  // namespace winsys_test
