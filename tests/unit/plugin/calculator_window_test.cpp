// The calculator window as a user meets it: opened from the menu, its keys pressed with the mouse
// and typed on the keyboard, switched between its keypads, closed and opened again.
#include "calculator/calculator_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calculator/calculator_engine.h"
#include "plugin_fixture.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/snapshot.h"
#include "winsys/system.h"

namespace {

using winsys::ChildSnapshot;
using winsys::Colour;
using winsys::Rect;
using Lines = std::vector<std::string>;

// IDs of the window's fixed controls, as the layout test confirms them: the display edit box, the
// tape list box, the close button, the two mode radio buttons and the click-numbers check box.
constexpr int kDisplay = 1001;
constexpr int kTapeList = 1002;
constexpr int kClose = 1051;
constexpr int kSimple = 1052;
constexpr int kScientific = 1053;
constexpr int kClickNumbers = 1054;

// The same label-to-command table the engine's keys use, here reached by clicking the window's
// buttons.
const std::map<std::string, int> kButtonIds = {
    {"0", 1010},   {"1", 1011},   {"2", 1012},    {"3", 1013},  {"4", 1014},   {"5", 1015},
    {"6", 1016},   {"7", 1017},   {"8", 1018},    {"9", 1019},  {".", 1020},   {"+", 1021},
    {"-", 1022},   {"*", 1023},   {"/", 1024},    {"=", 1025},  {"C", 1026},   {"CE", 1027},
    {"BS", 1028},  {"+/-", 1029}, {"sqrt", 1030}, {"x2", 1031}, {"1/x", 1032}, {"sin", 1033},
    {"cos", 1034}, {"tan", 1035}, {"log", 1036},  {"ln", 1037}, {"exp", 1038}, {"x^y", 1039},
    {"pi", 1040},  {"n!", 1041},  {"M+", 1042},   {"M-", 1043}, {"MR", 1044},  {"MC", 1045}};

// A virtual-key code and whether Shift is held while it is pressed.
struct KeyStroke {
  int virtualKey;
  bool shift;
};

// The keys a user types for a label; labels without one are clicked.
const std::map<std::string, KeyStroke> kKeyStrokes = {
    {"0", {'0', false}}, {"1", {'1', false}}, {"2", {'2', false}}, {"3", {'3', false}},
    {"4", {'4', false}}, {"5", {'5', false}}, {"6", {'6', false}}, {"7", {'7', false}},
    {"8", {'8', false}}, {"9", {'9', false}}, {".", {190, false}}, {"+", {187, true}},
    {"-", {189, false}}, {"*", {'8', true}},  {"/", {191, false}}, {"=", {13, false}},
    {"C", {46, false}},  {"CE", {27, false}}, {"BS", {8, false}}};

// Finds the calculator by its window class in a fresh snapshot. A second match fails the test, and
// no match gives null, as after closing.
HWND FindCalculator() {
  HWND found = nullptr;
  for (const auto& shown : winsys::snapshot()) {
    if (shown.className != "DiraroderUzeVaru") continue;
    EXPECT_EQ(found, nullptr) << "two calculators";
    found = reinterpret_cast<HWND>(shown.handle);
  }
  return found;
}

// Each test opens the calculator from the menu, on top of the loaded sample.
class CalculatorWindowTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    Open();
  }

  void Open() {
    host_->chooseMenuItem("Scientific Calculator");
    window_ = FindCalculator();
    ASSERT_NE(window_, nullptr);
  }

  // Clicks a child control of the calculator; the click must report success.
  void Press(int id) { ASSERT_TRUE(winsys::click(GetDlgItem(window_, id))) << id; }
  void Press(const std::string& label) { Press(kButtonIds.at(label)); }
  // Uses the keyboard when the label has a keystroke and clicks the button otherwise, so function
  // keys such as sqrt are always clicked.
  void Type(const std::string& label) {
    const auto stroke = kKeyStrokes.find(label);
    if (stroke == kKeyStrokes.end()) return Press(label);
    ASSERT_TRUE(winsys::pressKey(window_, stroke->second.virtualKey, stroke->second.shift))
        << label;
  }

  // Reads the display through a 256-byte buffer, so longer text would come back cut.
  std::string Display() const {
    char text[256];
    GetDlgItemText(window_, kDisplay, text, sizeof text);
    return text;
  }
  Lines TapeList() const { return Control(Shown(), kTapeList).items; }

  // Returns the calculator's entry in a fresh snapshot. If the window is not shown, it records a
  // failure and returns an empty snapshot, so callers go on with empty fields.
  winsys::WindowSnapshot Shown() const {
    for (auto& window : winsys::snapshot()) {
      if (window.handle == reinterpret_cast<std::uintptr_t>(window_)) return window;
    }
    ADD_FAILURE() << "the calculator is not shown";
    return {};
  }
  static ChildSnapshot Control(const winsys::WindowSnapshot& shown, int id) {
    for (const auto& child : shown.children) {
      if (child.id == id) return child;
    }
    ADD_FAILURE() << "no control " << id;
    return {};
  }

  HWND window_ = nullptr;
};

