// Running a parsed session script against a host, as a user's gestures would arrive.
#pragma once

#include <iosfwd>
#include <string_view>

#include "script/script.h"
#include "viewer/host.h"

namespace script {

// Runs the commands in order on the host's active document. The transcript goes to `out` as it
// happens: "alert: TEXT", "confirm: TEXT -> yes|no", "save-as: PATH" or "save-as: cancelled",
// "saved: PATH". The first failed check or command that cannot be carried out stops the run with
// "NAME:LINE: message" on `err`. Answers true when every command ran and every check held. A
// script with syntax errors is refused whole: nothing runs.
bool run(const Script& script, std::string_view name, viewer::Host& host, std::ostream& out,
         std::ostream& err);

// Writes "NAME:LINE: message" for every syntax error.
void reportSyntaxErrors(const Script& script, std::string_view name, std::ostream& err);

}  // namespace script
