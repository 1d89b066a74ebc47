// `quillmark words`: the words of a page with their boxes in page space, so that a user can
// write click-at lines for their own PDF.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "commands.h"
#include "exit_codes.h"
#include "progress.h"
#include "sdk/host_error.h"
#include "viewer/words_report.h"

namespace cli {
namespace {

std::string formatPoint(double x, double y) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f %.2f", x, y);
  return buffer;
}

void printJson(const std::filesystem::path& pdf, const viewer::PageWords& page, std::ostream& out) {
  nlohmann::ordered_json words = nlohmann::ordered_json::array();
  for (const auto& word : page.words) {
    nlohmann::ordered_json entry = {{"text", word.text}, {"box", word.box}};
    entry["recognised"] = word.confidence.has_value();
    if (word.confidence) entry["confidence"] = std::round(*word.confidence * 10) / 10;
    words.push_back(std::move(entry));
  }
  const nlohmann::ordered_json doc = {{"file", pdf.string()},    {"page", page.page},
                                      {"pages", page.pageCount}, {"page_box", page.pageBox},
                                      {"turn", page.turn},       {"words", words}};
  out << doc.dump(2) << '\n';
}

// One word a line: its box's left and bottom, right and top, then the middle a click-at takes.
void printText(const std::filesystem::path& pdf, const viewer::PageWords& page, std::ostream& out) {
  const auto& b = page.pageBox;
  const auto recognised = std::count_if(page.words.begin(), page.words.end(),
                                        [](const auto& word) { return word.confidence; });
  out << pdf.string() << ": page " << page.page << " of " << page.pageCount << ", "
      << page.words.size() << (page.words.size() == 1 ? " word" : " words");
  if (recognised > 0) out << " (" << recognised << " recognised on the scan)";
  out << ", page box " << formatPoint(b[0], b[1]) << ' ' << formatPoint(b[2], b[3]);
  // Marks are laid out as the page is seen; the boxes below are in the page's own space.
  if (page.turn != 0) out << ", shown turned " << page.turn << " degrees clockwise";
  out << '\n';
  for (const auto& word : page.words) {
    const auto& w = word.box;
    out << "  " << formatPoint(w[0], w[1]) << ' ' << formatPoint(w[2], w[3]) << "  click-at "
        << formatPoint((w[0] + w[2]) / 2, (w[1] + w[3]) / 2) << "  " << word.text;
    if (word.confidence) out << "  (recognised, " << std::lround(*word.confidence) << "% sure)";
    out << '\n';
  }
}

}  // namespace

int runWords(const std::filesystem::path& pdf, int page, const std::string& language, bool json,
             std::ostream& out, std::ostream& err) {
  viewer::PageWords words;
  TerminalProgress progress;
  viewer::Recognition recognition{
      language, [&](int started) {
        if (started == 0) return progress.clear();
        progress.show("Recognising text on page " + std::to_string(started) + "\u2026");
      }};
  try {
    words = viewer::readWords(pdf, page, recognition);
  } catch (const HostError& e) {
    err << "quillmark: " << e.what() << '\n';
    return kExitUnusable;
  }
  // The page's text is listed still; what could not be read on its scan is told beside it.
  if (!words.recognitionProblem.empty()) err << "quillmark: " << words.recognitionProblem << '\n';
  if (json) {
    printJson(pdf, words, out);
  } else {
    printText(pdf, words, out);
  }
  return kExitDone;
}

}  // namespace cli
