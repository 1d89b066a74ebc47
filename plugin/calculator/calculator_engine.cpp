/*
 * Runs the calculator on one shared state: the typed entry string, an accumulator with one pending
 * operator, a memory and a tape of lines. PressCalcKey sends each key id to a handler that changes
 * that state and returns an outcome saying whether the display or the tape changed and what to
 * show. Binary operators are applied strictly left to right when the next operator or equals
 * arrives, so 2 + 3 * 4 = gives 20, not 14.
 */
#include "calculator/calculator_engine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// replaceEntry starts true so that the first digit typed begins a fresh entry.
CalculatorState calculatorState{.accumulator = 0,
                                .pendingOperator = kNoOperator,
                                .entry = {},
                                .replaceEntry = true,
                                .memory = 0,
                                .simpleMode = false,
                                .clickNumbers = false,
                                .tape = {}};

namespace {

constexpr double kPi = 3.141592653589793;
// A number beyond plus or minus 1e18 is shown as inf or -inf, which keeps the fixed-point text
// within its buffer.
constexpr double kPrintableBound = 1e18;
// 170! is the largest factorial a double holds; anything above it reads as 0.
constexpr int kLargestFactorial = 170;

CalculatorState& calc = calculatorState;

void CopyCut(char* to, std::size_t size, const char* from) {
  // The read is bounded by size - 1, so a longer source is cut; size must be at least 1.
  const std::size_t length = strnlen(from, size - 1);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

template <std::size_t N>
void CopyCut(char (&to)[N], const char* from) {
  CopyCut(to, N, from);
}

// A line longer than a slot is cut to fit it.
void AppendTapeLine(const char* format, auto... args) {
  CalculatorTape& tape = calc.tape;
  // Once the tape is full, later lines are dropped rather than scrolled.
  if (tape.count == kTapeCapacity) return;
  char line[2 * kCalcNumberSize + 32];
  std::snprintf(line, sizeof line, format, args...);
  CopyCut(tape.lines[tape.count++], line);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// from_chars rather than strtod, so that a decimal comma locale cannot change what a typed point
// means. It takes neither white space nor a plus sign, and leaves the value alone when the
// number is out of range, so those three are done here.
double ReadDecimal(const char* text) {
  const char* next = text;
  while (IsBlank(*next)) ++next;
  const bool negative = *next == '-';
  if (*next == '-' || *next == '+') ++next;
  // A second sign, as in "+-5" or "--5", reads as 0.
  if (*next == '-' || *next == '+') return 0;
  const char* const end = next + std::strlen(next);
  double value = 0;
  const auto [stop, error] = std::from_chars(next, end, value, std::chars_format::general);
  // Text that does not start with a number reads as 0; anything after a number is ignored.
  if (error == std::errc::invalid_argument) return 0;
  if (error == std::errc::result_out_of_range) {
    const char* exponent = std::strpbrk(next, "eE");
    const bool tiny = exponent != nullptr && exponent < stop && exponent[1] == '-';
    // A negative exponent means the value underflowed, so "1e-400" gives 0 and "1e400" gives
    // infinity; the sign is put back afterwards.
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

CalcKeyOutcome Outcome() {
  CalcKeyOutcome outcome{};
  // The remaining fields default to false and empty, so a key that changes nothing reports no
  // change.
  outcome.isEngineKey = true;
  return outcome;
}

void ShowText(CalcKeyOutcome& outcome, const char* text) {
  outcome.displayChanged = true;
  CopyCut(outcome.display, text);
}

void ShowNumber(CalcKeyOutcome& outcome, double x) {
  outcome.displayChanged = true;
  FormatCalcNumber(x, outcome.display);
}

CalcKeyOutcome TypeCharacter(char c) {
  CalcKeyOutcome outcome = Outcome();
  // Set after an operator, equals, a function or a recall, so the typed character replaces the
  // shown result instead of extending it.
  if (calc.replaceEntry) {
    calc.entry[0] = '\0';
    calc.replaceEntry = false;
  }
  const std::size_t length = std::strlen(calc.entry);
  // At the limit further characters are ignored and the display is left as it is.
  if (length >= kTypedEntryLimit) return outcome;
  if (c != '.') {
    calc.entry[length] = c;
    calc.entry[length + 1] = '\0';
  } else if (length == 0) {
    CopyCut(calc.entry, "0.");
  } else if (std::strchr(calc.entry, '.') == nullptr) {
    calc.entry[length] = '.';
    calc.entry[length + 1] = '\0';
  }
  ShowText(outcome, calc.entry);
  return outcome;
}

CalcKeyOutcome PressOperator(char op) {
  CalcKeyOutcome outcome = Outcome();
  const double v = CalcEntryValue();
  // The entry finishes the previous operation: after 5 and '+', typing 3 and '*' makes the
  // accumulator 8.
  ApplyPendingOperator(v);
  char operand[kCalcNumberSize];
  FormatCalcNumber(v, operand);
  AppendTapeLine("%s %c", operand, op);
  calc.pendingOperator = op;
  calc.replaceEntry = true;
  ShowNumber(outcome, calc.accumulator);
  outcome.tapeChanged = true;
  return outcome;
}

CalcKeyOutcome PressEquals() {
  CalcKeyOutcome outcome = Outcome();
  const double v = CalcEntryValue();
  // The operand line is written only when an operator is pending, so pressing "=" alone writes
  // just the total.
  if (calc.pendingOperator != kNoOperator) {
    char operand[kCalcNumberSize];
    FormatCalcNumber(v, operand);
    AppendTapeLine("%s", operand);
  }
  ApplyPendingOperator(v);
  char total[kCalcNumberSize];
  FormatCalcNumber(calc.accumulator, total);
  AppendTapeLine("TOTAL = %s", total);
  calc.pendingOperator = kNoOperator;
  calc.replaceEntry = true;
  // The total becomes the entry, so a following operator or function works on it.
  CopyCut(calc.entry, total);
  ShowText(outcome, calc.entry);
  outcome.tapeChanged = true;
  return outcome;
}

CalcKeyOutcome PressBackspace() {
  CalcKeyOutcome outcome = Outcome();
  const std::size_t length = std::strlen(calc.entry);
  // Nothing happens on a shown result or an empty entry; removing the last character shows "0".
  if (calc.replaceEntry || length == 0) return outcome;
  calc.entry[length - 1] = '\0';
  ShowText(outcome, length == 1 ? "0" : calc.entry);
  return outcome;
}

CalcKeyOutcome PressNegate() {
  CalcKeyOutcome outcome = Outcome();
  const std::size_t length = std::strlen(calc.entry);
  if (calc.entry[0] == '-') {
    // Copying `length` bytes also moves the terminating NUL one place left.
    std::memmove(calc.entry, calc.entry + 1, length);
  } else if (length > 0) {
    // A full entry (only a long picked-up number gets there) loses its last character, which
    // is a decimal, rather than running past the buffer.
    const std::size_t kept = length < kCalcEntrySize - 1 ? length : kCalcEntrySize - 2;
    std::memmove(calc.entry + 1, calc.entry, kept);
    calc.entry[0] = '-';
    calc.entry[kept + 1] = '\0';
  }
  ShowText(outcome, calc.entry);
  return outcome;
}

double Factorial(double v) {
  // NaN, a negative, a non-integer or anything above 170 gives 0.
  if (std::isnan(v) || v < 0 || v != std::floor(v) || v > kLargestFactorial) return 0;
  const int n = static_cast<int>(v);
  double product = 1;
  for (int factor = 2; factor <= n; ++factor) product *= factor;
  return product;
}

struct CalcFunction {
  int key;
  const char* tapeName;
  double (*apply)(double v, double degrees);
};

// Each function gets the value and the same value read as degrees and turned into radians, so sin,
// cos and tan work in degrees. Reciprocal of 0 gives 0, and a negative square root gives NaN.
const CalcFunction kFunctions[] = {
    {kCalcKeySqrt, "sqrt",
     [](double v, double) {
       return v < 0 ? std::numeric_limits<double>::quiet_NaN() : std::sqrt(v);
     }},
    {kCalcKeySquare, "sqr", [](double v, double) { return v * v; }},
    {kCalcKeyReciprocal, "1/x", [](double v, double) { return v == 0 ? 0.0 : 1 / v; }},
    {kCalcKeySin, "sin", [](double, double theta) { return std::sin(theta); }},
    {kCalcKeyCos, "cos", [](double, double theta) { return std::cos(theta); }},
    {kCalcKeyTan, "tan", [](double, double theta) { return std::tan(theta); }},
    {kCalcKeyLog, "log", [](double v, double) { return std::log10(v); }},
    {kCalcKeyLn, "ln", [](double v, double) { return std::log(v); }},
    {kCalcKeyExp, "exp", [](double v, double) { return std::exp(v); }},
    {kCalcKeyFactorial, "n!", [](double v, double) { return Factorial(v); }},
};

const CalcFunction* FindFunction(int key) {
  for (const CalcFunction& function : kFunctions) {
    if (function.key == key) return &function;
  }
  return nullptr;
}

// Replaces the current operand; the accumulator and the pending operator are left alone.
CalcKeyOutcome PressFunction(const CalcFunction& function) {
  CalcKeyOutcome outcome = Outcome();
  const double v = CalcEntryValue();
  // For example, 90 becomes pi/2, and sin then gives 1, which the tape shows as "sin(90) = 1".
  const double theta = (v * kPi) / 180;
  const double r = function.apply(v, theta);
  char argument[kCalcNumberSize];
  char result[kCalcNumberSize];
  FormatCalcNumber(v, argument);
  FormatCalcNumber(r, result);
  AppendTapeLine("%s(%s) = %s", function.tapeName, argument, result);
  CopyCut(calc.entry, result);
  calc.replaceEntry = true;
  ShowText(outcome, calc.entry);
  outcome.tapeChanged = true;
  return outcome;
}

CalcKeyOutcome ClearEntry() {
  CalcKeyOutcome outcome = Outcome();
  calc.entry[0] = '\0';
  calc.replaceEntry = true;
  ShowText(outcome, "0");
  return outcome;
}

}  // namespace

void FormatCalcNumber(double x, char* out, std::size_t capacity) {
  if (capacity == 0) return;
  char text[kCalcNumberSize];
  if (std::isnan(x)) {
    CopyCut(text, "nan");
  } else if (x > kPrintableBound) {
    CopyCut(text, "inf");
  } else if (x < -kPrintableBound) {
    CopyCut(text, "-inf");
  } else {
    // Within +-1e18 the text is at most a sign, 19 digits, the point and 10 decimals.
    char* end = std::to_chars(text, text + sizeof text - 1, x, std::chars_format::fixed, 10).ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    *end = '\0';
  }
  CopyCut(out, capacity, text);
}

void ApplyPendingOperator(double v) {
  double& acc = calc.accumulator;
  switch (calc.pendingOperator) {
    case '+':
      acc += v;
      break;
    case '-':
      acc -= v;
      break;
    case '*':
      acc *= v;
      break;
    case '/':
      // Dividing by zero leaves the accumulator unchanged.
      if (v != 0) acc /= v;
      break;
    case '^':
      acc = std::pow(acc, v);
      break;
    default:
      // With no operator pending, the accumulator simply takes the operand.
      acc = v;
      break;
  }
}

// An empty entry reads as 0.
double CalcEntryValue() { return ReadDecimal(calc.entry); }

CalcKeyOutcome PressCalcKey(int commandId) {
  // The ten digit keys are consecutive ids starting at kCalcKeyDigit0.
  if (commandId >= kCalcKeyDigit0 && commandId <= kCalcKeyDigit0 + 9) {
    return TypeCharacter(static_cast<char>('0' + (commandId - kCalcKeyDigit0)));
  }
  if (const CalcFunction* function = FindFunction(commandId)) return PressFunction(*function);
  CalcKeyOutcome outcome = Outcome();
  switch (commandId) {
    case kCalcKeyPoint:
      return TypeCharacter('.');
    case kCalcKeyAdd:
      return PressOperator('+');
    case kCalcKeySubtract:
      return PressOperator('-');
    case kCalcKeyMultiply:
      return PressOperator('*');
    case kCalcKeyDivide:
      return PressOperator('/');
    case kCalcKeyPower:
      return PressOperator('^');
    case kCalcKeyEquals:
      return PressEquals();
    case kCalcKeyClear:
      calc.accumulator = 0;
      calc.pendingOperator = kNoOperator;
      // Clear empties the accumulator, the pending operator, the tape and the entry; the memory is
      // kept.
      calc.tape.count = 0;
      outcome = ClearEntry();
      outcome.tapeChanged = true;
      return outcome;
    case kCalcKeyClearEntry:
      return ClearEntry();
    case kCalcKeyBackspace:
      return PressBackspace();
    case kCalcKeyNegate:
      return PressNegate();
    case kCalcKeyPi:
      CopyCut(calc.entry, "3.141592653589793");
      // replaceEntry is false, so digits typed next are appended to the pi text.
      calc.replaceEntry = false;
      ShowText(outcome, calc.entry);
      return outcome;
    case kCalcKeyMemoryAdd:
      // The memory keys change no display but still count as engine keys.
      calc.memory += CalcEntryValue();
      return outcome;
    case kCalcKeyMemorySubtract:
      calc.memory -= CalcEntryValue();
      return outcome;
    case kCalcKeyMemoryRecall:
      FormatCalcNumber(calc.memory, calc.entry);
      // A recalled number is replaced by the next digit typed, like a result.
      calc.replaceEntry = true;
      ShowText(outcome, calc.entry);
      return outcome;
    case kCalcKeyMemoryClear:
      calc.memory = 0;
      return outcome;
    default:
      // An unknown id returns an outcome with isEngineKey false, telling the caller the key is not
      // the engine's.
      return CalcKeyOutcome{};
  }
}

// Restores the same values as the initializer; it is the command's resetAtLoad hook.
void ResetCalculator() {
  calc.accumulator = 0;
  calc.pendingOperator = kNoOperator;
  calc.entry[0] = '\0';
  calc.replaceEntry = true;
  calc.memory = 0;
  calc.simpleMode = false;
  calc.clickNumbers = false;
  calc.tape.count = 0;
}
