// Loading: PlugInMain, the set-up that obtains the host's tables, and the handshake.
#include "sdk/handshake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "host/host_tables.h"
#include "shell/entry.h"
#include "viewer/host.h"

namespace {

// Collects, in the order the host logged them, the versions the plug-in asked for under one table
// name, so the AcquireHostTable tests can compare the whole fallback sequence.
std::vector<ASVersion> RequestsFor(const viewer::Host& host, const std::string& name) {
  std::vector<ASVersion> versions;
  for (const auto& request : host.tableRequests()) {
    if (request.name == name) versions.push_back(request.version);
  }
  return versions;
}

// The answer is the lower of the host's version and 0x20000. A host at 0x30000 gets 0x20000, and
// one at 0x10000 gets 0x10000. In every case a set-up proc must come back.
TEST(PlugInMain, AnswersTheOlderOfTheTwoHandshakeVersions) {
  struct Case {
    std::uint32_t host;
    std::uint32_t expected;
  };
  for (const Case c : {Case{0x30000, 0x20000}, Case{0x20000, 0x20000}, Case{0x10000, 0x10000}}) {
    std::uint32_t version = 0;
    PISetupSDKProc setup = nullptr;
    EXPECT_TRUE(PlugInMain(c.host, &version, &setup, nullptr));
    EXPECT_EQ(version, c.expected) << std::hex << c.host;
    EXPECT_NE(setup, nullptr);
  }
}

TEST(PlugInMain, SetUpRefusesAnyHandshakeVersionButTwo) {
  viewer::Host host;
  std::uint32_t version = 0;
  PISetupSDKProc setup = nullptr;
  // Handshake 0x10000 is used here only to get a set-up proc out of PlugInMain; the proc is then
  // called directly with the versions under test.
  ASSERT_TRUE(PlugInMain(0x10000, &version, &setup, nullptr));

  struct Case {
    std::uint32_t called;
    std::uint32_t inRecord;
  };
  // The cases are: both versions at 0x10000; called at 0x30000 with 0x20000 in the record; called
  // at 0x20000 with 0x10000 in the record. Set-up must answer false for each and leave
  // handshakeCallback null.
  for (const Case c : {Case{0x10000, 0x10000}, Case{0x30000, 0x20000}, Case{0x20000, 0x10000}}) {
    PISetupRecord record{c.inRecord, 1, &viewer::Host::coreTable(), nullptr};
    EXPECT_FALSE(setup(c.called, &record)) << std::hex << c.called << " " << c.inRecord;
    EXPECT_EQ(record.handshakeCallback, nullptr);
  }
  // A refused set-up asks the host for no table at all, so the check on versions comes before any
  // table is obtained.
  EXPECT_TRUE(host.tableRequests().empty());
}

TEST(Handshake, GivesTheExtensionNameAndObtainsEveryTable) {
  viewer::Host host;
  // loadLinkedPlugIn answers nullopt on success, or else the text of the failure, as
  // MissingTableTest reads it.
  ASSERT_EQ(host.loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  ASSERT_EQ(host.plugIns().size(), 1u);
  EXPECT_EQ(host.plugIns()[0].extensionName, "ADBE:Brenmoor");

  // The comparison is exact, so an extra, missing or reordered request fails the test. AcroSupport
  // is asked for twice before anything else.
  const std::vector<std::string> order = {
      "AcroSupport", "AcroSupport", "Core",           "Cos",      "PDModel",  "PDFEditWrite",
      "PDFEditRead", "PDSysFont",   "PagePDEContent", "AcroView", "PDSWrite", "PDSRead",
      "Win",         "ASExtra"};
  std::vector<std::string> asked;
  for (const auto& request : host.tableRequests()) {
    EXPECT_TRUE(request.given) << request.name;
    asked.push_back(request.name);
  }
  EXPECT_EQ(asked, order);

  EXPECT_EQ(gCore, &viewer::Host::coreTable());
  EXPECT_EQ(gCos, &viewer::Host::cosTable());
  EXPECT_EQ(gPDModel, &viewer::Host::pdModelTable());
  EXPECT_EQ(gAcroView, &viewer::Host::acroViewTable());
  EXPECT_EQ(gAcroSupport, &viewer::Host::acroSupportTable());
  EXPECT_EQ(gASExtra, &viewer::Host::asExtraTable());
  // Each of the thirteen recorded versions must be the one the default host offers.
  for (const ASVersion version :
       {gCoreVersion, gCosVersion, gPDModelVersion, gAcroViewVersion, gAcroSupportVersion,
        gASExtraVersion, gPDFEditWriteVersion, gPDFEditReadVersion, gPDSysFontVersion,
        gPagePDEContentVersion, gPDSWriteVersion, gPDSReadVersion, gWinVersion}) {
    EXPECT_EQ(version, kOfferedVersion);
  }
  // These tables are only checked to be set, not compared with a host address.
  for (const void* table :
       {static_cast<const void*>(gPDFEditWrite), static_cast<const void*>(gPDFEditRead),
        static_cast<const void*>(gPDSysFont), static_cast<const void*>(gPagePDEContent),
        static_cast<const void*>(gPDSWrite), static_cast<const void*>(gPDSRead),
        static_cast<const void*>(gWin)}) {
    EXPECT_NE(table, nullptr);
  }
}

// A Core whose extension manager has no table of one name.
struct LackingCore {
  // Static because GetHFT goes into the table as a plain function pointer with no state of its
  // own. The copy must also outlive Offer, since the host keeps a pointer to it.
  static inline CoreTable table{};
  static inline std::string lacking;
  static HFT GetHFT(ASAtom name, ASVersion version) {
    // The request still goes to the real extension manager first, so the host logs it. Only the
    // answer is replaced with null for the lacking name.
    HFT given = viewer::Host::coreTable().ASExtensionMgrGetHFT(name, version);
    return lacking == viewer::Host::coreTable().ASAtomGetString(name) ? nullptr : given;
  }
  static void Offer(viewer::Host& host, std::string name) {
    // Starts from a copy of the real Core so every other entry behaves as the host's own; only
    // ASExtensionMgrGetHFT is swapped.
    table = viewer::Host::coreTable();
    table.ASExtensionMgrGetHFT = &GetHFT;
    lacking = std::move(name);
    host.offerTable(kCoreHFTName, kOfferedVersion, &table);
  }
};

class MissingTableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingTableTest, RefusesToLoadAndAsksForNothingAfterIt) {
  const std::string missing = GetParam();
  viewer::Host host;
  // The host hands Core over at set-up, so a host without it in its registry is one whose
  // extension manager does not find it.
  if (missing == kCoreHFTName) {
    // Core cannot simply be withdrawn, because set-up receives it directly. Its extension manager
    // is made to deny it instead.
    LackingCore::Offer(host, missing);
  } else {
    host.withdrawTable(missing);
  }

