/*
 * Runs whole scripts through the runner inside a test session that hosts a viewer. It checks what
 * the plug-in side receives and what the run prints. The test plays the plug-in: page-view
 * handlers record each gesture into the shared gestures list, and menu and toolbar commands log
 * their names into commandsRun and talk through alerts, confirms and save-as dialogs. Before each
 * test, SetUp resets that shared state and registers the handlers, two menus and a toolbar button.
 * Tests then compare run()'s result, the error text from err(), the transcript from out() and the
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sdk/winsys.h"
#include "session.h"

namespace script {
namespace {

using testing::av;
using testing::callbackFor;

// --- the plug-in side, played by the test ---------------------------------------------------

struct PageGesture {
  // Set only by the right-click handler; left clicks and drags record false.
  bool right;
  AVDevCoord x, y;
  // Filled only when dragOnClick makes the click handler ask for a drag rectangle.
  std::optional<AVDevRect> dragged;
};
// These are namespace-level so the plain function handlers can reach them. They outlive each test,
// so SetUp resets all three.
std::vector<PageGesture> gestures;
bool dragOnClick = false;
bool crossCursor = false;

ASBool onClick(AVPageView view, AVDevCoord x, AVDevCoord y, std::uint16_t, std::int32_t, void*) {
  PageGesture gesture{false, x, y, std::nullopt};
  // For a plain click the rectangle collapses to the press point, so left and right both equal x,
  // as the test with 40, 40 shows.
  if (dragOnClick) {
    AVDevRect rect{};
    av().AVPageViewDragRect(view, x, y, &rect);
    gesture.dragged = rect;
  }
  gestures.push_back(gesture);
  return true;
}

ASBool onRightClick(AVPageView, AVDevCoord x, AVDevCoord y, std::uint16_t, std::int32_t, void*) {
  gestures.push_back({true, x, y, std::nullopt});
  return true;
}

ASBool onCursor(AVPageView, AVDevCoord, AVDevCoord, void*) {
  // Declining leaves the cursor to the host, which expect cursor reports as host.
  if (!crossCursor) return false;
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  return true;
}

std::vector<std::string> commandsRun;

// The note text is single-byte, not UTF-8. The transcript shows it as "Café € 1", so the runner
// converts it before printing it and before expect alert compares it.
void sayCafe(void*) {
  commandsRun.push_back("Say");
  av().AVAlertNote("Caf\xE9 \x80 1");
}

// A command that asks, saves as and reports, as a plug-in's command would.
void askAndSave(void*) {
  commandsRun.push_back("Ask");
  av().AVAlertNote("Before");
  // The confirm's answer and the save-as path come from answer and save-as lines that were queued
  // before this command ran. With cancel queued, or no path queued, the save reports Not saved.
  if (av().AVAlertConfirm("Save a copy?")) {
    av().AVAlertNote(av().AVDocDoSaveAs(av().AVAppGetActiveDoc()) ? "Saved" : "Not saved");
  }
}

// This handler logs too, so a run that wrongly executes a disabled or foreign item shows up in
// commandsRun.
void never(void*) { commandsRun.push_back("Never"); }
ASBool isEnabled(void*) { return true; }
ASBool isDisabled(void*) { return false; }

class RunnerTest : public testing::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    gestures.clear();
    commandsRun.clear();
    dragOnClick = false;
    crossCursor = false;
    av().AVAppRegisterForPageViewClicks(callbackFor(onClick), nullptr);
    av().AVAppRegisterForPageViewRightClicks(callbackFor(onRightClick), nullptr);
    av().AVAppRegisterForPageViewAdjustCursor(callbackFor(onCursor), nullptr);

    // Only this menu is searched by menu and expect enabled. The Other menu's Elsewhere item
    // exists to show that.
    AVMenu menu = av().AVMenuNew("Quillmark", "TEST:Menu", testing::kTestExtension);
    av().AVMenubarAddMenu(av().AVAppGetMenubar(), menu, kAVAppendPosition);
    // The title is registered with a single-byte é, while scripts write "Say é" in UTF-8, so a
    // match needs the runner's conversion.
    addItem(menu, "Say \xE9", sayCafe, isEnabled);
    addItem(menu, "Ask", askAndSave, isEnabled);
    addItem(menu, "Never", never, isDisabled);
    AVMenu other = av().AVMenuNew("Other", "TEST:Other", testing::kTestExtension);
    av().AVMenubarAddMenu(av().AVAppGetMenubar(), other, kAVAppendPosition);
    addItem(other, "Elsewhere", never, isEnabled);

    // The toolbar command finds this button by its help text "Say it", not by its atom.
    AVToolButton button = av().AVToolButtonNew(
        viewer::Host::coreTable().ASAtomFromString("TEST:Say"), nullptr, false, false);
    av().AVToolButtonSetExecuteProc(button, callbackFor(sayCafe), nullptr);
    av().AVToolButtonSetHelpText(button, "Say it");
    av().AVToolBarAddButton(av().AVAppGetToolBarByName("File"), button, false, nullptr);
  }

  // The title is passed as both the item's title and its name.
  static void addItem(AVMenu menu, const char* title, void (*run)(void*), ASBool (*rule)(void*)) {
    AVMenuItem item =
        av().AVMenuItemNew(title, title, nullptr, true, 0, 0, nullptr, testing::kTestExtension);
    av().AVMenuItemSetExecuteProc(item, callbackFor(run), nullptr);
    av().AVMenuItemSetComputeEnabledProc(item, callbackFor(rule), nullptr);
    av().AVMenuAddMenuItem(menu, item, kAVAppendPosition);
  }
};

TEST_F(RunnerTest, AScriptThatDoesNotParseRunsNothing) {
  EXPECT_FALSE(run("menu \"Ask\"\nclick 1 2\nexpect wonders\n"));
  EXPECT_EQ(err(), "session.qms:3: unknown check \"expect wonders\"\n");
  EXPECT_TRUE(commandsRun.empty());
  EXPECT_TRUE(gestures.empty());
  EXPECT_EQ(out(), "");
}

// click and right-click pass device points through unchanged, while click-at maps a page point
// through the current zoom and page.
TEST_F(RunnerTest, PageGesturesReachTheHandlersAtTheirDevicePoints) {
  const auto& row = samples::kWorkpaperRows[0];
  ASSERT_TRUE(
      run("zoom 200\n"
          "page 1\n"
          "click 10 20\n"
          "right-click 5 7\n"
          "click-at 546 676\n"))
      << err();
  // The expected point comes from the sample row's baseline, so the script's 676 matches only
  // while that baseline's whole part is 676. The << 16 shift builds 16.16 fixed-point page
  // coordinates.
  const AVDevPoint figure =
      host_.pageToDevice(view(), {546 << 16, static_cast<int>(row.baseline) << 16});
  ASSERT_EQ(gestures.size(), 3u);
  EXPECT_EQ((std::vector<int>{gestures[0].right, gestures[0].x, gestures[0].y}),
            (std::vector<int>{false, 10, 20}));
  EXPECT_EQ((std::vector<int>{gestures[1].right, gestures[1].x, gestures[1].y}),
            (std::vector<int>{true, 5, 7}));
  EXPECT_EQ((std::vector<int>{gestures[2].x, gestures[2].y}),
            (std::vector<int>{figure.x, figure.y}));
  EXPECT_EQ(host_.zoom(view()), 200);
}

// Page 1 of the workpaper is a letter page, 612 x 792 points; page 4 is cropped to 504 x 648.
TEST_F(RunnerTest, APressOffTheShownPageIsAGestureThatCannotBeMade) {
  struct Case {
    std::string script;
    std::string error;
  };
  // Edges are inclusive: at zoom 100 on page 1, the point 612, 792 is accepted but 613 is not. At
  // zoom 50 the page spans 306 by 396 device units, so 307 is off. On the cropped page 4, 20, 100
  // is refused while 36, 72 is accepted. A drag is judged by its start point.
  const Case cases[] = {
      {"click 613 10\n", "session.qms:1: the point 613, 10 is off the shown page\n"},
      {"right-click 10 -1\n", "session.qms:1: the point 10, -1 is off the shown page\n"},
      {"click-at 612.5 100\n", "session.qms:1: the page point 612.5, 100 is off the shown page\n"},
      {"page 4\nclick-at 20 100\n",
       "session.qms:2: the page point 20, 100 is off the shown page\n"},
      {"zoom 50\nclick 307 10\n", "session.qms:2: the point 307, 10 is off the shown page\n"},
      {"drag 700 10 20 20\n", "session.qms:1: the point 700, 10 is off the shown page\n"},
  };
  // Each refused script leaves gestures empty, so the check happens before any handler is called.
  for (const Case& c : cases) {
    EXPECT_FALSE(run(c.script)) << c.script;
    EXPECT_EQ(err(), c.error);
    EXPECT_TRUE(gestures.empty()) << c.script;
  }
  EXPECT_TRUE(
      run("page 1\nzoom 100\nclick 612 792\nzoom 50\nclick 306 396\npage 4\nclick-at 36 72\n"))
      << err();
  EXPECT_EQ(gestures.size(), 3u);
}

// Page 3 is the sample's rotated page. The expected device point comes from the host's own
// mapping, so the test holds whatever the rotation.
TEST_F(RunnerTest, ClickAtFollowsThePageShownAndItsRotation) {
  ASSERT_TRUE(run("page 3\nclick-at 100 200\n")) << err();
  EXPECT_EQ(host_.currentPage(view()), samples::kWorkpaperRotatedPage);
  const AVDevPoint expected = host_.pageToDevice(view(), {100 << 16, 200 << 16});
  ASSERT_EQ(gestures.size(), 1u);
  EXPECT_EQ(gestures[0].x, expected.x);
  EXPECT_EQ(gestures[0].y, expected.y);
}

// The press is reported at the drag's start, 300, 200. The handler then gets the rectangle
// normalised: from 300, 200 to 100, 250 gives left 100, top 200, right 300, bottom 250.
TEST_F(RunnerTest, ADragPressesAtItsStartAndTheHandlerGetsTheWholeRectangle) {
  dragOnClick = true;
  ASSERT_TRUE(run("drag 300 200 100 250\n")) << err();
  ASSERT_EQ(gestures.size(), 1u);
  EXPECT_EQ(gestures[0].x, 300);
  EXPECT_EQ(gestures[0].y, 200);
  ASSERT_TRUE(gestures[0].dragged);
  const AVDevRect rect = *gestures[0].dragged;
  EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}),
            (std::vector<int>{100, 200, 300, 250}));
}

// No handler asks for the first drag's end at 90, 90. The next click must not reuse it, so that
// click's rectangle collapses to its press point, with left and right both 40.
TEST_F(RunnerTest, ADragNoHandlerAskedForLeavesNoEndForTheNextDrag) {
  ASSERT_TRUE(run("drag 10 10 90 90\n")) << err();
  dragOnClick = true;
  ASSERT_TRUE(run("click 40 50\n")) << err();
  ASSERT_EQ(gestures.size(), 2u);
  ASSERT_TRUE(gestures[1].dragged);
  EXPECT_EQ((std::vector<int>{gestures[1].dragged->left, gestures[1].dragged->right}),
            (std::vector<int>{40, 40}));
}

// Answers are queued for the next command that asks. The first Ask finds none, so its confirm
// reads no. The yes and cancel placed before the second Ask are used by it. The third Ask gets yes
// and the copy's path, and actually writes the file.
TEST_F(RunnerTest, TheTranscriptTellsEveryDialogInOrderWithItsAnswer) {
  const auto copy = dir_ / "copy.pdf";
  ASSERT_TRUE(
      run("menu \"Say é\"\n"
          "menu \"Ask\"\n"
          "answer yes\n"
          "save-as cancel\n"
          "menu \"Ask\"\n"
          "answer yes\n"
          "save-as \"" +
          copy.string() +
          "\"\n"
          "menu \"Ask\"\n"))
      << err();
  EXPECT_EQ(out(),
            "alert: Café € 1\n"
            "alert: Before\n"
            "confirm: Save a copy? -> no\n"
            "alert: Before\n"
            "confirm: Save a copy? -> yes\n"
            "save-as: cancelled\n"
            "alert: Not saved\n"
            "alert: Before\n"
            "confirm: Save a copy? -> yes\n"
            "save-as: " +
                copy.string() +
                "\n"
                "alert: Saved\n");
  EXPECT_TRUE(std::filesystem::exists(copy));
}

// A confirmed save with no queued save-as path is cancelled rather than failing the run.
TEST_F(RunnerTest, ASaveAsNobodyAnsweredIsCancelled) {
  ASSERT_TRUE(run("answer yes\nmenu \"Ask\"\n")) << err();
  EXPECT_EQ(out(),
            "alert: Before\n"
            "confirm: Save a copy? -> yes\n"
            "save-as: cancelled\n"
            "alert: Not saved\n");
}

// save reports the document's own path, and the file must not be smaller afterwards.
TEST_F(RunnerTest, SaveWritesTheDocumentsOwnFile) {
  const auto before = std::filesystem::file_size(samplePath_);
  ASSERT_TRUE(run("click 1 1\nsave\n")) << err();
  EXPECT_EQ(out(), "saved: " + samplePath_.string() + "\n");
  EXPECT_GE(std::filesystem::file_size(samplePath_), before);
}

// Alerts pile up, and each expect alert consumes the oldest. The toolbar button is pressed by its
// help text, so Say runs twice and the queue is empty again at the end.
TEST_F(RunnerTest, AlertsAreCheckedOldestFirst) {
  EXPECT_TRUE(
      run("expect no-alert\n"
          "menu \"Say é\"\n"
          "toolbar \"Say it\"\n"
          "expect alert \"Café € 1\"\n"
          "expect alert \"Café € 1\"\n"
          "expect no-alert\n"))
      << err();
  EXPECT_EQ(commandsRun, (std::vector<std::string>{"Say", "Say"}));
}

struct FailingCheck {
  std::string script;
  std::string error;
};

// Each case appends menu "Ask" after the failing line. If Ask is missing from commandsRun, the run
// stopped at the first failed line.
class FailingChecks : public RunnerTest, public ::testing::WithParamInterface<FailingCheck> {};

TEST_P(FailingChecks, StopTheRunSayingWhatWasFound) {
  EXPECT_FALSE(run(GetParam().script + "\nmenu \"Ask\"\n"));
  EXPECT_EQ(err(), "session.qms:" + GetParam().error + "\n");
  EXPECT_EQ(std::count(commandsRun.begin(), commandsRun.end(), "Ask"), 0);
}

// Cases are named by index because the scripts contain characters that gtest does not allow in
// test names.
INSTANTIATE_TEST_SUITE_P(
    Runner, FailingChecks,
    ::testing::Values(
        FailingCheck{"expect alert \"Hello\"", "1: expected the alert \"Hello\", found no alert"},
        FailingCheck{"menu \"Say é\"\nexpect alert \"Cafe\"",
                     "2: expected the alert \"Cafe\", found \"Café € 1\""},
        FailingCheck{"menu \"Say é\"\nexpect no-alert", "2: expected no alert, found \"Café € 1\""},
        FailingCheck{"expect cursor cross",
                     "1: expected the cross cursor over the page, found host"},
        FailingCheck{"expect enabled \"Never\"",
                     "1: expected the menu item \"Never\" to be enabled, found it disabled"},
        FailingCheck{"expect disabled \"Ask\"",
                     "1: expected the menu item \"Ask\" to be disabled, found it enabled"},
        FailingCheck{"expect window \"Nowhere\"", "1: expected a window \"Nowhere\", found none"},
        FailingCheck{"menu \"Never\"", "1: the menu item \"Never\" is disabled"},
        FailingCheck{"menu \"Elsewhere\"",
                     "1: there is no item \"Elsewhere\" in the Quillmark menu"},
        FailingCheck{"expect enabled \"Missing\"",
                     "1: there is no item \"Missing\" in the Quillmark menu"},
        FailingCheck{"toolbar \"Nothing\"", "1: there is no toolbar button \"Nothing\""},
        FailingCheck{"page 6", "1: The document has no page 6."},
        FailingCheck{"press 1 in \"Nowhere\"", "1: there is no window \"Nowhere\""}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

// The cursor is asked for at the point the last gesture left the mouse, here 5, 5. With
// crossCursor false the handler declines and the host cursor is reported.
TEST_F(RunnerTest, TheCursorIsAskedWhereTheMouseWasLeft) {
  crossCursor = true;
  EXPECT_TRUE(run("click 5 5\nexpect cursor cross\n")) << err();
  crossCursor = false;
  EXPECT_TRUE(run("expect cursor host\n")) << err();
}

TEST_F(RunnerTest, WithoutADocumentPageGesturesStop) {
  host_.closeDocument(doc_);
  EXPECT_FALSE(run("menu \"Say é\"\nclick 1 1\n"));
  EXPECT_EQ(err(), "session.qms:2: no document is open\n");
  EXPECT_EQ(out(), "alert: Café € 1\n");
}

}  // namespace
}  // namespace script
