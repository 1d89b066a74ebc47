// Reading the marks back: what the plug-in keeps about a document (the codes used, the sign-offs)
// is read again from its marks after an undo or redo changed them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "sdk/types.h"

// Whether the host can read strings back (an older host cannot).
bool CanReadMarks();

// Whether `annot` is one of Quillmark's marks: it carries the marker key, whatever its value.
bool IsOwnAnnotation(PDAnnot annot);
// Whether the mark's kind (its WPKind) is `kind`.
bool MarkIsOfKind(CosObj dict, const char* kind);

// The mark's text string under `key` in the host encoding, cut to `size` - 1 bytes; empty when
// absent or not a string. A character the host encoding lacks reads as '?'.
void ReadMarkText(CosObj dict, const char* key, char* text, std::size_t size);

// Calls `visit(dict)` with the dictionary of every Quillmark mark on `doc`, page by page, each
// page's in list order. Runs inside the caller's guarded block; a page the host cannot give is
// skipped.
template <typename Visit>
void ForEachMark(CommandScope& scope, PDDoc doc, Visit&& visit) {
  const std::int32_t pages = gPDModel->PDDocGetNumPages(doc);
  for (std::int32_t pageNum = 0; pageNum < pages; ++pageNum) {
    const PDPage page = scope.AcquireOtherPage(doc, pageNum);
    if (page == nullptr) continue;
    const std::int32_t count = gPDModel->PDPageGetNumAnnots(page);
    for (std::int32_t i = 0; i < count; ++i) {
      const PDAnnot annot = gPDModel->PDPageGetAnnot(page, i);
      if (IsOwnAnnotation(annot)) visit(gPDModel->PDAnnotGetCosObj(annot));
    }
  }
}
