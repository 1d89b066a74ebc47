// Recognised words written into a page as invisible text, as a scanned binder is prepared for
// search: each word in Helvetica, render mode 3 (neither filled nor stroked), its baseline along
// the bottom of its quad and stretched to the quad's width.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "document_impl.h"
#include "sdk/host_error.h"
#include "sdk/windows1252.h"

namespace engine {

namespace {

using FontPtr = detail::Owned<fz_font, fz_drop_font>;

void appendNumber(std::string& out, double value) {
  char buffer[32];
  // Not printf: the numbers must read the same under a locale with a decimal comma.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  out.append(buffer, end.ptr);
  out += ' ';
}

void appendString(std::string& out, std::string_view text) {
  out += '(';
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    if (c == '\r' || c == '\n') {
      out += c == '\r' ? "\\r" : "\\n";
      continue;
    }
    out += c;
  }
  out += ')';
}

double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

void Document::addTextLayer(int pageNum, std::span<const Word> words) {
  Impl& d = self();
  d.changing();
  d.boxesMayChange();
  fz_context* const ctx = d.ctx();
  pdf_document* const doc = d.doc();
  pdf_obj* const page = d.page(pageNum);
  const std::string what = "Cannot add the text layer to page " + detail::pageNumberText(pageNum);

  // Each word's advance in Helvetica, in ems, to stretch it over its quad.
  fz_font* helvetica = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept { helvetica = fz_new_base14_font(ctx, "Helvetica"); });
  const auto font = detail::own<FontPtr>(ctx, helvetica);
  std::vector<double> advances(words.size(), 0.0);
  detail::runMupdf(ctx, what, [&]() noexcept {
    for (std::size_t i = 0; i < words.size(); ++i) {
      for (const char c : words[i].text) {
        const int glyph = fz_encode_character(
            ctx, helvetica,
            static_cast<int>(windows1252::toUnicode(static_cast<unsigned char>(c))));
        advances[i] += fz_advance_glyph(ctx, helvetica, glyph, 0);
      }
    }
  });

  std::string layer = "Q\nBT\n3 Tr\n";
  std::string fontName;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& word = words[i];
    if (word.quads.empty() || word.text.empty() || !(advances[i] > 0)) continue;
    const Quad& q = word.quads.front();
    const double width = length(q.bl, q.br);
    const double height = length(q.bl, q.tl);
    if (!(width > 0) || !(height > 0)) continue;
    // The text space's x along the quad's bottom edge, its y up the quad's left edge; one unit
    // of font size is the quad's height.
    const Point along{(q.br.x - q.bl.x) / width, (q.br.y - q.bl.y) / width};
    const Point up{(q.tl.x - q.bl.x) / height, (q.tl.y - q.bl.y) / height};
    // Glyphs stand on the baseline with their descenders below it: the baseline sits a fifth of
    // the height above the quad's bottom.
    const Point origin{q.bl.x + up.x * height * 0.2, q.bl.y + up.y * height * 0.2};
    const double size = height * 0.8;
    appendNumber(layer, 100.0 * width / (advances[i] * size));
    layer += "Tz\n";
    for (double v : {along.x * size, along.y * size, up.x * size, up.y * size, origin.x, origin.y})
      appendNumber(layer, v);
    layer += "Tm\n";
    appendString(layer, word.text);
    layer += " Tj\n";
  }
  layer += "ET\n";

  detail::runMupdf(ctx, what, [&]() noexcept {
    // The page's resources as a copy of its own (perhaps inherited or shared with other pages),
    // with a font of a name not yet taken.
    pdf_obj* const inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    pdf_obj* resources =
        pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc, 1);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), resources);
    pdf_obj* const oldFonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    pdf_obj* fonts =
        pdf_is_dict(ctx, oldFonts) ? pdf_copy_dict(ctx, oldFonts) : pdf_new_dict(ctx, doc, 1);
    pdf_dict_put_drop(ctx, resources, PDF_NAME(Font), fonts);
    char name[32] = "QmText";
    for (int n = 2; pdf_dict_gets(ctx, fonts, name) != nullptr; ++n) {
      fz_snprintf(name, sizeof name, "QmText%d", n);
    }
    pdf_obj* const helv = pdf_add_new_dict(ctx, doc, 4);
    pdf_dict_puts_drop(ctx, fonts, name, helv);
    pdf_dict_put(ctx, helv, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, helv, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, helv, PDF_NAME(BaseFont), "Helvetica");
    pdf_dict_put(ctx, helv, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    fontName = name;
  });
  layer.insert(layer.find("3 Tr"), "/" + fontName + " 1 Tf\n");

  detail::runMupdf(ctx, what, [&]() noexcept {
    // The old content between q and Q, so that what it leaves set cannot reach the layer.
    pdf_obj* const contents = pdf_new_array(ctx, doc, 3);
    pdf_obj* const old = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), contents);
    fz_buffer* const save =
        fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
    pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, save, nullptr, 0));
    fz_drop_buffer(ctx, save);
    if (pdf_is_array(ctx, old)) {
      for (int i = 0; i < pdf_array_len(ctx, old); ++i)
        pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
    } else if (old != nullptr) {
      pdf_array_push(ctx, contents, old);
    }
    fz_buffer* const text = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(layer.data()), layer.size());
    pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, text, nullptr, 0));
    fz_drop_buffer(ctx, text);
  });
  pageContentsChanged(pageNum);
  self().contentRedrawn(pageNum);
}

}  // namespace engine
