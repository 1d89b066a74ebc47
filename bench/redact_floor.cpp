// The floor for redacting: MuPDF alone doing the least the job needs on the benchmark's pages.
// Each page's content goes through MuPDF's filter once, which drops every glyph whose box meets a
// region (the regions held as rectangles, not read from annotations for every glyph as MuPDF's
// own pdf_redact_page does), the regions are filled black at the end of the content, and the
// document is written complete and garbage-collected to a new file, as the host's Save As writes
// it. It has no image filter (the pages have no images), keeps every path, annotation and
// structure element, and reads nothing back and checks nothing.
// Usage: bench_redact_floor IN.pdf PAGES LEFT BOTTOM RIGHT TOP [LEFT BOTTOM RIGHT TOP]...
// (regions in page points, from the page's bottom-left corner, the same on every page)
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Regions {
  std::vector<fz_rect> rects;
};

int removeGlyph(fz_context*, void* opaque, int*, int, fz_matrix trm, fz_matrix ctm, fz_rect bbox) {
  const auto* regions = static_cast<const Regions*>(opaque);
  const fz_rect glyph = fz_transform_rect(bbox, fz_concat(trm, ctm));
  for (const fz_rect& r : regions->rects) {
    if (!fz_is_empty_rect(fz_intersect_rect(glyph, r))) return 1;
  }
  return 0;
}

void fillRegions(fz_context* ctx, fz_buffer* content, void* opaque) {
  const auto* regions = static_cast<const Regions*>(opaque);
  fz_append_string(ctx, content, "0 g\n");
  for (const fz_rect& r : regions->rects) {
    fz_append_printf(ctx, content, "%g %g %g %g re f\n", r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  }
}

void redactPage(fz_context* ctx, pdf_document* doc, int pageNum, pdf_filter_options* filter) {
  pdf_page* page = pdf_load_page(ctx, doc, pageNum);
  fz_try(ctx) pdf_filter_page_contents(ctx, doc, page, filter);
  fz_always(ctx) fz_drop_page(ctx, &page->super);
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 3) % 4 != 0) {
    std::fprintf(stderr, "usage: bench_redact_floor IN.pdf PAGES LEFT BOTTOM RIGHT TOP [...]\n");
    return 2;
  }
  const int pages = std::atoi(argv[2]);
  Regions regions;
  for (int i = 3; i + 3 < argc; i += 4) {
    regions.rects.push_back({std::strtof(argv[i], nullptr), std::strtof(argv[i + 1], nullptr),
                             std::strtof(argv[i + 2], nullptr), std::strtof(argv[i + 3], nullptr)});
  }
  const std::string target = std::string(argv[1]) + ".redacted.pdf";
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  // Set inside MuPDF's try and read after a longjmp out of it.
  pdf_document* volatile doc = nullptr;
  volatile int failed = 0;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, argv[1]);
    pdf_filter_options filter{};
    filter.opaque = &regions;
    filter.text_filter = &removeGlyph;
    filter.end_page = &fillRegions;
    filter.instance_forms = 1;
    filter.sanitize = 1;
    filter.ascii = 1;
    for (int pageNum = 0; pageNum < pages; ++pageNum) redactPage(ctx, doc, pageNum, &filter);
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
