// The fault sweep: a command is run once with every entry of every table the plug-in obtains
// wrapped, recording the host calls it makes; then, on a fresh host each time, the Nth of those
// calls raises HostError, for every N. Each run must leave the exception frames balanced, nothing
// held (pages, streams, word finders, texts), the armed tool as it was and the command's own
// failure alert (or none). A command gets its sweep by one row:
//
//   INSTANTIATE_TEST_SUITE_P(Legend, FaultSweepTest,
//                            ::testing::Values(SweepCase{"Legend", Prepare, Run, "Failed...",
//                            Check}));
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_fixture.h"

// One recorded host call.
struct HostCall {
  std::string table;
  std::string entry;
};

// The fault of one run: the call that raised and the calls made before it. Index 0 is the clean
// run, with every call before it.
struct Fault {
  int index;  // 1-based; 0: nothing raised
  std::vector<HostCall> before;
  HostCall raised;  // empty for the clean run
  // How often `entry` was called (and returned) before the fault.
  int Count(std::string_view entry) const;
  bool After(std::string_view entry) const { return Count(entry) > 0; }
};

class FaultSweepTest;

struct SweepCase {
  const char* command;
  // Brings the loaded plug-in and the open sample to where the command runs; may be null.
  void (*prepare)(FaultSweepTest& test);
  // Runs the command as the user would.
  void (*run)(FaultSweepTest& test);
  // The note a failed run shows; null for a command that fails without a word.
  const char* failureAlert;
  // What else a run must leave as it was, failed or (index 0) clean; may be null.
  void (*check)(FaultSweepTest& test, const Fault& fault);
  // For a command that rides out some failures (a word search that fails finds no word): the
  // note a run shows by where it failed, in place of failureAlert; may be null.
  const char* (*failureAlertFor)(const Fault& fault) = nullptr;
  // For a command that goes on after a failure and shows more than one note (an apply that
  // succeeded and a Save As that did not): every note a run shows, in order; may be null.
  std::vector<std::string> (*alertsFor)(const Fault& fault) = nullptr;
};

inline void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.command; }

namespace viewer {
inline void PrintTo(const Host::Held& held, std::ostream* os) {
  *os << "{pages " << held.pages << ", streams " << held.streams << ", word finders "
      << held.wordFinders << ", texts " << held.texts << "}";
}
}  // namespace viewer

class FaultSweepTest : public PlugInTest, public ::testing::WithParamInterface<SweepCase> {
 public:
  viewer::Host& host() { return *host_; }
  AVDoc doc() const { return doc_; }
  using PlugInTest::AnnotCount;
  using PlugInTest::PdDoc;
  using PlugInTest::View;

 protected:
  // A new host with the wrapped tables offered, the sample open, the plug-in loaded, prepared.
  void Fresh();
};