  const auto failure = host.loadLinkedPlugIn(&PlugInMain, "Brenmoor");
  ASSERT_TRUE(failure.has_value());
  // The failure text must name a set-up that answered false, and no plug-in may be registered.
  EXPECT_NE(failure->find("set-up answered false"), std::string::npos) << *failure;
  EXPECT_TRUE(host.plugIns().empty());

  const auto& requests = host.tableRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().name, missing);
  // From the first request for the missing table to the last request, every entry names that
  // table. Retries of it are allowed, but no other table may be asked for after it.
  const auto first = std::find_if(requests.begin(), requests.end(),
                                  [&](const auto& request) { return request.name == missing; });
  EXPECT_TRUE(std::all_of(first, requests.end(),
                          [&](const auto& request) { return request.name == missing; }));
}

// Each row's test name is the table name it withdraws.
INSTANTIATE_TEST_SUITE_P(EachRequiredTable, MissingTableTest,
                         ::testing::Values("AcroSupport", "Core", "Cos", "PDModel", "PDFEditWrite",
                                           "PDFEditRead", "PDSysFont", "PagePDEContent", "AcroView",
                                           "PDSWrite", "PDSRead", "Win", "ASExtra"),
                         [](const auto& row) { return std::string(row.param); });

// A Core whose extension manager turns down the first request for PDSysFont, as an older host
// does that only answers the versions it knows.
struct FussyCore {
  static inline CoreTable table{};
  // Static state persists across tests, so each test that offers FussyCore resets refused to false
  // first.
  static inline bool refused = false;
  static HFT GetHFT(ASAtom name, ASVersion version) {
    HFT given = viewer::Host::coreTable().ASExtensionMgrGetHFT(name, version);
    // Only the first PDSysFont request is refused, whatever its version. Every later request gets
    // the real manager's answer, which may still be null.
    if (std::string(viewer::Host::coreTable().ASAtomGetString(name)) == kPDSysFontHFTName &&
        !refused) {
      refused = true;
      return nullptr;
    }
    return given;
  }
};

