/*
 * Builds and runs the calculator palette window. AddControls creates the display, the tape list,
 * the mode switches and every key button at a default spot, and then LayoutCalculator moves and
 * shows the keys for the current mode and sizes the window. Button clicks and mapped keyboard keys
 * both arrive as WM_COMMAND. There RunCommand passes IDs in the engine range to PressCalcKey and
 * applies the display text and tape it reports, and it handles printing, closing and the mode
 * switches itself. The mode and the click-numbers switch live in the shared calculatorState, so a
 * reopened window lays itself out as it was left.
 */
#include "calculator/calculator_window.h"

#include <cstdint>

#include "calculator/calculator_engine.h"
#include "calculator/calculator_ids.h"
#include "calculator/tape_printer.h"
#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"

namespace {

// LayoutCalculator passes these same styles to AdjustWindowRectEx, so they must match the window
// that OpenPalette creates or the computed frame height would be off.
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kWindowExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr int kWindowWidth = 420;

constexpr int kKeyWidth = 42;
constexpr int kKeyHeight = 32;
// Left edges of the seven key columns, 48 apart: a key 42 wide plus a gap of 6.
constexpr int kColumns[] = {10, 58, 106, 154, 202, 250, 298};

LRESULT CalculatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The calculator's only palette slot; OpenPalette, PaletteWindow and ForgetPaletteWindow all go
// through it.
PaletteSlot calculator{"DiraroderUzeVaru", &CalculatorProc};

struct KeyButton {
  int id;
  const char* text;
  ControlRole role = ControlRole::Plain;
};

// Keys without a role are Plain. The order here sets only the order of creation, because
// LayoutCalculator decides where each key goes.
constexpr KeyButton kKeys[] = {
    {kCalcKeyMemoryClear, "MC"},
    {kCalcKeyMemoryRecall, "MR"},
    {kCalcKeyMemoryAdd, "M+"},
    {kCalcKeyMemorySubtract, "M-"},
    {kCalcKeyClear, "C"},
    {kCalcKeyClearEntry, "CE"},
    {kCalcKeyBackspace, "BS"},
    {kCalcKeySin, "sin"},
    {kCalcKeyCos, "cos"},
    {kCalcKeyTan, "tan"},
    {kCalcKeyLog, "log"},
    {kCalcKeyLn, "ln"},
    {kCalcKeyExp, "exp"},
    {kCalcKeyFactorial, "n!"},
    {kCalcKeySqrt, "sqrt"},
    {kCalcKeySquare, "x2"},
    {kCalcKeyReciprocal, "1/x"},
    {kCalcKeyPower, "x^y", ControlRole::Operator},
    {kCalcKeyPi, "pi"},
    {kCalcKeyNegate, "+/-"},
    {kCalcKeyDigit0 + 7, "7", ControlRole::Digit},
    {kCalcKeyDigit0 + 8, "8", ControlRole::Digit},
    {kCalcKeyDigit0 + 9, "9", ControlRole::Digit},
    {kCalcKeyDivide, "/", ControlRole::Operator},
    {kCalcKeyDigit0 + 4, "4", ControlRole::Digit},
    {kCalcKeyDigit0 + 5, "5", ControlRole::Digit},
    {kCalcKeyDigit0 + 6, "6", ControlRole::Digit},
    {kCalcKeyMultiply, "*", ControlRole::Operator},
    {kCalcKeyDigit0 + 1, "1", ControlRole::Digit},
    {kCalcKeyDigit0 + 2, "2", ControlRole::Digit},
    {kCalcKeyDigit0 + 3, "3", ControlRole::Digit},
    {kCalcKeySubtract, "-", ControlRole::Operator},
    {kCalcKeyDigit0, "0", ControlRole::Digit},
    {kCalcKeyPoint, ".", ControlRole::Digit},
    {kCalcKeyAdd, "+", ControlRole::Operator},
    {kCalcKeyEquals, "=", ControlRole::Operator},
    {kCalcPrintTapeId, "Print Tape to Page", ControlRole::MainAction},
    {kCalcCloseId, "Close"},
};

// Shown only on the scientific keypad; "+/-" is on both.
constexpr int kScientificKeys[] = {
    kCalcKeySin,       kCalcKeyCos,  kCalcKeyTan,    kCalcKeyLog,        kCalcKeyLn,    kCalcKeyExp,
    kCalcKeyFactorial, kCalcKeySqrt, kCalcKeySquare, kCalcKeyReciprocal, kCalcKeyPower, kCalcKeyPi};

// Must run before LayoutCalculator, because the keys are created at 0,0 and only get their places
// there. Each hidden label shares the rectangle of the control it names.
void AddControls(HWND window) {
  // Hidden labels name the display and the tape for screen readers and scripts.
  const ControlRow rows[] = {
      {"STATIC", "Display", 0, 10, 10, 380, 36, 0, ControlRole::Plain, true},
      {"EDIT", "0", kCalcDisplayId, 10, 10, 380, 36, WS_BORDER | ES_READONLY | ES_RIGHT,
       ControlRole::Display},
      {"STATIC", "Tape", 0, 10, 54, 380, 160, 0, ControlRole::Plain, true},
      {"LISTBOX", "", kCalcTapeListId, 10, 54, 380, 160, WS_BORDER | WS_VSCROLL, ControlRole::Tape},
      {"BUTTON", "Simple", kCalcSimpleId, 10, 218, 80, 20, WS_GROUP | BS_AUTORADIOBUTTON},
      {"BUTTON", "Scientific", kCalcScientificId, 96, 218, 100, 20, BS_AUTORADIOBUTTON},
      {"BUTTON", "Click numbers", kCalcClickNumbersId, 210, 218, 180, 20, BS_AUTOCHECKBOX},
  };
  AddPaletteControls(window, rows);
  // The layout places the keys.
  for (const KeyButton& key : kKeys) {
    AddPaletteControl(
        window, {"BUTTON", key.text, key.id, 0, 0, kKeyWidth, kKeyHeight, BS_OWNERDRAW, key.role});
  }
}

// Moves the key with this ID if it exists. Width and height default to one key, and larger values
// make the wide keys.
void PlaceKey(HWND window, int id, int x, int y, int width = kKeyWidth, int height = kKeyHeight) {
  if (const HWND key = GetDlgItem(window, id)) MoveWindow(key, x, y, width, height, TRUE);
}

// A 0 in ids leaves that column empty, which also keeps GetDlgItem from finding the hidden labels,
// since they were created with ID 0.
void PlaceRow(HWND window, const int (&ids)[7], int y) {
  for (int column = 0; column < 7; ++column) {
    if (ids[column] != 0) PlaceKey(window, ids[column], kColumns[column], y);
  }
}

// Maps a key of the keyboard to the command of its button; 0 for a key without a button.
int CommandForKey(int virtualKey, bool shift) {
  // The keys '0' to '7' map straight to their digits, while '8' and '9' get cases below because
  // Shift with '8' means multiply. The codes 96 to 105 map in order to digits 0 to 9, so 101 gives
  // kCalcKeyDigit0 + 5.
  if (virtualKey >= '0' && virtualKey <= '7') return kCalcKeyDigit0 + (virtualKey - '0');
  if (virtualKey >= 96 && virtualKey <= 105) return kCalcKeyDigit0 + (virtualKey - 96);
  switch (virtualKey) {
    case VK_BACK:
      return kCalcKeyBackspace;
    case VK_RETURN:
      return kCalcKeyEquals;
    case VK_ESCAPE:
      return kCalcKeyClearEntry;
    case VK_DELETE:
      return kCalcKeyClear;
    case '8':
      return shift ? kCalcKeyMultiply : kCalcKeyDigit0 + 8;
    case '9':
      return kCalcKeyDigit0 + 9;
    case 106:  // keypad *
      return kCalcKeyMultiply;
    case 107:  // keypad +
      return kCalcKeyAdd;
    case 108:  // keypad separator
      return kCalcKeyEquals;
    case 109:  // keypad -
      return kCalcKeySubtract;
    case 110:  // keypad .
      return kCalcKeyPoint;
    case 111:  // keypad /
      return kCalcKeyDivide;
    case 187:  // = and +
      // Shift tells + from = on this key; without Shift it gives equals, as Enter does.
      return shift ? kCalcKeyAdd : kCalcKeyEquals;
    case 189:  // -
      return kCalcKeySubtract;
    case 190:  // .
      return kCalcKeyPoint;
    case 191:  // /
      return kCalcKeyDivide;
    default:
      return 0;
  }
}

void Close(HWND window) {
  DestroyWindow(window);
  ForgetPaletteWindow(calculator, window);
}

// The display text is set only when the engine reports a change, since outcome.display holds new
// text only then; a changed tape refills the whole list.
void PressEngineKey(HWND window, int id) {
  const CalcKeyOutcome outcome = PressCalcKey(id);
  if (outcome.displayChanged) SetDlgItemText(window, kCalcDisplayId, outcome.display);
  if (outcome.tapeChanged) RefreshTapeList(window);
}

// False for a command the calculator does not know.
bool RunCommand(HWND window, int id) {
  // The engine keys run without a gap from 1010 to 1045, so this one range test sends every one of
  // them to PressCalcKey.
  if (id >= kCalcKeyDigit0 && id <= kCalcKeyMemoryClear) {
    PressEngineKey(window, id);
    return true;
  }
  switch (id) {
    case kCalcPrintTapeId:
      PrintTapeToPage();
      return true;
    case kCalcCloseId:
      Close(window);
      return true;
    case kCalcSimpleId:
      // Choosing the mode already shown does nothing; otherwise the keypad is laid out again and
      // the window is resized.
      if (!calculatorState.simpleMode) {
        calculatorState.simpleMode = true;
        LayoutCalculator(window);
      }
      return true;
    case kCalcScientificId:
      if (calculatorState.simpleMode) {
        calculatorState.simpleMode = false;
        LayoutCalculator(window);
      }
      return true;
    case kCalcClickNumbersId:
      // A BS_AUTOCHECKBOX has already toggled its mark by the time the command arrives, so the new
      // state is read back from the button.
      calculatorState.clickNumbers = IsDlgButtonChecked(window, kCalcClickNumbersId) == BST_CHECKED;
      return true;
    default:
      return false;
  }
}

LRESULT CalculatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The shared palette handling goes first; when it takes the message, its result is returned and
  // nothing below runs.
  if (HandlePaletteMessage(window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_ACTIVATE:
      // Focus goes to the window itself on activation, so typed keys arrive here as WM_KEYDOWN
      // rather than at a child control.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(window);
      return 0;
    case WM_CLOSE:
      Close(window);
      return 0;
    case WM_KEYDOWN: {
      // The high bit of GetKeyState is set while Shift is held down.
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      const int id = CommandForKey(static_cast<int>(wParam), shift);
      // A key without a button goes on to DefWindowProc.
      if (id == 0) break;
      // A key acts exactly as a click on its button.
      SendMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), 0), 0);
      return 0;
    }
    case WM_COMMAND: {
      // Keys typed after a click reach the calculator, not the button clicked.
      SetFocus(window);
      // A command the calculator does not know goes on to DefWindowProc.
      if (RunCommand(window, LOWORD(wParam))) return 0;
      break;
    }
    case WM_DESTROY:
      // Forgets the window here too, for when it is destroyed some other way than through Close.
      ForgetPaletteWindow(calculator, window);
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

