/*
 * Builds a palette's child controls from table rows. Each control's role is kept in its window
 * user data, where RoleOf reads it back to pick the kit's colours and fonts.
 */
#include "palettes/palette_controls.h"

#include <cstdint>

// The role rides in the control's user data, which nothing else of the plug-in uses.
HWND AddPaletteControl(HWND window, const ControlRow& row) {
  // The row ID becomes the child-window identifier, so GetDlgItemText and WM_COMMAND see it.
  // WS_VISIBLE is left out only for hidden rows.
  const HWND control = CreateWindowEx(0, row.className, row.text,
                                      WS_CHILD | (row.hidden ? 0 : WS_VISIBLE) | row.style, row.x,
                                      row.y, row.width, row.height, window,
                                      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(row.id)),
                                      GetModuleHandle(nullptr), nullptr);
  if (control != nullptr && row.role != ControlRole::Plain) {
    SetWindowLongPtr(control, GWLP_USERDATA, static_cast<LONG_PTR>(row.role));
  }
  return control;
}

ControlRole RoleOf(HWND control) {
  const LONG_PTR role = GetWindowLongPtr(control, GWLP_USERDATA);
  // Any user-data value outside MainAction to Heading, such as 0 or a value set by other code,
  // reads as Plain.
  return role > 0 && role <= static_cast<LONG_PTR>(ControlRole::Heading)
             ? static_cast<ControlRole>(role)
             : ControlRole::Plain;
}

void AddPaletteControls(HWND window, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) AddPaletteControl(window, row);
}
