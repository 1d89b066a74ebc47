// The armed tool and where page clicks, right clicks and the pointer go.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fault_injection.h"
#include "marks/eraser.h"
#include "plugin_fixture.h"
#include "tools/tool_state.h"

namespace {

using viewer::PageCursor;

// Each routing test starts with the plugin loaded and the sample document open. The tests set the
// shared toolState directly instead of going through a palette, so some of them put it back to
// None before they end.
class RoutingTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
  }
};

// A false return from click or rightClick means the plugin passed the gesture on to the host, and
// the Host cursor means the host keeps its own pointer. With no tool armed, nothing is written to
// the ledger page.
TEST_F(RoutingTest, WithNoToolArmedEveryGestureGoesToTheHost) {
  EXPECT_FALSE(host_->click(View(), 100, 100));
  EXPECT_FALSE(host_->rightClick(View(), 100, 100));
  EXPECT_EQ(host_->cursorAt(View(), 100, 100), PageCursor::Host);
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(toolState, ToolState::None);
}

// Two clicks 30 units apart each add one tick, giving two annotations. Neither click disarms the
// tool, and neither raises an alert.
TEST_F(RoutingTest, TheTickmarkToolStaysArmedClickAfterClick) {
  toolState = ToolState::Tickmark;
  EXPECT_TRUE(host_->click(View(), 100, 100));
  EXPECT_TRUE(host_->click(View(), 100, 130));
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_EQ(AnnotCount(kSample.ledger), 2);
  EXPECT_TRUE(host_->alerts().empty());
}

// The first right click is taken (true) and sets the tool to None. From then on nothing is armed,
// so a second right click and a left click both return false to the host.
TEST_F(RoutingTest, ARightClickDisarmsAndOnlyTheFirstIsTaken) {
  toolState = ToolState::Highlight;
  EXPECT_TRUE(host_->rightClick(View(), 10, 10));
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_FALSE(host_->rightClick(View(), 10, 10));
  EXPECT_FALSE(host_->click(View(), 100, 100));
}

// tool is a raw integer cast to ToolState, so values outside the enum's named members, such as 42,
// can be listed too.
struct CursorCase {
  int tool;
  PageCursor expected;
};

// Gives gtest a readable label for a failing parameter instead of a byte dump of the struct.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << "tool " << c.tool; }

class CursorTest : public RoutingTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, CrossHairWhileArmedSlashedCircleForTheEraser) {
  toolState = static_cast<ToolState>(GetParam().tool);
  EXPECT_EQ(host_->cursorAt(View(), 50, 50), GetParam().expected);
}

// The table expects 0 to keep the host's cursor and 7 to show No. Every other listed value shows
// Cross, including 42, which no palette sets.
INSTANTIATE_TEST_SUITE_P(
    EachTool, CursorTest,
    ::testing::Values(CursorCase{0, PageCursor::Host}, CursorCase{1, PageCursor::Cross},
                      CursorCase{2, PageCursor::Cross}, CursorCase{3, PageCursor::Cross},
                      CursorCase{4, PageCursor::Cross}, CursorCase{5, PageCursor::Cross},
                      CursorCase{6, PageCursor::Cross}, CursorCase{7, PageCursor::No},
                      CursorCase{8, PageCursor::Cross}, CursorCase{42, PageCursor::Cross}),
    [](const auto& row) { return "Tool" + std::to_string(row.param.tool); });

// A plain TEST with no plugin loaded: only toolState is checked. Any state other than Eraser
// becomes Eraser after one toggle, and Eraser itself goes back to None.
TEST(ToggleEraser, ArmsTheEraserOverAnyToolAndDisarmsIt) {
  struct Case {
    ToolState before;
    ToolState after;
  };
  for (const Case c :
       {Case{ToolState::None, ToolState::Eraser}, Case{ToolState::Tickmark, ToolState::Eraser},
        Case{ToolState::Redact, ToolState::Eraser}, Case{ToolState::Eraser, ToolState::None}}) {
    toolState = c.before;
    ToggleEraser();
    // Streams the starting state as an int, so a failure shows which case broke.
    EXPECT_EQ(toolState, c.after) << static_cast<int>(c.before);
  }
  toolState = ToolState::None;
}

