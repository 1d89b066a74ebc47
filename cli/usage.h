// Usage mistakes named the way a user can mend them: an unknown subcommand or option with the
// nearest one the command line knows.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// The one-line complaint about the first unknown subcommand or option in `args` (the arguments
// after the program's name), or none when every one is known to `app`.
std::optional<std::string> unknownName(const CLI::App& app, std::span<const std::string> args);

// Of `known`, the one fewest edits away from `name`.
std::string nearest(std::string_view name, std::span<const std::string> known);

}  // namespace cli
