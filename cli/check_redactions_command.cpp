// `quillmark check-redactions`: what applying a file's redaction marks would remove, region by
// region. Exit 0 when the regions hold nothing, 1 when they do, 2 when the file cannot be read.
#include <ostream>

#include "commands.h"
#include "exit_codes.h"
#include "sdk/host_error.h"
#include "viewer/redaction_check.h"

namespace cli {

int runCheckRedactions(const std::filesystem::path& pdf, std::ostream& out, std::ostream& err) {
  viewer::RedactionCheck check;
  try {
    check = viewer::checkMarkedRedactions(pdf);
  } catch (const HostError& e) {
    err << "quillmark: " << e.what() << '\n';
    return kExitUnusable;
  }
  out << pdf.string() << ": " << check.regions
      << (check.regions == 1 ? " marked region" : " marked regions");
  if (check.findings.empty()) {
    out << ", nothing inside\n";
    return kExitDone;
  }
  out << "; applying them would remove:\n";
  for (const auto& finding : check.findings) out << "  " << finding << '\n';
  return kExitFailed;
}

}  // namespace cli
