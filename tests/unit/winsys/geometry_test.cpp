// Window and client sizes through the fixed frame metrics, placement and stacking order.
#include <gtest/gtest.h>

#include "window_test_support.h"
#include "winsys/system.h"

namespace winsys_test {
namespace {

// One frame style and the client size it leaves inside a 300 x 200 window. For "caption" that is 6
// columns and 29 rows of frame.
struct FrameCase {
  const char* what;
  DWORD style;
  DWORD exStyle;
  int clientWidth;  // of a 300 x 200 window
  int clientHeight;
};

class FrameTest : public WindowTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, ClientAreaIsTheWindowLessItsFrame) {
  const FrameCase& c = GetParam();
  // Made at 10, 20, so the window rectangle must come back as 10, 20 to 310, 220 whatever the
  // frame.
  HWND window = CreateWindowEx(c.exStyle, kTestClass, "", c.style, 10, 20, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, c.clientWidth);
  EXPECT_EQ(client.bottom, c.clientHeight);

  // AdjustWindowRectEx is the way back from the client area to the window.
  ASSERT_TRUE(AdjustWindowRectEx(&client, c.style, FALSE, c.exStyle));
  EXPECT_EQ(client.right - client.left, 300);
  EXPECT_EQ(client.bottom - client.top, 200);
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.top, 20);
  EXPECT_EQ(outer.right, 310);
  EXPECT_EQ(outer.bottom, 220);
}

// A tool caption takes 25 rows of frame against 29 for a normal caption. A modal frame alone takes
// 6 in each direction, and a thin border takes 2.
INSTANTIATE_TEST_SUITE_P(
    Styles, FrameTest,
    ::testing::Values(
        FrameCase{"caption", WS_CAPTION | WS_SYSMENU, 0, 294, 171},
        FrameCase{"tool caption", WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 294, 175},
        FrameCase{"modal frame with caption", WS_CAPTION, WS_EX_DLGMODALFRAME, 294, 171},
        FrameCase{"modal frame alone", WS_POPUP, WS_EX_DLGMODALFRAME, 294, 194},
        FrameCase{"thin border", WS_POPUP | WS_BORDER, 0, 298, 198},
        FrameCase{"no frame", WS_POPUP, 0, 300, 200}),
    [](const auto& param) { return testName(param.param.what); });

using PlacementTest = WindowTest;

// AdjustWindowRectEx turns the 492-row client height into a window height. Setting that height
// with SWP_NOMOVE | SWP_NOZORDER keeps the window at 100, 100 and gives a client of exactly 492
// rows.
TEST_F(PlacementTest, AWindowSizedForItsClientAreaGetsExactlyThatArea) {
  constexpr DWORD style = WS_CAPTION | WS_SYSMENU;
  HWND window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTestClass, "", style, 100, 100,
                               420, 620, nullptr, nullptr, nullptr, nullptr);
  RECT wanted{0, 0, 0, 492};
  AdjustWindowRectEx(&wanted, style, FALSE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 420, wanted.bottom - wanted.top,
                           SWP_NOMOVE | SWP_NOZORDER));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.bottom, 492);
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 100);
  EXPECT_EQ(outer.right - outer.left, 420);
}

// A menu bar argument or a null rectangle makes AdjustWindowRectEx fail.
TEST_F(PlacementTest, AMenuBarCannotBeAccountedFor) {
  RECT rect{0, 0, 10, 10};
  EXPECT_FALSE(AdjustWindowRectEx(&rect, WS_CAPTION, TRUE, 0));
  EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_CAPTION, FALSE, 0));
}

// A child's rectangle is relative to the parent's client area. 96, 198 plus the caption frame's 3
// left and 26 top plus the parent's 100, 50 gives the screen corner. The edit spans 56 by 22, and
// its one-pixel border leaves a 54 by 20 client.
TEST_F(PlacementTest, ChildrenSitInTheParentsClientAreaAndBordersTakeTheirOwnPixel) {
  HWND parent = CreateWindowEx(0, kTestClass, "", WS_CAPTION, 100, 50, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  HWND edit = child(parent, "EDIT", 1230, WS_VISIBLE | WS_BORDER, "", {96, 198, 152, 220});
  RECT screen{};
  GetWindowRect(edit, &screen);
  EXPECT_EQ(screen.left, 100 + 3 + 96);
  EXPECT_EQ(screen.top, 50 + 26 + 198);
  EXPECT_EQ(screen.right - screen.left, 56);
  RECT client{};
  GetClientRect(edit, &client);
  EXPECT_EQ(client.right, 54);
  EXPECT_EQ(client.bottom, 20);

  // MoveWindow also takes coordinates in the parent's client area, so the left edge lands at 100 +
  // 3 + 5.
  MoveWindow(edit, 5, 6, 70, 30, TRUE);
  GetWindowRect(edit, &screen);
  EXPECT_EQ(screen.left, 100 + 3 + 5);
  EXPECT_EQ(screen.bottom - screen.top, 30);
}

using StackingTest = WindowTest;

// topLevelWindows lists windows front to back: topmost windows first, then the rest newest first.
TEST_F(StackingTest, TopmostWindowsStayInFrontOfTheRest) {
  HWND topmost = topLevel("Topmost", WS_CAPTION, WS_EX_TOPMOST);
  HWND plain = topLevel("Plain");
  HWND later = topLevel("Later");
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{topmost, later, plain}));

  BringWindowToTop(plain);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{topmost, plain, later}));

  // HWND_TOPMOST puts Later in front of the existing topmost window and sets WS_EX_TOPMOST.
  // HWND_NOTOPMOST then clears the flag on Topmost without moving it, as it already stands in
  // front of Plain.
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{later, topmost, plain}));
  EXPECT_EQ(GetWindowLongPtr(later, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{later, topmost, plain}));
  EXPECT_EQ(GetWindowLongPtr(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // HWND_BOTTOM sends Later to the back. Passing a window handle as the insert point puts Later
  // just behind that window, and an unknown handle there makes SetWindowPos fail.
  SetWindowPos(later, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{topmost, plain, later}));

  SetWindowPos(later, topmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{topmost, later, plain}));
  EXPECT_FALSE(SetWindowPos(later, reinterpret_cast<HWND>(std::uintptr_t{0xBAD0}), 0, 0, 0, 0,
                            SWP_NOMOVE | SWP_NOSIZE));
}

// SWP_NOZORDER resizes Back without touching order or activation. HWND_TOP without SWP_NOACTIVATE
// brings Back to the front and activates it.
TEST_F(StackingTest, ResizingInPlaceNeitherReordersNorActivates) {
  HWND back = topLevel("Back", WS_CAPTION | WS_VISIBLE);
  HWND front = topLevel("Front", WS_CAPTION | WS_VISIBLE);
  SetWindowPos(back, nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{front, back}));
  EXPECT_EQ(GetActiveWindow(), front);

  SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(winsys::topLevelWindows(), (std::vector<HWND>{back, front}));
  EXPECT_EQ(GetActiveWindow(), back);
}

}  // namespace
}  // namespace winsys_test
