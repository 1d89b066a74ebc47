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
};
struct SetZoom {
  int percent;
};
struct Click {
  bool right;
  int x, y;  // device pixels of the page view
};
struct ClickAt {
  bool right;
  double h, v;  // page points
};
struct Drag {
  int x1, y1, x2, y2;
};
struct ChooseMenuItem {
  std::string title;
};
struct PressToolButton {
  std::string helpText;
};
struct PressControl {
  int id;
  std::string window;
};
struct TypeText {
  int id;
  std::string text;
  std::string window;
};
struct PressKey {
  int virtualKey;
  bool shift;
  std::string window;
};
struct CloseWindow {
  std::string window;
};
struct AnswerConfirm {
  bool yes;
};
struct AnswerSaveAs {
  std::optional<std::string> path;  // none: cancel
};
struct Save {};
struct PrintWindows {};

struct ExpectAlert {
  std::string text;
};
struct ExpectNoAlert {};
struct ExpectText {
  int id;
  std::string text;
  std::string window;
};
struct ExpectChecked {
  int id;
  bool checked;
  std::string window;
};
struct ExpectWindow {
  std::string window;
  bool present;
};
struct ExpectCursor {
  viewer::PageCursor cursor;
};
struct ExpectMenuItem {
  std::string title;
  bool enabled;
};

using Action =
    std::variant<ShowPage, SetZoom, Click, ClickAt, Drag, ChooseMenuItem, PressToolButton,
                 PressControl, TypeText, PressKey, CloseWindow, AnswerConfirm, AnswerSaveAs, Save,
                 PrintWindows, ExpectAlert, ExpectNoAlert, ExpectText, ExpectChecked, ExpectWindow,
                 ExpectCursor, ExpectMenuItem>;

struct Command {
  int line;  // from 1
  Action action;
};

struct SyntaxError {
  int line;
  std::string message;
};

struct Script {
  std::vector<Command> commands;
  std::vector<SyntaxError> errors;  // every line that does not parse; none run when any
};

// Texts in the script are UTF-8.
Script parse(std::string_view source);

}  // namespace script
