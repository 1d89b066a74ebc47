// Handles that name nothing alive fail as the system's calls do, never crash.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "window_test_support.h"
#include "winsys/input.h"

namespace winsys_test {
namespace {

// Each test runs once per parameter. "made-up" yields a handle value that was never handed out,
// and anything else yields a top-level window that has just been destroyed. Both kinds of dead
// handle must meet the same expectations.
class BadHandleTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // A handle that once named a window, or one that never did.
  HWND badWindow() {
    if (std::string_view(GetParam()) == "made-up") {
      return reinterpret_cast<HWND>(std::uintptr_t{0xDEAD0});
    }
    HWND window = topLevel();
    DestroyWindow(window);
    return window;
  }
};

// Installed through SetWindowLongPtr on the bad handle. If any later call reached it, the test
// would record a failure.
LRESULT neverCalled(HWND, UINT, WPARAM, LPARAM) {
  ADD_FAILURE() << "a procedure was called for a bad handle";
  return 0;
}

// Passed to EnumChildWindows. Being called at all records a failure, since a bad handle has no
// children to visit.
BOOL neverEnumerated(HWND, LPARAM) {
  ADD_FAILURE() << "enumerated a bad handle's children";
  return TRUE;
}

TEST_P(BadHandleTest, WindowCallsFail) {
  HWND live = topLevel("Live", WS_CAPTION | WS_VISIBLE);
  // Taken before the bad handle is made, so the later check can show that SetFocus on it left the
  // focus where it was.
  HWND focus = GetFocus();
  HWND bad = badWindow();
  // Both start with known contents so the checks can tell whether a failing call wrote into them.
  // The rectangle must stay untouched, while GetWindowText must still empty the buffer's first
  // byte.
  RECT rect{1, 2, 3, 4};
  std::array<char, 8> buffer{'x', 'x', 'x', 'x', 'x', 'x', 'x', '\0'};

  EXPECT_FALSE(IsWindow(bad));
  EXPECT_FALSE(DestroyWindow(bad));
  EXPECT_EQ(GetParent(bad), nullptr);
  EXPECT_EQ(GetDlgItem(bad, 1), nullptr);
  EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
  EXPECT_FALSE(IsWindowVisible(bad));
  EXPECT_FALSE(EnableWindow(bad, FALSE));
  EXPECT_FALSE(IsWindowEnabled(bad));
  EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, TRUE));
  EXPECT_FALSE(SetWindowPos(bad, HWND_TOP, 0, 0, 1, 1, 0));
  EXPECT_FALSE(GetClientRect(bad, &rect));
  EXPECT_FALSE(GetWindowRect(bad, &rect));
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(SetFocus(bad), nullptr);
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_FALSE(SetForegroundWindow(bad));
  EXPECT_FALSE(BringWindowToTop(bad));
  // The live window stays active even after SetForegroundWindow and BringWindowToTop were tried on
  // the bad one.
  EXPECT_EQ(GetActiveWindow(), live);
  EXPECT_EQ(SendMessage(bad, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(DefWindowProc(bad, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtr(bad, GWLP_WNDPROC), 0);
  EXPECT_EQ(SetWindowLongPtr(bad, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(neverCalled)), 0);
  EXPECT_FALSE(SetProp(bad, "WPOldProc", &rect));
  EXPECT_EQ(GetProp(bad, "WPOldProc"), nullptr);
  EXPECT_EQ(RemoveProp(bad, "WPOldProc"), nullptr);
  EXPECT_FALSE(SetWindowText(bad, "text"));
  EXPECT_EQ(GetWindowText(bad, buffer.data(), static_cast<int>(buffer.size())), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(GetWindowTextLength(bad), 0);
  EXPECT_FALSE(SetDlgItemText(bad, 1, "text"));
  EXPECT_EQ(GetDlgItemText(bad, 1, buffer.data(), static_cast<int>(buffer.size())), 0u);
  EXPECT_FALSE(CheckDlgButton(bad, 1, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(bad, 1), 0u);
  EXPECT_FALSE(CheckRadioButton(bad, 1, 3, 2));
  EXPECT_FALSE(EnumChildWindows(bad, neverEnumerated, 0));
  // The winsys input helpers answer false rather than delivering a gesture to a dead window.
  EXPECT_FALSE(winsys::click(bad));
  EXPECT_FALSE(winsys::pressMouse(bad));
  EXPECT_FALSE(winsys::typeText(bad, "abc"));
  EXPECT_FALSE(winsys::pressKey(bad, VK_RETURN));
  EXPECT_FALSE(winsys::clickCloseBox(bad));
  EXPECT_TRUE(IsWindow(live));
}

INSTANTIATE_TEST_SUITE_P(Handles, BadHandleTest, ::testing::Values("destroyed", "made-up"));

using MissingItemTest = WindowTest;

// A live window whose dialog ids name no child. The same item calls fail, and GetDlgItemText still
// clears the first byte of the buffer.
TEST_F(MissingItemTest, DialogItemCallsFail) {
  HWND window = topLevel();
  std::array<char, 4> buffer{'x', 'x', 'x', '\0'};
  EXPECT_FALSE(SetDlgItemText(window, 1230, "FX"));
  EXPECT_EQ(GetDlgItemText(window, 1230, buffer.data(), static_cast<int>(buffer.size())), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_FALSE(CheckDlgButton(window, 1200, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(window, 1200), 0u);
}

}  // namespace
}  // namespace winsys_test
