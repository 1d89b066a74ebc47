// What init puts into the host — the "Quillmark" menu, the toolbar buttons, the start-up log —
// and what unload leaves behind, seen through the host as a user meets them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "shell/entry.h"
#include "tools/tool_state.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/system.h"

namespace {

struct MenuRow {
  std::string title;
  std::string name;
  bool needsDocument;
};

// The thirteen items in the order the menu must show them. The tests compare by position, so
// reordering the menu means reordering these rows. Only the calculator and About rows have
// needsDocument false.
const std::vector<MenuRow> kMenu = {
    {"Scientific Calculator", "ADBE:WPCalc", false},
    {"Tickmark Palette", "ADBE:WPTick", true},
    {"Cross-Reference", "ADBE:WPXRef", true},
    {"Sign-off", "ADBE:WPSign", true},
    {"Review Note", "ADBE:WPNote", true},
    {"Stamps", "ADBE:WPStamp", true},
    {"Highlighter", "ADBE:WPHi", true},
    {"Eraser", "ADBE:WPErase", true},
    {"Redact...", "ADBE:WPRedact", true},
    {"Print Tickmark Legend", "ADBE:WPLegend", true},
    {"Print Sign-off Summary", "ADBE:WPSummary", true},
    {"Clear Quillmark Marks...", "ADBE:WPClear", true},
    {"About Quillmark...", "ADBE:WPAbout", false},
};

// One expected toolbar button. The name is what the plug-in registers; the tooltip is the help
// text, and it is also the text pressButton is given in these tests.
struct ButtonRow {
  std::string name;
  std::string tooltip;
};

// The nine buttons in toolbar order. AnItemOrButtonTheHostCannotMakeIsLeftOut removes index 2, the
// Cross-Reference button, by position, so it depends on this order.
const std::vector<ButtonRow> kButtons = {
    {"ADBE:VurivevidOvi", "Quillmark Calculator"},
    {"ADBE:WorkQuillmarkBtn", "Quillmark Tickmarks"},
    {"ADBE:DorovurevOZidOvo", "Quillmark Cross-Reference"},
    {"ADBE:VozevurizEverAri", "Quillmark Sign-off"},
    {"ADBE:DidedarerUduzIra", "Quillmark Review Note"},
    {"ADBE:RaruzudarEviviDor", "Quillmark Stamps"},
    {"ADBE:RidavadarOvEde", "Quillmark Highlighter"},
    {"ADBE:DudaduzirIduruDav", "Quillmark Eraser"},
    {"ADBE:DoveruzedUduvizIdu", "Quillmark Redact"},
};

// Keeps the host's order, so callers can index the result against kMenu. The result is empty when
// no Quillmark menu was made.
std::vector<viewer::Host::MenuItemInfo> QuillmarkItems(viewer::Host& host) {
  std::vector<viewer::Host::MenuItemInfo> items;
  for (auto& item : host.menuItems()) {
    if (item.menu == "Quillmark") items.push_back(item);
  }
  return items;
}

// Reduces items to their titles, so a whole list can be compared in one EXPECT_EQ and a mismatch
// shows the full sequence.
std::vector<std::string> Titles(const std::vector<viewer::Host::MenuItemInfo>& items) {
  std::vector<std::string> titles;
  for (const auto& item : items) titles.push_back(item.title);
  return titles;
}

// The buttons on `toolbar` as "name tooltip".
std::vector<std::string> ButtonsOn(const viewer::Host& host, const std::string& toolbar) {
  std::vector<std::string> buttons;
  for (const auto& button : host.toolButtons()) {
    // Joined with a single space, the same format Expected builds, so both sides compare as plain
    // strings.
    if (button.toolbar == toolbar) buttons.push_back(button.name + " " + button.helpText);
  }
  return buttons;
}

// Builds "name tooltip" strings from table rows, so any list of ButtonRow can be compared directly
// with ButtonsOn.
std::vector<std::string> Expected(const std::vector<ButtonRow>& rows) {
  std::vector<std::string> buttons;
  for (const auto& row : rows) buttons.push_back(row.name + " " + row.tooltip);
  return buttons;
}

class CommandsTest : public PlugInTest {};

// The sample is open before the plug-in loads, so even the items that need a document must report
// enabled.
TEST_F(CommandsTest, TheMenuHasItsThirteenItemsInOrderAllEnabledWithADocument) {
  OpenSampleAndLoad();
  const auto items = QuillmarkItems(*host_);
  // An assertion, not an expectation, so the loop below never indexes past a shorter list.
  ASSERT_EQ(items.size(), kMenu.size());
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    EXPECT_EQ(items[i].title, kMenu[i].title);
    EXPECT_EQ(items[i].name, kMenu[i].name);
    // Streaming the title names the failing row in the test output.
    EXPECT_TRUE(items[i].enabled) << kMenu[i].title;
  }
  // Appended at the end of the menu bar.
  EXPECT_EQ(host_->menuItems().back().menu, "Quillmark");
}

