/*
 * Checks the cursor calls of the window system. LoadCursor hands out one fixed handle per standard
 * id and null for unknown ids or for a module instance. SetCursor replaces a single current cursor
 * and answers the one it replaced, and GetCursor reads it. CursorTest records the current cursor
 * when each fixture is built and restores it in TearDown, so one test's SetCursor does not reach
 * the next test, which the check for the arrow default relies on.
 */
#include <gtest/gtest.h>

#include <set>

#include "sdk/winsys.h"

namespace {

// Puts back whatever cursor a test started with, so that tests do not see each other's cursor.
class CursorTest : public ::testing::Test {
 protected:
  void TearDown() override { SetCursor(saved_); }

 private:
  // Initialised when the fixture is constructed, before the test body changes anything.
  HCURSOR saved_ = GetCursor();
};

TEST_F(CursorTest, ArrowIsCurrentBeforeAnyoneSetsACursor) {
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(CursorTest, EachStandardCursorHasOneStableHandleOfItsOwn) {
  std::set<HCURSOR> handles;
  for (CursorId id : {IDC_ARROW, IDC_CROSS, IDC_NO}) {
    HCURSOR cursor = LoadCursor(nullptr, id);
    ASSERT_NE(cursor, nullptr) << id;
    EXPECT_EQ(LoadCursor(nullptr, id), cursor) << id;
    handles.insert(cursor);
  }
  EXPECT_EQ(handles.size(), 3u);
}

// The nulls come from id 0, an id past IDC_NO, and standard ids asked of a module instance rather
// than of null.
TEST_F(CursorTest, UnknownIdentifiersAndModuleCursorsAreNotFound) {
  struct Case {
    HINSTANCE instance;
    CursorId id;
  };
  auto* someModule = reinterpret_cast<HINSTANCE>(0x1000);
  for (const Case& c : {Case{nullptr, 0}, Case{nullptr, 32513}, Case{nullptr, IDC_NO + 1},
                        Case{someModule, IDC_ARROW}, Case{someModule, IDC_CROSS}}) {
    EXPECT_EQ(LoadCursor(c.instance, c.id), nullptr) << c.id;
  }
}

TEST_F(CursorTest, SetCursorAnswersThePreviousCursorAndGetCursorTheCurrentOne) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  HCURSOR no = LoadCursor(nullptr, IDC_NO);

  SetCursor(arrow);
  EXPECT_EQ(SetCursor(cross), arrow);
  EXPECT_EQ(GetCursor(), cross);
  EXPECT_EQ(SetCursor(no), cross);
  EXPECT_EQ(GetCursor(), no);
}

TEST_F(CursorTest, ANullCursorHidesThePointerUntilAnotherIsSet) {
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  SetCursor(cross);
  EXPECT_EQ(SetCursor(nullptr), cross);
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(SetCursor(cross), nullptr);
  EXPECT_EQ(GetCursor(), cross);
}

}  // namespace
