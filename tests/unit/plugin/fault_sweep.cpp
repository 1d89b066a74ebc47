/*
 * Wraps every entry of the six host tables so that each call the plug-in makes is recorded and any
 * one of them can be made to raise HostError. A parameterized test runs a command once cleanly to
 * record its calls, then, for each recorded call, starts over on a fresh host and makes exactly
 * that call raise. After each such run it checks that exception frames balance, held resources are
 * back to where they were, the tool state is unchanged and the alerts are the ones the case
 * expects. The global sweep is shared by Enter, which every wrapped call goes through, and
 * RunSwept, which opens and closes recording around the command.
 */
#include "fault_sweep.h"

#include <algorithm>
#include <type_traits>

#include "fault_injection.h"
#include "shell/entry.h"
#include "tools/tool_state.h"

namespace {

// --- the wrapped tables -------------------------------------------------------------------------

struct Sweep {
  // Only true inside RunSwept, so calls made by Restart, loading and the case's prepare step are
  // passed through without being counted.
  bool recording = false;
  std::vector<HostCall> calls;
  // One-based position in calls; the call whose push makes the list this long is the one that
  // raises.
  int raiseAt = 0;  // 0: never
  // Set when a call actually raised, so the sweep can tell whether a rerun reached its nth call.
  bool raised = false;
};
Sweep sweep;

// Frames are the host's bookkeeping of the guard itself and an alert is what a command shows
// after its guarded block: neither is raised at, only recorded.
constexpr std::string_view kNeverRaised[] = {"ASPushExceptionFrame", "ASPopExceptionFrame",
                                             "AVAlertNote"};
// Entries that give something back: the host lets go first and then reports the error, so a
// failure there cannot leave the resource held by anyone.
constexpr std::string_view kReleasers[] = {"PDPageRelease", "PDWordFinderDestroy", "ASStmClose",
                                           "ASTextDestroy"};

// Linear search over a short constant list; entries are matched by their bare names as NameOf
// gives them.
bool Listed(std::string_view entry, const auto& list) {
  return std::find(std::begin(list), std::end(list), entry) != std::end(list);
}

// The entry's own name, read from the member pointer as the compiler spells it.
template <auto Entry>
std::string_view NameOf() {
  // The function's signature text names the template argument, for example "[with auto Entry =
  // &PDModelTable::PDDocAcquirePage; ...]" or "[Entry = &PDModelTable::PDDocAcquirePage]".
  std::string_view text = __PRETTY_FUNCTION__;
  // Skips the 9 characters of "Entry = &", then cuts at the first ';' or ']' and keeps what
  // follows the last "::". That gives "PDDocAcquirePage" in the example above.
  text = text.substr(text.find("Entry = &") + 9);
  text = text.substr(0, text.find_first_of(";]"));
  return text.substr(text.rfind("::") + 2);
}

// Whether this call raises; records it while the sweep records or counts.
bool Enter(std::string_view table, std::string_view entry) {
  // Outside a recording every call goes straight to the host.
  if (!sweep.recording) return false;
  sweep.calls.push_back({std::string(table), std::string(entry)});
  // The count includes frame and alert calls even though they never raise, so positions match the
  // recorded list one for one.
  if (static_cast<int>(sweep.calls.size()) != sweep.raiseAt || Listed(entry, kNeverRaised)) {
    return false;
  }
  sweep.raised = true;
  return true;
}

template <auto Entry>
struct Wrapped;

template <typename Table, typename Result, typename... Args, Result (*Table::*Entry)(Args...)>
struct Wrapped<Entry> {
  // The name is worked out on each call; the table name comes from the HostTableOf specialization
  // for the same table type.
  static Result Call(Args... args) {
    const std::string_view entry = NameOf<Entry>();
    const bool raise = Enter(HostTableOf<Table>::name, entry);
    // Most entries raise before the host runs, so the host never does that call. Releasers are let
    // through first so the resource is given back and only then reported.
    if (raise && !Listed(entry, kReleasers))
      throw HostError(HostErrorCode::Failed, "injected fault");
    if constexpr (std::is_void_v<Result>) {
      (HostTableOf<Table>::original().*Entry)(args...);
      // Only a releaser gets here with raise set, since any other entry has already thrown above.
      if (raise) throw HostError(HostErrorCode::Failed, "injected fault");
    } else {
      Result result = (HostTableOf<Table>::original().*Entry)(args...);
      if (raise) throw HostError(HostErrorCode::Failed, "injected fault");
      return result;
    }
  }
};

// A copy of the host's table with each listed entry wrapped. The list must name every entry: a
// table that grows fails to compile here until the new entry is listed.
template <typename Table, auto... Entries>
struct WrappedTable {
  // Holds only if the table consists solely of function pointers, one per listed entry; adding an
  // entry to a table makes the sizes differ.
  static_assert(sizeof...(Entries) * sizeof(void (*)()) == sizeof(Table),
                "every entry of the table is wrapped");
  // A static copy, so it outlives the plug-in that keeps a pointer to it.
  static inline Table table{};
  static void Offer(viewer::Host& host) {
    // Starts from the host's own table, then points each listed entry at its wrapper.
    table = HostTableOf<Table>::original();
    ((table.*Entries = &Wrapped<Entries>::Call), ...);
    host.offerTable(HostTableOf<Table>::name, kOfferedVersion, &table);
  }
};

using WrappedCore =
    WrappedTable<CoreTable, &CoreTable::ASPushExceptionFrame, &CoreTable::ASPopExceptionFrame,
                 &CoreTable::ASAtomFromString, &CoreTable::ASAtomGetString,
                 &CoreTable::ASCallbackCreate, &CoreTable::ASExtensionMgrGetHFT>;
using WrappedSupport =
    WrappedTable<AcroSupportTable, &AcroSupportTable::HFTGetVersion,
                 &AcroSupportTable::ASMemStmRdOpen, &AcroSupportTable::ASStmClose,
                 &AcroSupportTable::ASFloatToFixed>;
using WrappedExtra =
    WrappedTable<ASExtraTable, &ASExtraTable::ASTextNew, &ASExtraTable::ASTextSetEncoded,
                 &ASExtraTable::ASTextDestroy, &ASExtraTable::PDGetHostEncoding>;
using WrappedCos =
    WrappedTable<CosTable, &CosTable::CosObjGetDoc, &CosTable::CosObjGetType, &CosTable::CosNewNull,
                 &CosTable::CosNewInteger, &CosTable::CosNewFixed, &CosTable::CosNewBoolean,
                 &CosTable::CosNewName, &CosTable::CosNewString, &CosTable::CosNewArray,
                 &CosTable::CosNewDict, &CosTable::CosNewStream, &CosTable::CosDictPut,
                 &CosTable::CosDictGet, &CosTable::CosDictKnown, &CosTable::CosNameValue,
                 &CosTable::CosArrayPut, &CosTable::CosCopyStringValue>;
using WrappedPDModel = WrappedTable<
    PDModelTable, &PDModelTable::PDDocGetNumPages, &PDModelTable::PDDocAcquirePage,
    &PDModelTable::PDPageRelease, &PDModelTable::PDPageGetCosObj, &PDModelTable::PDPageGetCropBox,
    &PDModelTable::PDPageNotifyContentsDidChange, &PDModelTable::PDPageCreateAnnot,
    &PDModelTable::PDAnnotIsValid, &PDModelTable::PDAnnotGetCosObj, &PDModelTable::PDAnnotSetTitle,
    &PDModelTable::PDAnnotGetSubtype, &PDModelTable::PDAnnotGetRect, &PDModelTable::PDPageAddAnnot,
    &PDModelTable::PDPageGetNumAnnots, &PDModelTable::PDPageGetAnnot,
    &PDModelTable::PDPageRemoveAnnot, &PDModelTable::PDDocCreateWordFinder,
    &PDModelTable::PDWordFinderEnumWords, &PDModelTable::PDWordGetNumQuads,
    &PDModelTable::PDWordGetNthQuad, &PDModelTable::PDWordGetString,
    &PDModelTable::PDWordFinderDestroy, &PDModelTable::PDPageGetRotate,
    &PDModelTable::PDDocCreateRedaction, &PDModelTable::PDDocApplyRedactions>;
using WrappedAcroView = WrappedTable<
    AcroViewTable, &AcroViewTable::AVAlertNote, &AcroViewTable::AVAlertConfirm,
    &AcroViewTable::AVAppGetActiveDoc, &AcroViewTable::AVDocGetPDDoc,
    &AcroViewTable::AVDocGetPageView, &AcroViewTable::AVDocDoSaveAs,
    &AcroViewTable::AVPageViewGetAVDoc, &AcroViewTable::AVPageViewGetPageNum,
    &AcroViewTable::AVPageViewDevicePointToPage, &AcroViewTable::AVPageViewDrawNow,
    &AcroViewTable::AVPageViewDragRect, &AcroViewTable::AVAppGetMenubar, &AcroViewTable::AVMenuNew,
    &AcroViewTable::AVMenubarAddMenu, &AcroViewTable::AVMenuItemNew,
    &AcroViewTable::AVMenuAddMenuItem, &AcroViewTable::AVMenuItemSetExecuteProc,
    &AcroViewTable::AVMenuItemSetComputeEnabledProc, &AcroViewTable::AVAppGetToolBarByName,
    &AcroViewTable::AVAppNewToolBar, &AcroViewTable::AVToolButtonNew,
    &AcroViewTable::AVToolButtonSetExecuteProc, &AcroViewTable::AVToolButtonSetHelpText,
    &AcroViewTable::AVToolBarAddButton, &AcroViewTable::AVAppRegisterForPageViewClicks,
    &AcroViewTable::AVAppUnregisterForPageViewClicks,
    &AcroViewTable::AVAppRegisterForPageViewRightClicks,
    &AcroViewTable::AVAppUnregisterForPageViewRightClicks,
    &AcroViewTable::AVAppRegisterForPageViewAdjustCursor,
    &AcroViewTable::AVAppUnregisterForPageViewAdjustCursor,
    &AcroViewTable::AVAppRegisterForDocUndoRedo, &AcroViewTable::AVAppUnregisterForDocUndoRedo>;

// Must run after Restart and before the plug-in loads, so the plug-in picks up the wrapped copies
// of all six tables.
void OfferWrappedTables(viewer::Host& host) {
  WrappedCore::Offer(host);
  WrappedSupport::Offer(host);
  WrappedExtra::Offer(host);
  WrappedCos::Offer(host);
  WrappedPDModel::Offer(host);
  WrappedAcroView::Offer(host);
}

// Records (raiseAt 0) or raises at the call `raiseAt` of what `run` does, and answers the calls.
std::vector<HostCall> RunSwept(int raiseAt, void (*run)(FaultSweepTest&), FaultSweepTest& test) {
  // Resets the list and the raised flag for each run; raiseAt 0 never matches, because the list
  // has at least one call by the time it is compared.
  sweep = Sweep{true, {}, raiseAt, false};
  run(test);
  sweep.recording = false;
  // Returns the calls made up to and including the raising one; a raise cuts the command short, so
  // the list can be shorter than the clean run's.
  return sweep.calls;
}

// Table name, a dot, then the entry name, used in trace messages.
std::string Describe(const HostCall& call) { return call.table + "." + call.entry; }

}  // namespace

