#include "support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace enginetest {

void ScratchTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void ScratchTest::TearDown() {
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> ScratchTest::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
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
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), got);
  }
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string shellQuoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult qpdfCheck(const std::filesystem::path& path) {
  return run("qpdf --check " + shellQuoted(path) + " 2>&1");
}

QpdfObjects::QpdfObjects(const std::filesystem::path& path) : path_(path) {
  const CommandResult json = run("qpdf --json=2 --json-key=qpdf " + shellQuoted(path));
  if (json.exitCode != 0) throw std::runtime_error("qpdf cannot read " + path.string());
  objects_ = nlohmann::json::parse(json.output).at("qpdf").at(1);
}

const nlohmann::json& QpdfObjects::object(const std::string& ref) const {
  const nlohmann::json& entry = objects_.at("obj:" + ref);
  if (entry.contains("stream")) return entry.at("stream").at("dict");
  return entry.at("value");
}

const nlohmann::json& QpdfObjects::resolve(const nlohmann::json& value) const {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.size() > 4 && text.ends_with(" R") &&
        std::isdigit(static_cast<unsigned char>(text[0]))) {
      return object(text);
    }
  }
  return value;
}

const nlohmann::json& QpdfObjects::trailer() const { return objects_.at("trailer").at("value"); }

std::string QpdfObjects::pageRef(int pageNum) const {
  // The sample files keep all pages as direct kids of the root of the page tree.
  const auto& root = resolve(trailer().at("/Root"));
  const auto& pages = resolve(root.at("/Pages"));
  return pages.at("/Kids").at(pageNum).get<std::string>();
}

std::string QpdfObjects::rawStream(const std::string& ref) const {
  const auto number = ref.substr(0, ref.find(' '));
  const CommandResult raw =
      run("qpdf --show-object=" + number + " --raw-stream-data " + shellQuoted(path_));
  if (raw.exitCode != 0) throw std::runtime_error("qpdf cannot show object " + ref);
  return raw.output;
}

::testing::AssertionResult near(engine::Point actual, engine::Point expected, double tolerance) {
  if (std::abs(actual.x - expected.x) <= tolerance &&
      std::abs(actual.y - expected.y) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not near ("
                                       << expected.x << ", " << expected.y << ")";
}

}  // namespace enginetest
