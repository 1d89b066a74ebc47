// Usage mistakes named the way a user can mend them: an unknown subcommand or option with the
// nearest one the command line knows.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// The one-line complaint about the first unknown subcommand or option in `args` (the arguments
// after the program's name), or none when every one is known to `app`. An option is weighed
// against what the command it follows takes, and the complaint says where to see that.
std::optional<std::string> unknownName(const CLI::App& app, std::span<const std::string> args);

// Of `known`, the one fewest edits away from `name`.
std::string nearest(std::string_view name, std::span<const std::string> known);

// `quillmark help [COMMAND]`: the program's help, or the command's; an unknown command is a usage
// error with the nearest one named.
int showHelp(const CLI::App& app, const std::string& command, std::ostream& out, std::ostream& err);

}  // namespace cli
