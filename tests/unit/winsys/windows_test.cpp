// Classes, creation, destruction and the window tree.
#include <gtest/gtest.h>

#include <utility>

#include "window_test_support.h"
#include "winsys/system.h"

namespace winsys_test {
namespace {

using ClassTest = WindowTest;

// A second, plain procedure for classes registered inside the tests.
LRESULT otherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ClassTest, ANameIsRegisteredOnceWhateverItsCase) {
  WNDCLASS again{};
  again.lpfnWndProc = otherProcedure;
  // All three spellings differ from kTestClass only in case and are refused; a new name with the
  // same procedure is then accepted.
  for (const char* name : {"TestWindow", "testwindow", "TESTWINDOW"}) {
    again.lpszClassName = name;
    EXPECT_EQ(RegisterClass(&again), 0) << name;
  }
  again.lpszClassName = "AnotherWindow";
  EXPECT_NE(RegisterClass(&again), 0);
}

TEST_F(ClassTest, MalformedClassesAndTheSystemsControlNamesAreRefused) {
  struct Case {
    const char* what;
    WNDCLASS windowClass;
  };
  WNDCLASS good{};
  good.lpfnWndProc = otherProcedure;
  good.lpszClassName = "Fresh";
  // Each case is a copy of good with one field changed, and good itself is registered last, so
  // each refusal comes from that one change.
  auto with = [good](auto change) {
    WNDCLASS changed = good;
    change(changed);
    return changed;
  };
  // The last two cases take names of the system's control classes, one of them in mixed case.
  const Case cases[] = {
      {"no procedure", with([](WNDCLASS& c) { c.lpfnWndProc = nullptr; })},
      {"no name", with([](WNDCLASS& c) { c.lpszClassName = nullptr; })},
      {"empty name", with([](WNDCLASS& c) { c.lpszClassName = ""; })},
      {"class bytes", with([](WNDCLASS& c) { c.cbClsExtra = 4; })},
      {"window bytes", with([](WNDCLASS& c) { c.cbWndExtra = 8; })},
      {"menu", with([](WNDCLASS& c) { c.lpszMenuName = "Menu"; })},
      {"BUTTON", with([](WNDCLASS& c) { c.lpszClassName = "BUTTON"; })},
      {"Edit", with([](WNDCLASS& c) { c.lpszClassName = "Edit"; })},
  };
  EXPECT_EQ(RegisterClass(nullptr), 0);
  for (const Case& c : cases) EXPECT_EQ(RegisterClass(&c.windowClass), 0) << c.what;
  EXPECT_NE(RegisterClass(&good), 0);
}

TEST_F(ClassTest, UnregisteringWaitsForTheLastWindowOfTheClass) {
  HWND window = topLevel();
  // Fails while a window of the class exists; once that window is destroyed the class can go, and
  // afterwards no window of it can be made.
  EXPECT_FALSE(UnregisterClass(kTestClass, nullptr));
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClass(kTestClass, nullptr));
  EXPECT_EQ(topLevel(), nullptr);
  // A system control class cannot be unregistered, and an unknown name fails as well.
  EXPECT_FALSE(UnregisterClass("STATIC", nullptr));
  EXPECT_FALSE(UnregisterClass("NoSuchClass", nullptr));
}

using CreateTest = WindowTest;

TEST_F(CreateTest, WindowsThatCannotBeMadeAreNotMade) {
  HWND parent = topLevel();
  // Made and destroyed at once to give a handle that is no longer valid, used below both as a
  // parent and as an owner.
  HWND gone = topLevel("Gone");
  DestroyWindow(gone);
  struct Case {
    const char* what;
    const char* className;
    DWORD style;
    HWND parent;
    HMENU menu;
  };
  // An arbitrary nonzero handle, passed as the menu of a top-level window rather than as a child's
  // id.
  auto* menu = reinterpret_cast<HMENU>(std::uintptr_t{7});
  const Case cases[] = {
      {"unknown class", "NoSuchClass", 0, nullptr, nullptr},
      {"null class", nullptr, 0, nullptr, nullptr},
      {"child without parent", "BUTTON", WS_CHILD, nullptr, nullptr},
      {"destroyed parent", "BUTTON", WS_CHILD, gone, nullptr},
      {"made-up parent", "BUTTON", WS_CHILD, reinterpret_cast<HWND>(std::uintptr_t{0x1234}),
       nullptr},
      {"top-level with a menu", kTestClass, 0, nullptr, menu},
      {"owner destroyed", kTestClass, 0, gone, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateWindowEx(0, c.className, "x", c.style, 0, 0, 10, 10, c.parent, c.menu, nullptr,
                             nullptr),
              nullptr)
        << c.what;
  }
  // No failed creation left a window behind: parent is the only top-level window.
  EXPECT_EQ(winsys::topLevelWindows(), std::vector<HWND>{parent});
}

