// Placing a tick when the host fails: every host call the placement makes raises in turn, the
// host refuses the annotation, the host has no page.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "fault_sweep.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "tools/tool_state.h"

namespace {

int redrawsBefore = 0;

// The tickmark tool armed and one tick placed before the sweep.
void PlaceFirstTick(FaultSweepTest& test) {
  toolState = ToolState::Tickmark;
  ASSERT_TRUE(test.host().click(test.View(), 60, 40));
  ASSERT_EQ(test.AnnotCount(kSample.ledger), 1);
  redrawsBefore = test.host().redrawCount(test.View());
}

void PlaceTick(FaultSweepTest& test) { EXPECT_TRUE(test.host().click(test.View(), 60, 80)); }

void TickNotHalfDoneAndToolStillWorks(FaultSweepTest& test, const Fault& fault) {
  // A tick once appended stays; the calls after it only refresh.
  const int ticks = fault.After("PDPageAddAnnot") ? 2 : 1;
  EXPECT_EQ(test.AnnotCount(kSample.ledger), ticks);
  EXPECT_EQ(UsedMarksOf(test.PdDoc()).count, 1);  // "F", listed by the first tick
  EXPECT_LE(test.host().redrawCount(test.View()) - redrawsBefore, 1);

  // The tool is still armed and works once the host does.
  selectedTick = 2;
  EXPECT_TRUE(test.host().click(test.View(), 60, 120));
  EXPECT_EQ(test.AnnotCount(kSample.ledger), ticks + 1);
  EXPECT_EQ(UsedMarksOf(test.PdDoc()).count, 2);
  EXPECT_EQ(test.host().alerts().size(), fault.index == 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Tickmark, FaultSweepTest,
                         ::testing::Values(SweepCase{"PlaceTickmark", &PlaceFirstTick, &PlaceTick,
                                                     "Failed to place tickmark.",
                                                     &TickNotHalfDoneAndToolStillWorks}));

using TickmarkHostTest = PlugInTest;

TEST_F(TickmarkHostTest, AnInvalidAnnotationWritesNothingSilentlyButTheViewIsRefreshed) {
  // The host answers that the new annotation is not valid.
  ChangedTable<PDModelTable>()
      .Set(&PDModelTable::PDAnnotIsValid, &ReportedInvalid)
      .Set(&PDModelTable::PDPageNotifyContentsDidChange, &PageNotifications::Count)
      .OfferTo(*host_);
  PageNotifications::count = 0;
  OpenSampleAndLoad();
  toolState = ToolState::Tickmark;
  const int redraws = host_->redrawCount(View());

  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
  EXPECT_EQ(PageNotifications::count, 1);
  EXPECT_EQ(host_->redrawCount(View()), redraws + 1);
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

TEST_F(TickmarkHostTest, NoPageMeansNothingHappensSilently) {
  ChangedTable<PDModelTable>().Set(&PDModelTable::PDDocAcquirePage, &NoPageToBeHad).OfferTo(*host_);
  OpenSampleAndLoad();
  toolState = ToolState::Tickmark;
  const int redraws = host_->redrawCount(View());

  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
  EXPECT_EQ(host_->redrawCount(View()), redraws);
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(toolState, ToolState::Tickmark);
}

// Not a host error: it leaves the command for the host's fence around the callback, and the
// guard still lets go of the page and pops its frame on the way.
struct OutOfMemory {
  static PDAnnot Create(PDPage, ASAtom, const ASFixedRect*) { throw std::bad_alloc(); }
};

TEST_F(TickmarkHostTest, AnythingElseEscapingStillReleasesThePageAndPopsTheFrame) {
  ChangedTable<PDModelTable>()
      .Set(&PDModelTable::PDPageCreateAnnot, &OutOfMemory::Create)
      .OfferTo(*host_);
  OpenSampleAndLoad();
  toolState = ToolState::Tickmark;

  host_->click(View(), 60, 40);
  ASSERT_EQ(host_->alerts().size(), 1u);
  EXPECT_NE(host_->alerts()[0].find("failed: std::bad_alloc"), std::string::npos)
      << host_->alerts()[0];
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(host_->held(), viewer::Host::Held{});
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(toolState, ToolState::Tickmark);
}

// A host whose page view maps every point to the far corner of what 16.16 page space holds: the
// tick's box stops at that edge instead of wrapping to the far side of the page (a rectangle
// 65,514 points wide).
struct FarCorner {
  static void ToPage(AVPageView, AVDevCoord, AVDevCoord, ASFixedPoint* point) {
    *point = {Int16ToFixed(32767), -Int16ToFixed(32767)};
  }
};

TEST_F(TickmarkHostTest, ATickAtTheEdgeOfPageCoordinatesStopsThere) {
  constexpr int kTickHeight = 14;
  ChangedTable<AcroViewTable>()
      .Set(&AcroViewTable::AVPageViewDevicePointToPage, &FarCorner::ToPage)
      .OfferTo(*host_);
  OpenSampleAndLoad();
  toolState = ToolState::Tickmark;

  EXPECT_TRUE(host_->click(View(), 60, 40));
  const auto dump = SaveAndDump();
  const auto& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), 1u);
  const std::vector<double> rect = annots[0].at("Rect");
  EXPECT_DOUBLE_EQ(rect[0], 32767);
  EXPECT_NEAR(rect[2], 32768, 0.001);
  EXPECT_NEAR(rect[1], -32768, 0.001);
  EXPECT_DOUBLE_EQ(rect[3], -32767 + kTickHeight - 2);
  EXPECT_TRUE(host_->alerts().empty());
}

}  // namespace
