// The floor for placing ticks: the least work MuPDF alone needs to write what `quillmark run`
// writes for a script of ticks and a save. The pages are found once, by one walk down the page
// tree; every tick writes the objects of one tickmark, byte for byte as the host writes them
// (bench/same_objects.py checks that on every run of bench/run.sh); the update is saved as the
// host saves: into a new temporary file beside the document, which MuPDF fills with the original
// bytes and the update, flushed and renamed over the document, the folder flushed.
// Usage: bench_tick_floor LEDGER.pdf TICKS
#include <fcntl.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pages in order, each kept; a tree MuPDF cannot read throws.
void collectPages(fz_context* ctx, pdf_obj* node, std::vector<pdf_obj*>& pages, int depth) {
  if (depth > 64) fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep");
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
    pdf_obj* kid = pdf_array_get(ctx, kids, i);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Pages))) {
      collectPages(ctx, kid, pages, depth + 1);
    } else {
      // Room for the pages the document counts was made beforehand: no allocation (and no C++
      // exception) happens inside MuPDF's try.
      if (pages.size() == pages.capacity()) fz_throw(ctx, FZ_ERROR_GENERIC, "too many pages");
      pages.push_back(kid);
    }
  }
}

// The mark's name as the host makes it: the kind, the millisecond, the thread and, for the second
// and later names of one millisecond, a counter.
std::uint32_t lastMillisecond = 0;
unsigned namesThisMillisecond = 0;

int markName(char (&name)[80]) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
  if (namesThisMillisecond == 0 || ms != lastMillisecond) {
    lastMillisecond = ms;
    namesThisMillisecond = 0;
  }
  const unsigned earlier = namesThisMillisecond++;
  const unsigned long thread = static_cast<unsigned long>(gettid());
  return earlier == 0 ? std::snprintf(name, sizeof name, "WP_Tickmark_%lu_%lu",
                                      static_cast<unsigned long>(ms), thread)
                      : std::snprintf(name, sizeof name, "WP_Tickmark_%lu_%lu_%u",
                                      static_cast<unsigned long>(ms), thread, earlier);
}

void putWhite(fz_context* ctx, pdf_obj* annot, pdf_obj* key) {
  pdf_obj* colour = pdf_dict_put_array(ctx, annot, key, 3);
  for (int i = 0; i < 3; ++i) pdf_array_push_real(ctx, colour, 1);
}

// The names MuPDF has no constants for, made once as the host makes its names once.
struct Names {
  pdf_obj* IT;
  pdf_obj* FreeTextTypewriter;
  pdf_obj* Subj;
  pdf_obj* NM;
  pdf_obj* Zentrel;
  pdf_obj* WPKind;
  pdf_obj* Tickmark;
  pdf_obj* WPCode;
  pdf_obj* WPMeaning;
  pdf_obj* Helvetica;
};