TEST_F(CommandsTest, WithoutADocumentOnlyTheCalculatorAndAboutAreEnabled) {
  // Loads the plug-in with no document open; nullopt means the load reported no error.
  ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  const auto items = QuillmarkItems(*host_);
  ASSERT_EQ(items.size(), kMenu.size());
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    // Enabled exactly when the row does not need a document: the calculator and About are on, the
    // other eleven are off.
    EXPECT_EQ(items[i].enabled, !kMenu[i].needsDocument) << kMenu[i].title;
  }
  // The rule is asked each time the menu shows.
  doc_ = host_->openDocument(SampleWorkpaperPath());
  for (const auto& item : QuillmarkItems(*host_)) EXPECT_TRUE(item.enabled) << item.title;
  host_->closeDocument(doc_);
  // Index 1 is Tickmark Palette, which needs a document, so it must turn off again once the
  // document is closed.
  EXPECT_FALSE(QuillmarkItems(*host_).at(1).enabled);
}

TEST_F(CommandsTest, TheNineButtonsGoOnANewQuillmarkToolbarInOrder) {
  OpenSampleAndLoad();
  EXPECT_EQ(ButtonsOn(*host_, "Quillmark"), Expected(kButtons));
  // Comparing the total button count with the nine on the Quillmark toolbar shows no button landed
  // on any other toolbar.
  EXPECT_EQ(host_->toolButtons().size(), kButtons.size());
}

// The host's toolbars as a test arranges them: names it pretends not to have, a refusal to make
// new toolbars, and a record of what was asked.
struct ToolbarHost {
  // Toolbar names that GetByName reports as absent, even when the host has them.
  static inline std::set<std::string> hidden;
  // When set, New returns null, which forces the plug-in to fall back to toolbars the host already
  // has.
  static inline bool refuseNew = false;
  static inline std::vector<std::string> asked;  // names looked up; "new NAME" for creations

  // The lookup is recorded before anything is decided, so asked also lists lookups that came back
  // null.
  static AVToolBar GetByName(const char* name) {
    asked.emplace_back(name);
    if (hidden.count(name) != 0) return nullptr;
    return viewer::Host::acroViewTable().AVAppGetToolBarByName(name);
  }
  // The record is "new", the name and the title, in that order; kNew below is this record for the
  // Quillmark toolbar.
  static AVToolBar New(const char* name, const char* title) {
    asked.push_back(std::string("new ") + name + " " + title);
    if (refuseNew) return nullptr;
    return viewer::Host::acroViewTable().AVAppNewToolBar(name, title);
  }
  // Statics outlive each test, so the hidden set, the refusal flag and the record are reset here.
  // Every test in this file calls Offer before loading the plug-in.
  static void Offer(viewer::Host& host, std::set<std::string> hide, bool refuse) {
    hidden = std::move(hide);
    refuseNew = refuse;
    asked.clear();
    // Only the two toolbar entries are replaced. Names that are not hidden or refused still go to
    // the host's own functions.
    ChangedTable<AcroViewTable>()
        .Set(&AcroViewTable::AVAppGetToolBarByName, &GetByName)
        .Set(&AcroViewTable::AVAppNewToolBar, &New)
        .OfferTo(host);
  }
};