TEST_F(CreateTest, CreateCarriesTheCreationParameters) {
  int param = 0;
  std::optional<CREATESTRUCT> seen;
  std::string name;
  behave([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CREATE) {
      // The structure and its name are copied during WM_CREATE, so the checks below do not read
      // through lParam after the message returns.
      seen = *reinterpret_cast<CREATESTRUCT*>(lParam);
      name = seen->lpszName;
    }
    return std::nullopt;
  });
  HWND window = CreateWindowEx(WS_EX_TOOLWINDOW, kTestClass, "Title", WS_CAPTION, 540, 80, 380, 520,
                               nullptr, nullptr, GetModuleHandle(nullptr), &param);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->lpCreateParams, &param);
  EXPECT_EQ(name, "Title");
  EXPECT_EQ(std::make_pair(seen->x, seen->y), std::make_pair(540, 80));
  EXPECT_EQ(std::make_pair(seen->cx, seen->cy), std::make_pair(380, 520));
  EXPECT_EQ(seen->dwExStyle, WS_EX_TOOLWINDOW);
  // The extended style given to CreateWindowEx is both reported at WM_CREATE and kept on the
  // window.
  EXPECT_EQ(GetWindowLongPtr(window, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
}

TEST_F(CreateTest, AWindowRefusedAtCreateIsDestroyedAndNotAnswered) {
  HWND made = nullptr;
  behave([&made](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CREATE) {
      made = window;
      // Returning -1 from WM_CREATE makes creation fail; the handle is kept to show afterwards
      // that it no longer names a window.
      return -1;
    }
    return std::nullopt;
  });
  EXPECT_EQ(topLevel(), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(IsWindow(made));
  std::vector<UINT> messages;
  for (const Message& m : received()) messages.push_back(m.message);
  // received() covers everything since SetUp, so the refused window got exactly these three
  // messages and nothing more.
  EXPECT_EQ(messages, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_TRUE(winsys::topLevelWindows().empty());
}

TEST_F(CreateTest, AVisibleTopLevelWindowIsShownAndActivatedOnceCreated) {
  HWND window = topLevel("Shown", WS_CAPTION | WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetActiveWindow(), window);
  HWND hidden = topLevel("Hidden");
  EXPECT_FALSE(IsWindowVisible(hidden));
  // Creating a hidden window afterwards leaves the shown one active.
  EXPECT_EQ(GetActiveWindow(), window);
}

using DestroyTest = WindowTest;

// Keeps only the log's WM_DESTROY and WM_NCDESTROY messages, as window and kind pairs in arrival
// order.
std::vector<std::pair<HWND, UINT>> destroyMessages(const std::vector<Message>& log) {
  std::vector<std::pair<HWND, UINT>> order;
  for (const Message& m : log) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY)
      order.emplace_back(m.window, m.message);
  }
  return order;
}

TEST_F(DestroyTest, ChildrenFinishBeforeTheirParentAndFinalDestroyComesLast) {
  HWND parent = topLevel();
  HWND first = child(parent, kTestClass, 1);
  HWND grandchild = child(first, kTestClass, 11);
  HWND second = child(parent, kTestClass, 2);
  std::vector<bool> aliveAtFinalDestroy;
  behave([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_NCDESTROY) aliveAtFinalDestroy.push_back(IsWindow(window) != FALSE);
    return std::nullopt;
  });
  // Creation messages are dropped so that only the destruction is compared.
  clearLog();

  EXPECT_TRUE(DestroyWindow(parent));

  using P = std::pair<HWND, UINT>;
  // WM_DESTROY goes to parent first and then down the tree in creation order; WM_NCDESTROY comes
  // back up, each child before its parent, so grandchild finishes before first and parent finishes
  // last.
  EXPECT_EQ(destroyMessages(received()), (std::vector<P>{{parent, WM_DESTROY},
                                                         {first, WM_DESTROY},
                                                         {grandchild, WM_DESTROY},
                                                         {second, WM_DESTROY},
                                                         {grandchild, WM_NCDESTROY},
                                                         {first, WM_NCDESTROY},
                                                         {second, WM_NCDESTROY},
                                                         {parent, WM_NCDESTROY}}));
  // All four handles were still valid windows while their WM_NCDESTROY was being handled.
  EXPECT_EQ(aliveAtFinalDestroy, std::vector<bool>(4, true));
  for (HWND window : {parent, first, grandchild, second}) EXPECT_FALSE(IsWindow(window));
}

TEST_F(DestroyTest, OwnedWindowsGoBeforeTheirOwner) {
  HWND owner = topLevel("Owner");
  HWND owned = topLevel("Owned", WS_CAPTION, 0, owner);
  clearLog();
  DestroyWindow(owner);
  using P = std::pair<HWND, UINT>;
  // Unlike a child, the owned window finishes both messages before its owner gets WM_DESTROY.
  EXPECT_EQ(
      destroyMessages(received()),
      (std::vector<P>{
          {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}}));
  EXPECT_TRUE(winsys::topLevelWindows().empty());
}

