// Placing ticks as a user does: the plug-in loaded through its handshake, the tickmark tool armed,
// every tick a click through the host's page-view click handler, then the host's incremental save.
// Usage: bench_tick_host LEDGER.pdf TICKS
#include <cstdio>
#include <cstdlib>

#include "allocator.h"
#include "marks/tickmarks.h"
#include "sdk/host_error.h"
#include "shell/entry.h"
#include "tools/tool_state.h"
#include "viewer/host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_tick_host LEDGER.pdf TICKS\n");
    return 2;
  }
  const int ticks = std::atoi(argv[2]);
  cli::keepFreedMemory();
  try {
    viewer::Host host;
    AVDoc doc = host.openDocument(argv[1]);
    if (const auto reason = host.loadLinkedPlugIn(&PlugInMain, "Brenmoor.api")) {
      std::fprintf(stderr, "bench_tick_host: %s\n", reason->c_str());
      return 1;
    }
    AVPageView view = host.pageView(doc);
    const int pages = viewer::Host::pdModelTable().PDDocGetNumPages(
        viewer::Host::acroViewTable().AVDocGetPDDoc(doc));
    selectedTick = 0;
    toolState = ToolState::Tickmark;
    for (int i = 0; i < ticks; ++i) {
      host.showPage(view, i % pages);
      const ASFixedPoint point{RealToFixed(72.0 + (i % 7) * 30.0),
                               RealToFixed(700.0 - ((i / pages) % 40) * 16.0)};
      const AVDevPoint device = host.pageToDevice(view, point);
      host.click(view, device.x, device.y);
    }
    if (!host.alerts().empty()) {
      std::fprintf(stderr, "bench_tick_host: %s\n", host.alerts().front().c_str());
      return 1;
    }
    host.save(doc);
  } catch (const HostError& e) {
    std::fprintf(stderr, "bench_tick_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
