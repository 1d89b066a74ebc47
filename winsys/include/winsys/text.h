// Texts cross into the window system as Windows-1252 bytes; front-ends speak UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "winsys/export.h"

namespace winsys {

// Bytes as sdk/windows1252.h maps them: every byte comes back.
WINSYS_HOST std::string windows1252ToUtf8(std::string_view bytes);
// None when the text is not valid UTF-8 or has a character Windows-1252 cannot hold.
WINSYS_HOST std::optional<std::string> utf8ToWindows1252(std::string_view text);

}  // namespace winsys
