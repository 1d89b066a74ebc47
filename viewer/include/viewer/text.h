// Texts on their way out of the program: to a terminal, a log or a JSON reader.
#pragma once

#include <string>
#include <string_view>

namespace viewer {

// Whether the text is well-formed UTF-8 throughout (no overlong form, surrogate or cut-off
// sequence).
bool isValidUtf8(std::string_view text);

// The text as valid UTF-8: every byte that does not start a well-formed sequence (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate) becomes U+FFFD.
std::string validUtf8(std::string_view text);

// Valid UTF-8 (as above) for one line of plain output: control characters are written as
// escapes (\n, \r, \t, \xHH), so that nothing read from a file can end a line or send a
// terminal a command.
std::string printable(std::string_view text);

}  // namespace viewer
