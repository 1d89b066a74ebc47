// Reads back the marks Quillmark wrote into a PDF: every annotation whose dictionary carries the
// plug-in's marker key, page by page, with the plug-in's own entries.
#pragma once

#include <array>
#include <cstdint>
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

// A signature of the file, read from the file.
struct SignatureRecord {
  std::string field;  // UTF-8
  // The signed revision is in the file as it was signed.
  bool revisionIntact = false;
  std::optional<std::int64_t> signedBytes;  // where the signed bytes end
  // The marks were appended after the signed revision, which holds none of them.
  bool marksAfter = false;
  int marksWithin = 0;  // marks stored within the signed bytes
};

struct MarksReport {
  std::vector<MarkRecord> marks;
  std::vector<SignatureRecord> signatures;  // none: the file is not signed
  // Problems met while reading (a page that cannot be read), one line each.
  std::vector<std::string> warnings;
};

// Throws HostError with a one-line message naming the file when it cannot be opened.
MarksReport readMarks(const std::filesystem::path& pdf);

}  // namespace cli
