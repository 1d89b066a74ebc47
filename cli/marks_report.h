// Reads back the marks Quillmark wrote into a PDF: every annotation whose dictionary carries the
// plug-in's marker key, page by page, with the plug-in's own entries.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Every text is valid UTF-8.
struct MarkRecord {
  int page = 0;  // from 1
  std::string subtype;
  std::string kind;
  std::string code;                           // UTF-8
  std::string text;                           // UTF-8
  std::optional<std::array<double, 4>> rect;  // x0 y0 x1 y1 in user space; none without /Rect
  std::string name;
};

struct MarksReport {
  std::vector<MarkRecord> marks;
  // Problems met while reading (a page that cannot be read), one line each.
  std::vector<std::string> warnings;
};

// Throws HostError with a one-line message naming the file when it cannot be opened.
MarksReport readMarks(const std::filesystem::path& pdf);

}  // namespace cli