// Whole-number text of a value, used for tan(90), which is about 1.6e16 and has no fractional
// digits at that size.
std::string Fixed0(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

struct Sequence {
  std::string keys;  // labels separated by blanks
  std::string display;
  Lines tape;
};

// The engine's sequences with multi-digit numbers split into single keys, because each label is
// one button. tan(90) is computed with pi multiplied before dividing by 180, as the engine does.
// The rows past the engine's table cover backspace, the point, memory, C and pi through the
// window.
std::vector<Sequence> Sequences() {
  const std::string tan90 = Fixed0(std::tan((90 * 3.141592653589793) / 180));
  const std::string factorial19 = "121645100408832000";
  return {
      {"2 + 3 * 4 =", "20", {"2 +", "3 *", "4", "TOTAL = 20"}},
      {"8 / 0 =", "8", {"8 /", "0", "TOTAL = 8"}},
      {"2 x^y 1 0 =", "1024", {"2 ^", "10", "TOTAL = 1024"}},
      {"7 =", "7", {"TOTAL = 7"}},
      {"=", "0", {"TOTAL = 0"}},
      {"5 + +", "10", {"5 +", "5 +"}},
      {"5 + 7 CE 2 =", "7", {"5 +", "2", "TOTAL = 7"}},
      {"2 + 9 sqrt =", "5", {"2 +", "sqrt(9) = 3", "3", "TOTAL = 5"}},
      {"4 +/- sqrt", "nan", {"sqrt(-4) = nan"}},
      {"3 0 sin", "0.5", {"sin(30) = 0.5"}},
      {"9 0 cos", "0", {"cos(90) = 0"}},
      {"9 0 tan", tan90, {"tan(90) = " + tan90}},
      {"0 log", "-inf", {"log(0) = -inf"}},
      {"0 1/x", "0", {"1/x(0) = 0"}},
      {"2 x2", "4", {"sqr(2) = 4"}},
      {"0 n!", "1", {"n!(0) = 1"}},
      {"1 9 n!", factorial19, {"n!(19) = " + factorial19}},
      {"2 0 n!", "inf", {"n!(20) = inf"}},
      {"3 . 5 n!", "0", {"n!(3.5) = 0"}},
      {"1 7 1 n!", "0", {"n!(171) = 0"}},
      // Beyond the engine's table: the entry keys and "C" through the window.
      {"1 2 BS", "1", {}},
      {"1 2 BS BS", "0", {}},
      {". . 5", "0.5", {}},
      {"5 + 3 + M+ MR", "3", {"5 +", "3 +"}},
      {"2 + 3 = C", "0", {}},
      {"pi 2", "3.1415926535897932", {}},
  };
}

struct SequenceCase {
  Sequence sequence;
  bool typed;  // keyboard where a key exists, else the buttons
};

class WindowKeySequenceTest : public CalculatorWindowTest,
                              public ::testing::WithParamInterface<SequenceCase> {};

// Labels are fed one at a time, and every sequence runs twice: once clicked and once typed.
TEST_P(WindowKeySequenceTest, ShowsTheResultAndListsTheTape) {
  const auto& [sequence, typed] = GetParam();
  std::istringstream labels(sequence.keys);
  for (std::string label; labels >> label;) typed ? Type(label) : Press(label);
  EXPECT_EQ(Display(), sequence.display);
  EXPECT_EQ(TapeList(), sequence.tape);
}

// Every sequence appears once clicked and once typed, clicked rows first.
std::vector<SequenceCase> SequenceCases() {
  std::vector<SequenceCase> cases;
  for (bool typed : {false, true}) {
    for (const Sequence& sequence : Sequences()) cases.push_back({sequence, typed});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Each, WindowKeySequenceTest, ::testing::ValuesIn(SequenceCases()),
                         [](const auto& row) {
                           // Keeps letters and digits and writes any other non-blank character as
                           // its code between underscores, then adds the index so names stay
                           // unique. For example, "2 + 3 * 4 =" clicked as row 0 becomes
                           // "Clicked_2_43_3_42_4_61__0".
                           std::string name = row.param.typed ? "Typed_" : "Clicked_";
                           for (char ch : row.param.sequence.keys) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) {
                               name += ch;
                             } else if (ch != ' ') {
                               // Appended: GCC 12 warns falsely (-Wrestrict) on "_" + string.
                               name += '_';
                               name += std::to_string(static_cast<int>(ch));
                               name += '_';
                             }
                           }
                           return name + "_" + std::to_string(row.index);
                         });

