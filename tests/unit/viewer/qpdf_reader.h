// Reads a written PDF back with qpdf's JSON output, independently of the engine.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace viewer::testing {

class QpdfReader {
 public:
  explicit QpdfReader(const std::filesystem::path& path) {
    const std::string command = "qpdf --json=2 --json-key=qpdf --json-stream-data=inline '" +
                                path.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run qpdf");
    std::string output;
    std::array<char, 4096> chunk;
    while (std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
      output.append(chunk.data(), read);
    }
    objects_ = nlohmann::json::parse(output).at("qpdf").at(1);
  }

  // Follows "N G R" references; anything else is returned as it is. A stream gives its
  // {"dict", "data"} object.
  const nlohmann::json& resolve(const nlohmann::json& value) const {
    if (value.is_string()) {
      const std::string text = value.get<std::string>();
      if (text.size() > 2 && text.ends_with(" R")) return resolve(object(text));
    }
    return value;
  }

  const nlohmann::json& object(const std::string& reference) const {
    const auto& entry = objects_.at("obj:" + reference);
    return entry.contains("stream") ? entry.at("stream") : entry.at("value");
  }

  const nlohmann::json& trailer() const { return objects_.at("trailer").at("value"); }

  // The pages in order, for a flat page tree.
  nlohmann::json page(int index) const {
    const auto& root = resolve(trailer().at("/Root"));
    const auto& pages = resolve(root.at("/Pages"));
    return resolve(resolve(pages.at("/Kids")).at(index));
  }

  nlohmann::json annotations(int pageIndex) const {
    nlohmann::json list = nlohmann::json::array();
    const auto pageDict = page(pageIndex);
    if (!pageDict.contains("/Annots")) return list;
    for (const auto& annot : resolve(pageDict.at("/Annots"))) list.push_back(resolve(annot));
    return list;
  }

 private:
  nlohmann::json objects_;
};

// qpdf writes text strings as "u:text" and other strings as "b:hex".
inline std::string stringValue(const nlohmann::json& value) {
  const std::string text = value.get<std::string>();
  if (text.starts_with("u:")) return text.substr(2);
  if (!text.starts_with("b:")) throw std::runtime_error("not a string: " + text);
  std::string bytes;
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

inline std::string fromBase64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto value = alphabet.find(c);
    if (value == std::string::npos) continue;  // padding
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return bytes;
}

// The data of a stream as `resolve` gives it.
inline std::string streamData(const nlohmann::json& stream) {
  return fromBase64(stream.at("data").get<std::string>());
}

}  // namespace viewer::testing
