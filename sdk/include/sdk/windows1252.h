// The host's 8-bit encoding, Windows-1252, in which texts cross between host and plug-in.
// Bytes 0x00-0x7F and 0xA0-0xFF are the Unicode characters of the same numbers. The five bytes
// the encoding leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control
// characters of the same numbers, as Windows converts them: every byte then has a character, and
// a text read out and written back comes back byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace windows1252 {

inline constexpr std::array<char32_t, 32> kFrom0x80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline constexpr char32_t toUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kFrom0x80[byte - 0x80] : char32_t{byte};
}

// None when the encoding has no byte for the character.
inline constexpr std::optional<unsigned char> fromUnicode(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
  for (std::size_t i = 0; i < kFrom0x80.size(); ++i) {
    if (kFrom0x80[i] == code) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace windows1252
