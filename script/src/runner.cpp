/*
 * Plays a parsed script against a viewer::Host as a series of user gestures and checks, writing a
 * transcript of the dialogs the host showed and stopping at the first command that fails. run
 * refuses any script with syntax errors, then visits each command with a single Session. The
 * Session maps each action to host or window calls and throws Stop when a check fails or a gesture
 * cannot be made. It keeps the state that links commands: how many alerts have been checked, how
 * many dialogs have been written, and where the last click or drag left the pointer.
 */
#include "script/runner.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "sdk/host_error.h"
#include "viewer/text.h"
#include "viewer/windows.h"

namespace script {
namespace {

// The menu and expect enabled/disabled commands find items only in this menu.
constexpr std::string_view kPlugInMenu = "Quillmark";

// Why a run stops: a failed check or a gesture that cannot be made.
class Stop : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text as the script would write it.
std::string asWritten(std::string_view text) {
  // Backslashes and quotes are escaped, and line breaks are written as \n or \r, so a multi-line
  // text stays on one line of a message.
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    if (c == '\n') {
      result += "\\n";
    } else if (c == '\r') {
      result += "\\r";
    } else {
      result += c;
    }
  }
  return result + "\"";
}

std::string withoutCarriageReturns(std::string text) {
  // Lets a script's \n match a line break that a control holds as CR LF: "a\r\nb" compares as
  // "a\nb".
  std::erase(text, '\r');
  return text;
}

// A coordinate as the script would write it: no trailing zeros.
std::string number(double value) {
  // Default stream formatting writes 72.5 as 72.5 and 100.0 as 100.
  std::ostringstream text;
  text << value;
  return text.str();
}

// One Session serves the whole run, because its counters and pointer_ carry over from one command
// to the next. Each operator() makes one gesture or check and throws Stop when it cannot.
class Session {
 public:
  Session(viewer::Host& host, std::ostream& out) : host_(host), out_(out) {}

  // Scripts count pages from 1 and the host from 0, so page 3 shows index 2.
  void operator()(const ShowPage& command) { host_.showPage(view(), command.page - 1); }
  void operator()(const SetZoom& command) { host_.setZoom(view(), command.percent); }

  void operator()(const Click& command) {
    requireOnPage(command.x, command.y, [&] {
      return "the point " + std::to_string(command.x) + ", " + std::to_string(command.y);
    });
    clickAt(command.right, static_cast<AVDevCoord>(command.x), static_cast<AVDevCoord>(command.y));
  }

  void operator()(const ClickAt& command) {
    // Page points are converted to device pixels of the current view first, so the on-page check
    // and the click use where that point lies at the current page and zoom.
    const AVDevPoint device =
        host_.pageToDevice(view(), {RealToFixed(command.h), RealToFixed(command.v)});
    requireOnPage(device.x, device.y,
                  [&] { return "the page point " + number(command.h) + ", " + number(command.v); });
    clickAt(command.right, device.x, device.y);
  }

  // The host's drag returns the queued end to whichever handler asks for it during the press.
  void operator()(const Drag& command) {
    requireOnPage(command.x1, command.y1, [&] {
      return "the point " + std::to_string(command.x1) + ", " + std::to_string(command.y1);
    });
    const AVDevPoint end{static_cast<AVDevCoord>(command.x2), static_cast<AVDevCoord>(command.y2)};
    // The end is queued before the press that starts the drag and discarded after it, so an end no
    // handler asked for is not left for a later press.
    host_.answerNextDrag(end);
    clickAt(false, static_cast<AVDevCoord>(command.x1), static_cast<AVDevCoord>(command.y1));
    host_.discardDragAnswers();
    // The pointer ends where the drag let go, not at the start where clickAt put it; expect cursor
    // looks there.
    pointer_ = end;
  }

  void operator()(const ChooseMenuItem& command) {
    const auto item = menuItem(command.title);
    if (!item.enabled) throw Stop("the menu item " + asWritten(command.title) + " is disabled");
    // The host's own title is passed, not the script's UTF-8 text.
    host_.chooseMenuItem(item.title);
  }

