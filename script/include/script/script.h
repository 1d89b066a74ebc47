// Session scripts: one command a line, each a gesture a user makes on the host (a page click, a
// menu item, a control of a window, the answer to a dialog) or a check of what the user sees.
// The whole script is parsed before any of it runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/host.h"

namespace script {

struct ShowPage {
  int page;  // from 1
  bool operator==(const ShowPage&) const = default;
};
struct SetZoom {
  int percent;
  bool operator==(const SetZoom&) const = default;
};
struct Click {
  bool right;
  int x, y;  // device pixels of the page view
  bool operator==(const Click&) const = default;
};
struct ClickAt {
  bool right;
  double h, v;  // page points
  bool operator==(const ClickAt&) const = default;
};
struct Drag {
  int x1, y1, x2, y2;
  bool operator==(const Drag&) const = default;
};
struct ChooseMenuItem {
  std::string title;
  bool operator==(const ChooseMenuItem&) const = default;
};
struct PressToolButton {
  std::string helpText;
  bool operator==(const PressToolButton&) const = default;
};
// A window's control by its ID or by the name a user knows it by (a button's text, an edit's
// label).
using ControlRef = std::variant<int, std::string>;

struct PressControl {
  ControlRef id;
  std::string window;
  bool operator==(const PressControl&) const = default;
};
struct TypeText {
  ControlRef id;
  std::string text;
  std::string window;
  bool operator==(const TypeText&) const = default;
};
struct PressKey {
  int virtualKey;
  bool shift;
  std::string window;
  bool operator==(const PressKey&) const = default;
};
struct CloseWindow {
  std::string window;
  bool operator==(const CloseWindow&) const = default;
};
struct AnswerConfirm {
  bool yes;
  bool operator==(const AnswerConfirm&) const = default;
};
struct AnswerSaveAs {
  std::optional<std::string> path;  // none: cancel
  bool operator==(const AnswerSaveAs&) const = default;
};
struct Save {
  bool operator==(const Save&) const = default;
};
// Takes back the document's last change (back) or makes again the last one taken back.
struct MoveInHistory {
  bool back;
  bool operator==(const MoveInHistory&) const = default;
};
struct PrintWindows {
  bool operator==(const PrintWindows&) const = default;
};

// The names a window's controls can be pressed by, with their IDs.
struct PrintControls {
  std::string window;
  bool operator==(const PrintControls&) const = default;
};
struct ExpectAlert {
  std::string text;
  bool operator==(const ExpectAlert&) const = default;
};
struct ExpectNoAlert {
  bool operator==(const ExpectNoAlert&) const = default;
};
struct ExpectText {
  ControlRef id;
  std::string text;
  std::string window;
  bool operator==(const ExpectText&) const = default;
};
struct ExpectChecked {
  ControlRef id;
  bool checked;
  std::string window;
  bool operator==(const ExpectChecked&) const = default;
};
struct ExpectWindow {
  std::string window;
  bool present;
  bool operator==(const ExpectWindow&) const = default;
};
struct ExpectCursor {
  viewer::PageCursor cursor;
  bool operator==(const ExpectCursor&) const = default;
};
struct ExpectMenuItem {
  std::string title;
  bool enabled;
  bool operator==(const ExpectMenuItem&) const = default;
};

using Action =
    std::variant<ShowPage, SetZoom, Click, ClickAt, Drag, ChooseMenuItem, PressToolButton,
                 PressControl, TypeText, PressKey, CloseWindow, AnswerConfirm, AnswerSaveAs, Save,
                 MoveInHistory, PrintWindows, PrintControls, ExpectAlert, ExpectNoAlert, ExpectText,
                 ExpectChecked, ExpectWindow, ExpectCursor, ExpectMenuItem>;

struct Command {
  int line;  // from 1
  Action action;
  bool operator==(const Command&) const = default;
};

struct SyntaxError {
  int line;
  std::string message;
  bool operator==(const SyntaxError&) const = default;
};

struct Script {
  std::vector<Command> commands;
  std::vector<SyntaxError> errors;  // every line that does not parse; none run when any
};

// Texts in the script are UTF-8.
Script parse(std::string_view source);

// Whether `source` can be a script at all: UTF-8 text without NUL or other control bytes than
// tab, line feed, carriage return and form feed.
bool isText(std::string_view source);

// Whether the script takes a change back or makes one again anywhere: only then does the document
// it runs on need a history of its changes.
bool movesInHistory(const Script& script);

}  // namespace script