struct KeyboardRow {
  int virtualKey;
  bool shift;
  int commandId;
};

// Every key of the keyboard acts exactly as a click on its button: after the same start, the
// display and the tape are the same either way.
TEST_F(CalculatorWindowTest, EachKeyOfTheKeyboardActsAsItsButton) {
  // '8' and '9' are listed by hand next to Shift+'8', which acts as *, so the digit loop below
  // stops at 7. Codes 96 to 105 are tried for all ten digits. 187 acts as + with Shift and as =
  // without it.
  std::vector<KeyboardRow> rows = {{8, false, 1028},   {13, false, 1025},  {27, false, 1027},
                                   {46, false, 1026},  {56, true, 1023},   {56, false, 1018},
                                   {57, false, 1019},  {106, false, 1023}, {107, false, 1021},
                                   {108, false, 1025}, {109, false, 1022}, {110, false, 1020},
                                   {111, false, 1024}, {187, true, 1021},  {187, false, 1025},
                                   {189, false, 1022}, {190, false, 1020}, {191, false, 1024}};
  for (int digit = 0; digit <= 7; ++digit) rows.push_back({'0' + digit, false, 1010 + digit});
  for (int digit = 0; digit <= 9; ++digit) rows.push_back({96 + digit, false, 1010 + digit});

  // Runs one action from the same start (a fresh engine, then C 6 + 7 clicked) and returns the
  // display and tape it leaves, so a typed key and its button are compared from equal footing.
  const auto outcome = [&](auto act) {
    ResetCalculator();
    Press("C");
    Press("6");
    Press("+");
    Press("7");
    act();
    return std::make_pair(Display(), TapeList());
  };
  for (const KeyboardRow& row : rows) {
    SCOPED_TRACE("key " + std::to_string(row.virtualKey) + (row.shift ? " with Shift" : ""));
    const auto clicked = outcome([&] { Press(row.commandId); });
    const auto typed =
        outcome([&] { ASSERT_TRUE(winsys::pressKey(window_, row.virtualKey, row.shift)); });
    EXPECT_EQ(typed, clicked);
  }
  // Keys without a button change nothing.
  const auto before = outcome([] {});
  // Keys that have no button must leave the display and tape exactly as the empty action does.
  for (int key : {65, 77, 32, 9, 112}) {
    const auto after = outcome([&] { ASSERT_TRUE(winsys::pressKey(window_, key)); });
    EXPECT_EQ(after, before) << key;
  }
}

