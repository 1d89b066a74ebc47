#include "annotations/text_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "host/host_tables.h"
#include "sdk/host_error.h"

void EscapePdfText(const char* text, std::size_t limit, char* out, std::size_t outSize) {
  if (outSize == 0) return;
  std::size_t written = 0;
  for (const char* c = text; c != nullptr && *c != '\0' && written < limit; ++c) {
    const bool escaped = *c == '(' || *c == ')' || *c == '\\';
    if (written + (escaped ? 2 : 1) >= outSize) break;
    if (escaped) out[written++] = '\\';
    out[written++] = *c;
  }
  out[written] = '\0';
}

void FormatColourText(MarkColour colour, char (&out)[kColourTextSize]) {
  char* next = out;
  char* const end = out + kColourTextSize - 1;
  for (const double component : {colour.red, colour.green, colour.blue}) {
    if (next != out) *next++ = ' ';
    // Clamped as PDF readers clamp colour operands; this also bounds the text's length.
    next =
        std::to_chars(next, end, std::clamp(component, 0.0, 1.0), std::chars_format::fixed, 3).ptr;
  }
  *next = '\0';
}

namespace {

// Windows-1252 0x80..0x9F in Unicode; the five unassigned bytes map to the C1 controls.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::uint16_t Windows1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte;
}

}  // namespace

CosObj NewTextString(CosDoc doc, const char* text) {
  const std::size_t length = std::strlen(text);
  const bool ascii =
      std::all_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return gCos->CosNewString(doc, false, text, length);

  std::string utf16;
  try {
    utf16.reserve(2 + 2 * length);
  } catch (const std::bad_alloc&) {
    // Only host errors may leave the plug-in; the caller's guarded block reports this one.
    throw HostError("Out of memory for a text string.");
  }
  utf16 += "\xFE\xFF";
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint16_t unit = Windows1252ToUnicode(static_cast<unsigned char>(text[i]));
    utf16 += static_cast<char>(unit >> 8);
    utf16 += static_cast<char>(unit & 0xFF);
  }
  return gCos->CosNewString(doc, false, utf16.data(), utf16.size());
}
