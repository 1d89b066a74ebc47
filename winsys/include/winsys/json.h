// The snapshot as JSON for the front-ends: texts are converted from Windows-1252 to UTF-8,
// colours written "#rrggbb", rectangles {left, top, right, bottom}, handles as numbers.
#pragma once

#include <nlohmann/json.hpp>

#include "winsys/export.h"
#include "winsys/snapshot.h"

namespace winsys {

WINSYS_HOST void to_json(nlohmann::json& out, const Colour& colour);
WINSYS_HOST void to_json(nlohmann::json& out, const Rect& rect);
WINSYS_HOST void to_json(nlohmann::json& out, const Font& font);
WINSYS_HOST void to_json(nlohmann::json& out, const DrawOp& op);
WINSYS_HOST void to_json(nlohmann::json& out, const ControlColours& colours);
WINSYS_HOST void to_json(nlohmann::json& out, const ChildSnapshot& child);
WINSYS_HOST void to_json(nlohmann::json& out, const WindowSnapshot& window);

}  // namespace winsys
