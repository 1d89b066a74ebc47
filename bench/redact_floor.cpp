// The floor for redacting: MuPDF's own redaction of the same words (found by MuPDF's text search)
// on each page, then the document written complete and garbage-collected to a new file.
// Usage: bench_redact_floor LEDGER.pdf PAGES
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_redact_floor LEDGER.pdf PAGES\n");
    return 2;
  }
  const int pages = std::atoi(argv[2]);
  const std::string target = std::string(argv[1]) + ".redacted.pdf";
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  // Set inside MuPDF's try and read after a longjmp out of it.
  pdf_document* volatile doc = nullptr;
  volatile int failed = 0;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, argv[1]);
    for (int pageNum = 0; pageNum < pages; ++pageNum) {
      pdf_page* page = pdf_load_page(ctx, doc, pageNum);
      char needle[32];
      std::snprintf(needle, sizeof needle, "J%d", 10000 + 40 * pageNum);
      fz_quad hits[4];
      const int found = fz_search_page(ctx, &page->super, needle, nullptr, hits, 4);
      if (found > 0) {
        pdf_annot* annot = pdf_create_annot(ctx, page, PDF_ANNOT_REDACT);
        pdf_set_annot_quad_points(ctx, annot, 1, hits);
        pdf_drop_annot(ctx, annot);
        pdf_redact_options options{1, PDF_REDACT_IMAGE_PIXELS};
        pdf_redact_page(ctx, doc, page, &options);
      }
      fz_drop_page(ctx, &page->super);
    }
    pdf_write_options write{};
    write.do_garbage = 2;
    write.do_encrypt = PDF_ENCRYPT_KEEP;
    pdf_save_document(ctx, doc, target.c_str(), &write);
  }
  fz_always(ctx) pdf_drop_document(ctx, doc);
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_redact_floor: %s\n", fz_caught_message(ctx));
    failed = 1;
  }
  fz_drop_context(ctx);
  return failed;
}
