// Helpers of the engine tests: a scratch folder per test, files, and qpdf as the independent
// reader of what the engine wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/document.h"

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

struct CommandResult {
  int exitCode = -1;
  std::string output;
};
// Runs a shell command, collecting its standard output (and error, with 2>&1 in `command`).
CommandResult run(const std::string& command);
std::string shellQuoted(const std::filesystem::path& path);

// `qpdf --check`: exit code 0 when qpdf finds nothing wrong.
CommandResult qpdfCheck(const std::filesystem::path& path);

// The objects of a PDF as qpdf reads them (qpdf's JSON, version 2).
class QpdfObjects {
 public:
  explicit QpdfObjects(const std::filesystem::path& path);
  // The value of an indirect object by its reference ("12 0 R"); a stream's dictionary for a
  // stream.
  const nlohmann::json& object(const std::string& ref) const;
  // `value` itself, or the object it refers to when it is a reference.
  const nlohmann::json& resolve(const nlohmann::json& value) const;
  const nlohmann::json& trailer() const;
  // The page dictionary of page `pageNum` (0-based), and its reference.
  std::string pageRef(int pageNum) const;
  const nlohmann::json& page(int pageNum) const { return object(pageRef(pageNum)); }
  // The stream's bytes exactly as stored in the file.
  std::string rawStream(const std::string& ref) const;

 private:
  std::filesystem::path path_;
  nlohmann::json objects_;
};

// Quad corners and points within a tolerance of PDF units.
::testing::AssertionResult near(engine::Point actual, engine::Point expected,
                                double tolerance = 0.01);

}  // namespace enginetest