// Focus moves in turn to a digit button, the tape, the display and the check box. Each '2' still
// enters a digit, giving 4 followed by four 2s, and the check box is not toggled.
TEST_F(CalculatorWindowTest, AKeyTypedWhileAControlHasTheFocusReachesTheCalculator) {
  Press("4");
  EXPECT_EQ(GetFocus(), window_);  // a click gives the focus back to the window
  for (int id : {1017, kTapeList, kDisplay, kClickNumbers}) {
    SetFocus(GetDlgItem(window_, id));
    ASSERT_EQ(GetFocus(), GetDlgItem(window_, id));
    ASSERT_TRUE(winsys::pressKey(window_, '2'));
  }
  EXPECT_EQ(Display(), "42222");
  EXPECT_FALSE(calculatorState.clickNumbers);  // the check box did not see the key
}

// Pressing the toolbar button while the calculator is open brings the same window forward; it
// stays the only top-level window.
TEST_F(CalculatorWindowTest, OpeningTwiceBringsTheOneWindowForward) {
  host_->pressButton("Quillmark Calculator");
  EXPECT_EQ(FindCalculator(), window_);
  EXPECT_EQ(GetForegroundWindow(), window_);
  EXPECT_EQ(winsys::topLevelWindows().size(), 1u);
}

struct Place {
  int id;
  Rect rect;
};

// Each key is 42 by 32 pixels on columns 48 apart, with rows 38 apart. The scientific pad adds two
// function rows at 280 and 318, pushing the digit block down from 280 to 356. The simple pad puts
// only +/- at 280. Zero, =, and the buttons 1050 and 1051 are wider.
std::vector<Place> KeyPlaces(bool simple) {
  std::vector<Place> places;
  const int columns[] = {10, 58, 106, 154, 202, 250, 298};
  const auto row = [&](std::vector<int> ids, int y) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      places.push_back({ids[i], {columns[i], y, columns[i] + 42, y + 32}});
    }
  };
  row({1045, 1044, 1042, 1043, 1026, 1027, 1028}, 242);
  int top = 280;
  if (simple) {
    places.push_back({1029, {202, 280, 244, 312}});
  } else {
    row({1033, 1034, 1035, 1036, 1037, 1038, 1041}, 280);
    row({1030, 1031, 1032, 1039, 1040, 1029}, 318);
    top = 356;
  }
  row({1017, 1018, 1019, 1024}, top);
  row({1014, 1015, 1016, 1023}, top + 38);
  row({1011, 1012, 1013, 1022}, top + 76);
  places.push_back({1010, {10, top + 114, 100, top + 146}});
  places.push_back({1020, {106, top + 114, 148, top + 146}});
  places.push_back({1021, {154, top + 114, 196, top + 146}});
  places.push_back({1025, {10, top + 160, 100, top + 196}});
  places.push_back({1050, {116, top + 160, 276, top + 196}});
  places.push_back({1051, {286, top + 160, 356, top + 196}});
  return places;
}

// The twelve keys only the scientific pad shows: the two function rows without +/-, which both
// pads show.
const std::vector<int> kScientificKeys = {1033, 1034, 1035, 1036, 1037, 1038,
                                          1041, 1030, 1031, 1032, 1039, 1040};