HWND CalculatorWindow() { return PaletteWindow(calculator); }

void OpenCalculator() {
  const HWND window = OpenPalette(calculator, {"Quillmark Calculator", kWindowStyle, kWindowExStyle,
                                               100, 100, kWindowWidth, 620});
  if (window == nullptr) return;
  AddControls(window);
  LayoutCalculator(window);
  // Both enumerations run after AddControls so that they reach every child, the keys included.
  EnumChildWindows(window, &ApplyPaletteFonts, 0);
  EnumChildWindows(window, &ForwardKeysToParent, 0);
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
}

void LayoutCalculator(HWND window) {
  // In simple mode the twelve scientific keys are hidden and +/- moves to column 4 of the row at
  // 280, so the digit rows start at 280. In scientific mode two rows of functions at 280 and 318
  // push the digit rows down to 356.
  const bool simple = calculatorState.simpleMode;
  for (int id : kScientificKeys) {
    if (const HWND key = GetDlgItem(window, id)) ShowWindow(key, simple ? SW_HIDE : SW_SHOW);
  }
  PlaceRow(window,
           {kCalcKeyMemoryClear, kCalcKeyMemoryRecall, kCalcKeyMemoryAdd, kCalcKeyMemorySubtract,
            kCalcKeyClear, kCalcKeyClearEntry, kCalcKeyBackspace},
           242);
  int top = 280;
  if (simple) {
    PlaceKey(window, kCalcKeyNegate, kColumns[4], top);
  } else {
    PlaceRow(window,
             {kCalcKeySin, kCalcKeyCos, kCalcKeyTan, kCalcKeyLog, kCalcKeyLn, kCalcKeyExp,
              kCalcKeyFactorial},
             280);
    PlaceRow(window,
             {kCalcKeySqrt, kCalcKeySquare, kCalcKeyReciprocal, kCalcKeyPower, kCalcKeyPi,
              kCalcKeyNegate, 0},
             318);
    top = 356;
  }
  // The digit rows are 38 apart, a key 32 high plus 6. The 0 key is 90 wide and spans the first
  // two columns, and the bottom row of larger keys sits 46 below the last digit row.
  const int d = kCalcKeyDigit0;
  PlaceRow(window, {d + 7, d + 8, d + 9, kCalcKeyDivide, 0, 0, 0}, top);
  PlaceRow(window, {d + 4, d + 5, d + 6, kCalcKeyMultiply, 0, 0, 0}, top + 38);
  PlaceRow(window, {d + 1, d + 2, d + 3, kCalcKeySubtract, 0, 0, 0}, top + 76);
  PlaceKey(window, d, 10, top + 114, 90);
  PlaceKey(window, kCalcKeyPoint, 106, top + 114);
  PlaceKey(window, kCalcKeyAdd, 154, top + 114);
  PlaceKey(window, kCalcKeyEquals, 10, top + 160, 90, 36);
  PlaceKey(window, kCalcPrintTapeId, 116, top + 160, 160, 36);
  PlaceKey(window, kCalcCloseId, 286, top + 160, 70, 36);

  // The window keeps its place; its client area grows or shrinks with the keypad.
  RECT frame{0, 0, kWindowWidth, top + 212};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
  SetWindowPos(window, nullptr, 0, 0, kWindowWidth, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The mode radio buttons and the check box are set from calculatorState on every layout, so a
  // reopened window shows the state kept from before.
  CheckDlgButton(window, kCalcSimpleId, simple ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window, kCalcScientificId, simple ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(window, kCalcClickNumbersId,
                 calculatorState.clickNumbers ? BST_CHECKED : BST_UNCHECKED);
  SetWindowText(window,
                simple ? "Quillmark Calculator  (Simple)" : "Quillmark Calculator  (Scientific)");
}

void RefreshTapeList(HWND window) {
  const HWND list = GetDlgItem(window, kCalcTapeListId);
  if (list == nullptr) return;
  // The list is emptied and filled again in tape order, since the tape only grows or is cleared as
  // a whole.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  const CalculatorTape& tape = calculatorState.tape;
  for (int i = 0; i < tape.count; ++i) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tape.lines[i]));
  }
  // Making the last line the top index scrolls the newest line into view. An empty tape is
  // skipped, because count - 1 would be -1.
  if (tape.count > 0) SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(tape.count - 1), 0);
}