  void operator()(const PressToolButton& command) {
    for (const auto& button : host_.toolButtons()) {
      // Tooltips are compared after conversion to UTF-8, and the first match is pressed with the
      // host's own text.
      if (viewer::windows::toUtf8(button.helpText) == command.helpText) {
        host_.pressButton(button.helpText);
        return;
      }
    }
    throw Stop("there is no toolbar button " + asWritten(command.helpText));
  }

  void operator()(const PressControl& command) {
    const auto found = window(command.window);
    const int id = controlId(found, command.id);
    check(viewer::windows::press(found, id), found, id, "is hidden or disabled");
  }

  void operator()(const TypeText& command) {
    const auto found = window(command.window);
    const int id = controlId(found, command.id);
    check(viewer::windows::type(found, id, command.text), found, id, "is hidden or disabled");
  }

  void operator()(const PressKey& command) {
    const auto found = window(command.window);
    check(viewer::windows::pressKey(found, command.virtualKey, command.shift), found, std::nullopt,
          "is hidden or disabled");
  }

  void operator()(const CloseWindow& command) {
    const auto found = window(command.window);
    check(viewer::windows::clickCloseBox(found), found, std::nullopt,
          "has no close box or is disabled");
  }

  // Nothing is written here; the dialog this answers appears in the transcript once the host shows
  // it.
  void operator()(const AnswerConfirm& command) { host_.answerNextConfirm(command.yes); }

  void operator()(const AnswerSaveAs& command) {
    if (command.path) {
      host_.answerNextSaveAs(std::filesystem::path(*command.path));
    } else {
      host_.answerNextSaveAs(std::nullopt);
    }
  }

  void operator()(const Save&) {
    const AVDoc doc = document();
    host_.save(doc);
    out_ << "saved: " << viewer::printable(host_.documentPath(doc).string()) << '\n';
  }

  void operator()(const MoveInHistory& command) {
    const AVDoc doc = document();
    const bool moved = command.back ? host_.undo(doc) : host_.redo(doc);
    const char* const verb = command.back ? "undo" : "redo";
    // Undo or redo with nothing to move over is written to the transcript but does not stop the
    // run.
    out_ << verb << ": "
         << (moved ? "done" : (command.back ? "nothing to undo" : "nothing to redo")) << '\n';
  }

  void operator()(const PrintWindows&) {
    out_ << "windows: " << viewer::windows::snapshotJson() << '\n';
  }

  void operator()(const PrintControls& command) {
    const auto found = window(command.window);
    std::string line;
    for (const auto& control : viewer::windows::controlNames(found)) {
      // Builds a list such as "OK" 1, "Cancel" 2 after the window's quoted title.
      line +=
          (line.empty() ? "" : ", ") + asWritten(control.name) + " " + std::to_string(control.id);
    }
    out_ << "controls: " << asWritten(viewer::windows::title(found)) << ": " << line << '\n';
  }

  void operator()(const ExpectAlert& command) {
    const auto& alerts = host_.alerts();
    // alertsChecked_ walks the host's alerts in order, and each alert is matched once. After two
    // alerts, two expect alert commands match them in turn, and a third finds no alert.
    if (alertsChecked_ == alerts.size()) {
      throw Stop("expected the alert " + asWritten(command.text) + ", found no alert");
    }
    const std::string shown = viewer::windows::toUtf8(alerts[alertsChecked_++]);
    if (shown != command.text) {
      throw Stop("expected the alert " + asWritten(command.text) + ", found " + asWritten(shown));
    }
  }

  void operator()(const ExpectNoAlert&) {
    const auto& alerts = host_.alerts();
    // Unlike expect alert, this advances nothing; it fails while any alert shown so far is still
    // unchecked.
    if (alertsChecked_ < alerts.size()) {
      throw Stop("expected no alert, found " +
                 asWritten(viewer::windows::toUtf8(alerts[alertsChecked_])));
    }
  }

  void operator()(const ExpectText& command) {
    const auto found = window(command.window);
    const int id = controlId(found, command.id);
    const auto text = viewer::windows::controlText(found, id);
    // No text means the window has no control with this ID.
    if (!text) throw Stop(noControl(found, id));
    const std::string shown = withoutCarriageReturns(*text);
    if (shown != command.text) {
      throw Stop("expected control " + std::to_string(id) + " of " +
                 asWritten(viewer::windows::title(found)) + " to read " + asWritten(command.text) +
                 ", found " + asWritten(shown));
    }
  }

