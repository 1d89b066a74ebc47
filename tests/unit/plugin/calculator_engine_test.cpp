// The calculator's arithmetic, driven key by key as the window drives it, and its number text.
#include "calculator/calculator_engine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/entry.h"

namespace {

// The labels of the calculator's buttons and the command IDs the window sends for them.
const std::map<std::string, int> kKeyIds = {
    {"0", 1010},   {"1", 1011},   {"2", 1012},    {"3", 1013},  {"4", 1014},   {"5", 1015},
    {"6", 1016},   {"7", 1017},   {"8", 1018},    {"9", 1019},  {".", 1020},   {"+", 1021},
    {"-", 1022},   {"*", 1023},   {"/", 1024},    {"=", 1025},  {"C", 1026},   {"CE", 1027},
    {"BS", 1028},  {"+/-", 1029}, {"sqrt", 1030}, {"x2", 1031}, {"1/x", 1032}, {"sin", 1033},
    {"cos", 1034}, {"tan", 1035}, {"log", 1036},  {"ln", 1037}, {"exp", 1038}, {"x^y", 1039},
    {"pi", 1040},  {"n!", 1041},  {"M+", 1042},   {"M-", 1043}, {"MR", 1044},  {"MC", 1045}};

// Plays the part of the calculator window: its display starts at "0" and takes whatever text
// a key reports. A number of several digits may be written as one word ("30 sin").
class Calculator {
 public:
  // Resetting in both the constructor and the destructor keeps the engine's shared calculatorState
  // from carrying over between tests, since every test drives the same state.
  Calculator() { ResetCalculator(); }
  ~Calculator() { ResetCalculator(); }

  // Fails the test when the ID is not an engine key. The display text is copied only when the
  // engine reports a change, so keys such as M+ leave the earlier text, and the tape flag always
  // records this key alone.
  void Press(int id) {
    const CalcKeyOutcome outcome = PressCalcKey(id);
    ASSERT_TRUE(outcome.isEngineKey) << id;
    if (outcome.displayChanged) display_ = outcome.display;
    tapeChanged_ = outcome.tapeChanged;
  }

  // A word that is itself a label is pressed whole ("sqrt", "x^y", "CE"); any other word is split
  // into one key per character, so "30" presses 3 then 0 and "2.5" presses 2, point, 5.
  void Keys(const std::string& sequence) {
    std::istringstream words(sequence);
    std::string word;
    while (words >> word) {
      if (const auto key = kKeyIds.find(word); key != kKeyIds.end()) {
        Press(key->second);
        continue;
      }
      for (const char c : word) {
        const auto key = kKeyIds.find(std::string(1, c));
        ASSERT_NE(key, kKeyIds.end()) << "no key for " << word;
        Press(key->second);
      }
    }
  }

  const std::string& Display() const { return display_; }
  // Holds only the flag of the last key pressed, because Press overwrites it on every key.
  bool TapeChanged() const { return tapeChanged_; }

  // Copies the first count entries of the tape's line array, so the lines come back oldest first.
  static std::vector<std::string> Tape() {
    const CalculatorTape& tape = calculatorState.tape;
    return {&tape.lines[0], &tape.lines[0] + tape.count};
  }

