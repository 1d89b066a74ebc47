// What the page may ask of the workbench, parsed from its JSON into typed values before anything
// runs: a request that does not parse changes nothing and is answered with a message for the
// person. Everything the page sends passes through here, as a session script passes through
// its parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>

#include "refused.h"
#include "sdk/types.h"

namespace workbench {

namespace gestures {

struct ChooseMenuItem {
  std::string title;  // UTF-8
  bool operator==(const ChooseMenuItem&) const = default;
};
struct PressToolButton {
  std::string helpText;  // UTF-8
  bool operator==(const PressToolButton&) const = default;
};
// A press of the left button and its release, in device pixels of the page view.
struct PageMouse {
  AVDevPoint press;
  AVDevPoint release;
  bool operator==(const PageMouse& other) const {
    return press.x == other.press.x && press.y == other.press.y && release.x == other.release.x &&
           release.y == other.release.y;
  }
};
struct PageRightClick {
  AVDevPoint at;
  bool operator==(const PageRightClick& other) const {
    return at.x == other.at.x && at.y == other.at.y;
  }
};
struct DeleteSelection {
  bool operator==(const DeleteSelection&) const = default;
};
struct ShowPage {
  int page;  // from 0
  bool operator==(const ShowPage&) const = default;
};
struct SetZoom {
  int percent;
  bool operator==(const SetZoom&) const = default;
};
struct StepZoom {
  bool in;
  bool operator==(const StepZoom&) const = default;
};
struct ActivateDocument {
  std::size_t index;  // in the order the documents were opened
  bool operator==(const ActivateDocument&) const = default;
};
// The page's device pixels per CSS pixel, so that the page image is drawn sharp.
struct SetPixelRatio {
  int ratio;
  bool operator==(const SetPixelRatio&) const = default;
};
struct PressControl {
  std::uintptr_t window;
  int id;
  bool operator==(const PressControl&) const = default;
};
struct TypeText {
  std::uintptr_t window;
  int id;
  std::string text;  // UTF-8
  bool operator==(const TypeText&) const = default;
};
struct PressKey {
  std::uintptr_t window;
  int virtualKey;
  bool shift;
  bool operator==(const PressKey&) const = default;
};
struct CloseWindow {
  std::uintptr_t window;
  bool operator==(const CloseWindow&) const = default;
};
struct MoveWindow {
  std::uintptr_t window;
  int left;
  int top;
  bool operator==(const MoveWindow&) const = default;
};
struct Save {
  bool operator==(const Save&) const = default;
};
// Takes back the active document's last change (back) or makes again the last one taken back.
struct MoveInHistory {
  bool back;
  bool operator==(const MoveInHistory&) const = default;
};
struct SaveAs {
  bool operator==(const SaveAs&) const = default;
};

}  // namespace gestures

using Gesture =
    std::variant<gestures::ChooseMenuItem, gestures::PressToolButton, gestures::PageMouse,
                 gestures::PageRightClick, gestures::DeleteSelection, gestures::ShowPage,
                 gestures::SetZoom, gestures::StepZoom, gestures::ActivateDocument,
                 gestures::SetPixelRatio, gestures::PressControl, gestures::TypeText,
                 gestures::PressKey, gestures::CloseWindow, gestures::MoveWindow, gestures::Save,
                 gestures::SaveAs, gestures::MoveInHistory>;

// The longest text a gesture carries, in bytes.
inline constexpr std::size_t kMaxTextBytes = 4096;

// {"kind": ..., and the kind's fields}. Fields the kind does not take are ignored.
OrRefused<Gesture> parseGesture(const nlohmann::json& body);

// The page's question which cursor shows at {"x", "y"}.
OrRefused<AVDevPoint> parseCursorQuery(const nlohmann::json& body);

// The dialog or alert a request names: {"id": whole number}.
OrRefused<long> parseId(const nlohmann::json& body);

// A reply to an open dialog, as the page sends it in "reply".
namespace replies {
struct Confirm {
  bool yes;
  bool operator==(const Confirm&) const = default;
};
// Save As cancelled: it carries no name at all.
struct Cancel {
  bool operator==(const Cancel&) const = default;
};
// A name typed into Save As, not yet checked against the folder.
struct TypedName {
  std::string name;
  bool operator==(const TypedName&) const = default;
};
}  // namespace replies

using DialogReply = std::variant<replies::Confirm, replies::Cancel, replies::TypedName>;

enum class DialogKind { Confirm, SaveAs };

// A confirmation takes {"yes": bool}; Save As takes {"cancel": true} or {"name": "..."}, and
// refuses a reply that has both, so that a cancel never carries a name along.
OrRefused<DialogReply> parseDialogReply(DialogKind kind, const nlohmann::json& reply);

}  // namespace workbench
