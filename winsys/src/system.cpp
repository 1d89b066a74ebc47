// The window system as a whole: its top-level windows, and a clean slate for tests.
#include "winsys/system.h"

#include <utility>

#include "state.h"

namespace winsys {

std::vector<HWND> topLevelWindows() { return detail::system().zOrder; }

const std::vector<std::string>& procedureFailures() { return detail::system().procedureFailures; }

void reset() {
  auto& state = detail::system();
  detail::noteChange();
  state.windows.clear();
  state.zOrder.clear();
  std::erase_if(state.classes,
                [](const auto& entry) { return entry.second->kind == ControlKind::Window; });
  state.focus = nullptr;
  state.active = nullptr;
  state.mouseWindow = nullptr;
  state.shiftDown = false;
  state.procedureFailures.clear();
}

}  // namespace winsys
