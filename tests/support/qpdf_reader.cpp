#include "qpdf_reader.h"

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <stdexcept>

namespace qmtest {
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

QpdfReader::QpdfReader(const std::filesystem::path& path) : path_(path) {
  const CommandResult json = run("qpdf --json=2 --json-key=qpdf " + shellQuoted(path));
  if (json.exitCode != 0) throw std::runtime_error("qpdf cannot read " + path.string());
  objects_ = nlohmann::json::parse(json.output).at("qpdf").at(1);
}

const nlohmann::json& QpdfReader::object(const std::string& ref) const {
  const nlohmann::json& entry = objects_.at("obj:" + ref);
  if (entry.contains("stream")) return entry.at("stream").at("dict");
  return entry.at("value");
}

const nlohmann::json& QpdfReader::resolve(const nlohmann::json& value) const {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.size() > 4 && text.ends_with(" R") &&
        std::isdigit(static_cast<unsigned char>(text[0]))) {
      return object(text);
    }
  }
  return value;
}

const nlohmann::json& QpdfReader::trailer() const { return objects_.at("trailer").at("value"); }

std::string QpdfReader::pageRef(int pageNum) const {
  const auto& root = resolve(trailer().at("/Root"));
  const auto& pages = resolve(root.at("/Pages"));
  return resolve(pages.at("/Kids")).at(pageNum).get<std::string>();
}

nlohmann::json QpdfReader::annotations(int pageNum) const {
  nlohmann::json list = nlohmann::json::array();
  const auto& pageDict = page(pageNum);
  if (!pageDict.contains("/Annots")) return list;
  for (const auto& annot : resolve(pageDict.at("/Annots"))) list.push_back(resolve(annot));
  return list;
}

std::string QpdfReader::showStream(const std::string& ref, const char* which) const {
  const auto number = ref.substr(0, ref.find(' '));
  const CommandResult shown =
      run("qpdf --show-object=" + number + " " + which + " " + shellQuoted(path_));
  if (shown.exitCode != 0) throw std::runtime_error("qpdf cannot show object " + ref);
  return shown.output;
}

std::string QpdfReader::streamData(const nlohmann::json& streamRef) const {
  return showStream(streamRef.get<std::string>(), "--filtered-stream-data");
}

std::string QpdfReader::rawStream(const std::string& ref) const {
  return showStream(ref, "--raw-stream-data");
}

std::string stringValue(const nlohmann::json& value) {
  const std::string text = value.get<std::string>();
  if (text.starts_with("u:")) return text.substr(2);
  if (!text.starts_with("b:")) throw std::runtime_error("not a string: " + text);
  std::string bytes;
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace qmtest
