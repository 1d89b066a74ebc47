/*
 * Builds sample PDFs with MuPDF in three steps: construct a PdfBuilder, add pages, then save. The
 * builder makes a document with a fixed file identifier and one shared resource dictionary holding
 * F1 and F2, two Helvetica fonts. addPage links each new page into a flat page list, and save
 * writes to a temporary file beside the target before renaming it into place. textAt emits one
 * content-stream text line, and textEndingAt right-aligns ASCII text using Helvetica widths
 * measured once on first use. writePdf runs the whole sequence for a list of page layouts.
 */
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "builder.h"
#include "samples/samples.h"

namespace samples {

namespace detail {

namespace {

// Fixed, so that the same pages always make the same file.
constexpr char kFileId[] = "QuillmarkSample!";

// F1 uses plain WinAnsiEncoding. F2 keeps WinAnsiEncoding except for codes 65 to 68 ('A' to 'D'),
// which draw alpha, beta, gamma and minus. The returned indirect font must be dropped or handed to
// a _drop call.
pdf_obj* makeFont(fz_context* ctx, pdf_document* doc, bool greek) {
  pdf_obj* font = pdf_add_new_dict(ctx, doc, 4);
  pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
  pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Helvetica");
  if (!greek) {
    pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    return font;
  }
  pdf_obj* encoding = pdf_dict_put_dict(ctx, font, PDF_NAME(Encoding), 2);
  pdf_dict_put(ctx, encoding, PDF_NAME(BaseEncoding), PDF_NAME(WinAnsiEncoding));
  pdf_obj* differences = pdf_dict_put_array(ctx, encoding, PDF_NAME(Differences), 5);
  pdf_array_push_int(ctx, differences, 'A');
  pdf_array_push_name(ctx, differences, "alpha");
  pdf_array_push_name(ctx, differences, "beta");
  pdf_array_push_name(ctx, differences, "gamma");
  pdf_array_push_name(ctx, differences, "minus");
  return font;
}

pdf_obj* pdfBox(fz_context* ctx, pdf_document* doc, const Box& box) {
  return pdf_new_rect(ctx, doc,
                      fz_make_rect(static_cast<float>(box.x0), static_cast<float>(box.y0),
                                   static_cast<float>(box.x1), static_cast<float>(box.y1)));
}

}  // namespace

PdfBuilder::PdfBuilder()
    : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)),
      doc_(nullptr, {ctx_.get()}),
      resources_(nullptr, {ctx_.get()}) {
  if (!ctx_) throw std::runtime_error("Cannot create a MuPDF context");
  fz_context* ctx = ctx_.get();
  // MuPDF warnings are discarded instead of being printed.
  fz_set_warning_callback(
      ctx, [](void*, const char*) {}, nullptr);
  pdf_document* doc = nullptr;
  run(ctx, "Cannot create a PDF", [&]() noexcept { doc = pdf_create_document(ctx); });
  doc_.reset(doc);
  run(ctx, "Cannot give the PDF its identifier", [&]() noexcept {
    // The trailer's ID holds the fixed string twice. sizeof kFileId - 1 leaves out the terminating
    // null.
    pdf_obj* id = pdf_dict_put_array(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID), 2);
    pdf_array_push_string(ctx, id, kFileId, sizeof kFileId - 1);
    pdf_array_push_string(ctx, id, kFileId, sizeof kFileId - 1);
  });
  pdf_obj* resources = nullptr;
  // The resources dictionary is made indirect so that every page can refer to one shared object.
  run(ctx, "Cannot create the fonts",
      [&]() noexcept { resources = pdf_add_new_dict(ctx, doc, 1); });
  resources_.reset(resources);
  run(ctx, "Cannot create the fonts", [&]() noexcept {
    pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 2);
    pdf_dict_puts_drop(ctx, fonts, "F1", makeFont(ctx, doc, false));
    pdf_dict_puts_drop(ctx, fonts, "F2", makeFont(ctx, doc, true));
  });
}