// A Quillmark toolbar holding one button is made through the host's table before the load, so the
// plug-in finds it already present.
TEST_F(CommandsTest, AnExistingQuillmarkToolbarIsUsedAndNoneIsMade) {
  const AcroViewTable& view = viewer::Host::acroViewTable();
  const AVToolBar existing = view.AVAppNewToolBar("Quillmark", "Quillmark");
  ASSERT_NE(existing, nullptr);
  const AVToolButton earlier = view.AVToolButtonNew(
      viewer::Host::coreTable().ASAtomFromString("Earlier"), nullptr, false, false);
  view.AVToolButtonSetHelpText(earlier, "Earlier");
  view.AVToolBarAddButton(existing, earlier, false, nullptr);
  // Nothing is hidden or refused, so the lookup of "Quillmark" finds the toolbar made above.
  ToolbarHost::Offer(*host_, {}, false);
  OpenSampleAndLoad();

  // One lookup and no "new" record: the existing toolbar was reused and nothing was created.
  EXPECT_EQ(ToolbarHost::asked, std::vector<std::string>{"Quillmark"});
  // The earlier button keeps first place, and the nine are appended after it.
  std::vector<std::string> expected = {"Earlier Earlier"};
  for (const auto& button : Expected(kButtons)) expected.push_back(button);
  EXPECT_EQ(ButtonsOn(*host_, "Quillmark"), expected);
}

// One fallback scenario: which toolbars are hidden, the lookups expected in order, and the toolbar
// that should end up holding the buttons.
struct FallbackCase {
  const char* description;
  std::set<std::string> hidden;
  std::vector<std::string> asked;
  std::string toolbar;  // empty: none found
};

// Gives gtest a readable label for the parameter in failure output.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.description; }

class ToolbarFallbackTest : public CommandsTest,
                            public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ToolbarFallbackTest, WhenNoToolbarCanBeMadeTheHostsOwnAreTriedInOrder) {
  const FallbackCase& c = GetParam();
  // Creation is always refused here. After the Quillmark lookup and the failed creation, the
  // plug-in can only use the host's existing toolbars.
  ToolbarHost::Offer(*host_, c.hidden, true);
  OpenSampleAndLoad();
  EXPECT_EQ(ToolbarHost::asked, c.asked);
  if (c.toolbar.empty()) {
    // The Nowhere row: no toolbar was found, so no button is placed anywhere.
    EXPECT_TRUE(host_->toolButtons().empty());
  } else {
    EXPECT_EQ(ButtonsOn(*host_, c.toolbar), Expected(kButtons));
    EXPECT_EQ(host_->toolButtons().size(), kButtons.size());
  }
  // Shown nowhere or not, the commands still work from the menu.
  host_->chooseMenuItem("Eraser");
  EXPECT_EQ(toolState, ToolState::Eraser);
}

// The record New makes for the Quillmark toolbar, whose name and title are both "Quillmark".
const std::string kNew = "new Quillmark Quillmark";

// Each row hides one more toolbar. For example, "File" hides Advanced, so the lookups are
// Quillmark, the refused creation, Advanced (null) and then File (found). The Nowhere row hides
// all three and lists nothing after Standard, so no further toolbar may be tried.
INSTANTIATE_TEST_SUITE_P(
    Lookups, ToolbarFallbackTest,
    ::testing::Values(FallbackCase{"Advanced", {}, {"Quillmark", kNew, "Advanced"}, "Advanced"},
                      FallbackCase{
                          "File", {"Advanced"}, {"Quillmark", kNew, "Advanced", "File"}, "File"},
                      FallbackCase{"Standard",
                                   {"Advanced", "File"},
                                   {"Quillmark", kNew, "Advanced", "File", "Standard"},
                                   "Standard"},
                      FallbackCase{"Nowhere",
                                   {"Advanced", "File", "Standard"},
                                   {"Quillmark", kNew, "Advanced", "File", "Standard"},
                                   ""}),
    [](const auto& row) { return std::string(row.param.description); });

