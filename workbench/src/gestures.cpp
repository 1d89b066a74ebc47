/*
 * Turns the page's JSON into typed gestures, cursor points, dialog ids and dialog replies, or into
 * one Refused message. The field readers throw a Refusal at the first bad or missing field.
 * refusedOr catches it at the top of each entry point, so a parser yields either a whole value or
 * one message, never part of one. parseGesture picks the row of kKinds whose name equals "kind"
 * and lets that row's lambda read its fields. parseDialogReply throws nothing and returns its
 * Refused values directly.
 */
#include "gestures.h"

#include <array>
#include <climits>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace workbench {
namespace {

using nlohmann::json;

// Thrown by the field readers below and turned into a Refused at the top: a request is refused
// as a whole, with the first thing wrong in it.
struct Refusal {
  std::string why;
};

constexpr std::string_view kUnknown = "The workbench sent a gesture it does not know.";

const json& field(const json& body, const char* name) {
  const auto found = body.find(name);
  if (found == body.end()) throw Refusal{std::string("The gesture has no ") + name + "."};
  return *found;
}

// An unsigned JSON number above the int64 maximum cannot be read as int64, so `fits` catches it
// first and it is refused as out of range. For example, 2^63 gives fits false, and `highest` there
// is only a placeholder that is never returned.
std::int64_t whole(const json& body, const char* name, std::int64_t lowest, std::int64_t highest) {
  const json& value = field(body, name);
  if (!value.is_number_integer()) {
    throw Refusal{std::string("The gesture's ") + name + " is not a whole number."};
  }
  const bool fits =
      !value.is_number_unsigned() ||
      value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  const std::int64_t number = fits ? value.get<std::int64_t>() : highest;
  if (!fits || number < lowest || number > highest) {
    throw Refusal{std::string("The gesture's ") + name + " is out of range."};
  }
  return number;
}

int smallWhole(const json& body, const char* name) {
  // The ±1,000,000 bound keeps the value well inside int, so the cast cannot change it.
  return static_cast<int>(whole(body, name, -1'000'000, 1'000'000));
}

std::string text(const json& body, const char* name) {
  const json& value = field(body, name);
  if (!value.is_string()) throw Refusal{std::string("The gesture's ") + name + " is not a text."};
  std::string result = value.get<std::string>();
  // The bound is in UTF-8 bytes, not characters, and it is checked only after the whole string has
  // been copied out.
  if (result.size() > kMaxTextBytes) throw Refusal{"The text is too long."};
  return result;
}

// Absent counts as false.
bool flag(const json& body, const char* name) {
  const auto found = body.find(name);
  if (found == body.end()) return false;
  if (!found->is_boolean()) {
    throw Refusal{std::string("The gesture's ") + name + " is not true or false."};
  }
  return found->get<bool>();
}

// A device point of the page view: 16-bit coordinates, as the host takes them.
AVDevPoint pointOf(const json& value) {
  // The device coordinate's own limits, widened to int64, so a value that fits is never changed by
  // the cast. x is read before y, so a body missing both is refused for x.
  constexpr std::int64_t lowest = std::numeric_limits<AVDevCoord>::min();
  constexpr std::int64_t highest = std::numeric_limits<AVDevCoord>::max();
  return {static_cast<AVDevCoord>(whole(value, "x", lowest, highest)),
          static_cast<AVDevCoord>(whole(value, "y", lowest, highest))};
}

// pointOf takes the point object itself, and parseCursorQuery hands it the whole body, where x and
// y sit at the top level.
AVDevPoint point(const json& body, const char* name) {
  const json& value = field(body, name);
  if (!value.is_object()) throw Refusal{std::string("The gesture's ") + name + " is not a point."};
  return pointOf(value);
}

std::uintptr_t window(const json& body) {
  // Negative ids are refused, so the cast to uintptr_t only ever widens a non-negative value.
  return static_cast<std::uintptr_t>(
      whole(body, "window", 0, std::numeric_limits<std::int64_t>::max()));
}

using namespace gestures;
using Parser = Gesture (*)(const json&);

// One row per kind the page sends.
constexpr std::array<std::pair<std::string_view, Parser>, 19> kKinds{{
    {"menu", [](const json& b) -> Gesture { return ChooseMenuItem{text(b, "title")}; }},
    {"button", [](const json& b) -> Gesture { return PressToolButton{text(b, "helpText")}; }},
    {"pageMouse",
     [](const json& b) -> Gesture {
       // press is read before release, and the refusal names whichever is missing or malformed
       // first.
       return PageMouse{point(b, "press"), point(b, "release")};
     }},
    {"pageRightClick", [](const json& b) -> Gesture { return PageRightClick{point(b, "at")}; }},
    {"deleteSelection", [](const json&) -> Gesture { return DeleteSelection{}; }},
    {"showPage", [](const json& b) -> Gesture { return ShowPage{smallWhole(b, "page")}; }},
    {"zoom", [](const json& b) -> Gesture { return SetZoom{smallWhole(b, "percent")}; }},
    {"zoomStep", [](const json& b) -> Gesture { return StepZoom{smallWhole(b, "direction") > 0}; }},
    {"document",
     [](const json& b) -> Gesture {
       // Bounded to 0–1000 before the cast to size_t, so a negative index is refused rather than
       // wrapped.
       return ActivateDocument{static_cast<std::size_t>(whole(b, "index", 0, 1000))};
     }},
    {"pixelRatio",
     [](const json& b) -> Gesture {
       return SetPixelRatio{static_cast<int>(whole(b, "ratio", 1, 4))};
     }},
    {"press",
     [](const json& b) -> Gesture {
       return PressControl{window(b), smallWhole(b, "id")};
     }},
    {"type",
     [](const json& b) -> Gesture {
       return TypeText{window(b), smallWhole(b, "id"), text(b, "text")};
     }},
    {"key",
     [](const json& b) -> Gesture {
       // The key must lie in 1–255, and an absent "shift" reads as false through flag.
       return PressKey{window(b), static_cast<int>(whole(b, "key", 1, 255)), flag(b, "shift")};
     }},
    {"close", [](const json& b) -> Gesture { return CloseWindow{window(b)}; }},
    {"move",
     [](const json& b) -> Gesture {
       return MoveWindow{window(b), smallWhole(b, "left"), smallWhole(b, "top")};
     }},
    {"save", [](const json&) -> Gesture { return Save{}; }},
    {"saveAs", [](const json&) -> Gesture { return SaveAs{}; }},
    {"undo", [](const json&) -> Gesture { return MoveInHistory{true}; }},
    {"redo", [](const json&) -> Gesture { return MoveInHistory{false}; }},
}};

// Only Refusal is turned into Refused. Any other exception, such as one from the JSON library,
// passes through to the caller.
template <class T, class Parse>
OrRefused<T> refusedOr(Parse parse) {
  try {
    return parse();
  } catch (const Refusal& refusal) {
    return Refused{refusal.why};
  }
}

}  // namespace

