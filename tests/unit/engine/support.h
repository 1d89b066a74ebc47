// Helpers of the engine tests: a scratch folder per test, files, and qpdf (tests/support) as the
// independent reader of what the engine wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/document.h"
#include "qpdf_reader.h"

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

}  // namespace enginetest