// Counts how many of the calls made before the fault have the given entry name. A check can use it
// to tell, say, how many pages had been acquired when the fault hit.
int Fault::Count(std::string_view entry) const {
  return static_cast<int>(std::count_if(
      before.begin(), before.end(), [entry](const HostCall& call) { return call.entry == entry; }));
}

// Each run starts on a fresh host with the sweep idle. The prepare step runs before recording
// starts, so its host calls are neither counted nor raised at.
void FaultSweepTest::Fresh() {
  Restart();
  sweep = {};
  OfferWrappedTables(*host_);
  OpenSampleAndLoad();
  if (GetParam().prepare != nullptr) GetParam().prepare(*this);
}

TEST_P(FaultSweepTest, EachHostCallRaisingIsReportedAndLeavesNothingHeld) {
  const SweepCase& c = GetParam();
  Fresh();
  const std::size_t alertsBeforeClean = host_->alerts().size();
  const std::vector<HostCall> calls = RunSwept(0, c.run, *this);
  ASSERT_FALSE(calls.empty()) << c.command << " calls no host entry";
  // The clean run must not show the case's failure alert, or every faulted run would be compared
  // against a command that had already failed.
  if (c.failureAlert != nullptr) {
    ASSERT_EQ(std::count(host_->alerts().begin() + static_cast<std::ptrdiff_t>(alertsBeforeClean),
                         host_->alerts().end(), c.failureAlert),
              0)
        << "the clean run of " << c.command << " failed";
  }
  if (c.check != nullptr) {
    SCOPED_TRACE("the clean run");
    // In the clean run nth is 0 and the calls list holds every call made.
    c.check(*this, Fault{0, calls, {}});
  }

  for (int nth = 1; nth <= static_cast<int>(calls.size()); ++nth) {
    const HostCall& call = calls[static_cast<std::size_t>(nth) - 1];
    // Frame and alert calls are still numbered, but no run raises at them.
    if (Listed(call.entry, kNeverRaised)) continue;
    SCOPED_TRACE(Describe(call) + " raising on call " + std::to_string(nth) + " of " +
                 std::to_string(calls.size()));
    // Each faulted run gets its own fresh host, so one raise cannot leak into the next.
    Fresh();
    const viewer::Host::Held heldBefore = host_->held();
    const ToolState tool = toolState;
    const std::size_t alertsBefore = host_->alerts().size();

    const std::vector<HostCall> made = RunSwept(nth, c.run, *this);
    // If the rerun never reached call nth, its path through the host differs from the clean run's,
    // and the comparisons below would mean nothing.
    ASSERT_TRUE(sweep.raised) << "the command's calls differ from the recorded run";
    EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
    // Held resources after the fault must equal those before the command ran, whatever it had
    // acquired along the way.
    EXPECT_EQ(host_->held(), heldBefore);
    EXPECT_EQ(toolState, tool);
    const std::vector<std::string> shown(
        host_->alerts().begin() + static_cast<std::ptrdiff_t>(alertsBefore), host_->alerts().end());
    // The fault carries its position, the calls made before the raising one taken from this run,
    // and the recorded call that raised.
    const Fault fault{nth, std::vector<HostCall>(made.begin(), made.begin() + nth - 1), call};
    // A case's full alert list wins. Otherwise a single alert is expected, computed per fault or
    // fixed, and with neither no alert at all.
    if (c.alertsFor != nullptr) {
      EXPECT_EQ(shown, c.alertsFor(fault));
    } else {
      const char* alert = c.failureAlertFor != nullptr ? c.failureAlertFor(fault) : c.failureAlert;
      EXPECT_EQ(shown,
                alert != nullptr ? std::vector<std::string>{alert} : std::vector<std::string>{});
    }
    if (c.check != nullptr) c.check(*this, fault);
  }
}

// The tables are wrapped whole: a command recorded by the sweep sees every call it makes.
TEST(FaultSweepTables, NameEachEntryAsTheTableDoes) {
  // Bare names are what kNeverRaised and kReleasers list, so the name has to come out without the
  // table's qualification.
  EXPECT_EQ(NameOf<&PDModelTable::PDDocAcquirePage>(), "PDDocAcquirePage");
  EXPECT_EQ(NameOf<&CoreTable::ASPopExceptionFrame>(), "ASPopExceptionFrame");
}
