// The quillmark subcommands. Each answers the process exit code: 0 done, 1 a failed check,
// 2 a usage error or a file that cannot be used.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace cli {

int runMarks(const std::filesystem::path& pdf, bool json, std::ostream& out, std::ostream& err);
// The words of page `page` (from 1) with their boxes in page space.
int runWords(const std::filesystem::path& pdf, int page, bool json, std::ostream& out,
             std::ostream& err);
int runSample(const std::filesystem::path& out, std::ostream& err);
int runLedger(const std::filesystem::path& out, int pages, std::ostream& err);
struct RunRequest {
  std::filesystem::path document;
  std::filesystem::path script;
  std::optional<std::filesystem::path> output;
  std::filesystem::path plugIns;
};
// The plug-ins folder beside the executable.
std::filesystem::path defaultPlugInsFolder();
int runScript(const RunRequest& request, std::ostream& out, std::ostream& err);

}  // namespace cli
