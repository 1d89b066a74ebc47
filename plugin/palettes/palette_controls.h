// The child controls of a palette as a table: one row per control, made in order.
#pragma once

#include <cstddef>
#include <span>

#include "sdk/winsys.h"

struct ControlRow {
  const char* className;
  const char* text;
  int id;  // 0: not addressed
  int x, y, width, height;
  DWORD style;  // beyond child and visible
  // A label that only names the control after it, for screen readers and scripts: made hidden.
  bool hidden = false;
};

// Makes the row's control, a child and visible unless the row is hidden, in the window.
HWND AddPaletteControl(HWND window, const ControlRow& row);
void AddPaletteControls(HWND window, std::span<const ControlRow> rows);

// The text of control `id` cut to the buffer, always terminated.
template <std::size_t N>
void ReadControlText(HWND window, int id, char (&text)[N]) {
  text[0] = '\0';
  GetDlgItemText(window, id, text, static_cast<int>(N));
}
