// `quillmark ocr`: a copy of a scanned PDF with what recognition reads on its pages as invisible
// text, appended to the original bytes.
#include <ostream>
#include <string_view>

#include "commands.h"
#include "exit_codes.h"
#include "progress.h"
#include "sdk/host_error.h"
#include "viewer/text_layer.h"

namespace cli {

// Parses "N" or "N-M" into a first and last page. A single number gives the same page twice: "7"
// yields 7 to 7, and "3-9" yields 3 to 9.
std::optional<std::pair<int, int>> parsePageRange(const std::string& text) {
  const auto number = [](std::string_view digits) -> std::optional<int> {
    // At most six digits keeps the value below 1,000,000, so the int cannot overflow. An empty
    // part, zero, signs and any other character are refused.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1) return std::nullopt;
    return value;
  };
  const std::string_view all(text);
  const auto dash = all.find('-');
  const auto first = number(all.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : number(all.substr(dash + 1));
  // A reversed range such as "9-3" is refused. So is "1-2-3", because "2-3" fails the digit check.
  if (!first || !last || *last < *first) return std::nullopt;
  return std::pair{*first, *last};
}

int runOcr(const OcrRequest& request, std::ostream& out, std::ostream& err) {
  TerminalProgress progress;
  viewer::TextLayerRequest job{request.source,   request.target,   request.firstPage,
                               request.lastPage, request.language, {}};
  // The line shows done + 1 of total, so with done at 0 and total 4 it reads "1 of 4".
  job.progress = [&](int page, int done, int total) {
    progress.show("Recognising text on page " + std::to_string(page) + " (" +
                  std::to_string(done + 1) + " of " + std::to_string(total) + ")\u2026");
  };
  viewer::TextLayerOutcome outcome;
  try {
    outcome = viewer::writeTextLayer(job);
  } catch (const HostError& e) {
    // The progress line is cleared before the error, so the message does not land on top of the
    // half-drawn line.
    progress.clear();
    err << "quillmark: " << e.what() << '\n';
    return kExitUnusable;
  }
  progress.clear();
  out << request.target.string() << ": " << outcome.words
      << (outcome.words == 1 ? " word" : " words") << " recognised on " << outcome.pagesRead
      << " of " << outcome.pages << (outcome.pages == 1 ? " page" : " pages");
  if (outcome.pagesRead < outcome.pages) out << " (the others have their text already)";
  out << '\n';
  if (outcome.rewritten) {
    out << "The copy is a complete rewrite because " << outcome.reason;
    // The note about signatures is added only when the copy was rewritten and the outcome counts
    // at least one signature.
    if (outcome.signatures > 0) out << "; its signatures no longer verify";
    out << ".\n";
  }
  return kExitDone;
}

}  // namespace cli
