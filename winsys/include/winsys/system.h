// The window system as a whole.
#pragma once

#include <string>
#include <vector>

#include "sdk/winsys.h"
#include "winsys/export.h"

namespace winsys {

// Front to back: topmost windows first.
WINSYS_HOST std::vector<HWND> topLevelWindows();

// One line per exception a window procedure let out, oldest first. The message that raised it
// answers 0 and the window system carries on; each line also goes to standard error.
WINSYS_HOST const std::vector<std::string>& procedureFailures();

// For tests that load and unload modules in one process: forgets every window without sending a
// message (their procedures may belong to a module that is gone), unregisters every class but
// the system's controls, and clears focus, activation, the mouse, the Shift key and the failure
// log. Drawing objects stay, and stay counted: they belong to whoever created them.
WINSYS_HOST void reset();

}  // namespace winsys