// Checks the title, the window's position and width, and the client height: 492 simple and 568
// scientific, 76 apart for the two 38-pixel rows. It also checks the radio buttons, every key's
// place and visibility, and that the scientific keys are hidden in the simple pad.
void ExpectLayout(const winsys::WindowSnapshot& shown, bool simple) {
  SCOPED_TRACE(simple ? "simple" : "scientific");
  EXPECT_EQ(shown.title,
            simple ? "Quillmark Calculator  (Simple)" : "Quillmark Calculator  (Scientific)");
  EXPECT_EQ(shown.rect.left, 100);
  EXPECT_EQ(shown.rect.top, 100);
  EXPECT_EQ(shown.rect.right - shown.rect.left, 420);
  EXPECT_EQ(shown.clientHeight, simple ? 492 : 568);
  std::map<int, ChildSnapshot> byId;
  for (const auto& child : shown.children) byId[child.id] = child;
  EXPECT_EQ(byId[kSimple].checked, simple);
  EXPECT_EQ(byId[kScientific].checked, !simple);
  for (const Place& place : KeyPlaces(simple)) {
    EXPECT_EQ(byId[place.id].rect, place.rect) << byId[place.id].text;
    EXPECT_TRUE(byId[place.id].visible) << byId[place.id].text;
  }
  for (int id : kScientificKeys) EXPECT_EQ(byId[id].visible, !simple) << byId[id].text;
}

// The mode buttons switch the layout both ways, and pressing Simple twice moves nothing. The mode
// is kept in calculatorState, so it survives closing and reopening.
TEST_F(CalculatorWindowTest, LaysOutEachKeypadAndSwitchesBetweenThem) {
  const auto shown = Shown();
  EXPECT_EQ(shown.styles, (std::vector<std::string>{"caption", "sysmenu", "border", "dlgframe",
                                                    "toolwindow", "topmost"}));
  EXPECT_TRUE(shown.active);
  ExpectLayout(shown, false);

  struct Fixed {
    int id;
    std::string className, text, name;
    Rect rect;
    std::vector<std::string> styles;
  };
  // The display and the tape are named by hidden labels, as scripts and screen readers know them.
  const std::vector<Fixed> fixed = {
      {1001, "EDIT", "0", "Display", {10, 10, 390, 46}, {"visible", "border", "right", "readonly"}},
      {1002, "LISTBOX", "", "Tape", {10, 54, 390, 214}, {"visible", "border", "vscroll"}},
      {1052, "BUTTON", "Simple", "Simple", {10, 218, 90, 238}, {"visible", "group", "autoradio"}},
      {1053, "BUTTON", "Scientific", "Scientific", {96, 218, 196, 238}, {"visible", "autoradio"}},
      {1054,
       "BUTTON",
       "Click numbers",
       "Click numbers",
       {210, 218, 390, 238},
       {"visible", "autocheckbox"}}};
  // Each fixed control is matched by class, text, accessible name, rectangle and styles.
  for (const Fixed& control : fixed) {
    const ChildSnapshot child = Control(shown, control.id);
    EXPECT_EQ(child.className, control.className);
    EXPECT_EQ(child.text, control.text);
    EXPECT_EQ(child.name, control.name);
    EXPECT_EQ(child.rect, control.rect) << control.text;
    EXPECT_EQ(child.styles, control.styles) << control.text;
  }

  Press(kSimple);
  EXPECT_TRUE(calculatorState.simpleMode);
  ExpectLayout(Shown(), true);
  Press(kSimple);  // already simple: nothing moves
  ExpectLayout(Shown(), true);
  Press(kScientific);
  EXPECT_FALSE(calculatorState.simpleMode);
  ExpectLayout(Shown(), false);

  // The mode outlives the window.
  Press(kSimple);
  Press(kClose);
  Open();
  ExpectLayout(Shown(), true);
}

