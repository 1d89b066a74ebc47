// The process exit codes of every quillmark subcommand, named once.
#pragma once

namespace cli {

// Done as asked.
inline constexpr int kExitDone = 0;
// The work ran but its answer is no: a check found something, a script's check failed or it
// stopped.
inline constexpr int kExitFailed = 1;
// Nothing was done: a usage error, or a file that cannot be used.
inline constexpr int kExitUnusable = 2;

}  // namespace cli
