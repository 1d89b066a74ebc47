// Each host call of the cross-reference, sign-off, summary, review-note and stamp commands
// raising in turn: the command's alert, nothing held, the frames balanced, the tool still armed
// and what was added before the failure still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fault_sweep.h"
#include "marks/cross_references.h"
#include "marks/review_notes.h"
#include "marks/sign_offs.h"
#include "marks/stamps.h"
#include "marks/used_marks.h"
#include "tools/tool_state.h"

namespace {

// The second page holds a square of its own.
constexpr int kOwnAnnotsOnSecondPage = 1;

void Click(FaultSweepTest& test) { EXPECT_TRUE(test.host().click(test.View(), 80, 120)); }

// --- cross-reference: the label and its link on page 1, the return reference and its link back
// on page 2, added in that order.

void ArmTwoWayCrossReference(FaultSweepTest&) {
  toolState = ToolState::CrossReference;
  xrefSettings.destPage = 2;
}

void CrossReferenceAddedSoFarStays(FaultSweepTest& test, const Fault& fault) {
  const int added = fault.Count("PDPageAddAnnot");
  if (fault.index == 0) {
    EXPECT_EQ(added, 4);
  }
  EXPECT_EQ(test.AnnotCount(kSample.ledger), std::min(added, 2));
  EXPECT_EQ(test.AnnotCount(1), kOwnAnnotsOnSecondPage + std::max(added - 2, 0));
}

// --- sign-off: logged only once its mark is on the page.

void ArmSignOff(FaultSweepTest&) {
  toolState = ToolState::SignOff;
  std::strcpy(signOffSettings.initials, "JD");
}

void SignOffLoggedWithItsMark(FaultSweepTest& test, const Fault& fault) {
  const int added = fault.Count("PDPageAddAnnot");
  EXPECT_EQ(test.AnnotCount(kSample.ledger), added);
  EXPECT_EQ(SignOffLogOf(test.PdDoc()).count, added);
  if (fault.index == 0) {
    EXPECT_EQ(added, 1);
  }
}

// --- the summary: lines already added stay.

void PrintSummary(FaultSweepTest&) { PrintSignOffSummary(); }

void SummaryLinesAddedStay(FaultSweepTest& test, const Fault& fault) {
  const int added = fault.Count("PDPageAddAnnot");
  EXPECT_EQ(test.AnnotCount(kSample.ledger), added);
  if (fault.index == 0) {
    EXPECT_EQ(added, 4);
    EXPECT_EQ(test.host().alerts().back(), "Sign-off summary printed to the current page.");
  }
}

// --- review note and stamp: one mark; a stamp is listed only once it is on the page.

void ArmNote(FaultSweepTest&) {
  toolState = ToolState::Note;
  std::strcpy(noteSettings.text, "Agree (see A-1)\r\nto ledger");
}

void OneMarkAtMost(FaultSweepTest& test, const Fault& fault) {
  const int added = fault.Count("PDPageAddAnnot");
  EXPECT_EQ(test.AnnotCount(kSample.ledger), added);
  if (fault.index == 0) {
    EXPECT_EQ(added, 1);
  }
}

void ArmDraftStamp(FaultSweepTest&) {
  toolState = ToolState::Stamp;
  stampSettings.stampIndex = 8;
}

void StampListedWithItsMark(FaultSweepTest& test, const Fault& fault) {
  OneMarkAtMost(test, fault);
  EXPECT_EQ(UsedMarksOf(test.PdDoc()).count, fault.Count("PDPageAddAnnot"));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, FaultSweepTest,
    ::testing::Values(SweepCase{"CrossReference", &ArmTwoWayCrossReference, &Click,
                                "Failed to place cross-reference.", &CrossReferenceAddedSoFarStays},
                      SweepCase{"SignOff", &ArmSignOff, &Click, "Failed to place sign-off.",
                                &SignOffLoggedWithItsMark},
                      SweepCase{"SignOffSummary", nullptr, &PrintSummary,
                                "Failed to print sign-off summary.", &SummaryLinesAddedStay},
                      SweepCase{"ReviewNote", &ArmNote, &Click, "Failed to place review note.",
                                &OneMarkAtMost},
                      SweepCase{"Stamp", &ArmDraftStamp, &Click, "Failed to place stamp.",
                                &StampListedWithItsMark}),
    [](const auto& row) { return std::string(row.param.command); });

}  // namespace
