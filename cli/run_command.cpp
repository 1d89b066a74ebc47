// `quillmark run`: a session script on a document, with the plug-in loaded from the plug-ins
// folder through its handshake, as the host loads it at start-up.
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "commands.h"
#include "exit_codes.h"
#include "script/runner.h"
#include "script/script.h"
#include "sdk/host_error.h"
#include "viewer/host.h"
#include "viewer/text.h"
#include "viewer/windows.h"

namespace cli {
namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::filesystem::path programFolder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : executable.parent_path();
}

std::filesystem::path defaultPlugInsFolder() { return programFolder() / "plugins"; }

int runScript(const RunRequest& request, std::ostream& out, std::ostream& err) {
  const std::string name = request.script.string();
  const auto source = readFile(request.script);
  if (!source) {
    err << "quillmark: cannot read the script " << viewer::printable(name) << '\n';
    return kExitUnusable;
  }
  // A run with its two files swapped, or any file that is not a script, is one mistake, not a
  // syntax error on every line of it.
  if (source->starts_with("%PDF-")) {
    err << "quillmark: " << name << " is a PDF, not a session script; the document comes first: "
        << "quillmark run DOCUMENT.pdf SCRIPT\n";
    return kExitUnusable;
  }
  if (!script::isText(*source)) {
    err << "quillmark: " << name << " is not a session script: a script is UTF-8 text\n";
    return kExitUnusable;
  }
  const script::Script parsed = script::parse(*source);
  if (!parsed.errors.empty()) {
    script::reportSyntaxErrors(parsed, name, err);
    return kExitUnusable;
  }
  if (request.output && sameFile(*request.output, request.document)) {
    err << "quillmark: -o " << viewer::printable(request.output->string())
        << " names the document itself; the document is written only by the script's save\n";
    return kExitUnusable;
  }

  viewer::Host host;
  if (const auto reason = host.loadPlugIn(request.plugIns)) {
    err << "quillmark: " << *reason << '\n';
    return kExitUnusable;
  }
  AVDoc doc = nullptr;
  try {
    doc = host.openDocument(request.document, script::movesInHistory(parsed)
                                                  ? viewer::Host::History::Kept
                                                  : viewer::Host::History::NotKept);
  } catch (const HostError& error) {
    err << "quillmark: " << viewer::printable(error.what()) << '\n';
    return kExitUnusable;
  }
  for (const auto& warning : host.warnings()) {
    err << "quillmark: warning: " << viewer::printable(warning) << '\n';
  }

  // A save after applied redactions whose written file failed its check is a run whose answer
  // is no, whoever saved: the script's own Save As or -o.
  const auto reportFailedChecks = [&]() {
    for (const auto& line : host.failedRedactionChecks()) {
      err << "quillmark: " << viewer::printable(viewer::windows::toUtf8(line)) << '\n';
    }
    return host.failedRedactionChecks().empty();
  };
  if (!script::run(parsed, name, host, out, err)) {
    reportFailedChecks();
    return kExitFailed;
  }
  if (request.output) {
    const std::size_t dialogsBefore = host.dialogs().size();
    try {
      host.saveAs(doc, *request.output);
    } catch (const HostError& error) {
      err << "quillmark: " << viewer::printable(error.what()) << '\n';
      return kExitFailed;
    }
    // What the save told the user (a signed document copied as a complete rewrite, the check of
    // applied redactions in the written file), written as the script's transcript writes them.
    const auto& dialogs = host.dialogs();
    for (std::size_t i = dialogsBefore; i < dialogs.size(); ++i) {
      const auto& dialog = dialogs[i];
      const bool isNote = dialog.kind == viewer::Host::Dialog::Kind::Note;
      if (!isNote && dialog.kind != viewer::Host::Dialog::Kind::Alert) continue;
      out << (isNote ? "note: " : "alert: ")
          << viewer::printable(viewer::windows::toUtf8(dialog.text)) << '\n';
    }
    out << "saved: " << viewer::printable(request.output->string()) << '\n';
  }
  return reportFailedChecks() ? kExitDone : kExitFailed;
}

}  // namespace cli