TEST_F(DestroyTest, DestroyingAWindowAlreadyGoingFailsAndSendsNothingTwice) {
  HWND parent = topLevel();
  // A BUTTON rather than the test class, so its messages never reach testProcedure and the counts
  // below are the parent's alone.
  HWND control = child(parent, "BUTTON", 5);
  std::vector<BOOL> answers;
  behave([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) {
      answers.push_back(DestroyWindow(window));
      answers.push_back(DestroyWindow(control));
    }
    return std::nullopt;
  });
  clearLog();
  EXPECT_TRUE(DestroyWindow(parent));
  // Both calls made from inside the parent's WM_DESTROY fail, because the parent and its child are
  // already being destroyed.
  EXPECT_EQ(answers, (std::vector<BOOL>{FALSE, FALSE}));
  EXPECT_EQ(received(WM_DESTROY).size(), 1u);
  EXPECT_EQ(received(WM_NCDESTROY).size(), 1u);
  // Once destruction has finished the handle is no longer valid, and a further call fails.
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(DestroyTest, CloseDestroysByDefault) {
  HWND window = topLevel();
  // With no behaviour set, WM_CLOSE reaches DefWindowProc, which destroys the window and answers
  // 0.
  EXPECT_EQ(SendMessage(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
}

using TreeTest = WindowTest;

TEST_F(TreeTest, ParentsOwnersAndDialogItems) {
  HWND owner = topLevel("Owner");
  HWND overlapped = topLevel("Overlapped", WS_CAPTION, 0, owner);
  HWND popup = topLevel("Popup", WS_POPUP, 0, owner);
  HWND button = child(owner, "BUTTON", 1204);
  HWND inner = child(button, "STATIC", 77);

  EXPECT_EQ(GetParent(button), owner);
  EXPECT_EQ(GetParent(inner), button);
  EXPECT_EQ(GetParent(owner), nullptr);
  // An owner is not reported as the parent of an overlapped window, but GetParent does give it for
  // a popup.
  EXPECT_EQ(GetParent(overlapped), nullptr);
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetDlgItem(owner, 1204), button);
  EXPECT_EQ(GetDlgItem(owner, 77), nullptr);  // only direct children
  EXPECT_EQ(GetDlgItem(owner, 1), nullptr);
}

// Drives collect: seen records each visited window, the enumeration stops once seen reaches
// stopAfter, and destroyOnFirst is destroyed during the first visit.
struct Enumeration {
  std::vector<HWND> seen;
  std::size_t stopAfter = 100;
  HWND destroyOnFirst = nullptr;
};

BOOL collect(HWND window, LPARAM value) {
  auto* enumeration = reinterpret_cast<Enumeration*>(value);
  enumeration->seen.push_back(window);
  if (enumeration->destroyOnFirst != nullptr) {
    // Exchanged with nullptr so that the window is destroyed on the first visit only.
    DestroyWindow(std::exchange(enumeration->destroyOnFirst, nullptr));
  }
  // FALSE ends the enumeration; with stopAfter 2 the second visit is the last one.
  return enumeration->seen.size() < enumeration->stopAfter ? TRUE : FALSE;
}

TEST_F(TreeTest, EnumerationVisitsDescendantsDepthFirstInCreationOrder) {
  HWND parent = topLevel();
  HWND a = child(parent, "BUTTON", 1);
  HWND a1 = child(a, "STATIC", 2);
  HWND b = child(parent, "EDIT", 3);

  Enumeration all;
  // Returns TRUE after visiting every descendant; a's child a1 comes before b, depth first.
  EXPECT_TRUE(EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(all.seen, (std::vector<HWND>{a, a1, b}));

  Enumeration two{{}, 2, nullptr};
  EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&two));
  EXPECT_EQ(two.seen, (std::vector<HWND>{a, a1}));

  // b is destroyed during the visit to a, so it is skipped even though it comes later in the
  // order.
  Enumeration destroying{{}, 100, b};
  EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&destroying));
  EXPECT_EQ(destroying.seen, (std::vector<HWND>{a, a1}));
}

TEST_F(TreeTest, EnumeratingWithoutAParentVisitsTopLevelWindowsFrontToBack) {
  HWND back = topLevel("Back");
  HWND front = topLevel("Front");
  Enumeration all;
  EnumChildWindows(nullptr, collect, reinterpret_cast<LPARAM>(&all));
  // front was made last and is visited first.
  EXPECT_EQ(all.seen, (std::vector<HWND>{front, back}));
}

}  // namespace
}  // namespace winsys_test
