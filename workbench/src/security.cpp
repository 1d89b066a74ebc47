#include "security.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace workbench {

constexpr std::size_t kMaxNameBytes = 255;

std::string newToken() {
  std::array<unsigned char, 16> bits{};
  std::size_t filled = 0;
  while (filled < bits.size()) {
    const ssize_t got = getrandom(bits.data() + filled, bits.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    filled += static_cast<std::size_t>(got);
  }
  std::string token;
  for (unsigned char byte : bits) {
    std::array<char, 3> hex{};
    std::snprintf(hex.data(), hex.size(), "%02x", byte);
    token += hex.data();
  }
  return token;
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

namespace {

// `text` is exactly `name`, a colon and the port. Compared piece by piece: GCC 12 at -O3 warns
// falsely (-Wrestrict) about the concatenated string.
bool isNameAndPort(std::string_view text, std::string_view name, int port) {
  const std::string portText = std::to_string(port);
  return text.size() == name.size() + 1 + portText.size() && text.starts_with(name) &&
         text[name.size()] == ':' && text.ends_with(portText);
}

}  // namespace

bool allowedHost(std::string_view host, int port) {
  return isNameAndPort(host, "127.0.0.1", port) || isNameAndPort(host, "localhost", port);
}

bool allowedOrigin(std::string_view origin, int port) {
  return isNameAndPort(origin, "http://127.0.0.1", port) ||
         isNameAndPort(origin, "http://localhost", port);
}

std::optional<std::string> cookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::string> refuseSaveAsName(const std::filesystem::path& folder,
                                            std::string_view name) {
  if (name.empty()) return "Type a file name.";
  if (name.size() > kMaxNameBytes) return "The file name is too long.";
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return "Type a file name without a folder: the copy is saved beside the document.";
  }
  if (name == "." || name == ".." || name.front() == '.') {
    return "The file name cannot start with a dot.";
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "The file name has a control character.";
  }
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder / std::string(name), error);
  if (status.type() == std::filesystem::file_type::symlink) {
    return std::string(name) + " is a symbolic link; choose another name.";
  }
  if (status.type() != std::filesystem::file_type::not_found &&
      status.type() != std::filesystem::file_type::regular) {
    return std::string(name) + " exists and is not a file; choose another name.";
  }
  return std::nullopt;
}

}  // namespace workbench
