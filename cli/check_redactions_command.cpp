// `quillmark check-redactions`: what applying a file's redaction marks would remove, region by
// region; or, with regions given, what a file already redacted still holds inside them. Exit 0
// when the regions hold nothing, 1 when they do, 2 when the file or a region cannot be used.
#include <cmath>
#include <ostream>

#include "commands.h"
#include "exit_codes.h"
#include "sdk/host_error.h"
#include "viewer/redaction_check.h"
#include "viewer/text.h"

namespace cli {

namespace {

constexpr std::size_t kRegionNumbers = 5;

}  // namespace

int runCheckRedactions(const std::filesystem::path& pdf, const std::vector<double>& numbers,
                       std::ostream& out, std::ostream& err) {
  if (numbers.size() % kRegionNumbers != 0) {
    err << "quillmark: --region takes five numbers: PAGE LEFT BOTTOM RIGHT TOP\n";
    return kExitUnusable;
  }
  std::vector<viewer::GivenRegion> given;
  for (std::size_t i = 0; i + kRegionNumbers <= numbers.size(); i += kRegionNumbers) {
    const double page = numbers[i];
    if (page != std::floor(page) || page < 1 || page > 1e6) {
      err << "quillmark: --region takes the page first, a whole number from 1\n";
      return kExitUnusable;
    }
    given.push_back(
        {static_cast<int>(page), numbers[i + 1], numbers[i + 2], numbers[i + 3], numbers[i + 4]});
  }
  viewer::RedactionCheck check;
  try {
    check =
        given.empty() ? viewer::checkMarkedRedactions(pdf) : viewer::checkGivenRegions(pdf, given);
  } catch (const HostError& e) {
    err << "quillmark: " << viewer::printable(e.what()) << '\n';
    return kExitUnusable;
  }
  const char* noun = given.empty() ? (check.regions == 1 ? " marked region" : " marked regions")
                                   : (check.regions == 1 ? " given region" : " given regions");
  out << viewer::printable(pdf.string()) << ": " << check.regions << noun;
  if (check.findings.empty()) {
    out << ", nothing inside\n";
    return kExitDone;
  }
  out << (given.empty() ? "; applying them would remove:\n" : "; inside them:\n");
  for (const auto& finding : check.findings) out << "  " << viewer::printable(finding) << '\n';
  return kExitFailed;
}

}  // namespace cli
