// The control IDs of the calculator window. A key's ID is also its command to the engine.
#pragma once

// Gives each control of the calculator window its ID. The engine keys run without a gap from
// kCalcKeyDigit0 to kCalcKeyMemoryClear, and the window relies on that to send any ID in that
// range to the engine.
inline constexpr int kCalcDisplayId = 1001;
inline constexpr int kCalcTapeListId = 1002;

// Digit n has ID kCalcKeyDigit0 + n, which gives 1010 to 1019, and kCalcKeyPoint follows at 1020
// so the key range stays unbroken.
inline constexpr int kCalcKeyDigit0 = 1010;  // to kCalcKeyDigit0 + 9
inline constexpr int kCalcKeyPoint = 1020;
inline constexpr int kCalcKeyAdd = 1021;
inline constexpr int kCalcKeySubtract = 1022;
inline constexpr int kCalcKeyMultiply = 1023;
inline constexpr int kCalcKeyDivide = 1024;
inline constexpr int kCalcKeyEquals = 1025;
inline constexpr int kCalcKeyClear = 1026;
inline constexpr int kCalcKeyClearEntry = 1027;
inline constexpr int kCalcKeyBackspace = 1028;
inline constexpr int kCalcKeyNegate = 1029;
inline constexpr int kCalcKeySqrt = 1030;
inline constexpr int kCalcKeySquare = 1031;
inline constexpr int kCalcKeyReciprocal = 1032;
inline constexpr int kCalcKeySin = 1033;
inline constexpr int kCalcKeyCos = 1034;
inline constexpr int kCalcKeyTan = 1035;
inline constexpr int kCalcKeyLog = 1036;
inline constexpr int kCalcKeyLn = 1037;
inline constexpr int kCalcKeyExp = 1038;
inline constexpr int kCalcKeyPower = 1039;
inline constexpr int kCalcKeyPi = 1040;
inline constexpr int kCalcKeyFactorial = 1041;
inline constexpr int kCalcKeyMemoryAdd = 1042;
inline constexpr int kCalcKeyMemorySubtract = 1043;
inline constexpr int kCalcKeyMemoryRecall = 1044;
inline constexpr int kCalcKeyMemoryClear = 1045;

// The window handles the commands from 1050 on by itself, so they must stay outside the engine
// range of 1010 to 1045.
inline constexpr int kCalcPrintTapeId = 1050;
inline constexpr int kCalcCloseId = 1051;
inline constexpr int kCalcSimpleId = 1052;
inline constexpr int kCalcScientificId = 1053;
inline constexpr int kCalcClickNumbersId = 1054;