  void operator()(const ExpectChecked& command) {
    const auto found = window(command.window);
    const int id = controlId(found, command.id);
    const auto checked = viewer::windows::isChecked(found, id);
    if (!checked) throw Stop(noControl(found, id));
    if (*checked != command.checked) {
      throw Stop("expected control " + std::to_string(id) + " of " +
                 asWritten(viewer::windows::title(found)) + " to be " +
                 checkedWord(command.checked) + ", found it " + checkedWord(*checked));
    }
  }

  void operator()(const ExpectWindow& command) {
    const auto found = viewer::windows::find(command.window);
    if (command.present && !found) {
      throw Stop("expected a window " + asWritten(command.window) + ", found none");
    }
    if (!command.present && found) {
      throw Stop("expected no window " + asWritten(command.window) + ", found " +
                 asWritten(viewer::windows::title(*found)));
    }
  }

  void operator()(const ExpectCursor& command) {
    // The cursor is asked for at the last click or drag point; before any click or drag, that is
    // 0, 0.
    const auto shown = host_.cursorAt(view(), pointer_.x, pointer_.y);
    if (shown != command.cursor) {
      throw Stop("expected the " + std::string(viewer::pageCursorName(command.cursor)) +
                 " cursor over the page, found " + std::string(viewer::pageCursorName(shown)));
    }
  }

  void operator()(const ExpectMenuItem& command) {
    const auto item = menuItem(command.title);
    if (item.enabled != command.enabled) {
      throw Stop("expected the menu item " + asWritten(command.title) + " to be " +
                 enabledWord(command.enabled) + ", found it " + enabledWord(item.enabled));
    }
  }

  // Writes what the host showed since the last call, in the order it showed it.
  void writeTranscript() {
    const auto& dialogs = host_.dialogs();
    // dialogsWritten_ marks how far the host's dialog list has been written, so each dialog
    // appears once, in the order it was shown.
    for (; dialogsWritten_ < dialogs.size(); ++dialogsWritten_) {
      const auto& dialog = dialogs[dialogsWritten_];
      switch (dialog.kind) {
        case viewer::Host::Dialog::Kind::Alert:
          out_ << "alert: " << viewer::windows::toUtf8(dialog.text) << '\n';
          break;
        case viewer::Host::Dialog::Kind::Confirm:
          out_ << "confirm: " << viewer::windows::toUtf8(dialog.text) << " -> "
               << (dialog.answer ? "yes" : "no") << '\n';
          break;
        case viewer::Host::Dialog::Kind::SaveAs:
          // A save-as without an answer is written as cancelled instead of a path.
          out_ << "save-as: " << (dialog.answer ? dialog.target.string() : "cancelled") << '\n';
          break;
        case viewer::Host::Dialog::Kind::Note:
          out_ << "note: " << viewer::windows::toUtf8(dialog.text) << '\n';
          break;
      }
    }
  }

 private:
  static std::string checkedWord(bool checked) { return checked ? "checked" : "unchecked"; }
  static std::string enabledWord(bool enabled) { return enabled ? "enabled" : "disabled"; }

  AVDoc document() const {
    const AVDoc doc = host_.activeDocument();
    // Every page gesture gets its view through here, so with no active document it stops the run
    // instead of reaching the host.
    if (doc == nullptr) throw Stop("no document is open");
    return doc;
  }

  AVPageView view() const { return host_.pageView(document()); }

  // A press off the shown page reaches no handler, so a script that asks for one cannot be made.
  // `describe` names the point for the message; it runs only when the point is off the page, as
  // a click is the most frequent command of a long script.
  template <class Describe>
  void requireOnPage(int x, int y, Describe&& describe) const {
    // The casts keep the value, because the parser limits coordinates to AVDevCoord's range.
    if (!host_.isOnPage(view(), static_cast<AVDevCoord>(x), static_cast<AVDevCoord>(y))) {
      throw Stop(describe() + " is off the shown page");
    }
  }

  void clickAt(bool right, AVDevCoord x, AVDevCoord y) {
    const AVPageView shown = view();
    pointer_ = {x, y};
    if (right) {
      host_.rightClick(shown, x, y);
    } else {
      host_.click(shown, x, y);
    }
  }

