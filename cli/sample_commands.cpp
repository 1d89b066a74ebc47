#include <ostream>

#include "commands.h"
#include "samples/samples.h"
#include "sdk/host_error.h"

namespace cli {

int runSample(const std::filesystem::path& out, bool markup, std::ostream& err) {
  try {
    if (markup) {
      samples::writeMarkupSample(out);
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
