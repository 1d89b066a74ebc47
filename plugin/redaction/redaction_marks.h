// Pending redaction marks: Redact annotations dragged over a region or clicked onto a word, made
// through the host's redaction service (or written directly when it fails) and tagged as the
// plug-in's own. The plug-in keeps no list of them: they are found again by IsPendingRedaction.
#pragma once

#include <cstdint>

#include "host/guarded_command.h"
#include "sdk/types.h"

// How applied regions are to look; read when a mark is made, not when it is applied.
enum class RedactOverlay : int { None = 0, SolidBlack = 1, RedactedText = 2 };

extern RedactOverlay redactOverlay;
// Solid black, as at load.
void ResetRedactOverlay();

// "no overlay (white)", "solid black" or "REDACTED text".
const char* RedactOverlayWord(RedactOverlay overlay);

// A press with the redaction tool: a drag of at least 6 x 6 pixels marks the rectangle, anything
// less marks the word under the press (or nothing when there is none).
void MarkRedactionAt(AVPageView view, AVDevCoord x, AVDevCoord y);

// An own annotation that is a Redact annotation or whose WPKind is the name /Redact.
bool IsPendingRedaction(PDAnnot annot);

// The pending marks of the whole document, page by page through `scope` (a page the host cannot
// give is skipped). A host error goes to the caller's guarded block.
std::int32_t CountPendingRedactions(CommandScope& scope, PDDoc doc);

// Writes a Redact annotation over the quads without the host's redaction service and adds it to
// the page; answers it (valid or not), or null when the page cannot be had.
PDAnnot CreateRedactAnnotation(CommandScope& scope, PDDoc doc, std::int32_t pageNum,
                               const ASFixedRect& rect, const ASFixedQuad* quads,
                               std::int32_t quadCount);

// Writes the plug-in's keys into a newly made mark: marker, kind, author, name, colours and, for
// the REDACTED overlay, its text. Does nothing to an annotation that is not valid.
void TagRedactionMark(PDAnnot annot);
