// Helpers shared by the viewer tests: callbacks made through the host's own Core table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "sdk/tables.h"
#include "viewer/host.h"

namespace viewer::testing {

// The extension ID the tests create their callbacks with.
inline constexpr ASExtension kTestExtension = 77;

template <typename Proc>
ASCallback callbackFor(Proc proc, ASExtension extension = kTestExtension) {
  return Host::coreTable().ASCallbackCreate(extension, reinterpret_cast<ASProc>(proc));
}

// A fresh folder for the files of the running test. Tests run in parallel, so no two share one.
inline std::filesystem::path scratchDir() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto dir = std::filesystem::path(::testing::TempDir()) / "viewer_tests" /
                   (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline ASAtom atom(const char* text) { return Host::coreTable().ASAtomFromString(text); }

}  // namespace viewer::testing