 private:
  std::string display_ = "0";
  bool tapeChanged_ = false;
};

// Splits expected tape text at semicolons and trims the blanks that lead each piece: "2 +; 3 *"
// gives "2 +" and "3 *". An empty string gives no lines at all, which is how an empty tape is
// written.
std::vector<std::string> Lines(const std::string& joined) {
  std::vector<std::string> lines;
  std::istringstream in(joined);
  std::string line;
  while (std::getline(in, line, ';')) {
    const auto first = line.find_first_not_of(' ');
    lines.push_back(first == std::string::npos ? "" : line.substr(first));
  }
  return lines;
}

struct SequenceCase {
  std::string keys;
  std::string display;
  std::string tape;  // lines separated by semicolons
};

// Makes gtest name a failing row by its key sequence.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.keys; }

class KeySequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Each row starts from a fresh engine, presses its keys, then compares both the display and the
// whole tape.
TEST_P(KeySequenceTest, ShowsAndRecords) {
  const SequenceCase& c = GetParam();
  Calculator calculator;
  calculator.Keys(c.keys);
  EXPECT_EQ(calculator.Display(), c.display);
  EXPECT_EQ(Calculator::Tape(), Lines(c.tape));
}

// Operators apply in the order they are pressed, with no precedence, so "2 + 3 * 4 =" is (2 + 3) *
// 4 = 20. Dividing by zero keeps the accumulator, so 8 / 0 gives 8. A repeated operator reuses the
// entry, so "5 + +" gives 10. A function writes its own line and becomes the operand. Rows are
// named by their index.
INSTANTIATE_TEST_SUITE_P(
    Table, KeySequenceTest,
    ::testing::Values(
        SequenceCase{"2 + 3 * 4 =", "20", "2 +; 3 *; 4; TOTAL = 20"},
        SequenceCase{"8 / 0 =", "8", "8 /; 0; TOTAL = 8"},
        SequenceCase{"2 x^y 10 =", "1024", "2 ^; 10; TOTAL = 1024"},
        SequenceCase{"7 =", "7", "TOTAL = 7"}, SequenceCase{"=", "0", "TOTAL = 0"},
        SequenceCase{"5 + +", "10", "5 +; 5 +"},
        SequenceCase{"5 + 7 CE 2 =", "7", "5 +; 2; TOTAL = 7"},
        SequenceCase{"2 + 9 sqrt =", "5", "2 +; sqrt(9) = 3; 3; TOTAL = 5"},
        SequenceCase{"4 +/- sqrt", "nan", "sqrt(-4) = nan"},
        SequenceCase{"30 sin", "0.5", "sin(30) = 0.5"}, SequenceCase{"90 cos", "0", "cos(90) = 0"},
        // The double nearest pi/2 is just below it; its tangent is about 1.6e16.
        SequenceCase{"90 tan", "16331239353195370", "tan(90) = 16331239353195370"},
        SequenceCase{"0 log", "-inf", "log(0) = -inf"}, SequenceCase{"0 1/x", "0", "1/x(0) = 0"},
        SequenceCase{"2 x2", "4", "sqr(2) = 4"}, SequenceCase{"0 n!", "1", "n!(0) = 1"},
        SequenceCase{"19 n!", "121645100408832000", "n!(19) = 121645100408832000"},
        SequenceCase{"20 n!", "inf", "n!(20) = inf"}, SequenceCase{"3.5 n!", "0", "n!(3.5) = 0"},
        SequenceCase{"171 n!", "0", "n!(171) = 0"},
        // Beyond the table.
        SequenceCase{"1 n!", "1", "n!(1) = 1"}, SequenceCase{"170 n!", "inf", "n!(170) = inf"},
        SequenceCase{"4 +/- n!", "0", "n!(-4) = 0"}, SequenceCase{"1 ln", "0", "ln(1) = 0"},
        SequenceCase{"1 exp", "2.7182818285", "exp(1) = 2.7182818285"},
        SequenceCase{"1000 log", "3", "log(1000) = 3"},
        SequenceCase{"1 +/- ln", "nan", "ln(-1) = nan"},
        SequenceCase{"4 1/x", "0.25", "1/x(4) = 0.25"},
        SequenceCase{"0 +/- 1/x", "0", "1/x(-0) = 0"}, SequenceCase{"45 tan", "1", "tan(45) = 1"},
        // The angle is multiplied by pi before it is divided by 180; near a pole the other order
        // gives another tangent.
        SequenceCase{"810 tan", "429655160239049.9375", "tan(810) = 429655160239049.9375"},
        SequenceCase{"9 - 4 - 1 =", "4", "9 -; 4 -; 1; TOTAL = 4"},
        SequenceCase{"1 / 3 =", "0.3333333333", "1 /; 3; TOTAL = 0.3333333333"},
        SequenceCase{"2 x^y 0.5 =", "1.4142135624", "2 ^; 0.5; TOTAL = 1.4142135624"},
        SequenceCase{"2 +/- x^y 0.5 =", "nan", "-2 ^; 0.5; TOTAL = nan"},
        // A total goes on as the entry; a value shown as "inf" goes on as an infinity.
        SequenceCase{"3 = + 4 =", "7", "TOTAL = 3; 3 +; 4; TOTAL = 7"},
        SequenceCase{"20 n! + 1 =", "inf", "n!(20) = inf; inf +; 1; TOTAL = inf"},
        SequenceCase{"20 n! +/- * 2 =", "-inf", "n!(20) = inf; -inf *; 2; TOTAL = -inf"},
        SequenceCase{"0 log * 0 =", "nan", "log(0) = -inf; -inf *; 0; TOTAL = nan"},
        // A function replaces the operand, also one taken from memory.
        SequenceCase{"16 M+ C 1 + MR sqrt =", "5", "1 +; sqrt(16) = 4; 4; TOTAL = 5"},
        // 0.1 and 0.2 are both a little off; their sum is cut to ten decimals.
        SequenceCase{"0.1 + 0.2 =", "0.3", "0.1 +; 0.2; TOTAL = 0.3"},
        SequenceCase{"1000000000 * 1000000000 =", "1000000000000000000",
                     "1000000000 *; 1000000000; TOTAL = 1000000000000000000"},
        SequenceCase{"1000000000 * 1000000001 =", "inf", "1000000000 *; 1000000001; TOTAL = inf"}),
    [](const auto& row) { return "Row" + std::to_string(row.index); });

// A fixture that owns a Calculator, so the shared state is reset before and after each test.
class CalculatorTest : public ::testing::Test {
 protected:
  Calculator calculator;
};

// After "5 + 3 +" the display shows the running total 8, but the entry is still 3, so M+ stores 3.
// Then "9 M-" leaves 3 - 9 = -6 in memory, and MR writes -6 into both the display and the entry.
// MC clears it to 0.
TEST_F(CalculatorTest, MemoryPlusReadsTheEntryNotTheDisplay) {
  calculator.Keys("5 + 3 + M+");
  EXPECT_EQ(calculator.Display(), "8");
  EXPECT_EQ(calculatorState.memory, 3);
  calculator.Keys("9 M- MR");
  EXPECT_EQ(calculator.Display(), "-6");
  EXPECT_STREQ(calculatorState.entry, "-6");
  calculator.Keys("MC MR");
  EXPECT_EQ(calculator.Display(), "0");
}

// Memory keys are pressed directly rather than through Press, so their raw outcome flags can be
// checked.
TEST_F(CalculatorTest, MemoryKeysLeaveTheDisplayAndTapeAlone) {
  calculator.Keys("4 +");
  for (const int id : {1042, 1043, 1045}) {
    const CalcKeyOutcome outcome = PressCalcKey(id);
    EXPECT_TRUE(outcome.isEngineKey);
    EXPECT_FALSE(outcome.displayChanged) << id;
    EXPECT_FALSE(outcome.tapeChanged) << id;
  }
}

// After MR the entry is finished, so the next digit replaces the recalled 12 instead of extending
// it: the display shows 3, not 123.
TEST_F(CalculatorTest, MemoryRecallStartsANewEntry) {
  calculator.Keys("12 M+ C MR 3");
  EXPECT_EQ(calculator.Display(), "3");
}

// A point on an empty entry gives "0."; any later point is ignored once the entry has one, so ". .
// 5 ." ends as "0.5".
TEST_F(CalculatorTest, PointStartsWithZeroAndIsTakenOnce) {
  calculator.Keys(".");
  EXPECT_EQ(calculator.Display(), "0.");
  calculator.Keys(". 5 .");
  EXPECT_EQ(calculator.Display(), "0.5");
  EXPECT_STREQ(calculatorState.entry, "0.5");
}

// Twenty-four characters is the typing limit. A 25th digit or a point is refused and reports no
// display change. An operator finishes the entry, so the next number starts again from nothing.
TEST_F(CalculatorTest, TypingStopsAtTwentyFourCharacters) {
  calculator.Keys("123456789012345678901234");
  EXPECT_EQ(calculator.Display(), "123456789012345678901234");
  const CalcKeyOutcome digit = PressCalcKey(1015);
  EXPECT_FALSE(digit.displayChanged);
  const CalcKeyOutcome point = PressCalcKey(1020);
  EXPECT_FALSE(point.displayChanged);
  EXPECT_STREQ(calculatorState.entry, "123456789012345678901234");
  // A new number after an operator may be as long again.
  calculator.Keys("+ 7");
  EXPECT_EQ(calculator.Display(), "7");
}

// The display keeps the zeros as typed, but the tape lists the value read back from them, so "007"
// appears as 7.
TEST_F(CalculatorTest, LeadingZerosStayAsTyped) {
  calculator.Keys("007");
  EXPECT_EQ(calculator.Display(), "007");
  calculator.Keys("+ 1 =");
  EXPECT_EQ(Calculator::Tape(), Lines("7 +; 1; TOTAL = 8"));
}

// Each backspace removes one typed character. Removing the last one leaves an empty entry, which
// the display shows as "0". A further backspace reports no change.
TEST_F(CalculatorTest, BackspaceRemovesTypedCharactersOnly) {
  calculator.Keys("1 2 BS");
  EXPECT_EQ(calculator.Display(), "1");
  calculator.Keys("BS");
  EXPECT_EQ(calculator.Display(), "0");
  EXPECT_STREQ(calculatorState.entry, "");
  EXPECT_FALSE(PressCalcKey(1028).displayChanged);  // nothing left to remove
}

struct FinishedEntryCase {
  std::string keys;
  std::string entry;
};

void PrintTo(const FinishedEntryCase& c, std::ostream* os) { *os << c.keys; }

class BackspaceOnAFinishedEntryTest : public ::testing::TestWithParam<FinishedEntryCase> {};

// After an operator, =, a function or MR the entry is finished. Backspace then changes neither the
// display nor the entry, which keeps the value that key produced.
TEST_P(BackspaceOnAFinishedEntryTest, DoesNothing) {
  Calculator calculator;
  calculator.Keys(GetParam().keys);
  const CalcKeyOutcome outcome = PressCalcKey(1028);
  EXPECT_FALSE(outcome.displayChanged);
  EXPECT_STREQ(calculatorState.entry, GetParam().entry.c_str());
}

INSTANTIATE_TEST_SUITE_P(AfterEachKind, BackspaceOnAFinishedEntryTest,
                         ::testing::Values(FinishedEntryCase{"12 +", "12"},
                                           FinishedEntryCase{"12 =", "12"},
                                           FinishedEntryCase{"16 sqrt", "4"},
                                           FinishedEntryCase{"25 M+ C MR", "25"}));

// Negate on an empty entry leaves it empty and reports an empty display text. On "0" it adds a
// minus and gives "-0". A second negate removes the minus again.
TEST_F(CalculatorTest, NegateTogglesTheSignOfTheEntry) {
  calculator.Keys("+/-");
  EXPECT_EQ(calculator.Display(), "");  // an empty entry blanks the display
  EXPECT_STREQ(calculatorState.entry, "");
  calculator.Keys("5 +/-");
  EXPECT_EQ(calculator.Display(), "-5");
  calculator.Keys("+/-");
  EXPECT_EQ(calculator.Display(), "5");
  calculator.Keys("CE 0 +/-");
  EXPECT_EQ(calculator.Display(), "-0");
}

// Negating the total 6 keeps it a finished entry, so the next digit starts a new number instead of
// extending "-6".
TEST_F(CalculatorTest, NegateKeepsAFinishedEntryFinished) {
  calculator.Keys("6 = +/-");
  EXPECT_EQ(calculator.Display(), "-6");
  calculator.Keys("2");
  EXPECT_EQ(calculator.Display(), "2");
}

// Writes a 63-character number (60 nines and ".00") straight into the entry. Negating keeps the
// minus and drops the last character to stay within the entry's buffer. Negating again removes
// only the minus, so the shortened text remains.
TEST_F(CalculatorTest, NegatingAFullEntryStaysInsideIt) {
  const std::string full = std::string(60, '9') + ".00";
  std::snprintf(calculatorState.entry, sizeof calculatorState.entry, "%s", full.c_str());
  calculator.Keys("+/-");
  EXPECT_EQ(std::string(calculatorState.entry), "-" + full.substr(0, full.size() - 1));
  calculator.Keys("+/-");
  EXPECT_EQ(std::string(calculatorState.entry), full.substr(0, full.size() - 1));
}

// pi puts digits of pi into the entry as text that is not finished, so a following 2 is appended
// to it.
TEST_F(CalculatorTest, PiIsExtendedByDigits) {
  calculator.Keys("pi 2");
  EXPECT_EQ(calculator.Display(), "3.1415926535897932");
}

// C resets the accumulator, the pending operator and the tape, and reports a tape change, but
// memory keeps 7. "4 =" afterwards writes only its own total line.
TEST_F(CalculatorTest, ClearEmptiesTheTapeAndKeepsTheMemory) {
  calculator.Keys("7 M+ 2 + 3 *");
  calculator.Keys("C");
  EXPECT_EQ(calculator.Display(), "0");
  EXPECT_TRUE(calculator.TapeChanged());
  EXPECT_TRUE(Calculator::Tape().empty());
  EXPECT_EQ(calculatorState.accumulator, 0);
  EXPECT_EQ(calculatorState.pendingOperator, kNoOperator);
  EXPECT_EQ(calculatorState.memory, 7);
  calculator.Keys("4 =");
  EXPECT_EQ(Calculator::Tape(), Lines("TOTAL = 4"));
}

// CE drops only the entry 8, so "9 *" stays pending, "2 =" gives 18, and the tape is not touched.
TEST_F(CalculatorTest, ClearEntryKeepsTheCalculation) {
  calculator.Keys("9 * 8");
  calculator.Keys("CE");
  EXPECT_EQ(calculator.Display(), "0");
  EXPECT_FALSE(calculator.TapeChanged());
  calculator.Keys("2 =");
  EXPECT_EQ(calculator.Display(), "18");
}

// All keys run on one calculator in order. Each key in the first list writes or clears tape lines;
// none in the second list does.
TEST_F(CalculatorTest, ReportsTheTapeChangeForEveryKeyThatWritesALine) {
  for (const char* keys : {"+", "=", "sqrt", "x^y", "C"}) {
    calculator.Keys(keys);
    EXPECT_TRUE(calculator.TapeChanged()) << keys;
  }
  for (const char* keys : {"5", ".", "BS", "+/-", "pi", "CE", "MR"}) {
    calculator.Keys(keys);
    EXPECT_FALSE(calculator.TapeChanged()) << keys;
  }
}

// With "1 / 3 *" the display shows the accumulator 1/3 cut to ten decimals, while the entry stays
// "3". Then "3 =" multiplies the kept accumulator by 3 and shows 1.
TEST_F(CalculatorTest, OperatorShowsTheAccumulatorButTheEntryStaysTheOperand) {
  calculator.Keys("1 / 3 *");
  EXPECT_EQ(calculator.Display(), "0.3333333333");
  EXPECT_STREQ(calculatorState.entry, "3");
  // The accumulator keeps its full precision; only its text is cut to ten decimals.
  calculator.Keys("3 =");
  EXPECT_EQ(calculator.Display(), "1");
}

TEST_F(CalculatorTest, TheThreeHundredAndFirstLineIsDropped) {
  for (int i = 0; i < 300; ++i) calculator.Keys("1 +");
  calculator.Keys("1 =");  // the operand and the total would be lines 301 and 302
  const std::vector<std::string> tape = Calculator::Tape();
  ASSERT_EQ(tape.size(), 300u);
  EXPECT_EQ(tape.back(), "1 +");
  EXPECT_TRUE(calculator.TapeChanged());
  EXPECT_EQ(calculator.Display(), "301");
  calculator.Keys("C 2 =");
  EXPECT_EQ(Calculator::Tape(), Lines("TOTAL = 2"));
}

// IDs outside the engine's range 1010 to 1045 are refused and leave the entry and the tape as they
// were.
TEST_F(CalculatorTest, OtherCommandIdsAreNotEngineKeys) {
  calculator.Keys("4 +");
  for (const int id : {0, 1001, 1009, 1046, 1050, 1051, 1052}) {
    const CalcKeyOutcome outcome = PressCalcKey(id);
    EXPECT_FALSE(outcome.isEngineKey) << id;
    EXPECT_FALSE(outcome.displayChanged) << id;
    EXPECT_FALSE(outcome.tapeChanged) << id;
  }
  EXPECT_STREQ(calculatorState.entry, "4");
  EXPECT_EQ(Calculator::Tape(), Lines("4 +"));
}

// PlugInMain resets the whole engine: accumulator, memory, operator, entry, finished flag, both
// modes and the tape, including values set directly on the state.
TEST_F(CalculatorTest, EachLoadStartsAFreshCalculator) {
  calculator.Keys("7 M+ 2 + 3");
  calculatorState.simpleMode = true;
  calculatorState.clickNumbers = true;
  std::uint32_t version = 0;
  PISetupSDKProc setup = nullptr;
  ASSERT_TRUE(PlugInMain(kHandshakeVersion, &version, &setup, nullptr));
  EXPECT_EQ(calculatorState.accumulator, 0);
  EXPECT_EQ(calculatorState.memory, 0);
  EXPECT_EQ(calculatorState.pendingOperator, kNoOperator);
  EXPECT_STREQ(calculatorState.entry, "");
  EXPECT_TRUE(calculatorState.replaceEntry);
  EXPECT_FALSE(calculatorState.simpleMode);
  EXPECT_FALSE(calculatorState.clickNumbers);
  EXPECT_EQ(calculatorState.tape.count, 0);
}

struct OperatorCase {
  char op;
  double accumulator;
  double v;
  double expected;
};

// Prints '_' in place of kNoOperator.
void PrintTo(const OperatorCase& c, std::ostream* os) {
  *os << c.accumulator << ' ' << (c.op == kNoOperator ? '_' : c.op) << ' ' << c.v;
}

class ApplyPendingOperatorTest : public ::testing::TestWithParam<OperatorCase> {};

// Sets the accumulator and the pending operator directly, then applies v. NaN is checked with
// isnan because it never equals itself, and signbit separates -0.0 from 0.0, which EXPECT_EQ
// treats as equal.
TEST_P(ApplyPendingOperatorTest, Combines) {
  const OperatorCase& c = GetParam();
  Calculator calculator;
  calculatorState.accumulator = c.accumulator;
  calculatorState.pendingOperator = c.op;
  ApplyPendingOperator(c.v);
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(calculatorState.accumulator));
  } else {
    EXPECT_EQ(calculatorState.accumulator, c.expected);
    EXPECT_EQ(std::signbit(calculatorState.accumulator), std::signbit(c.expected));
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Division by 0 or -0 keeps the accumulator. With no pending operator the operand replaces the
// accumulator, a -0 sign included. inf plus -inf gives NaN, and 0 raised to -1 gives infinity.
INSTANTIATE_TEST_SUITE_P(
    Operators, ApplyPendingOperatorTest,
    ::testing::Values(OperatorCase{'+', 2, 3, 5}, OperatorCase{'-', 2, 3, -1},
                      OperatorCase{'*', 2, 3, 6}, OperatorCase{'/', 3, 2, 1.5},
                      OperatorCase{'/', 3, 0, 3}, OperatorCase{'/', 3, -0.0, 3},
                      OperatorCase{'/', kInf, 0, kInf}, OperatorCase{'^', 2, 10, 1024},
                      OperatorCase{'^', -8, 1.0 / 3, kNaN}, OperatorCase{'^', 0, -1, kInf},
                      OperatorCase{kNoOperator, 42, -0.0, -0.0},
                      OperatorCase{'+', kInf, -kInf, kNaN}));

struct EntryCase {
  const char* entry;
  double value;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << '"' << c.entry << '"'; }

class EntryValueTest : public ::testing::TestWithParam<EntryCase> {};

// Writes the text straight into the entry and reads it back with CalcEntryValue.
TEST_P(EntryValueTest, ReadsAsADecimal) {
  const EntryCase& c = GetParam();
  Calculator calculator;
  std::snprintf(calculatorState.entry, sizeof calculatorState.entry, "%s", c.entry);
  const double value = CalcEntryValue();
  if (std::isnan(c.value)) {
    EXPECT_TRUE(std::isnan(value));
  } else {
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}

// Leading blanks and one sign are accepted. Reading stops at the first character that cannot
// continue the number, so "1.5.5" reads 1.5 and "5e" reads 5. Text with no number reads 0.
// Exponents out of range give a signed infinity or a signed zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, EntryValueTest,
    ::testing::Values(EntryCase{"", 0}, EntryCase{"-", 0}, EntryCase{".", 0},
                      EntryCase{"12.5", 12.5}, EntryCase{"0.", 0}, EntryCase{".25", 0.25},
                      EntryCase{"-0", -0.0}, EntryCase{"+7", 7}, EntryCase{" \t 3", 3},
                      EntryCase{"--3", 0}, EntryCase{"+-3", 0}, EntryCase{"007", 7},
                      EntryCase{"1.5.5", 1.5}, EntryCase{"12abc", 12}, EntryCase{"1e3", 1000},
                      EntryCase{"2E-2", 0.02}, EntryCase{"5e", 5}, EntryCase{"inf", kInf},
                      EntryCase{"-inf", -kInf}, EntryCase{"Infinity", kInf}, EntryCase{"nan", kNaN},
                      EntryCase{"-NaN", kNaN}, EntryCase{"1e999", kInf}, EntryCase{"-1e999", -kInf},
                      EntryCase{"1e-999", 0}, EntryCase{"-1e-999", -0.0},
                      EntryCase{"3.1415926535897932", 3.1415926535897932}));

// The words of a locale with a decimal comma, when one is installed; restores the locale.
class DecimalCommaLocale {
 public:
  // The locale name is copied before switching, because the pointer setlocale returns may be
  // overwritten by its next call. Active is true when either decimal-comma locale was set.
  DecimalCommaLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = previous != nullptr ? previous : "C";
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
              std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
  }
  // Puts back the locale saved on construction, even when the test was skipped or failed.
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  bool Active() const { return active_; }

 private:
  std::string saved_;
  bool active_;
};

// With a comma locale active, typing "2.5" and the tape text must still use a point, so the
// engine's reading and writing do not follow LC_NUMERIC.
TEST_F(CalculatorTest, UsesAPointInEveryLocale) {
  const DecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  calculator.Keys("2.5 + 0.25 =");
  EXPECT_EQ(calculator.Display(), "2.75");
  EXPECT_EQ(Calculator::Tape(), Lines("2.5 +; 0.25; TOTAL = 2.75"));
}

}  // namespace
