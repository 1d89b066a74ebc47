// Reads back the marks Quillmark wrote into a PDF: every annotation whose dictionary carries the
// marker key, page by page.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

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

// A PDF string's bytes as UTF-8: UTF-16BE with a byte-order mark, else Windows-1252, the host's
// 8-bit encoding, in which the plug-in writes its texts.
std::string pdfStringToUtf8(std::string_view bytes);

}  // namespace viewer
