/*
 * Turns one Unicode code point into one Windows-1252 byte: code points that equal their byte pass
 * through unchanged, the rest are searched for in the table of bytes 0x80..0x9F, and anything not
 * found becomes '?'.
 */
#include "cp1252.h"

#include <array>
#include <cstdint>

namespace engine::detail {

namespace {

// The characters of bytes 0x80..0x9F; 0 where the encoding leaves the byte undefined.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

char toWindows1252(int codepoint) {
  // 0x80..0x9F are left out because those bytes stand for other characters, which only the table
  // lookup below can find.
  if ((codepoint >= 0 && codepoint < 0x80) || (codepoint >= 0xA0 && codepoint <= 0xFF)) {
    return static_cast<char>(codepoint);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == codepoint) {
      // The slot's index gives the byte: the entry at index 2 becomes byte 0x82.
      return static_cast<char>(0x80 + i);
    }
  }
  // Negative code points also end here.
  return '?';
}

}  // namespace engine::detail
