// The floor for placing ticks: the same annotation objects a tickmark consists of, written straight
// into the document with MuPDF and saved as one incremental update, either in place (MuPDF's own
// path) or safely as the host saves: into a new temporary file beside the document, which MuPDF
// fills with the original bytes and the update, flushed and renamed over the document, and the
// folder flushed.
// Usage: bench_tick_floor LEDGER.pdf TICKS in-place|safe
#include <fcntl.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

void placeTick(fz_context* ctx, pdf_document* doc, int pageNum, float h, float v, int serial) {
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, pageNum);
  pdf_obj* annot = pdf_add_new_dict(ctx, doc, 20);
  pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
  pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(FreeText));
  pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(h, v - 2, h + 18, v + 12));
  pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  pdf_dict_put_text_string(ctx, annot, PDF_NAME(Contents), "F");
  pdf_dict_put_string(ctx, annot, PDF_NAME(DA), "0.710 0.140 0.090 rg /Helv 8 Tf", 31);
  pdf_dict_puts_drop(ctx, annot, "IT", pdf_new_name(ctx, "FreeTextTypewriter"));
  pdf_obj* bs = pdf_dict_put_dict(ctx, annot, PDF_NAME(BS), 2);
  pdf_dict_put_int(ctx, bs, PDF_NAME(W), 0);
  pdf_dict_put(ctx, bs, PDF_NAME(S), PDF_NAME(S));
  for (pdf_obj* key : {PDF_NAME(C), PDF_NAME(IC)}) {
    pdf_obj* colour = pdf_dict_put_array(ctx, annot, key, 3);
    for (int i = 0; i < 3; ++i) pdf_array_push_real(ctx, colour, 1);
  }
  pdf_dict_put_int(ctx, annot, PDF_NAME(F), 4);
  pdf_dict_puts_drop(ctx, annot, "Subj", pdf_new_text_string(ctx, "Footed"));
  char name[80];
  std::snprintf(name, sizeof name, "WP_Tickmark_%d_1", serial);
  pdf_dict_puts_drop(ctx, annot, "NM", pdf_new_text_string(ctx, name));
  pdf_dict_puts_drop(ctx, annot, "Zentrel", PDF_TRUE);
  pdf_dict_puts_drop(ctx, annot, "WPKind", pdf_new_name(ctx, "Tickmark"));
  pdf_dict_puts_drop(ctx, annot, "WPCode", pdf_new_text_string(ctx, "F"));
  pdf_dict_put_text_string(ctx, annot, PDF_NAME(T), "Quillmark");
  pdf_dict_puts_drop(ctx, annot, "WPMeaning", pdf_new_text_string(ctx, "Footed"));

  pdf_obj* font = pdf_new_dict(ctx, doc, 4);
  pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
  pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Helvetica");
  pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
  pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
  pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
  pdf_dict_puts_drop(ctx, fonts, "Helv", font);
  pdf_obj* form = pdf_new_dict(ctx, doc, 4);
  pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
  pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
  pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_make_rect(0, 0, 28, 14));
  pdf_dict_put_drop(ctx, form, PDF_NAME(Resources), resources);
  const char* content = "q BT /Helv 8 Tf 0.710 0.140 0.090 rg 1.4 3.4 Td (F) Tj ET Q";
  fz_buffer* buffer = fz_new_buffer_from_copied_data(
      ctx, reinterpret_cast<const unsigned char*>(content), std::strlen(content));
  pdf_obj* stream = pdf_add_stream(ctx, doc, buffer, form, 0);
  fz_drop_buffer(ctx, buffer);
  pdf_drop_obj(ctx, form);
  pdf_obj* ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
  pdf_dict_put_drop(ctx, ap, PDF_NAME(N), stream);

  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  if (!pdf_is_array(ctx, annots)) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
  pdf_array_push(ctx, annots, annot);
  pdf_drop_obj(ctx, annot);
}

bool flush(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

bool writeUpdate(fz_context* ctx, pdf_document* doc, const char* path,
                 const pdf_write_options& options) {
  fz_try(ctx) { pdf_save_document(ctx, doc, path, &options); }
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_tick_floor: %s\n", fz_caught_message(ctx));
    return false;
  }
  return true;
}

// The update written into a new file beside the document, which then replaces it.
bool saveSafely(fz_context* ctx, pdf_document* doc, const std::string& path,
                const pdf_write_options& options) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  std::string temp = folder + ".bench-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::close(fd);
  const bool saved = writeUpdate(ctx, doc, temp.c_str(), options) &&
                     flush(temp.c_str(), O_RDONLY) && ::rename(temp.c_str(), path.c_str()) == 0 &&
                     flush(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (!saved) ::unlink(temp.c_str());
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "in-place") != 0 && std::strcmp(argv[3], "safe") != 0)) {
    std::fprintf(stderr, "usage: bench_tick_floor LEDGER.pdf TICKS in-place|safe\n");
    return 2;
  }
  const int ticks = std::atoi(argv[2]);
  const bool safe = std::strcmp(argv[3], "safe") == 0;
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  int status = 0;
  pdf_document* doc = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, argv[1]);
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < ticks; ++i) {
      placeTick(ctx, doc, i % pages, 72.0f + static_cast<float>(i % 7) * 30.0f,
                700.0f - static_cast<float>((i / pages) % 40) * 16.0f, i);
    }
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    if (!safe) pdf_save_document(ctx, doc, argv[1], &options);
  }
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_tick_floor: %s\n", fz_caught_message(ctx));
    status = 1;
  }
  if (status == 0 && safe) {
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    if (!saveSafely(ctx, doc, argv[1], options)) status = 1;
  }
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return status;
}