// The host refuses to make one menu item or one button, or the whole menu.
struct RefusingHost {
  // The name of the one menu item or button whose creation returns null.
  static inline std::string refusedName;
  static inline bool noMenubar = false;
  static inline bool noMenu = false;

  // With noMenubar set, the plug-in is told there is no menu bar at all.
  static AVMenubar Menubar() {
    return noMenubar ? nullptr : viewer::Host::acroViewTable().AVAppGetMenubar();
  }
  static AVMenu Menu(const char* title, const char* name, ASExtension extension) {
    return noMenu ? nullptr : viewer::Host::acroViewTable().AVMenuNew(title, name, extension);
  }
  static AVMenuItem Item(const char* title, const char* name, AVMenu submenu, ASBool longOnly,
                         char shortcut, std::uint8_t flags, AVIcon icon, ASExtension extension) {
    // Matches the item name exactly as a string; the title is not looked at.
    if (name == refusedName) return nullptr;
    return viewer::Host::acroViewTable().AVMenuItemNew(title, name, submenu, longOnly, shortcut,
                                                       flags, icon, extension);
  }
  static AVToolButton Button(ASAtom name, AVIcon icon, ASBool longOnly, ASBool separator) {
    // Buttons arrive as atoms, so the refused name is turned into an atom before comparing.
    if (name == viewer::Host::coreTable().ASAtomFromString(refusedName.c_str())) return nullptr;
    return viewer::Host::acroViewTable().AVToolButtonNew(name, icon, longOnly, separator);
  }
  // Uses the same reset-then-install pattern as ToolbarHost, replacing four entries of the view
  // table.
  static void Offer(viewer::Host& host, std::string refuse, bool withoutMenubar, bool withoutMenu) {
    refusedName = std::move(refuse);
    noMenubar = withoutMenubar;
    noMenu = withoutMenu;
    ChangedTable<AcroViewTable>()
        .Set(&AcroViewTable::AVAppGetMenubar, &Menubar)
        .Set(&AcroViewTable::AVMenuNew, &Menu)
        .Set(&AcroViewTable::AVMenuItemNew, &Item)
        .Set(&AcroViewTable::AVToolButtonNew, &Button)
        .OfferTo(host);
  }
};

// Only the Cross-Reference item is refused; the other twelve must remain, in order.
TEST_F(CommandsTest, AnItemOrButtonTheHostCannotMakeIsLeftOut) {
  RefusingHost::Offer(*host_, "ADBE:WPXRef", false, false);
  OpenSampleAndLoad();
  std::vector<std::string> titles;
  for (const auto& row : kMenu) {
    if (row.name != "ADBE:WPXRef") titles.push_back(row.title);
  }
  EXPECT_EQ(Titles(QuillmarkItems(*host_)), titles);

  // The button half needs its own load with a different refusal, so the host is restarted before
  // the new table is offered.
  Restart();
  RefusingHost::Offer(*host_, "ADBE:DorovurevOZidOvo", false, false);
  OpenSampleAndLoad();
  std::vector<ButtonRow> rest = kButtons;
  // Index 2 is the Cross-Reference button, the one refused by name above.
  rest.erase(rest.begin() + 2);
  EXPECT_EQ(ButtonsOn(*host_, "Quillmark"), Expected(rest));
}

