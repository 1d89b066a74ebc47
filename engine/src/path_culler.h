// A content-stream processor that drops every path meeting a redaction region before the rest of
// the chain sees it. It sits in front of MuPDF's filter processor, which removes the glyphs and
// image pixels; form XObjects that meet a region are replaced by copies culled the same way.
#pragma once

#include "context.h"

namespace engine::detail {

struct RegionList {
  const fz_rect* rects;
  int count;
};

bool meetsAny(const RegionList& regions, fz_rect box);

// A new processor that forwards to `next` what survives. `ctm` maps the stream's space to user
// space. `xobjects`, when not null, is the (copied) XObject dictionary of the stream's own
// resources, where culled copies of its forms are put under the names it uses.
pdf_processor* newPathCuller(fz_context* ctx, pdf_document* doc, pdf_processor* next,
                             const RegionList* regions, fz_matrix ctm, pdf_obj* xobjects);

}  // namespace engine::detail
