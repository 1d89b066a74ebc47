// The window system as a whole.
#pragma once

#include <vector>

#include "sdk/winsys.h"
#include "winsys/export.h"

namespace winsys {

// Front to back: topmost windows first.
WINSYS_HOST std::vector<HWND> topLevelWindows();

// For tests that load and unload modules in one process: forgets every window without sending a
// message (their procedures may belong to a module that is gone), unregisters every class but
// the system's controls, and clears focus, activation, the mouse and the Shift key. Drawing
// objects stay, and stay counted: they belong to whoever created them.
WINSYS_HOST void reset();

}  // namespace winsys
