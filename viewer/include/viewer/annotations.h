// Reads back the annotations of a PDF file as they are stored, for a front-end that lists them:
// those whose dictionary carries a given key, page by page, with the entries asked for as text.
#pragma once

#include <array>
#include <cstdint>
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

// A signed signature field of the file, and where the annotations found lie relative to it.
struct StoredSignature {
  std::string field;  // the field's full name, valid UTF-8
  // Where the signed bytes end, when the signature's byte range can be read.
  std::optional<std::int64_t> signedBytes;
  // The signed revision is in the file as it was signed: its byte range runs from the file's
  // start to the end of a revision, leaving out only the signature itself.
  bool revisionIntact = false;
  // Of the annotations found, how many are stored within the signed bytes (or where, cannot be
  // told) rather than appended after them.
  int annotationsWithin = 0;
};

struct StoredAnnotations {
  std::vector<StoredAnnotation> annotations;
  // The file's signatures, in the order of its form's fields; none for a file not signed.
  std::vector<StoredSignature> signatures;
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
