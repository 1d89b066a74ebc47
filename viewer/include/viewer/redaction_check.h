// What lies inside the redaction regions of a file: after an apply, proof that they are clean;
// before it, what applying them would remove.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace viewer {

struct RedactionCheck {
  int regions = 0;                    // the regions looked into
  std::vector<std::string> findings;  // "page 1, region 72 700 200 714: text "SECRET""
};

// Reads `pdf` (no permission needed) and looks inside every region still marked by a Redact
// annotation: the text, paths, image pixels, annotations and form fields that applying the
// marks would remove. Throws HostError with a one-line message when the file cannot be read.
RedactionCheck checkMarkedRedactions(const std::filesystem::path& pdf);

// A region named by the user, in the page's user space; pages from 1.
struct GivenRegion {
  int page = 1;
  double left = 0, bottom = 0, right = 0, top = 0;
};

// Reads `pdf` and looks inside the given regions as the host looks inside applied ones after
// their save: anything there but one plain fill is a finding, and so is an earlier revision of
// the file. For a file whose redactions were applied already. Throws HostError with a one-line
// message when the file cannot be read or a region is not on one of its pages.
RedactionCheck checkGivenRegions(const std::filesystem::path& pdf,
                                 std::span<const GivenRegion> regions);

}  // namespace viewer
