// The floor for listing marks: MuPDF alone reading what `quillmark marks` reads. It opens the
// file, makes its cross-reference solid, walks the page tree once and, on every page, reads the
// marker key and the entries the report shows of each annotation. Prints how many marks it found.
// Usage: bench_marks_scan FILE.pdf
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <initializer_list>

namespace {

int gMarks = 0;
std::size_t gBytes = 0;

void readAnnotations(fz_context* ctx, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    if (!pdf_dict_gets(ctx, annot, "Zentrel")) continue;
    ++gMarks;
    fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    gBytes += static_cast<std::size_t>(rect.x1 - rect.x0);
    for (const char* key : {"Subtype", "WPKind", "WPCode", "Contents", "NM"}) {
      pdf_obj* value = pdf_dict_gets(ctx, annot, key);
      size_t length = 0;
      if (pdf_is_string(ctx, value)) {
        pdf_to_string(ctx, value, &length);
      } else if (pdf_is_name(ctx, value)) {
        length = 1;
      }
      gBytes += length;
    }
  }
}

void walk(fz_context* ctx, pdf_obj* node, int depth) {
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  if (!pdf_is_array(ctx, kids)) {
    readAnnotations(ctx, node);
    return;
  }
  if (depth > 64) fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep");
  for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
    walk(ctx, pdf_array_get(ctx, kids, i), depth + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_marks_scan FILE.pdf\n");
    return 2;
  }
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  int status = 0;
  pdf_document* doc = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, argv[1]);
    pdf_ensure_solid_xref(ctx, doc, pdf_xref_len(ctx, doc));
    walk(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"), 0);
    std::printf("%d marks (%zu bytes read)\n", gMarks, gBytes);
  }
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_marks_scan: %s\n", fz_caught_message(ctx));
    status = 1;
  }
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return status;
}
