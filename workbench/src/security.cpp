/*
 * Implements the header's checks. It makes kernel-random hex tokens, compares secrets byte by
 * byte, and matches Host and Origin against the loopback names with the exact port. It builds a
 * Content-Disposition value and vets Save As names. Credentials keeps the run's token fixed and
 * appends one secret per successful exchange under mutex_, so exchange and admits can run on
 * several worker threads at once.
 */
#include "security.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "viewer/text.h"

namespace workbench {

constexpr std::size_t kMaxNameBytes = 255;

// getrandom may return fewer bytes than asked for or be interrupted, so the loop fills the rest.
// EINTR retries and any other error throws. Each byte becomes two lowercase hex digits, so 16
// bytes give 32 characters.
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
  // A length mismatch returns at once, so only the length can show in the timing. For equal
  // lengths every byte is XORed in: "ab" against "ac" leaves a nonzero difference and returns
  // false.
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
  // The exact length pins the whole text. With port 8080 and name "localhost", only the 14
  // characters "localhost:8080" pass, and "localhost:80801" fails on length.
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

bool changeFromOwnPage(std::string_view origin, std::string_view fetchSite, int port) {
  // An absent Sec-Fetch-Site passes, but any other value than same-origin, such as same-site or
  // cross-site, is refused.
  return allowedOrigin(origin, port) && (fetchSite.empty() || fetchSite == "same-origin");
}

Credentials::Credentials() : token_(newToken()) {}

std::optional<std::string> Credentials::exchange(std::string_view token) {
  // The token is compared before the lock is taken. Each call with the right token appends a new
  // secret, and nothing here removes one.
  if (!sameSecret(token, token_)) return std::nullopt;
  std::string secret = newToken();
  std::lock_guard lock(mutex_);
  secrets_.push_back(secret);
  return secret;
}

bool Credentials::admits(std::string_view secret) const {
  // With no secrets traded yet, this is always false.
  std::lock_guard lock(mutex_);
  bool found = false;
  // Every one is compared, so that the time tells nothing of which matched.
  for (const std::string& known : secrets_) found = sameSecret(secret, known) || found;
  return found;
}

std::string attachment(std::string_view fileName) {
  std::string fallback;
  std::string encoded;
  for (const char c : fileName) {
    const auto byte = static_cast<unsigned char>(c);
    // The quoted fallback keeps printable ASCII except the quote, backslash and percent, which
    // become '_'. Every byte of a multibyte character becomes its own '_', so "é" gives "__" and,
    // below, "%C3%A9".
    const bool plain = byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '%';
    fallback += plain ? c : '_';
    // attr-char of RFC 5987: letters, digits and a few marks go as they are.
    const bool attrChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
    if (attrChar) {
      encoded += c;
    } else {
      std::array<char, 4> hex{};
      // Four chars hold "%XX" and the terminator, with the hex in uppercase.
      std::snprintf(hex.data(), hex.size(), "%%%02X", byte);
      encoded += hex.data();
    }
  }
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

namespace {

// The code points of valid UTF-8.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1   ? lead
                     : length == 2 ? lead & 0x1FU
                     : length == 3 ? lead & 0x0FU
                                   : lead & 0x07U;
    for (std::size_t k = 1; k < length; ++k) {
      point = (point << 6U) | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool turnsDirection(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

// The cheap byte checks come first. UTF-8 validity is checked before codePoints, which relies on
// it.
OrRefused<SaveAsName> checkSaveAsName(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty()) return Refused{"Type a file name."};
  if (name.size() > kMaxNameBytes) return Refused{"The file name is too long."};
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return Refused{"Type a file name without a folder: the copy is saved beside the document."};
  }
  // This also refuses "." and "..".
  if (name.front() == '.') return Refused{"The file name cannot start with a dot."};
  if (!viewer::isValidUtf8(name)) return Refused{"The file name is not valid text."};
  for (const char32_t c : codePoints(name)) {
    if (isControl(c)) return Refused{"The file name has a control character."};
    if (turnsDirection(c)) {
      return Refused{"The file name has a mark that turns the direction of the text."};
    }
  }
  std::error_code error;
  // symlink_status does not follow a link, so a link is seen as a link. When the lookup fails for
  // any reason but absence, the type is none, which the next test refuses as not a file.
  const auto status = std::filesystem::symlink_status(folder / std::string(name), error);
  if (status.type() == std::filesystem::file_type::symlink) {
    return Refused{std::string(name) + " is a symbolic link; choose another name."};
  }
  if (status.type() != std::filesystem::file_type::not_found &&
      status.type() != std::filesystem::file_type::regular) {
    return Refused{std::string(name) + " exists and is not a file; choose another name."};
  }
  return SaveAsName(std::string(name));
}

}  // namespace workbench