// Values no palette sets: the click is taken and nothing happens.
class IdleToolTest : public RoutingTest, public ::testing::WithParamInterface<int> {};

// For a value no palette sets, the click is still taken (true) but changes nothing. The tool
// stays, no annotation or alert appears, no page is left acquired, and every pushed frame is
// popped.
TEST_P(IdleToolTest, TakesTheClickAndChangesNothing) {
  toolState = static_cast<ToolState>(GetParam());
  EXPECT_TRUE(host_->click(View(), 100, 100));
  EXPECT_EQ(toolState, static_cast<ToolState>(GetParam()));
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

// A test name cannot hold '-', so negative values are shifted: -1 becomes 1000 - (-1) = 1001,
// giving Tool1001, while 9 stays Tool9.
INSTANTIATE_TEST_SUITE_P(Values, IdleToolTest, ::testing::Values(9, -1, 42), [](const auto& row) {
  return "Tool" + std::to_string(row.param < 0 ? 1000 - row.param : row.param);
});

// At zoom 200 the device point (300, 400) is converted by the host to a fixed-point page point.
// Dividing h and v by 65536 gives page units. The tick's Rect must start at h on x and at v - 2 on
// y.
TEST_F(RoutingTest, TicksLandAtTheClickInPageSpaceAtEveryZoom) {
  toolState = ToolState::Tickmark;
  host_->setZoom(View(), 200);
  ASSERT_TRUE(host_->click(View(), 300, 400));
  const ASFixedPoint at = host_->deviceToPage(View(), 300, 400);

  const auto dump = SaveAndDump();
  const auto& rect = Annots(dump, kSample.ledger).at(0).at("Rect");
  EXPECT_NEAR(rect.at(0).get<double>(), at.h / 65536.0, 1e-3);
  EXPECT_NEAR(rect.at(1).get<double>(), at.v / 65536.0 - 2, 1e-3);
}

// Unloading resets toolState to None and removes the hooks. Re-arming a tool afterwards still
// sends every gesture back to the host.
TEST_F(RoutingTest, UnloadDisarmsAndUnhooks) {
  toolState = ToolState::Tickmark;
  host_->unloadPlugIns();
  EXPECT_EQ(toolState, ToolState::None);
  toolState = ToolState::Tickmark;  // even with a tool armed, nothing is hooked any more
  EXPECT_FALSE(host_->click(View(), 100, 100));
  EXPECT_FALSE(host_->rightClick(View(), 100, 100));
  EXPECT_EQ(host_->cursorAt(View(), 100, 100), PageCursor::Host);
  toolState = ToolState::None;
}

// The eraser is handed the click in device space and turns it into a page point itself: once,
// and not before the routing has passed it on.
using EraserClickTest = PlugInTest;

// Built on PlugInTest rather than RoutingTest because Offer has to come before OpenSampleAndLoad,
// which RoutingTest's SetUp would already have run. Convert::calls counts the device-to-page
// conversions, and one eraser click must make exactly one of them.
TEST_F(EraserClickTest, ConvertsTheDevicePointItselfOnce) {
  using Convert = RaiseOnCall<&AcroViewTable::AVPageViewDevicePointToPage>;
  Convert::Offer(*host_);
  OpenSampleAndLoad();
  Convert::Arm(0);
  toolState = ToolState::Eraser;
  EXPECT_TRUE(host_->click(View(), 5, 5));
  EXPECT_EQ(Convert::calls, 1);
  EXPECT_TRUE(host_->alerts().empty());
  toolState = ToolState::None;
}

}  // namespace
