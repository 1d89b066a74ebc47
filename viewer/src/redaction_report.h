// The one line that tells the outcome of checking applied redactions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/document.h"

namespace viewer {

// "page 1, region 72 700 200 714: text "SECRET"".
std::string describeFinding(const engine::RedactionFinding& finding);
// "Redaction verified: N regions clean", or what was found where.
std::string redactionVerdict(std::size_t regions,
                             const std::vector<engine::RedactionFinding>& findings);

}  // namespace viewer
