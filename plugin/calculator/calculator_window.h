// The calculator's window: the display, the tape list, the simple and scientific keypads, the
// "Click numbers" switch, printing the tape and closing. Keys from buttons and the keyboard go to
// the engine; the window shows what the engine reports.
#pragma once

#include "sdk/winsys.h"

// Opens the calculator, or brings the open one to the foreground.
void OpenCalculator();

// Places the keys for the current mode, sizes the window, sets the check marks and the title.
void LayoutCalculator(HWND window);

// Fills the tape list again from the tape and scrolls it to the newest line.
void RefreshTapeList(HWND window);

// The open calculator window, or null when there is none.
HWND CalculatorWindow();
