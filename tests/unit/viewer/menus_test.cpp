/*
 * Tests how the viewer host builds and runs menus and toolbars from calls made through the
 * AcroView function table. Each test builds menus, items, toolbars and buttons the way a plug-in
 * would. It then checks the result through the Host's own views: `menuItems`, `toolButtons` and
 * `alerts`. It acts as a user through `chooseMenuItem` and `pressButton`. Commands write their
 * client data into the global `ran`, so a test can see which commands ran and in what order. Each
 * test gets a fresh `Host`.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

using testing::atom;
using testing::callbackFor;

// Every table call in these tests goes through this static table, and the tests expect the
// fixture's `host` to see the result.
const AcroViewTable& av() { return Host::acroViewTable(); }

// What the commands of a test did, in order.
std::vector<std::string> ran;

// The client data must be a NUL-terminated string that outlives the command. Every caller passes a
// string literal or a test's own text.
void record(void* data) { ran.push_back(static_cast<const char*>(data)); }
// Throws a plain standard exception rather than a HostError. This shows that the host catches any
// exception a command lets escape.
void raise(void*) { throw std::runtime_error("the command broke"); }
ASBool enabled(void*) { return true; }
ASBool disabled(void*) { return false; }
// The bool is read each time the rule is asked, so changing it later changes the item's state. It
// must outlive the item.
ASBool enabledWhenTold(void* data) { return *static_cast<bool*>(data); }
// An enable rule that fails with the host's own error type.
ASBool brokenRule(void*) { throw HostError(HostErrorCode::Failed, "the rule broke"); }

class MenusTest : public ::testing::Test {
 protected:
  // `ran` is global and outlives each test, so it must be emptied before every test.
  void SetUp() override { ran.clear(); }

  // The same text is passed as both of the first two arguments of AVMenuNew. By default the menu
  // is appended to the end of the menu bar.
  AVMenu addMenu(const char* title, std::int32_t position = kAVAppendPosition) {
    AVMenu menu = av().AVMenuNew(title, title, testing::kTestExtension);
    av().AVMenubarAddMenu(av().AVAppGetMenubar(), menu, position);
    return menu;
  }

  // `data` becomes the item's client data and is passed back to `run` when the item is chosen.
  // Items get no rule of their own here, so they count as enabled.
  AVMenuItem addItem(AVMenu menu, const char* title, AVExecuteProc run, const char* data,
                     std::int32_t position = kAVAppendPosition) {
    AVMenuItem item =
        av().AVMenuItemNew(title, title, nullptr, true, 0, 0, nullptr, testing::kTestExtension);
    // The table takes `void*` client data, and `record` only reads it, so casting away const is
    // harmless here.
    av().AVMenuItemSetExecuteProc(item, callbackFor(run), const_cast<char*>(data));
    av().AVMenuAddMenuItem(menu, item, position);
    return item;
  }

  // The button's name serves both as its atom and as the data `record` writes, so pressing it
  // leaves its name in `ran`. The help text is what `pressButton` looks it up by. `before` and
  // `other` choose where the button goes on `bar`.
  AVToolButton addButton(AVToolBar bar, const char* name, const char* help, ASBool before,
                         AVToolButton other) {
    AVToolButton button = av().AVToolButtonNew(atom(name), nullptr, false, false);
    av().AVToolButtonSetExecuteProc(button, callbackFor(record), const_cast<char*>(name));
    av().AVToolButtonSetHelpText(button, help);
    av().AVToolBarAddButton(bar, button, before, other);
    return button;
  }

  // Joins menu and item titles as "menu/title" in the order the host lists them. One comparison
  // then checks menu order and item order together.
  std::vector<std::string> titles() {
    std::vector<std::string> seen;
    for (const auto& item : host.menuItems()) seen.push_back(item.menu + "/" + item.title);
    return seen;
  }

  Host host;
};

// Trace: Second is appended, then First is put at position 0 ahead of it. In First, b and c are
// appended and a goes to 0, giving a, b, c. On Second, position -1 is accepted, and z is its only
// item.
TEST_F(MenusTest, MenusAndItemsGoWherePositionedAndAppendAtTheEnd) {
  AVMenu second = addMenu("Second");
  AVMenu first = addMenu("First", 0);
  addItem(first, "b", record, "b");
  addItem(first, "c", record, "c", kAVAppendPosition);
  addItem(first, "a", record, "a", 0);
  addItem(second, "z", record, "z", -1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"First/a", "First/b", "First/c", "Second/z"}));
}

// The rule is asked again each time the host lists its items, not only once when it is set.
TEST_F(MenusTest, EnabledStateComesFromTheItemsRuleAskedEachTime) {
  AVMenu menu = addMenu("Quillmark");
  bool documentOpen = false;
  struct Rule {
    const char* title;
    AVComputeEnabledProc proc;
    void* data;
  };
  for (const Rule& rule : {Rule{"Always", enabled, nullptr}, Rule{"Never", disabled, nullptr},
                           Rule{"With a document", enabledWhenTold, &documentOpen},
                           Rule{"No rule", nullptr, nullptr}}) {
    AVMenuItem item = addItem(menu, rule.title, record, rule.title);
    // "No rule" keeps the default and gets no compute-enabled proc.
    if (rule.proc != nullptr) {
      av().AVMenuItemSetComputeEnabledProc(item, callbackFor(rule.proc), rule.data);
    }
  }
  auto enabledStates = [&] {
    std::vector<bool> states;
    for (const auto& item : host.menuItems()) states.push_back(item.enabled);
    return states;
  };
  // With no document open, "With a document" is off, and the item with no rule counts as enabled.
  EXPECT_EQ(enabledStates(), (std::vector<bool>{true, false, false, true}));
  documentOpen = true;
  EXPECT_EQ(enabledStates(), (std::vector<bool>{true, false, true, true}));
}

// Each choice runs only that item's command, with that item's own data, and choices can repeat.
TEST_F(MenusTest, ChoosingAnItemRunsItsCommandWithItsData) {
  AVMenu menu = addMenu("Quillmark");
  addItem(menu, "Tickmark Palette", record, "tick");
  addItem(menu, "Eraser", record, "eraser");
  host.chooseMenuItem("Eraser");
  host.chooseMenuItem("Tickmark Palette");
  host.chooseMenuItem("Eraser");
  EXPECT_EQ(ran, (std::vector<std::string>{"eraser", "tick", "eraser"}));
}

// A disabled item and an unknown title both raise, and neither runs a command.
TEST_F(MenusTest, ChoosingAMissingOrDisabledItemRaisesAndRunsNothing) {
  AVMenu menu = addMenu("Quillmark");
  AVMenuItem greyed = addItem(menu, "Print Tickmark Legend", record, "legend");
  av().AVMenuItemSetComputeEnabledProc(greyed, callbackFor(disabled), nullptr);
  EXPECT_THROW(host.chooseMenuItem("Print Tickmark Legend"), HostError);
  EXPECT_THROW(host.chooseMenuItem("No Such Item"), HostError);
  EXPECT_TRUE(ran.empty());
}

// The menu is made but never put on the menu bar, so its items are neither listed nor choosable.
TEST_F(MenusTest, AnItemInAMenuNotOnTheMenuBarIsNotShown) {
  AVMenu loose = av().AVMenuNew("Loose", "Loose", testing::kTestExtension);
  addItem(loose, "Hidden", record, "hidden");
  EXPECT_TRUE(host.menuItems().empty());
  EXPECT_THROW(host.chooseMenuItem("Hidden"), HostError);
}

// A failing command and a failing rule each add one alert and do not propagate out of the host.
// The alerts come in the order of the calls that caused them.
TEST_F(MenusTest, AnExceptionEscapingACommandOrARuleIsReportedAndTheHostGoesOn) {
  AVMenu menu = addMenu("Quillmark");
  addItem(menu, "Broken", raise, nullptr);
  AVMenuItem badRule = addItem(menu, "Bad Rule", record, "bad rule");
  av().AVMenuItemSetComputeEnabledProc(badRule, callbackFor(brokenRule), nullptr);

  EXPECT_NO_THROW(host.chooseMenuItem("Broken"));
  // Index 1 is "Bad Rule". A rule that throws leaves its item disabled.
  EXPECT_FALSE(host.menuItems()[1].enabled);
  ASSERT_EQ(host.alerts().size(), 2u);
  EXPECT_NE(host.alerts()[0].find("the command broke"), std::string::npos);
  EXPECT_NE(host.alerts()[1].find("the rule broke"), std::string::npos);
}

// Null texts, pointers the host never handed out, a null item, and a callback not made through
// `callbackFor` are all refused with HostError.
TEST_F(MenusTest, MenuEntriesRefuseMissingTextsAndForeignHandles) {
  int notAMenu = 0;
  EXPECT_THROW(av().AVMenuNew(nullptr, "x", 1), HostError);
  EXPECT_THROW(av().AVMenuItemNew("x", nullptr, nullptr, true, 0, 0, nullptr, 1), HostError);
  EXPECT_THROW(av().AVMenubarAddMenu(av().AVAppGetMenubar(), reinterpret_cast<AVMenu>(&notAMenu),
                                     kAVAppendPosition),
               HostError);
  AVMenu menu = addMenu("Menu");
  EXPECT_THROW(av().AVMenuAddMenuItem(menu, nullptr, 0), HostError);
  AVMenuItem item = addItem(menu, "Item", record, "item");
  EXPECT_THROW(
      av().AVMenuItemSetExecuteProc(item, reinterpret_cast<ASCallback>(&notAMenu), nullptr),
      HostError);
}

// The three built-in toolbars exist from the start. Another toolbar exists only once it is made
// under that name.
TEST_F(MenusTest, TheHostHasItsThreeToolbarsAndMakesNamedOnes) {
  for (const char* name : {"Advanced", "File", "Standard"}) {
    EXPECT_NE(av().AVAppGetToolBarByName(name), nullptr) << name;
  }
  EXPECT_EQ(av().AVAppGetToolBarByName("Quillmark"), nullptr);
  AVToolBar made = av().AVAppNewToolBar("Quillmark", "Quillmark");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(av().AVAppGetToolBarByName("Quillmark"), made);
  // A second toolbar with a name already taken gives null rather than an error.
  EXPECT_EQ(av().AVAppNewToolBar("Quillmark", "Another"), nullptr);
}

TEST_F(MenusTest, ButtonsGoBeforeOrAfterAnotherButtonOrAtEitherEnd) {
  AVToolBar bar = av().AVAppNewToolBar("Quillmark", "Quillmark");
  AVToolButton b = addButton(bar, "b", "B", false, nullptr);  // at the end
  addButton(bar, "d", "D", false, b);                         // just after b
  addButton(bar, "c", "C", false, b);                         // just after b, before d
  addButton(bar, "a", "A", true, nullptr);                    // at the start
  // Appended after d, so it lands last.
  addButton(bar, "e", "E", false, nullptr);

  std::vector<std::string> order;
  for (const auto& button : host.toolButtons()) {
    // `toolButtons` lists buttons from every toolbar, the built-in ones included, so the test
    // keeps only its own.
    if (button.toolbar == "Quillmark") order.push_back(button.name + button.helpText);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"aA", "bB", "cC", "dD", "eE"}));
}

// Buttons are found by their help text. What `ran` records is each button's name, taken from its
// client data.
TEST_F(MenusTest, PressingAButtonByItsHelpTextRunsItsCommand) {
  AVToolBar bar = av().AVAppGetToolBarByName("Advanced");
  AVToolButton calc = addButton(bar, "ADBE:Calc", "Quillmark Calculator", false, nullptr);
  addButton(bar, "ADBE:Tick", "Quillmark Tickmarks", false, calc);
  host.pressButton("Quillmark Tickmarks");
  host.pressButton("Quillmark Calculator");
  EXPECT_EQ(ran, (std::vector<std::string>{"ADBE:Tick", "ADBE:Calc"}));
  EXPECT_THROW(host.pressButton("Quillmark Stamps"), HostError);
}

// The button has a command and help text but is never added to a toolbar, so the lookup fails and
// nothing runs.
TEST_F(MenusTest, AButtonOnNoToolbarCannotBePressed) {
  AVToolButton button = av().AVToolButtonNew(atom("ADBE:Lost"), nullptr, false, false);
  av().AVToolButtonSetExecuteProc(button, callbackFor(record), const_cast<char*>("lost"));
  av().AVToolButtonSetHelpText(button, "Lost");
  EXPECT_THROW(host.pressButton("Lost"), HostError);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace viewer
