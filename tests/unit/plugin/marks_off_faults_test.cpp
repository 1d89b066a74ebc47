// The highlighter, the eraser and the clear-all command when the host fails: every host call each
// makes raises in turn, the host refuses the annotation, the host has no page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fault_injection.h"
#include "fault_sweep.h"
#include "marks/eraser.h"
#include "marks/sign_offs.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "tools/tool_state.h"

namespace {

// --- the highlighter ---------------------------------------------------------------------------

// A word search that fails is a click on no word: the box around the click is highlighted.
bool InWordSearch(const Fault& fault) {
  constexpr std::string_view kSearch[] = {"PDDocCreateWordFinder", "PDWordFinderEnumWords",
                                          "PDWordGetNumQuads", "PDWordGetNthQuad",
                                          "PDWordFinderDestroy"};
  return std::find(std::begin(kSearch), std::end(kSearch), fault.raised.entry) != std::end(kSearch);
}

const char* HighlightAlertFor(const Fault& fault) {
  return InWordSearch(fault) ? nullptr : "Failed to place highlight.";
}

void ArmHighlighter(FaultSweepTest&) { toolState = ToolState::Highlight; }

// "Cash", the first account of the ledger page, and a point beside every word.
void HighlightAWord(FaultSweepTest& test) { EXPECT_TRUE(test.host().click(test.View(), 78, 113)); }
void HighlightNoWord(FaultSweepTest& test) {
  EXPECT_TRUE(test.host().click(test.View(), 300, 300));
}

void HighlightNotHalfDoneAndToolStillWorks(FaultSweepTest& test, const Fault& fault) {
  const bool placed = fault.index == 0 || InWordSearch(fault) || fault.After("PDPageAddAnnot");
  EXPECT_EQ(test.AnnotCount(kSample.ledger), placed ? 1 : 0);
  EXPECT_TRUE(test.host().click(test.View(), 78, 113));
  EXPECT_EQ(test.AnnotCount(kSample.ledger), placed ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Highlighter, FaultSweepTest,
    ::testing::Values(SweepCase{"PlaceHighlightOnAWord", &ArmHighlighter, &HighlightAWord,
                                "Failed to place highlight.",
                                &HighlightNotHalfDoneAndToolStillWorks, &HighlightAlertFor},
                      SweepCase{"PlaceHighlightOnNoWord", &ArmHighlighter, &HighlightNoWord,
                                "Failed to place highlight.",
                                &HighlightNotHalfDoneAndToolStillWorks, &HighlightAlertFor}));

// --- the eraser --------------------------------------------------------------------------------

// Two overlapping ticks on the ledger page, then the eraser armed.
void TwoTicksAndTheEraser(FaultSweepTest& test) {
  toolState = ToolState::Tickmark;
  ASSERT_TRUE(test.host().click(test.View(), 60, 40));
  ASSERT_TRUE(test.host().click(test.View(), 62, 42));
  ASSERT_EQ(test.AnnotCount(kSample.ledger), 2);
  toolState = ToolState::Eraser;
}

void EraseWhereBothLie(FaultSweepTest& test) {
  EXPECT_TRUE(test.host().click(test.View(), 70, 35));
}

void EraserNotHalfDoneAndStillArmed(FaultSweepTest& test, const Fault& fault) {
  const int left = fault.index == 0 || fault.After("PDPageRemoveAnnot") ? 1 : 2;
  EXPECT_EQ(test.AnnotCount(kSample.ledger), left);
  EXPECT_TRUE(test.host().click(test.View(), 70, 35));
  EXPECT_EQ(test.AnnotCount(kSample.ledger), left - 1);
}

INSTANTIATE_TEST_SUITE_P(Eraser, FaultSweepTest,
                         ::testing::Values(SweepCase{"EraseMarkAt", &TwoTicksAndTheEraser,
                                                     &EraseWhereBothLie, "Failed to erase mark.",
                                                     &EraserNotHalfDoneAndStillArmed}));

// --- clearing every mark -----------------------------------------------------------------------

constexpr int kForeignAnnots = 1;  // the sample's square, on its notes page

// A tick on the ledger page and one on the turned page, a sign-off remembered, and the next
// confirmation answered yes.
void MarksOnTwoPages(FaultSweepTest& test) {
  toolState = ToolState::Tickmark;
  ASSERT_TRUE(test.host().click(test.View(), 60, 40));
  test.host().showPage(test.View(), kSample.rotated);
  ASSERT_TRUE(test.host().click(test.View(), 60, 40));
  test.host().showPage(test.View(), kSample.ledger);
  toolState = ToolState::None;
  RecordSignOff(test.PdDoc(), "P", "AB", "01/02/2025");
  ASSERT_EQ(UsedMarksOf(test.PdDoc()).count, 1);
  test.host().answerNextConfirm(true);
}

// The command itself: the menu would ask its enable rule first, a host call of its own.
void ClearAll(FaultSweepTest&) { ClearAllMarks(); }

int AllAnnots(FaultSweepTest& test) {
  int count = 0;
  for (int page = 0; page < 5; ++page) count += test.AnnotCount(page);
  return count;
}

// Removals made before a failure stay; the records are forgotten only by a clear that went
// through.
void RecordsKeptUnlessCleared(FaultSweepTest& test, const Fault& fault) {
  if (fault.index == 0) {
    EXPECT_EQ(AllAnnots(test), kForeignAnnots);
    EXPECT_EQ(UsedMarksOf(test.PdDoc()).count, 0);
    EXPECT_EQ(SignOffLogOf(test.PdDoc()).count, 0);
    EXPECT_EQ(test.host().alerts().back(), "Removed 2 Quillmark mark(s).");
    return;
  }
  EXPECT_EQ(AllAnnots(test), kForeignAnnots + 2 - fault.Count("PDPageRemoveAnnot"));
  EXPECT_EQ(UsedMarksOf(test.PdDoc()).count, 1);
  EXPECT_EQ(SignOffLogOf(test.PdDoc()).count, 1);
}

INSTANTIATE_TEST_SUITE_P(ClearAll, FaultSweepTest,
                         ::testing::Values(SweepCase{"ClearAllMarks", &MarksOnTwoPages, &ClearAll,
                                                     "Failed to clear Quillmark marks.",
                                                     &RecordsKeptUnlessCleared}));

// --- the host refusing ---------------------------------------------------------------------------

using MarksHostTest = PlugInTest;

TEST_F(MarksHostTest, AHighlightTheHostCallsInvalidWritesNothingButTheViewIsRefreshed) {
  // The host answers that the new annotation is not valid.
  ChangedTable<PDModelTable>()
      .Set(&PDModelTable::PDAnnotIsValid, &ReportedInvalid)
      .Set(&PDModelTable::PDPageNotifyContentsDidChange, &PageNotifications::Count)
      .OfferTo(*host_);
  PageNotifications::count = 0;
  OpenSampleAndLoad();
  toolState = ToolState::Highlight;
  const int redraws = host_->redrawCount(View());

  EXPECT_TRUE(host_->click(View(), 78, 113));
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(PageNotifications::count, 1);
  EXPECT_EQ(host_->redrawCount(View()), redraws + 1);
  EXPECT_EQ(host_->held(), viewer::Host::Held{});
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

TEST_F(MarksHostTest, WithoutAPageTheHighlighterAndTheEraserDoNothingSilently) {
  ChangedTable<PDModelTable>().Set(&PDModelTable::PDDocAcquirePage, &NoPageToBeHad).OfferTo(*host_);
  OpenSampleAndLoad();
  const int redraws = host_->redrawCount(View());
  for (const ToolState tool : {ToolState::Highlight, ToolState::Eraser}) {
    toolState = tool;
    EXPECT_TRUE(host_->click(View(), 78, 113));
    EXPECT_EQ(toolState, tool);
  }
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(host_->redrawCount(View()), redraws);
  EXPECT_EQ(host_->held(), viewer::Host::Held{});
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

}  // namespace
