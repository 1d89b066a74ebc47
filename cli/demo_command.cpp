// The demo arms the tickmark tool the way the tickmark palette does (it sets the tick settings and
// the armed tool) and sends every click through the host's page-view click handlers, as a user's
// clicks arrive.
#include <cmath>
#include <ostream>

#include "commands.h"
#include "host/entry.h"
#include "marks/tickmarks.h"
#include "samples/samples.h"
#include "sdk/host_error.h"
#include "tools/tool_state.h"
#include "viewer/host.h"

namespace cli {
namespace {

ASFixed toFixed(double value) { return static_cast<ASFixed>(std::lround(value * 65536.0)); }

}  // namespace

int runDemo(const std::filesystem::path& sample, std::ostream& out, std::ostream& err) {
  const std::filesystem::path marked =
      sample.parent_path() / (sample.stem().string() + "-marked.pdf");
  {
    viewer::Host host;
    AVDoc doc = nullptr;
    try {
      doc = host.openDocument(sample);
    } catch (const HostError& e) {
      err << "quillmark: " << e.what() << '\n';
      return 2;
    }
    for (const auto& warning : host.warnings()) err << "quillmark: warning: " << warning << '\n';
    if (const auto reason = host.loadLinkedPlugIn(&PlugInMain, "Brenmoor.api")) {
      err << "quillmark: " << *reason << '\n';
      return 1;
    }

    AVPageView view = host.pageView(doc);
    host.showPage(view, 0);
    const auto& rows = samples::kWorkpaperRows;
    for (int i = 0; i < kTickmarkCount; ++i) {
      useCustomTick = false;
      selectedTick = i;
      tickColour = i % 2 == 0 ? TickColour::Red : TickColour::Blue;
      toolState = ToolState::Tickmark;
      // Down the figures column, a little right of each figure; when the rows run out the
      // column starts again one tick further right.
      const auto& row = rows[static_cast<std::size_t>(i) % rows.size()];
      const double column = static_cast<double>(static_cast<std::size_t>(i) / rows.size());
      const ASFixedPoint point{toFixed(samples::kWorkpaperFiguresRight + 6 + 30 * column),
                               toFixed(row.baseline)};
      const AVDevPoint device = host.pageToDevice(view, point);
      host.click(view, device.x, device.y);
    }
    toolState = ToolState::None;
    for (const auto& alert : host.alerts()) out << "alert: " << alert << '\n';

    try {
      host.saveAs(doc, marked);
    } catch (const HostError& e) {
      err << "quillmark: " << e.what() << '\n';
      return 1;
    }
    out << "saved: " << marked.string() << '\n';
  }
  return runMarks(marked, false, out, err);
}

}  // namespace cli
