/*
 * Gives each engine test its own temporary folder, made in SetUp and removed with everything in it
 * in TearDown. It also moves whole files in and out as raw bytes, so tests can compare exact
 * prefixes and damage files on purpose. A failed read or write throws rather than handing back
 * partial data, and `near` reports which point missed.
 */
#include "support.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace enginetest {

void ScratchTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the buffer itself, so afterwards `pattern` holds the name
  // of the folder it created.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void ScratchTest::TearDown() {
  std::error_code ignored;
  // Owner rights are added back before removal, so a folder whose rights a test took away is still
  // deleted; any error is ignored so teardown never fails a test.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> ScratchTest::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no set order; sorting lets tests compare against fixed vectors such
  // as {"copy.pdf", "workpaper.pdf"}.
  std::sort(names.begin(), names.end());
  return names;
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // flush reports a failed open or a failed write through the stream state, so one check covers
  // both.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

::testing::AssertionResult near(engine::Point actual, engine::Point expected, double tolerance) {
  // Each coordinate is checked on its own, so the allowed region is a square of side 2 × tolerance
  // around `expected`, not a circle.
  if (std::abs(actual.x - expected.x) <= tolerance &&
      std::abs(actual.y - expected.y) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not near ("
                                       << expected.x << ", " << expected.y << ")";
}

}  // namespace enginetest