void placeTick(fz_context* ctx, pdf_document* doc, const Names& names, pdf_obj* page, float h,
               float v) {
  pdf_obj* annot = pdf_add_new_dict(ctx, doc, 24);
  pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
  pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(FreeText));
  pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(h, v - 2, h + 18, v + 12));
  pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  pdf_dict_put_string(ctx, annot, PDF_NAME(Contents), "F", 1);
  pdf_dict_put_string(ctx, annot, PDF_NAME(DA), "0.710 0.140 0.090 rg /Helv 8 Tf", 31);
  pdf_dict_put(ctx, annot, names.IT, names.FreeTextTypewriter);
  pdf_obj* bs = pdf_dict_put_dict(ctx, annot, PDF_NAME(BS), 2);
  pdf_dict_put_int(ctx, bs, PDF_NAME(W), 0);
  pdf_dict_put(ctx, bs, PDF_NAME(S), PDF_NAME(S));
  putWhite(ctx, annot, PDF_NAME(C));
  putWhite(ctx, annot, PDF_NAME(IC));
  pdf_dict_put_int(ctx, annot, PDF_NAME(F), 4);
  pdf_dict_put_string(ctx, annot, names.Subj, "Footed", 6);
  char name[80];
  const int nameLength = markName(name);
  pdf_dict_put_string(ctx, annot, names.NM, name, static_cast<size_t>(nameLength));
  pdf_dict_put(ctx, annot, names.Zentrel, PDF_TRUE);
  pdf_dict_put(ctx, annot, names.WPKind, names.Tickmark);
  pdf_dict_put_string(ctx, annot, names.WPCode, "F", 1);
  pdf_dict_put_string(ctx, annot, PDF_NAME(T), "Quillmark", 9);
  pdf_dict_put_string(ctx, annot, names.WPMeaning, "Footed", 6);

  pdf_obj* form = pdf_new_dict(ctx, doc, 4);
  pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
  pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
  pdf_obj* bbox = pdf_dict_put_array(ctx, form, PDF_NAME(BBox), 4);
  for (int corner : {0, 0, 28, 14}) pdf_array_push_int(ctx, bbox, corner);
  pdf_obj* resources = pdf_dict_put_dict(ctx, form, PDF_NAME(Resources), 1);
  pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
  pdf_obj* font = pdf_new_dict(ctx, doc, 4);
  pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
  pdf_dict_put(ctx, font, PDF_NAME(BaseFont), names.Helvetica);
  pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
  pdf_dict_put_drop(ctx, fonts, PDF_NAME(Helv), font);
  static const char content[] = "q BT /Helv 8 Tf 0.710 0.140 0.090 rg 1.4 3.4 Td (F) Tj ET Q";
  fz_buffer* buffer = fz_new_buffer_from_copied_data(
      ctx, reinterpret_cast<const unsigned char*>(content), sizeof content - 1);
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

bool writeUpdate(fz_context* ctx, pdf_document* doc, const char* path) {
  // The host's options: an update appended, streams as they are, encryption kept.
  pdf_write_options options{};
  options.do_incremental = 1;
  options.do_encrypt = PDF_ENCRYPT_KEEP;
  fz_try(ctx) { pdf_save_document(ctx, doc, path, &options); }
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_tick_floor: %s\n", fz_caught_message(ctx));
    return false;
  }
  return true;
}

// The update written into a new file beside the document, which then replaces it.
bool saveSafely(fz_context* ctx, pdf_document* doc, const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  std::string temp = folder + ".bench-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::close(fd);
  const bool saved = writeUpdate(ctx, doc, temp.c_str()) && flush(temp.c_str(), O_RDONLY) &&
                     ::rename(temp.c_str(), path.c_str()) == 0 &&
                     flush(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (!saved) ::unlink(temp.c_str());
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_tick_floor LEDGER.pdf TICKS\n");
    return 2;
  }
  const int ticks = std::atoi(argv[2]);
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  int status = 0;
  pdf_document* doc = nullptr;
  std::vector<pdf_obj*> pages;
  Names names{};
  fz_try(ctx) {
    doc = pdf_open_document(ctx, argv[1]);
    pages.reserve(static_cast<std::size_t>(pdf_count_pages(ctx, doc)));
    collectPages(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"), pages, 0);
    if (pages.empty()) fz_throw(ctx, FZ_ERROR_GENERIC, "no pages");
    const int count = static_cast<int>(pages.size());
    names = {pdf_new_name(ctx, "IT"),        pdf_new_name(ctx, "FreeTextTypewriter"),
             pdf_new_name(ctx, "Subj"),      pdf_new_name(ctx, "NM"),
             pdf_new_name(ctx, "Zentrel"),   pdf_new_name(ctx, "WPKind"),
             pdf_new_name(ctx, "Tickmark"),  pdf_new_name(ctx, "WPCode"),
             pdf_new_name(ctx, "WPMeaning"), pdf_new_name(ctx, "Helvetica")};
    for (int i = 0; i < ticks; ++i) {
      placeTick(ctx, doc, names, pages[static_cast<std::size_t>(i % count)],
                72.0f + static_cast<float>(i % 7) * 30.0f,
                700.0f - static_cast<float>((i / count) % 40) * 16.0f);
    }
  }
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_tick_floor: %s\n", fz_caught_message(ctx));
    status = 1;
  }
  if (status == 0 && !saveSafely(ctx, doc, argv[1])) status = 1;
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return status;
}