TEST_F(CommandsTest, WithoutAMenuTheButtonsAndPageHandlersStillWork) {
  // Covers both ways the menu can be missing: no menu bar, or a menu bar whose new menu is
  // refused.
  for (const bool noMenubar : {true, false}) {
    SCOPED_TRACE(noMenubar ? "no menu bar" : "no menu");
    Restart();
    RefusingHost::Offer(*host_, "", noMenubar, !noMenubar);
    OpenSampleAndLoad();
    EXPECT_TRUE(QuillmarkItems(*host_).empty());
    EXPECT_EQ(ButtonsOn(*host_, "Quillmark"), Expected(kButtons));
    host_->pressButton("Quillmark Tickmarks");
    // The button alone must open the tickmark palette, even though no menu exists.
    EXPECT_EQ(winsys::topLevelWindows().size(), 1u);
    // The tool is armed directly. A click on the page must then place one mark, which shows the
    // page handler was installed without a menu.
    toolState = ToolState::Tickmark;
    EXPECT_TRUE(host_->click(View(), 100, 100));
    EXPECT_EQ(AnnotCount(kSample.ledger), 1);
  }
}

// One command trial. The button flag decides whether trigger is pressed as a tooltip or chosen as
// a menu title. toolAfter and alerts are checked after the first run.
struct CommandCase {
  const char* description;
  std::string trigger;  // a menu title, or a button's tooltip
  bool button;
  bool opensPalette;
  ToolState toolAfter;
  std::vector<std::string> alerts;
  int marksPlaced = 0;  // on the page shown
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.description; }

// Every case starts with the sample open and the plug-in loaded, so commands that need a document
// are enabled.
class CommandTest : public CommandsTest, public ::testing::WithParamInterface<CommandCase> {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    OpenSampleAndLoad();
  }
  void Run() {
    if (GetParam().button) {
      host_->pressButton(GetParam().trigger);
    } else {
      host_->chooseMenuItem(GetParam().trigger);
    }
  }
};

TEST_P(CommandTest, DoesWhatItsFeatureDoesAndTheRestWaitQuietly) {
  const CommandCase& c = GetParam();
  Run();
  // Only the commands that open a palette leave a top-level window.
  EXPECT_EQ(winsys::topLevelWindows().size(), c.opensPalette ? 1u : 0u);
  EXPECT_EQ(toolState, c.toolAfter);
  EXPECT_EQ(host_->alerts(), c.alerts);
  EXPECT_EQ(AnnotCount(kSample.ledger), c.marksPlaced);
  // The host's push and pop counts must match once the command returns.
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  // Each runs any number of times; a second opening brings the same palette forward.
  Run();
  // After the second run the window count must be the same, so no second palette appears.
  EXPECT_EQ(winsys::topLevelWindows().size(), c.opensPalette ? 1u : 0u);
}

// The alert expected when the legend is printed straight after loading, before any tickmark has
// been recorded.
const std::vector<std::string> kNothingPlaced = {
    "No tickmarks have been placed yet. Place marks first, then print the legend."};

// Eleven cases are written out and eleven more are built by the loops, 22 in all. Only the summary
// case expects marks, four of them; the rest keep the default of zero.
std::vector<CommandCase> CommandCases() {
  std::vector<CommandCase> cases = {
      {"MenuTickmarkPalette", "Tickmark Palette", false, true, ToolState::None, {}},
      {"ButtonTickmarks", "Quillmark Tickmarks", true, true, ToolState::None, {}},
      // Pressed twice: armed, then disarmed.
      {"MenuEraser", "Eraser", false, false, ToolState::Eraser, {}},
      {"ButtonEraser", "Quillmark Eraser", true, false, ToolState::Eraser, {}},
      {"MenuLegend", "Print Tickmark Legend", false, false, ToolState::None, kNothingPlaced},
      {"MenuCalculator", "Scientific Calculator", false, true, ToolState::None, {}},
      {"ButtonCalculator", "Quillmark Calculator", true, true, ToolState::None, {}},
      {"MenuSummary",
       "Print Sign-off Summary",
       false,
       false,
       ToolState::None,
       {"Sign-off summary printed to the current page."},
       4},
      {"MenuHighlighter", "Highlighter", false, true, ToolState::None, {}},
      {"ButtonHighlighter", "Quillmark Highlighter", true, true, ToolState::None, {}},
      // Unanswered, the confirmation is a no: nothing is cleared and nothing is said.
      {"MenuClearAll", "Clear Quillmark Marks...", false, false, ToolState::None, {}},
  };
  // For these the description is the trigger itself. The naming lambda strips the hyphen, so
  // "Cross-Reference" becomes MenuCrossReference.
  for (const char* title : {"Cross-Reference", "Sign-off", "Review Note", "Stamps"}) {
    cases.push_back({title, title, false, true, ToolState::None, {}});
  }
  for (const char* tooltip : {"Quillmark Cross-Reference", "Quillmark Sign-off",
                              "Quillmark Review Note", "Quillmark Stamps"}) {
    cases.push_back({tooltip, tooltip, true, true, ToolState::None, {}});
  }
  // The dots are dropped too, so "Redact..." becomes MenuRedact and "About Quillmark..." becomes
  // MenuAboutQuillmark.
  for (const char* title : {"Redact...", "About Quillmark..."}) {
    cases.push_back({title, title, false, true, ToolState::None, {}});
  }
  cases.push_back({"Quillmark Redact", "Quillmark Redact", true, true, ToolState::None, {}});
  return cases;
}

