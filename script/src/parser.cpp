/*
 * Turns a script's text into commands one line at a time, keeping a syntax error for each line
 * that fails, so the whole script is judged before any of it runs. parse splits the text into
 * lines and skips blanks and comments. parseLine checks the line's UTF-8, tokenizes it and hands
 * the verb to parseCommand, which reads the operands through Operands and builds one Action.
 * operands.end then refuses leftover tokens. Ranges, key names, cursor names and encodability are
 * checked here, so such mistakes are reported before the run.
 */
#include <algorithm>
#include <limits>

#include "lexer.h"
#include "script/script.h"
#include "viewer/text.h"
#include "viewer/windows.h"

namespace script {
namespace {

using detail::LineError;
using detail::Operands;

// Device coordinates are 16-bit; page points are 16.16 fixed numbers.
constexpr int kMaxCoordinate = std::numeric_limits<AVDevCoord>::max();
constexpr int kMinCoordinate = std::numeric_limits<AVDevCoord>::min();
constexpr double kMaxPagePoint = 32767;
constexpr int kMaxCount = 1'000'000;
constexpr int kMaxControlId = 0xFFFF;  // a command carries the ID in a 16-bit word

struct NamedKey {
  std::string_view name;
  int virtualKey;
};
// Key names the key command accepts besides a number; a match must be exact, case included.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Backspace", VK_BACK}, {"Delete", VK_DELETE}};

int coordinate(Operands& operands, std::string_view what) {
  return operands.integer(what, kMinCoordinate, kMaxCoordinate);
}

// A control ID, or a control's name in quotes.
ControlRef control(Operands& operands) {
  // A quoted operand is a name; anything else must be a number from 0 to 0xFFFF, so a bare OK is
  // refused as not a whole number.
  if (operands.nextIsQuoted()) return operands.nonEmptyQuoted("a control's name");
  return operands.integer("a control ID or name", 0, kMaxControlId);
}

std::string inWindow(Operands& operands) {
  operands.expectWord("in");
  return operands.nonEmptyQuoted("a window title");
}

int virtualKey(Operands& operands) {
  const std::string word = operands.bareWord("a key");
  for (const auto& key : kNamedKeys) {
    if (word == key.name) return key.virtualKey;
  }
  // Only a word that starts with a digit reaches the number parser, so an unknown name such as Tab
  // gets the list of known keys. "0x41" starts with 0 and is read as 65.
  if (word.empty() || word[0] < '0' || word[0] > '9') {
    throw LineError("unknown key " + detail::quote(word) +
                    " (a virtual-key number or one of Enter, Esc, Backspace, Delete)");
  }
  return detail::wholeNumber({word, false}, "a virtual-key number", 1, 254);
}

viewer::PageCursor cursorNamed(const std::string& name) {
  if (const auto cursor = viewer::pageCursorNamed(name)) return *cursor;
  throw LineError("unknown cursor " + detail::quote(name) + " (cross, no, host or arrow)");
}

Action parseExpect(Operands& operands) {
  const std::string what = operands.bareWord(
      "what to expect (alert, no-alert, text, checked, unchecked, window, no-window, cursor, "
      "enabled or disabled)");
  // The alert's text may be empty, unlike window and menu titles, which must have at least one
  // character.
  if (what == "alert") return ExpectAlert{operands.quoted("the alert's text")};
  if (what == "no-alert") return ExpectNoAlert{};
  if (what == "text") {
    ControlRef id = control(operands);
    std::string text = operands.quoted("the control's text");
    return ExpectText{std::move(id), std::move(text), inWindow(operands)};
  }
  if (what == "checked" || what == "unchecked") {
    ControlRef id = control(operands);
    return ExpectChecked{std::move(id), what == "checked", inWindow(operands)};
  }
  if (what == "window" || what == "no-window") {
    return ExpectWindow{operands.nonEmptyQuoted("a window title"), what == "window"};
  }
  if (what == "cursor") return ExpectCursor{cursorNamed(operands.bareWord("a cursor"))};
  if (what == "enabled" || what == "disabled") {
    return ExpectMenuItem{operands.nonEmptyQuoted("a menu item's title"), what == "enabled"};
  }
  throw LineError("unknown check " + detail::quote("expect " + what));
}

Action parseCommand(const std::string& verb, Operands& operands) {
  if (verb == "page") return ShowPage{operands.integer("a page number", 1, kMaxCount)};
  if (verb == "zoom")
    return SetZoom{
        operands.integer("a zoom percentage", viewer::Host::kMinZoom, viewer::Host::kMaxZoom)};
  if (verb == "click" || verb == "right-click") {
    // X is read into a local before Y so operands are taken in the order written, and a missing X
    // is reported before a missing Y.
    const int x = coordinate(operands, "X");
    return Click{verb == "right-click", x, coordinate(operands, "Y")};
  }
  if (verb == "click-at" || verb == "right-click-at") {
    const double h = operands.number("H", kMaxPagePoint);
    return ClickAt{verb == "right-click-at", h, operands.number("V", kMaxPagePoint)};
  }
  if (verb == "drag") {
    const int x1 = coordinate(operands, "X1");
    const int y1 = coordinate(operands, "Y1");
    const int x2 = coordinate(operands, "X2");
    return Drag{x1, y1, x2, coordinate(operands, "Y2")};
  }
  if (verb == "menu") return ChooseMenuItem{operands.nonEmptyQuoted("a menu item's title")};
  if (verb == "toolbar") return PressToolButton{operands.nonEmptyQuoted("a button's tooltip")};
  if (verb == "press") {
    ControlRef id = control(operands);
    return PressControl{std::move(id), inWindow(operands)};
  }
  if (verb == "type") {
    ControlRef id = control(operands);
    std::string text = operands.quoted("the text to type");
    // Text that Windows-1252 cannot encode is refused at parse time rather than when the run
    // reaches this command.
    if (!viewer::windows::toHostText(text)) {
      throw LineError("the text to type has a character that Windows-1252 cannot hold");
    }
    return TypeText{std::move(id), std::move(text), inWindow(operands)};
  }
  if (verb == "key") {
    const int key = virtualKey(operands);
    // shift is optional and sits between the key and "in", as in: key Enter shift in "Find".
    const bool shift = operands.takeWord("shift");
    return PressKey{key, shift, inWindow(operands)};
  }
  if (verb == "close") return CloseWindow{operands.nonEmptyQuoted("a window title")};
  if (verb == "answer") {
    const std::string answer = operands.bareWord("yes or no");
    if (answer != "yes" && answer != "no") {
      throw LineError("expected yes or no, found " + detail::quote(answer));
    }
    return AnswerConfirm{answer == "yes"};
  }
  if (verb == "save-as") {
    // Only the bare word cancels: save-as "cancel" is a path named cancel, since takeWord ignores
    // quoted tokens.
    if (operands.takeWord("cancel")) return AnswerSaveAs{std::nullopt};
    return AnswerSaveAs{operands.wordOrQuoted("a path or cancel")};
  }
  if (verb == "save") return Save{};
  if (verb == "undo") return MoveInHistory{true};
  if (verb == "redo") return MoveInHistory{false};
  if (verb == "print-windows") return PrintWindows{};
  if (verb == "print-controls") return PrintControls{operands.nonEmptyQuoted("a window title")};
  if (verb == "expect") return parseExpect(operands);
  throw LineError("unknown command " + detail::quote(verb));
}

Action parseLine(std::string_view line) {
  if (!viewer::isValidUtf8(line)) throw LineError("the line is not valid UTF-8");
  std::vector<detail::Token> tokens = detail::tokenize(line);
  // tokens is never empty here, because parse skips lines of blanks before calling this.
  if (tokens.front().quoted) throw LineError("a line starts with a command, not a string");
  const std::string verb = tokens.front().text;
  Operands operands(std::move(tokens), verb);
  Action action = parseCommand(verb, operands);
  // Leftover tokens make the whole line an error even when the command itself parsed.
  operands.end();
  return action;
}

bool isBlankOrComment(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  // Only a line whose first non-blank character is # is a comment; a # later in a line is an
  // ordinary token.
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

bool isText(std::string_view source) {
  const bool controls = std::any_of(source.begin(), source.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return (byte < 0x20 && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\f') || byte == 0x7F;
  });
  return !controls && viewer::isValidUtf8(source);
}

bool movesInHistory(const Script& script) {
  return std::any_of(script.commands.begin(), script.commands.end(), [](const Command& command) {
    return std::holds_alternative<MoveInHistory>(command.action);
  });
}

Script parse(std::string_view source) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A leading UTF-8 byte order mark is dropped so it does not become part of the first verb.
  if (source.starts_with(kByteOrderMark)) source.remove_prefix(kByteOrderMark.size());
  Script script;
  // A command a line, at most: the list is not moved as it grows.
  script.commands.reserve(static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) +
                          1);
  // Line numbers count every line, blank and comment lines included, so messages point at the line
  // as it appears in the file.
  int number = 0;
  while (!source.empty()) {
    const auto newline = source.find('\n');
    std::string_view line = source.substr(0, newline);
    // The last line needs no newline, and a trailing newline ends the loop without adding an empty
    // line.
    source.remove_prefix(newline == std::string_view::npos ? source.size() : newline + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (isBlankOrComment(line)) continue;
    try {
      script.commands.push_back({number, parseLine(line)});
    } catch (const LineError& error) {
      // Parsing goes on after an error, so every bad line is reported at once.
      script.errors.push_back({number, error.what()});
    }
  }
  return script;
}

}  // namespace script
