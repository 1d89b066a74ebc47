// What the click benchmarks share: a host with a document open and the plug-in loaded, a
// scratch folder for their inputs, a check that a click found its word, and the machine's load.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "marks/word_hit.h"
#include "shell/entry.h"
#include "viewer/host.h"

namespace bench {

// A host as a user's session has it: the document open, the plug-in loaded through its entry.
struct LoadedHost {
  viewer::Host host;
  AVDoc doc;
  PDDoc pdDoc;
  explicit LoadedHost(const std::filesystem::path& pdf) : doc(host.openDocument(pdf)) {
    if (const auto failure = host.loadLinkedPlugIn(&PlugInMain, "Brenmoor.api")) {
      throw std::runtime_error(*failure);
    }
    pdDoc = viewer::Host::acroViewTable().AVDocGetPDDoc(doc);
  }
};

// A new folder under the temporary folder, named from `stem`.
inline std::filesystem::path MakeScratchFolder(std::string_view stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
  return pattern;
}

inline void Check(const WordQuadHit& hit, benchmark::State& state) {
  if (!hit.found) state.SkipWithError("the click found no word");
}

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Runs the benchmarks the command line names, with the load before and after them.
inline void RunWithLoad(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("load average before", LoadAverage());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("load average after: %s\n", LoadAverage().c_str());
  benchmark::Shutdown();
}

}  // namespace bench
