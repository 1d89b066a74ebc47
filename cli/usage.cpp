/*
 * Checks the raw arguments against the CLI11 command tree. unknownName takes the first plain word
 * at the top level as a subcommand and checks each option against the names of the command it
 * follows. A miss becomes a complaint naming the nearest known name by edit distance. showHelp
 * prints the formatter's help for the program or for one subcommand, and it reports an unknown
 * command with the same complaint.
 */
#include "usage.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "exit_codes.h"

namespace cli {
namespace {

// Levenshtein distance with one rolling row: row[j] holds the distance between the first i
// characters of a and the first j of b, and diagonal carries the previous row's value at j-1. For
// "rnu" and "run" the result is 2, since a swap counts as two substitutions.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> optionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const auto& name : option->get_lnames()) names.push_back("--" + name);
    for (const auto& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

bool isOption(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  // "-o" and "--json" count as options, while "-5", "-.5", a lone "-" and plain words do not.
  return !(arg[1] >= '0' && arg[1] <= '9') && arg[1] != '.';  // -5 is a number
}

// Where the user sees what `command` takes.
std::string helpFor(const CLI::App& command) {
  // The top-level app has no parent, so its complaint points to the program's own help.
  const CLI::App* parent = command.get_parent();
  return parent == nullptr ? "quillmark --help lists them"
                           : "quillmark help " + command.get_name() + " lists what it takes";
}

std::string complaint(std::string_view what, const std::string& name,
                      const std::vector<std::string>& known, const CLI::App& command) {
  std::string line = "unknown " + std::string(what) + " \"" + name + "\"";
  // A suggestion is added only when there are known names to choose from.
  if (!known.empty()) line += "; did you mean \"" + nearest(name, known) + "\"?";
  return line + " (" + helpFor(command) + ")";
}

std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> commands;
  for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
  return commands;
}

}  // namespace

std::string nearest(std::string_view name, std::span<const std::string> known) {
  // min_element keeps the first of equally near names, so a tie goes to the earlier entry. Each
  // comparison recomputes both distances.
  const auto best = std::min_element(known.begin(), known.end(), [&](const auto& a, const auto& b) {
    return editDistance(name, a) < editDistance(name, b);
  });
  return best == known.end() ? std::string() : *best;
}

std::optional<std::string> unknownName(const CLI::App& app, std::span<const std::string> args) {
  const CLI::App* command = &app;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return std::nullopt;  // what follows is operands
    if (isOption(arg)) {
      // "--port=80" is checked as "--port".
      const std::string name = arg.substr(0, arg.find('='));
      const auto known = optionNames(*command);
      if (std::find(known.begin(), known.end(), name) == known.end()) {
        return complaint("option", name, known, *command);
      }
      continue;
    }
    // Once a subcommand is chosen, later plain words are its operands and go unchecked; options
    // are still checked.
    if (command != &app) continue;
    const auto commands = commandNames(app);
    const auto found = std::find(commands.begin(), commands.end(), arg);
    if (found == commands.end()) return complaint("command", arg, commands, app);
    command = app.get_subcommand(arg);
  }
  return std::nullopt;
}

int showHelp(const CLI::App& app, const std::string& command, std::ostream& out,
             std::ostream& err) {
  if (command.empty()) {
    // The program's own help: App::help() would show the help command's, the one parsed.
    out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return kExitDone;
  }
  const auto commands = commandNames(app);
  if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
    err << "quillmark: " << complaint("command", command, commands, app) << "\n";
    return kExitUnusable;
  }
  const CLI::App* sub = app.get_subcommand(command);
  // Subcommand help is titled with the program and command names, e.g. "quillmark marks".
  out << app.get_formatter()->make_help(sub, app.get_name() + " " + command,
                                        CLI::AppFormatMode::Normal);
  return kExitDone;
}

}  // namespace cli
