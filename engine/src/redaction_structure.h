// The structure tree and the removed annotations after a redaction (redaction_structure.cpp).
#pragma once

#include "context.h"
#include "redaction_rules.h"

namespace engine::detail {

// Every structure element whose marked content lost something, and the elements above it, lose
// their /ActualText, /Alt and /E (the element itself its /T too).
void stripTouchedStructure(fz_context* ctx, pdf_document* doc, const TouchedContent& touched);

// The annotations in `gone` (an array), taken off their pages: the structure tree's references to
// them go, with the words of the elements that held them, and each one (a widget's field too)
// keeps only its kind, place and name, so that nothing it showed or held stays in the file.
void forgetRemovedAnnotations(fz_context* ctx, pdf_document* doc, pdf_obj* gone);

}  // namespace engine::detail
