// Placing a tick when the host fails: every host call the placement makes raises in turn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "tools/tool_state.h"

namespace {

struct FaultCase {
  FaultyEntry entry;
  bool tickStays;  // the call comes after the tick was appended to the page
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.entry.name; }

class TickmarkFaultTest : public PlugInTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // A fresh host with the faulty table offered, the tickmark tool armed and one tick placed
  // before the fault is armed.
  void Prepare() {
    Restart();
    GetParam().entry.offer(*host_);
    OpenSampleAndLoad();
    toolState = ToolState::Tickmark;
    ASSERT_TRUE(host_->click(View(), 60, 40));
    ASSERT_EQ(AnnotCount(kSample.ledger), 1);
  }
};

TEST_P(TickmarkFaultTest, EachCallRaisingIsReportedAndLeavesNothingHalfDone) {
  const FaultCase& c = GetParam();
  // How often the entry is called for one tick.
  Prepare();
  c.entry.arm(0);
  ASSERT_TRUE(host_->click(View(), 60, 80));
  const int calls = *c.entry.calls;
  ASSERT_GT(calls, 0) << "placing a tick does not call " << c.entry.name;

  for (int nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE(std::string(c.entry.name) + " raising on call " + std::to_string(nth));
    Prepare();
    const int redraws = host_->redrawCount(View());
    c.entry.arm(nth);

    EXPECT_TRUE(host_->click(View(), 60, 80));
    EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Failed to place tickmark."});
    EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
    EXPECT_EQ(host_->pagesHeld(), 0);
    EXPECT_EQ(toolState, ToolState::Tickmark);
    c.entry.arm(0);
    EXPECT_EQ(AnnotCount(kSample.ledger), c.tickStays ? 2 : 1);
    EXPECT_EQ(usedMarkList.count, 1);  // "F", listed by the first tick
    EXPECT_LE(host_->redrawCount(View()) - redraws, 1);

    // The tool is still armed and works once the host does.
    selectedTick = 2;
    EXPECT_TRUE(host_->click(View(), 60, 120));
    EXPECT_EQ(AnnotCount(kSample.ledger), c.tickStays ? 3 : 2);
    EXPECT_EQ(usedMarkList.count, 2);
    EXPECT_EQ(host_->alerts().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachHostCall, TickmarkFaultTest,
    ::testing::Values(
        FaultCase{Faulty<&CoreTable::ASAtomFromString>("ASAtomFromString"), false},
        FaultCase{Faulty<&AcroViewTable::AVPageViewGetAVDoc>("AVPageViewGetAVDoc"), false},
        FaultCase{Faulty<&AcroViewTable::AVDocGetPDDoc>("AVDocGetPDDoc"), false},
        FaultCase{Faulty<&AcroViewTable::AVPageViewGetPageNum>("AVPageViewGetPageNum"), false},
        FaultCase{Faulty<&PDModelTable::PDDocAcquirePage>("PDDocAcquirePage"), false},
        FaultCase{Faulty<&PDModelTable::PDPageCreateAnnot>("PDPageCreateAnnot"), false},
        FaultCase{Faulty<&PDModelTable::PDAnnotIsValid>("PDAnnotIsValid"), false},
        FaultCase{Faulty<&PDModelTable::PDAnnotGetCosObj>("PDAnnotGetCosObj"), false},
        FaultCase{Faulty<&PDModelTable::PDAnnotSetTitle>("PDAnnotSetTitle"), false},
        FaultCase{Faulty<&CosTable::CosObjGetDoc>("CosObjGetDoc"), false},
        FaultCase{Faulty<&CosTable::CosNewNull>("CosNewNull"), false},
        FaultCase{Faulty<&CosTable::CosNewInteger>("CosNewInteger"), false},
        FaultCase{Faulty<&CosTable::CosNewFixed>("CosNewFixed"), false},
        FaultCase{Faulty<&CosTable::CosNewBoolean>("CosNewBoolean"), false},
        FaultCase{Faulty<&CosTable::CosNewName>("CosNewName"), false},
        FaultCase{Faulty<&CosTable::CosNewString>("CosNewString"), false},
        FaultCase{Faulty<&CosTable::CosNewArray>("CosNewArray"), false},
        FaultCase{Faulty<&CosTable::CosNewDict>("CosNewDict"), false},
        FaultCase{Faulty<&CosTable::CosNewStream>("CosNewStream"), false},
        FaultCase{Faulty<&CosTable::CosDictPut>("CosDictPut"), false},
        FaultCase{Faulty<&CosTable::CosArrayPut>("CosArrayPut"), false},
        FaultCase{Faulty<&AcroSupportTable::ASFloatToFixed>("ASFloatToFixed"), false},
        FaultCase{Faulty<&AcroSupportTable::ASMemStmRdOpen>("ASMemStmRdOpen"), false},
        FaultCase{Faulty<&AcroSupportTable::ASStmClose>("ASStmClose"), false},
        FaultCase{Faulty<&PDModelTable::PDPageAddAnnot>("PDPageAddAnnot"), false},
        FaultCase{
            Faulty<&PDModelTable::PDPageNotifyContentsDidChange>("PDPageNotifyContentsDidChange"),
            true},
        FaultCase{Faulty<&AcroViewTable::AVPageViewDrawNow>("AVPageViewDrawNow"), true}),
    [](const auto& row) { return std::string(row.param.entry.name); });

// The host answers that the new annotation is not valid, and counts the page notifications.
struct InvalidAnnot {
  static inline PDModelTable table{};
  static inline int notified = 0;
  static ASBool IsValid(PDAnnot) { return false; }
  static void Notify(PDPage page) {
    ++notified;
    viewer::Host::pdModelTable().PDPageNotifyContentsDidChange(page);
  }
};

using TickmarkHostTest = PlugInTest;

TEST_F(TickmarkHostTest, AnInvalidAnnotationWritesNothingSilentlyButTheViewIsRefreshed) {
  InvalidAnnot::table = viewer::Host::pdModelTable();
  InvalidAnnot::table.PDAnnotIsValid = &InvalidAnnot::IsValid;
  InvalidAnnot::table.PDPageNotifyContentsDidChange = &InvalidAnnot::Notify;
  InvalidAnnot::notified = 0;
  host_->offerTable(kPDModelHFTName, kOfferedVersion, &InvalidAnnot::table);
  OpenSampleAndLoad();
  toolState = ToolState::Tickmark;
  const int redraws = host_->redrawCount(View());

  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(usedMarkList.count, 0);
  EXPECT_EQ(InvalidAnnot::notified, 1);
  EXPECT_EQ(host_->redrawCount(View()), redraws + 1);
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

struct NoPage {
  static inline PDModelTable table{};
  static PDPage Acquire(PDDoc, std::int32_t) { return nullptr; }
};

TEST_F(TickmarkHostTest, NoPageMeansNothingHappensSilently) {
  NoPage::table = viewer::Host::pdModelTable();
  NoPage::table.PDDocAcquirePage = &NoPage::Acquire;
  host_->offerTable(kPDModelHFTName, kOfferedVersion, &NoPage::table);
  OpenSampleAndLoad();
  toolState = ToolState::Tickmark;
  const int redraws = host_->redrawCount(View());

  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(usedMarkList.count, 0);
  EXPECT_EQ(host_->redrawCount(View()), redraws);
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(toolState, ToolState::Tickmark);
}

}  // namespace
