// Texts as they go into PDF objects and content streams: escaped literal strings, colour
// operands and text strings.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "sdk/types.h"

// Copies `text` into `out` as the body of a PDF literal string, with a backslash before each
// "(", ")" and "\". Stops once `limit` characters are written, never inside an escaped pair, so
// at most limit + 1 characters follow; `out` is always terminated and never overrun. An absent
// text gives an empty body.
void EscapePdfText(const char* text, std::size_t limit, char* out, std::size_t outSize);

template <std::size_t N>
void EscapePdfText(const char* text, std::size_t limit, char (&out)[N]) {
  EscapePdfText(text, limit, out, N);
}

// Texts joined piece by piece into a buffer, for the texts a mark makes on every click, where
// snprintf would spend more on reading its format than on the text. Each appends at `at` and
// answers where the text now ends; `end` is the buffer's last byte, which is kept for the
// terminating NUL, so a text too long is cut there as snprintf cuts it. The caller terminates.
// Inline, so that the length of a literal piece is known where it is appended.
inline char* AppendText(char* at, char* end, const char* text) {
  const std::size_t room = static_cast<std::size_t>(end - at);
  const std::size_t length = std::min(std::strlen(text), room);
  std::memcpy(at, text, length);
  return at + length;
}
char* AppendNumber(char* at, char* end, long long value);

// Red, green and blue, each 0..1.
struct MarkColour {
  double red;
  double green;
  double blue;
};

inline constexpr std::size_t kColourTextSize = 24;

// "R G B" with three decimals each (0.710 0.140 0.090), whatever the process locale.
void FormatColourText(MarkColour colour, char (&out)[kColourTextSize]);

// A PDF text string of `text`, which is in the host's 8-bit encoding (Windows-1252). Plain ASCII
// is stored byte for byte; anything else as UTF-16BE, because PDF readers take single-byte text
// strings as PDFDocEncoding, which differs from Windows-1252 for quotes, dashes, the euro sign
// and others.
CosObj NewTextString(CosDoc doc, const char* text);
