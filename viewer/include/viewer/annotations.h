// Reads back the annotations of a PDF file as they are stored, for a front-end that lists them:
// those whose dictionary carries a given key, page by page, with the entries asked for as text.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct StoredAnnotation {
  int page = 0;  // from 1
  // x0 y0 x1 y1 in user space; none when the annotation has no rectangle of four numbers.
  std::optional<std::array<double, 4>> rect;
  // The entries asked for, in the order asked: strings as UTF-8, names as their text (both valid
  // UTF-8), anything else (or a missing entry) empty.
  std::vector<std::string> entries;
};

struct StoredAnnotations {
  std::vector<StoredAnnotation> annotations;
  // Problems met while reading (a page that cannot be read, a damaged page tree), one line each,
  // valid UTF-8.
  std::vector<std::string> warnings;
};

// Every annotation that has the key `markedBy`. Throws HostError with a one-line message naming
// the file when it cannot be opened.
StoredAnnotations readAnnotations(const std::filesystem::path& pdf, std::string_view markedBy,
                                  std::span<const std::string_view> entries);

// A PDF string's bytes as UTF-8: UTF-16BE with a byte-order mark, else the host's 8-bit encoding,
// Windows-1252, in which plug-ins write their texts.
std::string pdfStringToUtf8(std::string_view bytes);

}  // namespace viewer
