// The host's 8-bit encoding, Windows-1252.
#pragma once

namespace engine::detail {

// The Windows-1252 byte of a Unicode character, or '?' when the encoding has none.
char toWindows1252(int codepoint);

}  // namespace engine::detail
