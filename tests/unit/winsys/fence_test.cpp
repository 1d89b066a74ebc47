// The fence on the message path: a window procedure that lets an exception out leaves one line in
// the failure log, and the gesture under way ends with Shift, the mouse and the button as a user
// would expect them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "window_test_support.h"
#include "winsys/input.h"

namespace winsys_test {
namespace {

using FenceTest = WindowTest;

Behaviour RaiseOn(UINT raising) {
  return [raising](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == raising) throw std::runtime_error("procedure fault");
    return std::nullopt;
  };
}

TEST_F(FenceTest, AClickWhoseCommandRaisesIsLoggedOnceAndLeavesNoPressBehind) {
  HWND window = topLevel();
  ShowWindow(window, SW_SHOW);
  HWND button = child(window, "BUTTON", 7, WS_VISIBLE | BS_PUSHBUTTON, "OK");
  behave(RaiseOn(WM_COMMAND));

  EXPECT_TRUE(winsys::click(button));
  ASSERT_EQ(winsys::procedureFailures(),
            std::vector<std::string>{
                "window procedure of class TestWindow raised on message 0x0111: procedure fault"});
  EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  EXPECT_FALSE(winsys::releaseMouse());  // nothing holds the mouse

  // The window system goes on: the next click is delivered, and fails on its own.
  behave(nullptr);
  clearLog();
  EXPECT_TRUE(winsys::click(button));
  EXPECT_EQ(received(WM_COMMAND).size(), 1u);
  EXPECT_EQ(winsys::procedureFailures().size(), 1u);
}

TEST_F(FenceTest, AKeyWhoseProcedureRaisesLetsShiftGo) {
  HWND window = topLevel();
  ShowWindow(window, SW_SHOW);
  behave(RaiseOn(WM_KEYDOWN));

  EXPECT_TRUE(winsys::pressKey(window, 'A', true));
  EXPECT_EQ(winsys::procedureFailures().size(), 1u);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(received(WM_CHAR).size(), 1u);  // the key still types
}

TEST_F(FenceTest, APressWhoseProcedureRaisesIsStillAPressAndIsReleased) {
  HWND window = topLevel();
  ShowWindow(window, SW_SHOW);
  HWND pad = child(window, kTestClass, 8);
  behave([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_LBUTTONDOWN) throw 42;
    return std::nullopt;
  });

  EXPECT_TRUE(winsys::pressMouse(pad));
  ASSERT_EQ(winsys::procedureFailures().size(), 1u);
  EXPECT_NE(
      winsys::procedureFailures()[0].find("0x0201: an exception that is not a std::exception"),
      std::string::npos);
  EXPECT_TRUE(winsys::releaseMouse());
  EXPECT_EQ(received(WM_LBUTTONUP).size(), 1u);
  EXPECT_FALSE(winsys::releaseMouse());
}

}  // namespace
}  // namespace winsys_test