// gtest test names accept only letters, digits and underscores, so everything else is removed and
// a Menu or Button prefix is added. An already prefixed description gets the prefix again:
// "MenuEraser" yields MenuMenuEraser.
INSTANTIATE_TEST_SUITE_P(Each, CommandTest, ::testing::ValuesIn(CommandCases()),
                         [](const auto& row) {
                           std::string name;
                           for (char ch : std::string(row.param.description)) {
                             // The cast is needed because passing a negative char to isalnum is
                             // undefined.
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return std::string(row.param.button ? "Button" : "Menu") + name;
                         });

// Choosing the same item twice toggles: the first choice arms the eraser, the second returns the
// tool state to None.
TEST_F(CommandsTest, TheEraserItemPressedTwiceArmsThenDisarms) {
  OpenSampleAndLoad();
  host_->chooseMenuItem("Eraser");
  EXPECT_EQ(toolState, ToolState::Eraser);
  host_->chooseMenuItem("Eraser");
  EXPECT_EQ(toolState, ToolState::None);
}

TEST_F(CommandsTest, WithoutADocumentThePalettesLegendSaysSo) {
  ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  // Without a document this item is disabled, and the host throws when a disabled item is chosen.
  EXPECT_THROW(host_->chooseMenuItem("Tickmark Palette"), HostError);
  // Unlike the menu item, the button has no document rule and still opens the palette.
  host_->pressButton("Quillmark Tickmarks");  // the buttons stay usable
  const auto windows = winsys::topLevelWindows();
  ASSERT_EQ(windows.size(), 1u);
  // A used mark is recorded first, so the alert expected is the missing-document one and not
  // kNothingPlaced.
  RecordUsedMark(nullptr, "F", "Footed");
  ASSERT_TRUE(winsys::click(GetDlgItem(windows[0], 1203)));
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"No document is open."});
}

TEST_F(CommandsTest, UnloadLeavesNoWindowNoArmedToolAndNoDrawingObject) {
  // The baseline is taken before loading; after unloading, the count must come back to exactly
  // this number.
  const std::size_t gdiBefore = winsys::liveGdiObjectCount();
  OpenSampleAndLoad();
  host_->pressButton("Quillmark Tickmarks");
  const auto windows = winsys::topLevelWindows();
  ASSERT_EQ(windows.size(), 1u);
  // Clicking this palette control arms the tickmark tool, as the next assertion requires.
  ASSERT_TRUE(winsys::click(GetDlgItem(windows[0], 1103)));
  ASSERT_EQ(toolState, ToolState::Tickmark);
  host_->pressButton("Quillmark Calculator");
  // Two windows: the tickmark palette and the calculator. Opening them creates drawing objects,
  // which the next assertion checks.
  ASSERT_EQ(winsys::topLevelWindows().size(), 2u);
  ASSERT_GT(winsys::liveGdiObjectCount(), gdiBefore);

  host_->unloadPlugIns();
  EXPECT_TRUE(winsys::topLevelWindows().empty());
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(winsys::liveGdiObjectCount(), gdiBefore);
  // Once unloaded, a click on the page is no longer handled, even though the tool had been armed.
  EXPECT_FALSE(host_->click(View(), 100, 100));
  EXPECT_TRUE(host_->alerts().empty());
}

