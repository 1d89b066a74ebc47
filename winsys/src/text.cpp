// Windows-1252 and UTF-8.
#include "winsys/text.h"

#include <array>

#include "sdk/windows1252.h"

namespace winsys {

namespace {

// Writes one, two or three UTF-8 bytes depending on the code's size, which covers code points
// below 0x10000.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The next code point of `text` from `at`, moving `at` past it; none when malformed.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  // The lead byte's high bits give the sequence length. A continuation byte or an unknown lead
  // gives 0 and fails below. Example: 0xC3 0xA9 has length 2, starts from 0xC3 & 0x1F = 3 and ends
  // as 0xE9.
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms, which use more bytes than the value needs (0xC0 0x80 gives 0, below
  // 0x80). Also rejects values past the Unicode range and UTF-16 surrogates.
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  // `at` moves only on success, so after a failure it still points at the bad sequence.
  at += length;
  return code;
}

}  // namespace

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    appendUtf8(out, windows1252::toUnicode(byte));
  }
  return out;
}

// Fails as a whole when any sequence is malformed or any code point has no Windows-1252 byte; no
// partial text is returned.
std::optional<std::string> utf8ToWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<char32_t> code = nextCodePoint(text, at);
    if (!code) return std::nullopt;
    const std::optional<unsigned char> byte = windows1252::fromUnicode(*code);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace winsys
