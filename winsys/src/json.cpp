// The snapshot as JSON. Window-system texts are Windows-1252 bytes; JSON carries UTF-8.
#include "winsys/json.h"

#include <array>
#include <cstdio>

#include "winsys/text.h"

namespace winsys {

namespace {

// A value outside the enum also reads "window".
const char* kindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static:
      return "static";
    case ControlKind::Edit:
      return "edit";
    case ControlKind::Button:
      return "button";
    case ControlKind::ListBox:
      return "listbox";
    case ControlKind::Window:
      return "window";
  }
  return "window";
}

// DT_CENTER wins over DT_RIGHT; with neither bit, the text is left-aligned.
const char* alignmentOf(UINT format) {
  if ((format & DT_CENTER) != 0) return "center";
  if ((format & DT_RIGHT) != 0) return "right";
  return "left";
}

// Each item is converted separately and keeps its position.
nlohmann::json texts(const std::vector<std::string>& items) {
  nlohmann::json out = nlohmann::json::array();
  for (const std::string& item : items) out.push_back(windows1252ToUtf8(item));
  return out;
}

// An empty optional becomes JSON null; otherwise the value goes through its own to_json.
template <typename T>
nlohmann::json optional(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Visitor over DrawOp's alternatives. Each overload replaces `out` whole, and "op" names the kind.
struct OpWriter {
  nlohmann::json& out;
  void operator()(const FillRectOp& op) const {
    out = {{"op", "fillRect"}, {"rect", op.rect}, {"colour", op.colour}};
  }
  void operator()(const RectangleOp& op) const {
    out = {{"op", "rectangle"},
           {"rect", op.rect},
           {"outline", optional(op.outline)},
           {"outlineWidth", op.outlineWidth},
           {"fill", optional(op.fill)}};
  }
  // The raw format is kept, with its alignment, vertical-centre and single-line bits also spelled
  // out, so readers need not decode DT_ flags.
  void operator()(const TextOp& op) const {
    out = {{"op", "text"},
           {"rect", op.rect},
           {"text", windows1252ToUtf8(op.text)},
           {"format", op.format},
           {"align", alignmentOf(op.format)},
           {"verticalCenter", (op.format & DT_VCENTER) != 0},
           {"singleLine", (op.format & DT_SINGLELINE) != 0},
           {"colour", op.colour},
           {"transparent", op.transparent},
           {"background", op.background},
           {"font", op.font}};
  }
  void operator()(const FocusRectOp& op) const { out = {{"op", "focusRect"}, {"rect", op.rect}}; }
};

}  // namespace

// Lower-case "#rrggbb": red 255, green 128, blue 0 gives "#ff8000". Seven characters and the
// terminator fill the 8 bytes.
void to_json(nlohmann::json& out, const Colour& colour) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  out = text.data();
}

void to_json(nlohmann::json& out, const Rect& rect) {
  out = {{"left", rect.left}, {"top", rect.top}, {"right", rect.right}, {"bottom", rect.bottom}};
}

// Only the face name needs conversion; every other field is a number or a flag copied as it is.
void to_json(nlohmann::json& out, const Font& font) {
  out = {{"face", windows1252ToUtf8(font.face)},
         {"height", font.height},
         {"width", font.width},
         {"escapement", font.escapement},
         {"orientation", font.orientation},
         {"weight", font.weight},
         {"italic", font.italic},
         {"underline", font.underline},
         {"strikeOut", font.strikeOut},
         {"charSet", font.charSet},
         {"outPrecision", font.outPrecision},
         {"clipPrecision", font.clipPrecision},
         {"quality", font.quality},
         {"pitch", font.pitch},
         {"family", font.family}};
}

// Dispatches on the alternative the variant holds.
void to_json(nlohmann::json& out, const DrawOp& op) { std::visit(OpWriter{out}, op); }

// brush is null when the answer named no solid brush.
void to_json(nlohmann::json& out, const ControlColours& colours) {
  out = {{"brush", optional(colours.brush)},
         {"text", colours.text},
         {"background", colours.background},
         {"transparent", colours.transparent}};
}

// Child texts, names and class names are converted to UTF-8; nested children go through this same
// function.
void to_json(nlohmann::json& out, const ChildSnapshot& child) {
  out = {{"handle", child.handle},
         {"className", windows1252ToUtf8(child.className)},
         {"id", child.id},
         {"text", windows1252ToUtf8(child.text)},
         {"name", windows1252ToUtf8(child.name)},
         {"rect", child.rect},
         {"kind", kindName(child.kind)},
         {"style", child.style},
         {"exStyle", child.exStyle},
         {"styles", child.styles},
         {"visible", child.visible},
         {"enabled", child.enabled},
         {"checked", child.checked},
         {"pressed", child.pressed},
         {"focused", child.focused},
         {"font", optional(child.font)},
         {"colours", optional(child.colours)},
         {"items", texts(child.items)},
         {"topIndex", child.topIndex},
         {"painting", child.painting},
         {"background", child.background},
         {"children", child.children}};
}

// owner is the handle's numeric value as handleValue gives it.
void to_json(nlohmann::json& out, const WindowSnapshot& window) {
  out = {{"handle", window.handle},
         {"className", windows1252ToUtf8(window.className)},
         {"title", windows1252ToUtf8(window.title)},
         {"rect", window.rect},
         {"clientWidth", window.clientWidth},
         {"clientHeight", window.clientHeight},
         {"clientLeft", window.clientLeft},
         {"clientTop", window.clientTop},
         {"style", window.style},
         {"exStyle", window.exStyle},
         {"styles", window.styles},
         {"visible", window.visible},
         {"enabled", window.enabled},
         {"active", window.active},
         {"owner", window.owner},
         {"background", window.background},
         {"children", window.children}};
}

}  // namespace winsys