  viewer::Host::MenuItemInfo menuItem(const std::string& title) {
    for (auto& item : host_.menuItems()) {
      // Only items of the plug-in's menu count, and the first one whose UTF-8 title matches is
      // taken.
      if (item.menu == kPlugInMenu && viewer::windows::toUtf8(item.title) == title) return item;
    }
    throw Stop("there is no item " + asWritten(title) + " in the " + std::string(kPlugInMenu) +
               " menu");
  }

  static viewer::windows::TopLevel window(const std::string& title) {
    auto found = viewer::windows::find(title);
    if (!found) throw Stop("there is no window " + asWritten(title));
    return *found;
  }

  // A control named by its ID is taken as it is; a name must be one the window shows.
  static int controlId(viewer::windows::TopLevel window, const ControlRef& control) {
    // An ID is not checked against the window here; a missing one shows up later as NoControl or
    // as a missing text or check state.
    if (const int* id = std::get_if<int>(&control)) return *id;
    const std::string& name = std::get<std::string>(control);
    if (const auto id = viewer::windows::controlNamed(window, name)) return *id;
    std::string known;
    // The error lists every name the window offers, so the script's author can pick the right one.
    for (const auto& named : viewer::windows::controlNames(window)) {
      known += (known.empty() ? "" : ", ") + asWritten(named.name);
    }
    throw Stop(asWritten(viewer::windows::title(window)) + " has no control named " +
               asWritten(name) +
               (known.empty() ? "; it has no named controls" : "; its controls are " + known));
  }

  static std::string noControl(viewer::windows::TopLevel window, int id) {
    return asWritten(viewer::windows::title(window)) + " has no control " + std::to_string(id);
  }

  // Stops the run unless the gesture was made. `id` names the control it was aimed at, if any.
  static void check(viewer::windows::Outcome outcome, viewer::windows::TopLevel window,
                    std::optional<int> id, std::string_view refused) {
    using viewer::windows::Outcome;
    if (outcome == Outcome::Done) return;
    // NoWindow is handled before target is built, because building target reads the window's
    // title.
    if (outcome == Outcome::NoWindow) throw Stop("the window is gone");
    const std::string target = (id ? "control " + std::to_string(*id) + " of " : std::string()) +
                               asWritten(viewer::windows::title(window));
    switch (outcome) {
      // Done and NoWindow have already returned or thrown above, so these cases are not reached.
      case Outcome::Done:
      case Outcome::NoWindow:
        return;
      case Outcome::NoControl:
        // With no id, the message names control 0.
        throw Stop(noControl(window, id.value_or(0)));
      case Outcome::Refused:
        throw Stop(target + " " + std::string(refused));
      case Outcome::NotAnEdit:
        throw Stop(target + " is not an edit");
      case Outcome::Unencodable:
        throw Stop("the text has a character that Windows-1252 cannot hold");
    }
  }

  viewer::Host& host_;
  std::ostream& out_;
  // How many of the host's alerts expect alert has matched so far; the next one checked is at this
  // index.
  std::size_t alertsChecked_ = 0;
  std::size_t dialogsWritten_ = 0;
  AVDevPoint pointer_{0, 0};  // where the last click or drag left the mouse
};

}  // namespace

void reportSyntaxErrors(const Script& script, std::string_view name, std::ostream& err) {
  for (const auto& error : script.errors) {
    err << name << ':' << error.line << ": " << error.message << '\n';
  }
}

bool run(const Script& script, std::string_view name, viewer::Host& host, std::ostream& out,
         std::ostream& err) {
  // A script with any syntax error runs no command at all, and every one of its errors is
  // reported.
  if (!script.errors.empty()) {
    reportSyntaxErrors(script, name, err);
    return false;
  }
  Session session(host, out);
  // Dialogs the host showed before the first command are written first.
  session.writeTranscript();
  for (const auto& command : script.commands) {
    try {
      std::visit(session, command.action);
      session.writeTranscript();
    } catch (const std::exception& error) {
      // The dialogs raised by the failing command are written before the error. out is flushed so
      // the transcript comes before the error when both streams go to one terminal.
      session.writeTranscript();
      out.flush();
      // printable keeps the script's name and the message on one line.
      err << viewer::printable(name) << ':' << command.line << ": "
          << viewer::printable(error.what()) << '\n';
      return false;
    }
  }
  return true;
}

}  // namespace script
