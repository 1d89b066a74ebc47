// The window-system interface the plug-in links against (implemented by the winsys library).
#pragma once

#include <cstdint>

using HCURSOR = struct HCURSORRec*;
using HINSTANCE = struct HINSTANCERec*;

// Standard cursor identifiers, passed with a null instance.
using CursorId = std::uintptr_t;
inline constexpr CursorId IDC_ARROW = 32512;
inline constexpr CursorId IDC_CROSS = 32515;
inline constexpr CursorId IDC_NO = 32648;

#define WINSYS_API extern "C" __attribute__((visibility("default")))

// Null when the identifier is not a standard cursor.
WINSYS_API HCURSOR LoadCursor(HINSTANCE instance, CursorId cursor);
// Makes the cursor current; answers the previous one.
WINSYS_API HCURSOR SetCursor(HCURSOR cursor);
WINSYS_API HCURSOR GetCursor();
