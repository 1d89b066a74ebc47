// The three page-view handlers the plug-in registers with the host while it is loaded.
#pragma once

#include <cstdint>

#include "sdk/types.h"

// Left click: taken (true) whenever a tool is armed; the armed tool's record places its mark.
// With no tool armed the records' idle clicks (the number pick-up) are offered it.
ASBool OnPageClick(AVPageView view, AVDevCoord x, AVDevCoord y, std::uint16_t flags,
                   std::int32_t clickCount, void* data);
// Right click: disarms an armed tool and takes the click; declines with no tool armed.
ASBool OnPageRightClick(AVPageView view, AVDevCoord x, AVDevCoord y, std::uint16_t flags,
                        std::int32_t clickCount, void* data);
// Pointer over a page: a cross-hair, or a slashed circle for the eraser, while a tool is armed.
ASBool OnAdjustCursor(AVPageView view, AVDevCoord x, AVDevCoord y, void* data);

void RegisterPageViewHandlers();
void UnregisterPageViewHandlers();
