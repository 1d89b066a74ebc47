/*
 * Holds the one armed-tool value, None until a palette arms a tool.
 */
#include "tools/tool_state.h"

ToolState toolState = ToolState::None;
