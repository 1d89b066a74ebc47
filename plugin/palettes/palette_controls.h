// The child controls of a palette as a table: one row per control, made in order.
#pragma once

#include <cstddef>
#include <span>

#include "sdk/winsys.h"

// What a control is for, which decides its colours and font (palette_kit.h): never its ID.
enum class ControlRole : LONG_PTR {
  Plain = 0,   // grey button, interface font
  MainAction,  // the window's main action: blue
  Choice,      // one of a set of marks to choose from (ticks, stamps): white
  Operator,    // a calculator operator key: red
  Digit,       // a calculator digit or point key: dark
  Display,     // the calculator's display: the large fixed-pitch font
  Tape,        // the calculator's tape: fixed pitch, red on blue
  Heading,     // a bold line
};

struct ControlRow {
  const char* className;
  const char* text;
  int id;  // 0: not addressed
  int x, y, width, height;
  DWORD style;  // beyond child and visible
  ControlRole role = ControlRole::Plain;
  // A label that only names the control after it, for screen readers and scripts: made hidden.
  bool hidden = false;
};

// The role the control was made with; Plain for a control made otherwise.
ControlRole RoleOf(HWND control);

// Makes the row's control, a child and visible unless the row is hidden, in the window.
HWND AddPaletteControl(HWND window, const ControlRow& row);
void AddPaletteControls(HWND window, std::span<const ControlRow> rows);

// The text of control `id` cut to the buffer, always terminated.
template <std::size_t N>
void ReadControlText(HWND window, int id, char (&text)[N]) {
  text[0] = '\0';
  GetDlgItemText(window, id, text, static_cast<int>(N));
}
