/*
 * runSample writes one of four sample PDFs chosen by kind, and runLedger writes a ledger of the
 * given number of pages. Any std::exception from a writer is reported with the target path and
 * gives kExitUnusable; success gives kExitDone.
 */
#include <ostream>

#include "commands.h"
#include "exit_codes.h"
#include "samples/samples.h"
#include "sdk/host_error.h"

namespace cli {

int runSample(const std::filesystem::path& out, SampleKind kind, std::ostream& err) {
  try {
    // A kind outside the four cases writes nothing and still returns kExitDone.
    switch (kind) {
      case SampleKind::Markup:
        samples::writeMarkupSample(out);
        break;
      case SampleKind::Turned:
        samples::writeTurnedSample(out);
        break;
      case SampleKind::Secrets:
        samples::writeSecretsSample(out);
        break;
      case SampleKind::Workpaper:
        samples::writeSampleWorkpaper(out);
        break;
    }
  } catch (const std::exception& e) {
    err << "quillmark: cannot write " << out.string() << ": " << e.what() << '\n';
    return kExitUnusable;
  }
  return kExitDone;
}

int runLedger(const std::filesystem::path& out, int pages, std::ostream& err) {
  try {
    samples::writeLedger(out, pages);
  } catch (const std::exception& e) {
    err << "quillmark: cannot write " << out.string() << ": " << e.what() << '\n';
    return kExitUnusable;
  }
  return kExitDone;
}

}  // namespace cli
