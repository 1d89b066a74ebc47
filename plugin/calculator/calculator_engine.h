// The desk calculator's arithmetic: immediate execution from left to right, a memory register,
// scientific functions in degrees and the tape. Keys arrive as the command IDs of the calculator
// window's buttons. Nothing here shows a message: domain errors read "nan", values beyond
// +-1e18 read "inf" or "-inf".
#pragma once

#include <cstddef>

#include "calculator/calculator_ids.h"

inline constexpr std::size_t kCalcEntrySize = 64;  // 63 characters
inline constexpr std::size_t kCalcNumberSize = 64;
inline constexpr std::size_t kCalcDisplaySize = 128;
inline constexpr std::size_t kTypedEntryLimit = 24;
inline constexpr int kTapeCapacity = 300;
inline constexpr std::size_t kTapeLineSize = 96;  // 95 characters

inline constexpr char kNoOperator = '\0';

// Lines are only ever appended, and all of them emptied together by "C".
struct CalculatorTape {
  char lines[kTapeCapacity][kTapeLineSize];
  int count;
};

struct CalculatorState {
  double accumulator;
  char pendingOperator;  // '+', '-', '*', '/', '^' or kNoOperator
  // The only operand source: every key that needs a value reads this text.
  char entry[kCalcEntrySize];
  bool replaceEntry;  // the next digit or point starts a new entry
  double memory;
  bool simpleMode;
  bool clickNumbers;
  CalculatorTape tape;
};

// One calculator for the whole plug-in; closing its window does not reset it.
extern CalculatorState calculatorState;

// What a key did, for the window to show.
struct CalcKeyOutcome {
  bool isEngineKey;
  bool displayChanged;
  char display[kCalcDisplaySize];  // the display's new text when displayChanged
  bool tapeChanged;                // the tape list must be filled again
};

// Applies the key with this command ID. IDs that are not engine keys change nothing and report
// isEngineKey false.
CalcKeyOutcome PressCalcKey(int commandId);

// "%.10f" without the trailing zeros after the point (nor a bare point), "nan", or "inf"/"-inf"
// beyond +-1e18. Always terminated when capacity > 0, cut to capacity - 1 characters; a point
// as the decimal separator whatever the process locale. At most 31 characters.
void FormatCalcNumber(double x, char* out, std::size_t capacity);

template <std::size_t N>
void FormatCalcNumber(double x, char (&out)[N]) {
  FormatCalcNumber(x, out, N);
}

// Combines the accumulator with v by the pending operator; with none pending the accumulator
// becomes v. Division by zero leaves the accumulator as it was.
void ApplyPendingOperator(double v);

// The entry read as a decimal number: leading white space skipped, an optional sign, digits with
// an optional point and exponent, "inf", "infinity" and "nan" in any case, up to the first
// character that does not fit. Text with no number in it reads as 0.
double CalcEntryValue();

// Back to the state at load: nothing typed, no memory, no tape, scientific mode, pick-up off.
void ResetCalculator();