// The direct request (0x40000) is refused. The plug-in then tries 0x50001, 0x50000, 0x40005 and
// 0x40000 in turn. Since this host offers PDSysFont only at 0x40000, the walk runs to its last
// step, and that table and version are the ones kept.
TEST(AcquireHostTable, WalksTheOlderVersionsWhenTheDirectRequestFails) {
  viewer::Host host;
  FussyCore::table = viewer::Host::coreTable();
  FussyCore::table.ASExtensionMgrGetHFT = &FussyCore::GetHFT;
  FussyCore::refused = false;
  host.offerTable(kCoreHFTName, kOfferedVersion, &FussyCore::table);
  // Static so the address stays valid, because gPDSysFont keeps pointing at it after the test's
  // host is gone.
  static const PDSysFontTable sysFont{};
  host.offerTable(kPDSysFontHFTName, 0x40000, &sysFont);

  ASSERT_EQ(host.loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  EXPECT_EQ(RequestsFor(host, kPDSysFontHFTName),
            (std::vector<ASVersion>{0x40000, 0x50001, 0x50000, 0x40005, 0x40000}));
  EXPECT_EQ(gPDSysFont, &sysFont);
  EXPECT_EQ(gPDSysFontVersion, 0x40000u);
}

TEST(AcquireHostTable, TakesTheFirstOlderVersionOffered) {
  viewer::Host host;
  FussyCore::table = viewer::Host::coreTable();
  FussyCore::table.ASExtensionMgrGetHFT = &FussyCore::GetHFT;
  FussyCore::refused = false;
  host.offerTable(kCoreHFTName, kOfferedVersion, &FussyCore::table);

  ASSERT_EQ(host.loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  // Once the direct request is refused, the default host answers the first older step, 0x50001.
  // The walk stops there, so only two requests are logged.
  EXPECT_EQ(RequestsFor(host, kPDSysFontHFTName), (std::vector<ASVersion>{0x40000, 0x50001}));
  EXPECT_EQ(gPDSysFontVersion, 0x50001u);
}

TEST(AcquireHostTable, AnAcroSupportOlderThanSixMeansNoDirectRequests) {
  viewer::Host host;
  // AcroSupport at 0x50000 cannot satisfy a request for 0x60000.
  host.offerTable(kAcroSupportHFTName, 0x50000, &viewer::Host::acroSupportTable());

  EXPECT_TRUE(host.loadLinkedPlugIn(&PlugInMain, "Brenmoor").has_value());
  // The load fails after exactly one refused request for AcroSupport at 0x60000. No other table is
  // requested, and no older AcroSupport is tried.
  ASSERT_EQ(host.tableRequests().size(), 1u);
  EXPECT_EQ(host.tableRequests()[0].name, kAcroSupportHFTName);
  EXPECT_EQ(host.tableRequests()[0].version, 0x60000u);
  EXPECT_FALSE(host.tableRequests()[0].given);
}

// An AcroSupport that cannot tell the version of one table.
struct VaguePDModel {
  static inline PDModelTable pdModel{};
  static inline AcroSupportTable support{};
  static ASVersion GetVersion(HFT table) {
    // Only the copied PDModel reports an unknown version; every other table is answered by the
    // real AcroSupport.
    if (table == &pdModel) return kHFTVersionUnknown;
    return viewer::Host::acroSupportTable().HFTGetVersion(table);
  }
};

TEST(AcquireHostTable, ATableOfUnknownVersionIsTakenAsFivePointOneForNewerRequests) {
  viewer::Host host;
  VaguePDModel::pdModel = viewer::Host::pdModelTable();
  VaguePDModel::support = viewer::Host::acroSupportTable();
  VaguePDModel::support.HFTGetVersion = &VaguePDModel::GetVersion;
  host.offerTable(kPDModelHFTName, kOfferedVersion, &VaguePDModel::pdModel);
  host.offerTable(kAcroSupportHFTName, kOfferedVersion, &VaguePDModel::support);

  ASSERT_EQ(host.loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  EXPECT_EQ(gPDModel, &VaguePDModel::pdModel);
  // A table of unknown version is recorded as 0x50001, after a single request at 0x60000 with no
  // walk.
  EXPECT_EQ(gPDModelVersion, 0x50001u);
  EXPECT_EQ(RequestsFor(host, kPDModelHFTName), std::vector<ASVersion>{0x60000});
}

}  // namespace
