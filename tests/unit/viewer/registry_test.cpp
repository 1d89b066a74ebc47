/*
 * Exercises the host's table registry through two calls: the Core table's ASExtensionMgrGetHFT for
 * lookups and the support table's HFTGetVersion for versions. Each test builds its own Host;
 * offerTable and withdrawTable change what that host offers, and tableRequests records each lookup
 * made by name. A request is served only when the version asked for is at most the one offered,
 * compared as unsigned. Replacing or withdrawing a table leaves the host's own table with an
 * unknown version. A lookup by an atom the host never made raises and is not recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

using testing::atom;

// Thirteen tables, each expected to be offered at exactly 0x90000.
const char* const kHostTableNames[] = {kCoreHFTName,         kCosHFTName,
                                       kPDModelHFTName,      kAcroViewHFTName,
                                       kAcroSupportHFTName,  kASExtraHFTName,
                                       kPDFEditWriteHFTName, kPDFEditReadHFTName,
                                       kPDSysFontHFTName,    kPagePDEContentHFTName,
                                       kPDSWriteHFTName,     kPDSReadHFTName,
                                       kWinHFTName};

// The name is turned into an atom through the host's Core table first, so each lookup here uses an
// atom the host made.
HFT getTable(const char* name, ASVersion version) {
  return Host::coreTable().ASExtensionMgrGetHFT(atom(name), version);
}

ASVersion versionOf(HFT table) { return Host::acroSupportTable().HFTGetVersion(table); }

TEST(TableRegistry, EveryHostTableIsOfferedAtTheHostVersionAndNoHigher) {
  Host host;
  for (const char* name : kHostTableNames) {
    HFT table = getTable(name, 0x90000);
    ASSERT_NE(table, nullptr) << name;
    EXPECT_EQ(versionOf(table), 0x90000u) << name;
    // One step above the offered version is already refused.
    EXPECT_EQ(getTable(name, 0x90001), nullptr) << name;
  }
  // A lower version still gets the very same table object the host exposes.
  EXPECT_EQ(getTable(kCosHFTName, 0x60000), &Host::cosTable());
  EXPECT_EQ(getTable(kAcroViewHFTName, 0x60000), &Host::acroViewTable());
}

TEST(TableRegistry, ARequestIsGivenTheTableWhenItsVersionIsAtMostTheOfferedOne) {
  struct Case {
    ASVersion offered;
    ASVersion requested;
    bool given;
  };
  // The comparison is unsigned: 0x80000000 offered serves 0x7FFFFFFF, but 0x7FFFFFFF offered
  // refuses 0x80000000, so the top bit is not read as a sign.
  const std::vector<Case> cases = {
      {0x60000, 0x60000, true},       {0x60000, 0x50001, true},
      {0x60000, 0x60001, false},      {0x60000, 0, true},
      {0x60000, 0xFFFFFFFF, false},  // -1 asked is the largest version, not the smallest
      {0x80000000, 0x7FFFFFFF, true}, {0x7FFFFFFF, 0x80000000, false},
  };
  Host host;
  int marker = 0;
  for (const Case& c : cases) {
    // Each pass offers "Probe" again with a new version, and each expectation holds only if the
    // latest offer is the one that decides.
    host.offerTable("Probe", c.offered, &marker);
    EXPECT_EQ(getTable("Probe", c.requested) != nullptr, c.given)
        << std::hex << c.offered << " asked " << c.requested;
  }
}

TEST(TableRegistry, EveryRequestIsRecordedInOrderWhetherGivenOrNot) {
  Host host;
  // Win is withdrawn first, so its request is recorded as not given.
  host.withdrawTable(kWinHFTName);
  getTable(kCosHFTName, 0x60000);
  getTable(kWinHFTName, 0x50000);
  getTable("NoSuchTable", 0x10000);
  // 0xA0000 is above the offered 0x90000, so it is refused, yet it is still recorded.
  getTable(kPDModelHFTName, 0xA0000);

  const auto& requests = host.tableRequests();
  ASSERT_EQ(requests.size(), 4u);
  const std::vector<std::tuple<std::string, ASVersion, bool>> expected = {
      {"Cos", 0x60000, true},
      {"Win", 0x50000, false},
      {"NoSuchTable", 0x10000, false},
      {"PDModel", 0xA0000, false}};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].name, std::get<0>(expected[i])) << i;
    EXPECT_EQ(requests[i].version, std::get<1>(expected[i])) << i;
    EXPECT_EQ(requests[i].given, std::get<2>(expected[i])) << i;
  }
}

TEST(TableRegistry, AReplacedTableIsGivenAndVersionedInstead) {
  Host host;
  PDModelTable faulty = Host::pdModelTable();
  // A copy with one entry swapped is told apart from the host's table only by its address.
  faulty.PDDocAcquirePage = [](PDDoc, std::int32_t) -> PDPage { return nullptr; };
  host.offerTable(kPDModelHFTName, 0x60000, &faulty);

  HFT given = getTable(kPDModelHFTName, 0x60000);
  EXPECT_EQ(given, &faulty);
  EXPECT_EQ(versionOf(given), 0x60000u);
  EXPECT_EQ(getTable(kPDModelHFTName, 0x70000), nullptr);
  // The host's own table is no longer offered, so its version is unknown.
  EXPECT_EQ(versionOf(&Host::pdModelTable()), kHFTVersionUnknown);
}

TEST(TableRegistry, AWithdrawnTableIsRefusedAndItsVersionUnknown) {
  Host host;
  host.withdrawTable(kASExtraHFTName);
  EXPECT_EQ(getTable(kASExtraHFTName, 0), nullptr);
  EXPECT_EQ(versionOf(&Host::asExtraTable()), kHFTVersionUnknown);
  host.withdrawTable("NeverOffered");  // nothing to withdraw is no error
}

TEST(TableRegistry, TheVersionOfATableTheHostDoesNotKnowIsUnknown) {
  Host host;
  const CosTable copy = Host::cosTable();
  // Versions are found by the table's address: a copy with the same contents is unknown, and so is
  // null.
  EXPECT_EQ(versionOf(&copy), kHFTVersionUnknown);
  EXPECT_EQ(versionOf(nullptr), kHFTVersionUnknown);
}

TEST(TableRegistry, ARequestByAnAtomTheHostNeverMadeRaises) {
  Host host;
  // 12345 was never returned by ASAtomFromString, so the lookup raises before any request is
  // recorded.
  EXPECT_THROW(Host::coreTable().ASExtensionMgrGetHFT(ASAtom{12345}, 0x60000), HostError);
  EXPECT_TRUE(host.tableRequests().empty());
}

}  // namespace
}  // namespace viewer
