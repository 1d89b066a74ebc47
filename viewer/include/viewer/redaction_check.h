// What lies inside the redaction regions of a file: after an apply, proof that they are clean;
// before it, what applying them would remove.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace viewer {

struct RedactionCheck {
  int regions = 0;                    // the quads of the file's Redact annotations
  std::vector<std::string> findings;  // "page 1, region 72 700 200 714: text "SECRET""
};

// Reads `pdf` (no permission needed) and looks inside every region still marked by a Redact
// annotation: the text, paths, image pixels, annotations and form fields that applying the
// marks would remove. Throws HostError with a one-line message when the file cannot be read.
RedactionCheck checkMarkedRedactions(const std::filesystem::path& pdf);

}  // namespace viewer
