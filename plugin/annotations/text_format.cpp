#include "annotations/text_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "host/host_tables.h"
#include "sdk/host_error.h"
#include "sdk/windows1252.h"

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

namespace {

// The colour formatted last and its text: a mark formats its colour twice, and the marks placed
// one after another mostly share one colour.
MarkColour gLastColour{-1, -1, -1};
char gLastColourText[kColourTextSize] = "";

}  // namespace

char* AppendNumber(char* at, char* end, long long value) {
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
  *written.ptr = '\0';
  return AppendText(at, end, digits);
}

void FormatColourText(MarkColour colour, char (&out)[kColourTextSize]) {
  if (colour.red == gLastColour.red && colour.green == gLastColour.green &&
      colour.blue == gLastColour.blue) {
    std::memcpy(out, gLastColourText, kColourTextSize);
    return;
  }
  char* next = out;
  char* const end = out + kColourTextSize - 1;
  for (const double component : {colour.red, colour.green, colour.blue}) {
    if (next != out) *next++ = ' ';
    // Clamped as PDF readers clamp colour operands; this also bounds the text's length.
    next =
        std::to_chars(next, end, std::clamp(component, 0.0, 1.0), std::chars_format::fixed, 3).ptr;
  }
  *next = '\0';
  gLastColour = colour;
  std::memcpy(gLastColourText, out, kColourTextSize);
}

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
    throw HostError(HostErrorCode::NoMemory, "Out of memory for a text string.");
  }
  utf16 += "\xFE\xFF";
  for (std::size_t i = 0; i < length; ++i) {
    // Every character of Windows-1252 lies in the Basic Multilingual Plane: one UTF-16 unit.
    const auto unit =
        static_cast<std::uint16_t>(windows1252::toUnicode(static_cast<unsigned char>(text[i])));
    utf16 += static_cast<char>(unit >> 8);
    utf16 += static_cast<char>(unit & 0xFF);
  }
  return gCos->CosNewString(doc, false, utf16.data(), utf16.size());
}