// Checks the display and tape fonts and the tape's colours, then the first painting step of sample
// buttons. The fill groups them: operators and = red, digits and point dark, 1050 blue, the rest
// grey.
TEST_F(CalculatorWindowTest, WearsTheKitsLook) {
  const auto shown = Shown();
  const ChildSnapshot display = Control(shown, kDisplay);
  ASSERT_TRUE(display.font.has_value());
  EXPECT_EQ(display.font->face, "Consolas");
  EXPECT_EQ(display.font->height, -22);
  EXPECT_EQ(display.font->weight, 600);
  const ChildSnapshot list = Control(shown, kTapeList);
  ASSERT_TRUE(list.font.has_value());
  EXPECT_EQ(list.font->face, "Consolas");
  EXPECT_EQ(list.font->height, -13);
  ASSERT_TRUE(list.colours.has_value());
  EXPECT_EQ(list.colours->text, (Colour{181, 36, 23}));
  EXPECT_EQ(list.colours->background, (Colour{176, 226, 245}));

  const Colour red{181, 36, 23}, dark{36, 42, 48}, blue{31, 77, 122}, grey{232, 226, 216};
  const std::vector<std::pair<int, Colour>> fills = {
      {1021, red},  {1025, red},  {1039, red},  {1010, dark}, {1020, dark},
      {1050, blue}, {1051, grey}, {1045, grey}, {1030, grey}, {1029, grey}};
  for (const auto& [id, fill] : fills) {
    const auto& painting = Control(shown, id).painting;
    ASSERT_FALSE(painting.empty()) << id;
    EXPECT_EQ(std::get<winsys::RectangleOp>(painting[0]).fill, fill) << id;
  }
}

// Closing keeps the engine state but not the list. The reopened window shows 0 and an empty list,
// yet = still uses the entry 34 with the pending "12 +", giving 46, and the whole tape is listed
// again.
TEST_F(CalculatorWindowTest, ClosingWithAHalfTypedEntryKeepsTheCalculationForTheNextWindow) {
  for (const char* label : {"1", "2", "+", "3", "4"}) Press(label);
  ASSERT_EQ(Display(), "34");
  Press(kClose);
  EXPECT_EQ(FindCalculator(), nullptr);
  EXPECT_EQ(CalculatorWindow(), nullptr);

  Open();
  EXPECT_EQ(Display(), "0");
  EXPECT_EQ(TapeList(), Lines{});
  Type("=");  // the old entry is still the operand, and the whole tape comes back
  EXPECT_EQ(Display(), "46");
  EXPECT_EQ(TapeList(), (Lines{"12 +", "34", "TOTAL = 46"}));

  // The close box closes it the same way.
  Press("5");
  // The close box behaves like the close button: the entry 5 survives, and + lists it after the
  // earlier lines.
  ASSERT_TRUE(winsys::clickCloseBox(window_));
  EXPECT_EQ(FindCalculator(), nullptr);
  Open();
  Type("+");
  EXPECT_EQ(TapeList(), (Lines{"12 +", "34", "TOTAL = 46", "5 +"}));
}

// The click-numbers flag lives in calculatorState, so the reopened window shows the box checked,
// and unchecking it clears the flag.
TEST_F(CalculatorWindowTest, ClickNumbersFollowsItsBoxAndOutlivesTheWindow) {
  Press(kClickNumbers);
  EXPECT_TRUE(calculatorState.clickNumbers);
  Press(kClose);
  Open();
  EXPECT_TRUE(Control(Shown(), kClickNumbers).checked);
  Press(kClickNumbers);
  EXPECT_FALSE(calculatorState.clickNumbers);
}

// Forty presses of + give forty lines, and the top index 39 keeps the newest line in view; C
// empties the list as well.
TEST_F(CalculatorWindowTest, TheTapeListScrollsToTheNewestLine) {
  for (int i = 0; i < 40; ++i) Type("+");
  const ChildSnapshot list = Control(Shown(), kTapeList);
  ASSERT_EQ(list.items.size(), 40u);
  EXPECT_EQ(list.topIndex, 39);
  Press("C");
  EXPECT_EQ(TapeList(), Lines{});
}

// Three hundred presses of "1 =" write 300 total lines and fill the tape. Later keys still compute
// 1 + 2 = 3, though the list stays at 300 lines.
TEST_F(CalculatorWindowTest, AFullTapeStopsListingButTheCalculationGoesOn) {
  for (int i = 0; i < 300; ++i) {  // a total line each
    Type("1");
    Type("=");
  }
  Type("1");
  Type("+");
  Type("2");
  Type("=");
  EXPECT_EQ(Display(), "3");
  EXPECT_EQ(TapeList().size(), 300u);
}

}  // namespace
