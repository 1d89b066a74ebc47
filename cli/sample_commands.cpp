#include <ostream>

#include "commands.h"
#include "samples/samples.h"
#include "sdk/host_error.h"

namespace cli {

int runSample(const std::filesystem::path& out, SampleKind kind, std::ostream& err) {
  try {
    if (kind == SampleKind::Markup) {
      samples::writeMarkupSample(out);
    } else if (kind == SampleKind::Secrets) {
      samples::writeSecretsSample(out);
    } else {
      samples::writeSampleWorkpaper(out);
    }
  } catch (const std::exception& e) {
    err << "quillmark: cannot write " << out.string() << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

int runLedger(const std::filesystem::path& out, int pages, std::ostream& err) {
  try {
    samples::writeLedger(out, pages);
  } catch (const std::exception& e) {
    err << "quillmark: cannot write " << out.string() << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace cli