// The start-up log, with the environment put back after each case.
class StartupLogTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    // Saves the three variables that decide where the log goes. A variable that is absent is
    // stored as nullopt, so TearDown unsets it instead of setting it to an empty value.
    for (const char* name : {"QUILLMARK_LOG", "XDG_STATE_HOME", "HOME"}) {
      const char* value = getenv(name);
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        // The overwrite flag 1 replaces whatever a test set.
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    PlugInTest::TearDown();
  }

  // Loads and unloads the plug-in `times` times.
  void Start(int times) {
    for (int i = 0; i < times; ++i) {
      // Each round restarts the host, so two rounds are two separate starts writing to the same
      // log.
      Restart();
      ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
      host_->unloadPlugIns();
    }
  }

  // Reads the file's raw bytes. When the file does not exist the stream fails and nothing is
  // copied, so the result is an empty string.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StartupLogTest, EachStartAppendsOneLineAndNothingIsLost) {
  const auto log = dir_ / "named.log";
  // The earlier line must survive, which shows the log is appended to and not truncated.
  std::ofstream(log) << "earlier line\n";
  setenv("QUILLMARK_LOG", log.c_str(), 1);
  Start(2);
  EXPECT_EQ(Read(log), "earlier line\nQuillmark initialized.\nQuillmark initialized.\n");
}

struct LogPlaceCase {
  const char* description;
  const char* quillmarkLog;  // relative to the test's folder; null: unset
  const char* stateHome;     // likewise; "relative" sets a relative path
  const char* expected;      // where the line lands, relative to the test's folder
};

void PrintTo(const LogPlaceCase& c, std::ostream* os) { *os << c.description; }

class StartupLogPlaceTest : public StartupLogTest,
                            public ::testing::WithParamInterface<LogPlaceCase> {};