// A body that is not an object, has no string "kind", or names a kind missing from kKinds all get
// the same kUnknown message.
OrRefused<Gesture> parseGesture(const json& body) {
  return refusedOr<Gesture>([&]() -> Gesture {
    if (!body.is_object()) throw Refusal{std::string(kUnknown)};
    const auto kind = body.find("kind");
    if (kind == body.end() || !kind->is_string()) throw Refusal{std::string(kUnknown)};
    for (const auto& [name, parse] : kKinds) {
      // The scan is linear and returns at the first name that matches.
      if (name == kind->get_ref<const std::string&>()) return parse(body);
    }
    throw Refusal{std::string(kUnknown)};
  });
}

OrRefused<AVDevPoint> parseCursorQuery(const json& body) {
  return refusedOr<AVDevPoint>([&] {
    if (!body.is_object()) throw Refusal{"The cursor is asked for at a point."};
    return pointOf(body);
  });
}

// Accepts 0 up to LONG_MAX. An unsigned value above LONG_MAX is refused before the int64 read, and
// a negative one after it, so -1 is refused and 0 is accepted.
OrRefused<long> parseId(const json& body) {
  return refusedOr<long>([&]() -> long {
    const auto id = body.is_object() ? body.find("id") : body.end();
    if (id == body.end() || !id->is_number_integer() ||
        (id->is_number_unsigned() && id->get<std::uint64_t>() > std::uint64_t{LONG_MAX}) ||
        id->get<std::int64_t>() < 0) {
      throw Refusal{"Which dialog or alert?"};
    }
    return static_cast<long>(id->get<std::int64_t>());
  });
}

// A Confirm reply needs a boolean "yes". For Save As, "cancel" must be exactly true, so {"cancel":
// false} is refused, and it may not come with a "name". Without "cancel" there must be a string
// "name", which is passed on unchecked as TypedName.
OrRefused<DialogReply> parseDialogReply(DialogKind kind, const json& reply) {
  if (kind == DialogKind::Confirm) {
    if (!reply.is_object() || !reply.contains("yes") || !reply["yes"].is_boolean()) {
      return Refused{"Answer Yes or No."};
    }
    return replies::Confirm{reply["yes"].get<bool>()};
  }
  if (!reply.is_object()) return Refused{"Type a file name or cancel."};
  if (reply.contains("cancel")) {
    if (reply["cancel"] != true) return Refused{"Type a file name or cancel."};
    if (reply.contains("name")) return Refused{"A cancelled Save As carries no file name."};
    return replies::Cancel{};
  }
  if (!reply.contains("name") || !reply["name"].is_string()) return Refused{"Type a file name."};
  return replies::TypedName{reply["name"].get<std::string>()};
}

}  // namespace workbench
