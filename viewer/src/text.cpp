/*
 * Checks and repairs UTF-8 text, and turns it into a form for showing on a terminal with its
 * control characters escaped. sequenceLength decodes one sequence at the front of a view and is
 * the single rule for what counts as well-formed. isValidUtf8 walks the text with it and skips
 * ASCII eight bytes at a time. validUtf8 copies each well-formed sequence and writes a replacement
 * for each byte that starts none. printable runs validUtf8 first, so its escaping only ever sees
 * well-formed UTF-8.
 */
#include "viewer/text.h"

#include <cstdint>
#include <cstring>

namespace viewer {
namespace {

// Written by validUtf8 once for each byte that starts no well-formed sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequenceLength(std::string_view text) {
  // The text must not be empty, since its first byte is read unchecked; both callers loop only
  // while text is left.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  // 0xC0 and 0xC1 are not taken as leads because they can only begin overlong two-byte forms, so
  // no overlong test is needed for length 2; leads above 0xF4 could only reach past 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // Examples: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a
  // surrogate; F4 90 80 80 decodes to 0x110000, past the last code point. Each returns 0.
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    // Eight bytes at a time while they are ASCII, as scripts and most texts here are.
    while (text.size() >= sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data(), sizeof word);
      // A word with any high bit set leaves the fast loop and is decoded sequence by sequence;
      // memcpy reads the eight bytes without needing alignment.
      if ((word & 0x8080808080808080u) != 0) break;
      text.remove_prefix(sizeof word);
    }
    // Reached with fewer than eight bytes left or with a non-ASCII byte at the front.
    if (text.empty()) break;
    const std::size_t length = sequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  std::string out;
  // Only a first guess: each replaced byte grows into three bytes.
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    // Only one byte is dropped per replacement, so decoding picks up again at the next byte.
    // Example: E2 82 41 fails at 41, giving a replacement for E2, then one for 82 (not a lead),
    // then 41 is copied: two replacements and "A".
    if (length == 0) {
      out += kReplacement;
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string printable(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const std::string valid = validUtf8(text);
  for (std::size_t at = 0; at < valid.size(); ++at) {
    const char c = valid[at];
    const auto byte = static_cast<unsigned char>(c);
    const auto next = at + 1 < valid.size() ? static_cast<unsigned char>(valid[at + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {
      // The C1 control characters (U+0080..U+009F), which terminals obey as well.
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      ++at;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace viewer
