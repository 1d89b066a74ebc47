// A content-stream processor in front of MuPDF's filter processor. It drops every path meeting a
// redaction region before the filter sees it, follows the font and the text shown so that the
// filter's questions about glyphs can be answered by the glyph (redaction_rules.h), and replaces
// each form XObject meeting a region by a copy whose content went through the same chain (this
// processor, a filter with the same options, and the output), and each image XObject partly
// under a region by a copy whose samples there are redacted.
#pragma once

#include "context.h"
#include "redaction_rules.h"

namespace engine::detail {

// What a chain for one content stream shares with the chains of the forms it draws.
struct ChainSetup {
  const RegionList* regions;
  pdf_filter_options* filter;  // the filter's options, for the forms' own filters
  TextCursor* cursor;          // the text being shown, read by the filter's text callback
  TouchedContent* touched;     // counted by every removal, of the filter's and ours
  MarkedWords* markedWords;    // property lists with words about content that lost something
  const float* fills;          // three RGB values per region
  // An image XObject partly under a region is drawn as its redacted copy (redaction_images.h);
  // while the copy goes through the filter, this names it so that the filter passes it on.
  fz_image** redactedImage;
};

// A new processor that forwards to `next` what survives. `ctm` maps the stream's space to user
// space. `resources` are those the stream is processed with, made by resourcesWithOwnXObjects:
// the copies of its forms are put into their XObject dictionary under the names it uses, and an
// inline image's named colour space is found in them.
// `structParents` is the stream's key in the structure's ParentTree (-1: none).
pdf_processor* newPathCuller(fz_context* ctx, pdf_document* doc, pdf_processor* next,
                             const ChainSetup* setup, fz_matrix ctm, pdf_obj* resources,
                             int structParents);

// A copy of `resources` (or a new dictionary) whose XObject dictionary is a copy too (a new one
// when there is none).
pdf_obj* resourcesWithOwnXObjects(fz_context* ctx, pdf_document* doc, pdf_obj* resources);

// MuPDF's filter copies a resource into the stream's new resources when the operator naming it
// comes, even when what it set up is never drawn (a pattern whose only fill was removed), and
// never copies the colour space an inline image names. Takes out of `resources` the fonts,
// patterns, shadings, graphics states and XObjects that `content` does not name, and puts into it
// the colour spaces of the stream's `original` resources that `content` names.
void fitResourcesToContent(fz_context* ctx, pdf_obj* original, pdf_obj* resources,
                           fz_buffer* content);

// Puts `content` into the stream `stream`, Flate-compressed, as the redacted content of a page or
// form is kept (its Filter and DecodeParms are replaced).
void putCompressedContent(fz_context* ctx, pdf_document* doc, pdf_obj* stream, fz_buffer* content);

}  // namespace engine::detail
