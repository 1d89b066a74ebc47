#include "palettes/palette_controls.h"

#include <cstdint>

HWND AddPaletteControl(HWND window, const ControlRow& row) {
  return CreateWindowEx(0, row.className, row.text,
                        WS_CHILD | (row.hidden ? 0 : WS_VISIBLE) | row.style, row.x, row.y,
                        row.width, row.height, window,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(row.id)),
                        GetModuleHandle(nullptr), nullptr);
}

void AddPaletteControls(HWND window, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) AddPaletteControl(window, row);
}
