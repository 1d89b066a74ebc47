// Redacting as a user does: the plug-in loaded through its handshake, the redaction tool armed,
// one word clicked on each page (the first journal reference), then the palette's apply with its
// confirmation and the Save As it asks for, which the host verifies by reading the file back.
// Usage: bench_redact_host LEDGER.pdf PAGES
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "allocator.h"
#include "redaction/apply_redactions.h"
#include "sdk/host_error.h"
#include "shell/entry.h"
#include "tools/tool_state.h"
#include "viewer/host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_redact_host LEDGER.pdf PAGES\n");
    return 2;
  }
  const int pages = std::atoi(argv[2]);
  if (std::getenv("QM_BENCH_DEFAULT_MALLOC") == nullptr) cli::keepFreedMemory();
  try {
    viewer::Host host;
    AVDoc doc = host.openDocument(argv[1]);
    if (const auto reason = host.loadLinkedPlugIn(&PlugInMain, "Brenmoor.api")) {
      std::fprintf(stderr, "bench_redact_host: %s\n", reason->c_str());
      return 1;
    }
    AVPageView view = host.pageView(doc);
    toolState = ToolState::Redact;
    for (int page = 0; page < pages; ++page) {
      host.showPage(view, page);
      const AVDevPoint device = host.pageToDevice(view, {RealToFixed(80.0), RealToFixed(723.0)});
      host.click(view, device.x, device.y);
    }
    host.answerNextConfirm(true);
    host.answerNextSaveAs(std::filesystem::path(argv[1]).replace_extension("redacted.pdf"));
    ApplyRedactions();
    const auto& dialogs = host.dialogs();
    if (dialogs.empty() || dialogs.back().kind != viewer::Host::Dialog::Kind::Note ||
        dialogs.back().text.rfind("Redaction verified: ", 0) != 0) {
      std::fprintf(stderr, "bench_redact_host: the redaction was not verified\n");
      return 1;
    }
  } catch (const HostError& e) {
    std::fprintf(stderr, "bench_redact_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