TEST_P(StartupLogPlaceTest, GoesToThePerUserStateFolderMadeWhenMissing) {
  const LogPlaceCase& c = GetParam();
  // HOME points inside the test's folder, so the default location also lands under dir_.
  setenv("HOME", (dir_ / "home").c_str(), 1);
  if (c.quillmarkLog != nullptr) {
    setenv("QUILLMARK_LOG", (dir_ / c.quillmarkLog).c_str(), 1);
  } else {
    unsetenv("QUILLMARK_LOG");
  }
  if (c.stateHome == nullptr) {
    unsetenv("XDG_STATE_HOME");
  } else if (std::string(c.stateHome) == "relative") {
    // A relative value; the expected column shows it is ignored and HOME is used instead.
    setenv("XDG_STATE_HOME", "relative/state", 1);
  } else {
    setenv("XDG_STATE_HOME", (dir_ / c.stateHome).c_str(), 1);
  }
  Start(1);
  EXPECT_EQ(Read(dir_ / c.expected), "Quillmark initialized.\n");
  // Nothing may be created relative to the working directory from the relative state home.
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

// QUILLMARK_LOG wins when set. Without it, XDG_STATE_HOME=dir_/state gives
// state/quillmark/Quillmark_Log.txt. Without either, the path comes from HOME. The quillmark
// folders do not exist beforehand, so the plug-in must make them.
INSTANTIATE_TEST_SUITE_P(
    Places, StartupLogPlaceTest,
    ::testing::Values(
        LogPlaceCase{"NamedFile", "logs/start.txt", "state", "logs/start.txt"},
        LogPlaceCase{"StateHome", nullptr, "state", "state/quillmark/Quillmark_Log.txt"},
        LogPlaceCase{"Home", nullptr, nullptr, "home/.local/state/quillmark/Quillmark_Log.txt"},
        LogPlaceCase{"RelativeStateHomeIsIgnored", nullptr, "relative",
                     "home/.local/state/quillmark/Quillmark_Log.txt"}),
    [](const auto& row) { return std::string(row.param.description); });

// A FIFO (with or without a reader) or a device is not a log: the start neither blocks nor writes
// into it, and says why on standard error.
TEST_F(StartupLogTest, ALogThatIsNotARegularFileIsSkippedWithAWarning) {
  const auto fifo = dir_ / "log.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
    // A non-blocking open of the read end returns at once even with no writer. Without a reader,
    // opening the FIFO for writing would block, and the start must return in both passes.
    const int reader = withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    setenv("QUILLMARK_LOG", fifo.c_str(), 1);
    ::testing::internal::CaptureStderr();
    Start(1);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    if (withReader) {
      char byte = 0;
      // A result of zero or less means no byte arrived from the start.
      EXPECT_LE(read(reader, &byte, 1), 0);
      close(reader);
      // The warning text is checked only in the pass with a reader.
      EXPECT_NE(warning.find(fifo.string() + " is not a regular file"), std::string::npos)
          << warning;
    }
    // The FIFO must still be a FIFO, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  }
  // A character device is not a regular file either and must be refused the same way.
  setenv("QUILLMARK_LOG", "/dev/null", 1);
  ::testing::internal::CaptureStderr();
  Start(1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("/dev/null is not a regular file"),
            std::string::npos);
}

// A log named after a symbolic link or a PDF (the document being opened, for one) is left as it
// is, with a warning: the link could lead anywhere, and a line appended to a PDF changes it.
TEST_F(StartupLogTest, ALinkOrAPdfIsNeverWrittenTo) {
  const auto target = dir_ / "elsewhere.txt";
  std::ofstream(target) << "someone's file\n";
  const auto link = dir_ / "link.log";
  std::filesystem::create_symlink(target, link);
  const auto dangling = dir_ / "dangling.log";
  std::filesystem::create_symlink(dir_ / "made-through-the-link.txt", dangling);
  const auto document = dir_ / "document.pdf";
  std::filesystem::copy_file(SampleWorkpaperPath(), document);
  const auto junkFirst = dir_ / "junk-first.pdf";
  std::ofstream(junkFirst) << "junk before the header\n%PDF-1.7\n";
  // A snapshot of the copied document's bytes, compared after the start.
  const std::string documentBytes = Read(document);
  struct Case {
    std::filesystem::path log;
    std::filesystem::path unchanged;
    std::string before;
    const char* why;
  };
  // The dangling link's expected contents are empty because Read of a missing file returns an
  // empty string; together with the final check, this shows nothing was created through the link.
  const Case cases[] = {
      {link, target, "someone's file\n", "is a symbolic link"},
      {dangling, dir_ / "made-through-the-link.txt", "", "is a symbolic link"},
      {document, document, documentBytes, "is a PDF document"},
      {junkFirst, junkFirst, "junk before the header\n%PDF-1.7\n", "is a PDF document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log.filename().string());
    setenv("QUILLMARK_LOG", c.log.c_str(), 1);
    ::testing::internal::CaptureStderr();
    Start(1);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    // The warning names the path and the reason, then says that nothing was written.
    EXPECT_NE(warning.find(c.log.string() + " " + c.why + "; nothing was written"),
              std::string::npos)
        << warning;
    EXPECT_EQ(Read(c.unchanged), c.before);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "made-through-the-link.txt"));
}

TEST_F(StartupLogTest, ALogThatCannotBeWrittenIsSkippedQuietly) {
  // A directory passes none of the checks above as a writable file, yet loading must still
  // succeed.
  setenv("QUILLMARK_LOG", dir_.c_str(), 1);  // a folder, not a file
  Restart();
  doc_ = host_->openDocument(SampleWorkpaperPath());
  ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  // No alert is raised, and the menu and buttons are fully installed: a log that cannot be written
  // does not stop the start.
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(QuillmarkItems(*host_).size(), kMenu.size());
  EXPECT_EQ(host_->toolButtons().size(), kButtons.size());
}

}  // namespace
