// Helpers of the engine tests: a scratch folder per test, files, and qpdf (tests/support) as the
// independent reader of what the engine wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/document.h"
#include "qpdf_reader.h"
#include "sdk/host_error.h"

namespace enginetest {

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  // The names in the scratch folder, sorted.
  std::vector<std::string> listing() const;

  std::filesystem::path dir_;
};

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

using qmtest::CommandResult;
using qmtest::qpdfCheck;
using qmtest::run;
using qmtest::shellQuoted;
// The objects of a PDF as qpdf reads them.
using QpdfObjects = qmtest::QpdfReader;

// Quad corners and points within a tolerance of PDF units.
::testing::AssertionResult near(engine::Point actual, engine::Point expected,
                                double tolerance = 0.01);

// The code of the HostError that `call` raises; fails the test when it raises none.
template <class Call>
std::optional<HostErrorCode> thrownCode(Call&& call) {
  try {
    call();
  } catch (const HostError& error) {
    return error.code();
  }
  ADD_FAILURE() << "no HostError was raised";
  return std::nullopt;
}

}  // namespace enginetest
