/*
 * Tests how the host loads plug-ins: first one linked into the test binary, then shared modules
 * from folders under TEST_PLUGINS_DIR. The linked plug-in is a chain of fake procedures driven by
 * the global script and recorded in the global seen. fakeMain hands over fakeSetup, which stores
 * the Core table and extension id and then hands over fakeHandshake. fakeHandshake fills the
 * handshake record with the export, import, init and unload callbacks. Every procedure ends in
 * step(), which logs its name and then answers false or raises when script says so.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/handshake.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

// A plug-in linked into the test, scripted to answer false or raise at one step. Its steps are
// named main, setup, handshake, export, import, init and unload.
struct Script {
  // Each holds a step name. Left empty, they match no step, since every name passed to step is a
  // non-empty literal.
  std::string failAt;
  std::string raiseAt;
  // The handshake version fakeMain reports to the host.
  std::uint32_t version = kHandshakeVersion;
  // When false, fakeSetup leaves handshakeCallback as it found it.
  bool givesHandshake = true;
};

struct Seen {
  std::vector<std::string> steps;
  std::uint32_t hostVersion = 0;
  std::uint32_t setupVersion = 0;
  std::uint32_t setupRecordVersion = 0;
  // Filled by fakeSetup. callback() and fakeInit need both fields, so nothing may call them before
  // the set-up has run.
  const CoreTable* core = nullptr;
  ASExtension extension = 0;
};

Script script;
Seen seen;

ASBool step(const char* name) {
  seen.steps.push_back(name);
  // The raise is checked first, so a step named in both fields raises.
  if (script.raiseAt == name) throw std::runtime_error(std::string(name) + " broke");
  return script.failAt != name;
}

// Creates the callback through the table and extension the host passed to the set-up, not through
// the test's own Host.
ASCallback callback(auto proc) {
  return seen.core->ASCallbackCreate(seen.extension, reinterpret_cast<ASProc>(proc));
}

void command(void*) {}

ASBool fakeExport() { return step("export"); }
ASBool fakeImport() { return step("import"); }
ASBool fakeUnload() { return step("unload"); }

// Registers things first, as a plug-in does, so that a failing init leaves them behind.
ASBool fakeInit() {
  const auto& av = Host::acroViewTable();
  AVMenu menu = av.AVMenuNew("Fake", "TEST:Fake", seen.extension);
  AVMenuItem item = av.AVMenuItemNew("Fake Command", "TEST:FakeCommand", nullptr, true, 0, 0,
                                     nullptr, seen.extension);
  av.AVMenuItemSetExecuteProc(item, callback(command), nullptr);
  av.AVMenuAddMenuItem(menu, item, kAVAppendPosition);
  av.AVMenubarAddMenu(av.AVAppGetMenubar(), menu, kAVAppendPosition);
  AVToolButton button =
      av.AVToolButtonNew(seen.core->ASAtomFromString("TEST:FakeButton"), nullptr, false, false);
  av.AVToolButtonSetExecuteProc(button, callback(command), nullptr);
  av.AVToolButtonSetHelpText(button, "Fake Button");
  av.AVToolBarAddButton(av.AVAppGetToolBarByName("File"), button, false, nullptr);
  return step("init");
}

ASBool fakeHandshake(std::uint32_t, void* record) {
  auto* handshake = static_cast<PIHandshakeRecord*>(record);
  // The extension name is given as an atom; the host reports it back as
  // plugIns()[0].extensionName.
  handshake->extensionName = seen.core->ASAtomFromString("TEST:Fake");
  handshake->exportHFTsCallback = callback(fakeExport);
  handshake->importReplaceAndRegisterCallback = callback(fakeImport);
  handshake->initCallback = callback(fakeInit);
  handshake->unloadCallback = callback(fakeUnload);
  return step("handshake");
}

ASBool fakeSetup(std::uint32_t version, void* record) {
  auto* setup = static_cast<PISetupRecord*>(record);
  seen.setupVersion = version;
  seen.setupRecordVersion = setup->handshakeVersion;
  seen.core = setup->coreHFT;
  seen.extension = setup->extensionID;
  // Without a handshake callback, the load fails right after the set-up.
  if (script.givesHandshake) setup->handshakeCallback = callback(fakeHandshake);
  return step("setup");
}

ASBool fakeMain(std::uint32_t hostVersion, std::uint32_t* plugInVersion, PISetupSDKProc* setup,
                void*) {
  seen.hostVersion = hostVersion;
  *plugInVersion = script.version;
  *setup = fakeSetup;
  return step("main");
}

class LinkedPlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both globals are reset, because every fake procedure reads and writes them rather than
    // taking data of its own.
    script = {};
    seen = {};
  }
};

TEST_F(LinkedPlugInTest, TheWholeConversationRunsInOrderAndUnloadComesLast) {
  {
    Host host;
    // std::nullopt means the plug-in was kept. A string would be the reason it was dropped.
    EXPECT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"), std::nullopt);
    EXPECT_EQ(seen.steps,
              (std::vector<std::string>{"main", "setup", "handshake", "export", "import", "init"}));
    // The host passes the same version value to main, to the set-up, and in the set-up record.
    EXPECT_EQ(seen.hostVersion, 0x20000u);
    EXPECT_EQ(seen.setupVersion, 0x20000u);
    EXPECT_EQ(seen.setupRecordVersion, 0x20000u);
    EXPECT_EQ(seen.core, &Host::coreTable());
    ASSERT_EQ(host.plugIns().size(), 1u);
    EXPECT_EQ(host.plugIns()[0].name, "Fake");
    EXPECT_EQ(host.plugIns()[0].extensionName, "TEST:Fake");
    // The menu item that fakeInit registered can be chosen by its title.
    EXPECT_NO_THROW(host.chooseMenuItem("Fake Command"));
  }
  EXPECT_EQ(seen.steps.back(), "unload");  // the host's end unloads it
}

TEST_F(LinkedPlugInTest, AStepThatAnswersFalseOrRaisesDropsThePlugInWithItsReason) {
  struct Case {
    const char* step;
    const char* falseReason;
    const char* raiseReason;
  };
  const Case cases[] = {
      {"main", "Fake: PlugInMain answered false", "Fake: PlugInMain raised: main broke"},
      {"setup", "Fake: the set-up answered false", "Fake: the set-up raised: setup broke"},
      {"handshake", "Fake: the handshake answered false",
       "Fake: the handshake raised: handshake broke"},
      {"export", "Fake: the export-tables procedure answered false",
       "Fake: the export-tables procedure raised: export broke"},
      {"import", "Fake: the import-replace-and-register procedure answered false",
       "Fake: the import-replace-and-register procedure raised: import broke"},
      {"init", "Fake: the init procedure answered false",
       "Fake: the init procedure raised: init broke"},
  };
  for (const Case& c : cases) {
    for (bool raises : {false, true}) {
      SCOPED_TRACE(std::string(c.step) + (raises ? " raises" : " answers false"));
      script = {};
      seen = {};
      (raises ? script.raiseAt : script.failAt) = c.step;
      Host host;
      EXPECT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"),
                std::string(raises ? c.raiseReason : c.falseReason));
      EXPECT_EQ(seen.steps.back(), c.step);  // nothing after the failing step
      EXPECT_TRUE(host.plugIns().empty());
      // Whatever it registered before failing is gone with it.
      EXPECT_TRUE(host.menuItems().empty());
      EXPECT_TRUE(host.toolButtons().empty());
      host.unloadPlugIns();
      EXPECT_EQ(seen.steps.back(), c.step);  // a dropped plug-in is never unloaded
    }
  }
}

TEST_F(LinkedPlugInTest, APlugInOfAnotherHandshakeVersionIsDropped) {
  // A version other than the host's. Only main runs, so the version is checked before the set-up
  // is asked for.
  script.version = 0x10000;
  Host host;
  EXPECT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"),
            "Fake: it speaks handshake version 0x10000, the host 0x20000");
  EXPECT_EQ(seen.steps, std::vector<std::string>{"main"});
}

TEST_F(LinkedPlugInTest, ASetUpThatGivesNoHandshakeProcedureIsAFailure) {
  script.givesHandshake = false;
  Host host;
  EXPECT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"),
            "Fake: the set-up gave no handshake procedure");
}

TEST_F(LinkedPlugInTest, TheSetUpGetsTheCoreTableOfferedNowOrTheLoadFails) {
  Host host;
  // A copy of the Core table, at its own address, offered under the Core name. The set-up receives
  // the copy, so the table is looked up at load time.
  const CoreTable copy = Host::coreTable();
  host.offerTable(kCoreHFTName, 0x50000, &copy);
  EXPECT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"), std::nullopt);
  EXPECT_EQ(seen.core, &copy);

  seen = {};
  // Once the table is withdrawn, the load fails after main and before the set-up.
  host.withdrawTable(kCoreHFTName);
  EXPECT_EQ(host.loadLinkedPlugIn(fakeMain, "Again"), "Again: the host offers no Core table");
  EXPECT_TRUE(seen.steps == std::vector<std::string>{"main"});
}

TEST_F(LinkedPlugInTest, EachLoadHasItsOwnExtensionId) {
  Host host;
  ASSERT_EQ(host.loadLinkedPlugIn(fakeMain, "First"), std::nullopt);
  const ASExtension first = seen.extension;
  ASSERT_EQ(host.loadLinkedPlugIn(fakeMain, "Second"), std::nullopt);
  // The second load gets a different extension id, even from the same PlugInMain.
  EXPECT_NE(seen.extension, first);
  EXPECT_EQ(host.plugIns().size(), 2u);
}

TEST_F(LinkedPlugInTest, UnloadingRemovesWhatThePlugInLeftInTheHost) {
  Host host;
  ASSERT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"), std::nullopt);
  EXPECT_EQ(host.menuItems().size(), 1u);
  EXPECT_EQ(host.toolButtons().size(), 1u);
  host.unloadPlugIns();
  EXPECT_EQ(seen.steps.back(), "unload");
  EXPECT_TRUE(host.plugIns().empty());
  EXPECT_TRUE(host.menuItems().empty());
  // The tool button that fakeInit added is gone, so pressing it raises.
  EXPECT_THROW(host.pressButton("Fake Button"), HostError);
}

TEST_F(LinkedPlugInTest, AnUnloadThatRaisesOrAnswersFalseIsReportedAndTheHostGoesOn) {
  struct Case {
    bool raises;
    const char* alert;
  };
  // A failing unload becomes an alert in the form "Fake failed: ...", and the plug-in and its menu
  // items are removed anyway.
  for (const Case& c : {Case{true, "Fake failed: unload broke"},
                        Case{false, "Fake failed: the unload procedure answered false"}}) {
    script = {};
    (c.raises ? script.raiseAt : script.failAt) = "unload";
    Host host;
    ASSERT_EQ(host.loadLinkedPlugIn(fakeMain, "Fake"), std::nullopt);
    host.unloadPlugIns();
    EXPECT_EQ(host.alerts(), std::vector<std::string>{c.alert});
    EXPECT_TRUE(host.plugIns().empty());
    EXPECT_TRUE(host.menuItems().empty());
  }
}

// --- modules loaded from a folder ------------------------------------------------------------

const std::filesystem::path kModules = TEST_PLUGINS_DIR;

TEST(PlugInModules, AWorkingModuleIsLoadedUsedAndUnloaded) {
  Host host;
  // The module in the "good" folder loads. Choosing its menu item raises one alert and unloading
  // raises the other.
  EXPECT_EQ(host.loadPlugIn(kModules / "good"), std::nullopt);
  ASSERT_EQ(host.plugIns().size(), 1u);
  EXPECT_EQ(host.plugIns()[0].name, "Brenmoor.api");
  EXPECT_EQ(host.plugIns()[0].extensionName, "TEST:Module");
  host.chooseMenuItem("Say Hello");
  host.unloadPlugIns();
  EXPECT_EQ(host.alerts(),
            (std::vector<std::string>{"Hello from the module.", "The module unloaded."}));
  EXPECT_TRUE(host.menuItems().empty());
}

TEST(PlugInModules, AModuleThatCannotBeUsedIsDroppedWithAOneLineReason) {
  const auto dir = testing::scratchDir();
  const auto scratch = dir / "not_a_module";
  std::filesystem::create_directories(scratch);
  // A file with the module's name that holds only text. The reason must start with its full path
  // followed by a colon.
  std::ofstream(scratch / "Brenmoor.api") << "not a shared object\n";
  const auto empty = dir / "no_module";
  std::filesystem::create_directories(empty);

  struct Case {
    std::filesystem::path folder;
    std::string reason;  // the reason's start
  };
  const Case cases[] = {
      {empty, "no Brenmoor.api in " + empty.string()},
      {scratch, (scratch / "Brenmoor.api").string() + ":"},
      {kModules / "no_main", "Brenmoor.api: it exports no PlugInMain"},
      {kModules / "setup_false", "Brenmoor.api: the set-up answered false"},
      {kModules / "main_throws", "Brenmoor.api: PlugInMain raised: the entry point broke"},
  };
  for (const Case& c : cases) {
    Host host;
    const auto reason = host.loadPlugIn(c.folder);
    ASSERT_TRUE(reason.has_value()) << c.folder;
    // Only the start of each reason is compared, so the text after it is not fixed by this test.
    EXPECT_EQ(reason->substr(0, c.reason.size()), c.reason);
    EXPECT_EQ(reason->find('\n'), std::string::npos) << *reason;
    EXPECT_TRUE(host.plugIns().empty());
  }
}

}  // namespace
}  // namespace viewer