// Copies layout.content into a buffer and creates the page with the shared resources, media box
// and rotation. It then adds the optional CropBox and UserUnit and links the page into the tree.
// The returned pointer is the resolved page dictionary, and the Kids array keeps its own reference
// after pageOwner releases the local one.
pdf_obj* PdfBuilder::addPage(const PageLayout& layout) {
  fz_context* ctx = ctx_.get();
  fz_buffer* contents = nullptr;
  run(ctx, "Cannot make a page's content", [&]() noexcept {
    contents = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(layout.content.data()), layout.content.size());
  });
  const Owned<fz_buffer, fz_drop_buffer> contentsOwner(contents, {ctx});
  const Box& m = layout.mediaBox;
  pdf_obj* page = nullptr;
  run(ctx, "Cannot add a page", [&]() noexcept {
    page = pdf_add_page(ctx, doc(),
                        fz_make_rect(static_cast<float>(m.x0), static_cast<float>(m.y0),
                                     static_cast<float>(m.x1), static_cast<float>(m.y1)),
                        layout.rotate, resources_.get(), contents);
  });
  const Owned<pdf_obj, pdf_drop_obj> pageOwner(page, {ctx});
  pdf_obj* pageObject = nullptr;
  run(ctx, "Cannot add a page", [&]() noexcept {
    if (layout.cropBox) {
      pdf_dict_put_drop(ctx, page, PDF_NAME(CropBox), pdfBox(ctx, doc(), *layout.cropBox));
    }
    if (layout.userUnit) pdf_dict_put_real(ctx, page, PDF_NAME(UserUnit), *layout.userUnit);
    // Appended to the one flat list of kids, as MuPDF's own insertion does, but without its walk
    // down the tree for every page: long ledgers are written in linear time.
    pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, doc()), "Root/Pages");
    pdf_array_push(ctx, pdf_dict_get(ctx, tree, PDF_NAME(Kids)), page);
    pdf_dict_put(ctx, page, PDF_NAME(Parent), tree);
    // Count goes up by one to match the new kid. With one flat list of kids, the root's Count
    // equals the number of pages.
    pdf_dict_put_int(ctx, tree, PDF_NAME(Count), pdf_dict_get_int(ctx, tree, PDF_NAME(Count)) + 1);
    pageObject = pdf_resolve_indirect(ctx, page);
  });
  return pageObject;
}

// Turns off encryption and keeps the trailer's ID rather than regenerating it. Every other option
// is left at zero, so garbage collection only happens when a caller sets it, as writeScan does.
pdf_write_options PdfBuilder::plainOptions() {
  pdf_write_options options{};
  options.do_encrypt = PDF_ENCRYPT_NONE;
  options.dont_regenerate_id = 1;
  return options;
}

void PdfBuilder::save(const std::filesystem::path& path, pdf_write_options options) {
  // mkstemp replaces the six X's with a unique name and creates the file beside the target. The
  // descriptor is closed at once because MuPDF writes by path.
  std::string temp = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot create " + temp);
  ::close(fd);
  try {
    run(ctx(), "Cannot write a sample PDF",
        [&]() noexcept { pdf_save_document(ctx(), doc(), temp.c_str(), &options); });
  } catch (...) {
    // On any failure the partly written temporary file is removed before the exception continues.
    std::remove(temp.c_str());
    throw;
  }
  // rename replaces any existing file at path with the finished one.
  std::filesystem::rename(temp, path);
}

}  // namespace detail

std::string textAt(double x, double y, double size, std::string_view text, std::string_view font) {
  std::string escaped;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
    escaped += c;
  }
  char head[96];
  std::snprintf(head, sizeof head, "BT /%.*s %g Tf %g %g Td (", static_cast<int>(font.size()),
                font.data(), size, x, y);
  return head + escaped + ") Tj ET\n";
}

namespace {

std::array<double, 128> measureAscii() {
  const mupdf_support::ContextPtr ctx(fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED));
  if (!ctx) throw std::runtime_error("Cannot create a MuPDF context");
  using FontPtr = detail::Owned<fz_font, fz_drop_font>;
  FontPtr font(nullptr, {ctx.get()});
  std::array<double, 128> widths{};
  detail::run(ctx.get(), "Cannot measure Helvetica", [&]() noexcept {
    font.reset(fz_new_base14_font(ctx.get(), "Helvetica"));
    for (int c = 0; c < 128; ++c) {
      widths[c] =
          fz_advance_glyph(ctx.get(), font.get(), fz_encode_character(ctx.get(), font.get(), c), 0);
    }
  });
  return widths;
}

}  // namespace

double textWidth(std::string_view text, double size) {
  // The table is filled on the first call, and the language runs that initialisation only once,
  // even across threads.
  static const std::array<double, 128> widths = measureAscii();
  double width = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      throw std::invalid_argument("Only ASCII sample text can be measured");
    }
    width += widths[static_cast<unsigned char>(c)];
  }
  return width * size;
}

// Starts the text its measured width to the left of x. For example, "48,200.00" at size 10 ending
// at 400 starts at 400 minus the sum of its nine advances times 10.
std::string textEndingAt(double x, double y, double size, std::string_view text) {
  return textAt(x - textWidth(text, size), y, size, text);
}

// Each layout becomes one page, in order, and the file is written once after all pages are added.
void writePdf(const std::filesystem::path& path, std::span<const PageLayout> pages) {
  detail::PdfBuilder builder;
  for (const PageLayout& page : pages) builder.addPage(page);
  builder.save(path);
}

}  // namespace samples
