// The quillmark subcommands. Each answers the process exit code (exit_codes.h).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

int runMarks(const std::filesystem::path& pdf, bool json, std::ostream& out, std::ostream& err);
// The words of page `page` (from 1) with their boxes in page space; a scanned page is read in
// `language`.
int runWords(const std::filesystem::path& pdf, int page, const std::string& language, bool json,
             std::ostream& out, std::ostream& err);
struct OcrRequest {
  std::filesystem::path source;
  std::filesystem::path target;
  int firstPage = 1;  // from 1
  int lastPage = 0;   // 0: the last page
  std::string language = "eng";
};
// Pages "A-B" or "A" (from 1) as a first and last page; none when the text is neither.
std::optional<std::pair<int, int>> parsePageRange(const std::string& text);
// A copy of the PDF with the words read on its scanned pages as invisible text.
int runOcr(const OcrRequest& request, std::ostream& out, std::ostream& err);
// What lies inside the file's redaction marks, or inside the regions given (PAGE LEFT BOTTOM
// RIGHT TOP each, pages from 1) in a file already redacted: exit 1 when anything does.
int runCheckRedactions(const std::filesystem::path& pdf, const std::vector<double>& regions,
                       std::ostream& out, std::ostream& err);
enum class SampleKind { Workpaper, Markup, Turned, Secrets };
int runSample(const std::filesystem::path& out, SampleKind kind, std::ostream& err);
int runLedger(const std::filesystem::path& out, int pages, std::ostream& err);
struct RunRequest {
  std::filesystem::path document;
  std::filesystem::path script;
  std::optional<std::filesystem::path> output;
  std::filesystem::path plugIns;
};
// The folder the quillmark program is in.
std::filesystem::path programFolder();
// The plug-ins folder beside the executable.
std::filesystem::path defaultPlugInsFolder();
int runScript(const RunRequest& request, std::ostream& out, std::ostream& err);
struct OpenRequest {
  std::vector<std::filesystem::path> documents;
  std::filesystem::path plugIns;
  int port = 0;
};
// Serves the workbench on 127.0.0.1 until the page's Quit, Ctrl-C or SIGTERM.
int runOpen(const OpenRequest& request, std::ostream& out, std::ostream& err);

}  // namespace cli
