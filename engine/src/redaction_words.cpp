// A word mark's region is the word's own glyphs: a quad of a redaction that is one of the page's
// word quads (the box of the font's whole height, taller than the line on tightly set text) is
// brought in, across the line, to the ink of the glyphs standing in it. Along the line it stays
// as the word finder gave it. A word without ink (the invisible text of a scan's OCR layer, whose
// boxes another program drew) is grown instead to the ink the page draws around it, as a
// recognised word is (ink_bounds.h).
#include <algorithm>
#include <cmath>
#include <memory>

#include "document_impl.h"
#include "ink_bounds.h"
#include "redaction_rules.h"
#include "text_device.h"

namespace engine {

namespace {

using detail::runMupdf;

constexpr int kMaxQuads = 64;

// A word quad in its own frame: from its bottom-left corner, along its baseline and up.
struct Frame {
  fz_point origin;
  fz_point along;  // unit vectors
  fz_point up;
  float alongFrom, alongTo, upFrom, upTo;  // the quad's extent in the frame
  // What the glyphs standing in it reach, across the line.
  bool found;
  float inkFrom, inkTo;
};

struct InkSearch {
  Frame frames[kMaxQuads];
  int count;
};

struct InkDevice {
  fz_device super;
  InkSearch* search;
};

float dot(fz_point a, fz_point b) { return a.x * b.x + a.y * b.y; }
fz_point minus(fz_point a, fz_point b) { return {a.x - b.x, a.y - b.y}; }

void noteText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  InkSearch& search = *reinterpret_cast<InkDevice*>(dev)->search;
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    for (int k = 0; k < span->len; ++k) {
      const fz_text_item& item = span->items[k];
      if (item.gid < 0) continue;
      fz_matrix trm = span->trm;
      trm.e = item.x;
      trm.f = item.y;
      const detail::GlyphPlace glyph =
          detail::placeGlyph(ctx, span->font, item.gid, fz_concat(trm, ctm));
      if (!glyph.hasInk) continue;
      for (int i = 0; i < search.count; ++i) {
        Frame& f = search.frames[i];
        const fz_point c = minus(glyph.centre, f.origin);
        const float along = dot(c, f.along);
        const float up = dot(c, f.up);
        if (along < f.alongFrom || along > f.alongTo || up < f.upFrom || up > f.upTo) continue;
        const fz_point corners[4] = {{glyph.ink.x0, glyph.ink.y0},
                                     {glyph.ink.x1, glyph.ink.y0},
                                     {glyph.ink.x0, glyph.ink.y1},
                                     {glyph.ink.x1, glyph.ink.y1}};
        for (const fz_point& corner : corners) {
          const float reach = dot(minus(corner, f.origin), f.up);
          f.inkFrom = f.found ? std::min(f.inkFrom, reach) : reach;
          f.inkTo = f.found ? std::max(f.inkTo, reach) : reach;
          f.found = true;
        }
      }
    }
  }
}

void searchInk(fz_context* ctx, pdf_document* doc, int pageNum, InkSearch* search) {
  pdf_page* page = nullptr;
  fz_device* dev = nullptr;
  fz_var(page);
  fz_var(dev);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc, pageNum);
    auto* device = reinterpret_cast<InkDevice*>(fz_new_device_of_size(ctx, sizeof(InkDevice)));
    dev = &device->super;
    device->search = search;
    // Text used as a clip counts too; invisible text (an OCR layer) shows no ink of its own, and
    // a word of it is grown to what the page draws around it instead.
    detail::routeShownText<noteText>(dev);
    fz_matrix toDevice;
    pdf_page_transform(ctx, page, nullptr, &toDevice);
    pdf_run_page_contents(ctx, page, dev, fz_invert_matrix(toDevice), nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, &page->super);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

bool near(const Point& a, const Point& b) {
  return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01;
}

bool sameQuad(const Quad& a, const Quad& b) {
  return near(a.tl, b.tl) && near(a.tr, b.tr) && near(a.bl, b.bl) && near(a.br, b.br);
}

fz_point toFz(const Point& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// The frame of a quad, or false when it has no length or no height.
bool frameOf(const Quad& q, Frame& f) {
  const fz_point bl = toFz(q.bl);
  const fz_point baseline = minus(toFz(q.br), bl);
  const fz_point side = minus(toFz(q.tl), bl);
  const float length = std::hypot(baseline.x, baseline.y);
  const float height = std::hypot(side.x, side.y);
  if (!(length > 0) || !(height > 0)) return false;
  f.origin = bl;
  f.along = {baseline.x / length, baseline.y / length};
  f.up = {side.x / height, side.y / height};
  f.alongFrom = f.upFrom = 0;
  f.alongTo = f.upTo = 0;
  for (const Point& corner : {q.tl, q.tr, q.bl, q.br}) {
    const fz_point c = minus(toFz(corner), bl);
    f.alongFrom = std::min(f.alongFrom, dot(c, f.along));
    f.alongTo = std::max(f.alongTo, dot(c, f.along));
    f.upFrom = std::min(f.upFrom, dot(c, f.up));
    f.upTo = std::max(f.upTo, dot(c, f.up));
  }
  f.found = false;
  f.inkFrom = f.inkTo = 0;
  return true;
}

Point moved(const Point& p, fz_point up, float by) {
  return {p.x + static_cast<double>(up.x * by), p.y + static_cast<double>(up.y * by)};
}

// The page's content (never its annotations) around `area`, drawn grey at `scale` pixels a
// point in user space turned upside down (y grows downwards), in `image`.
void drawArea(fz_context* ctx, pdf_document* doc, int pageNum, fz_rect area, float scale,
              GreyImage* image) {
  pdf_page* page = nullptr;
  fz_pixmap* pixels = nullptr;
  fz_device* dev = nullptr;
  fz_var(page);
  fz_var(pixels);
  fz_var(dev);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc, pageNum);
    const fz_matrix toPixels =
        fz_pre_scale(fz_translate(-area.x0 * scale, area.y1 * scale), scale, -scale);
    const fz_irect box = {0, 0, static_cast<int>(std::ceil((area.x1 - area.x0) * scale)),
                          static_cast<int>(std::ceil((area.y1 - area.y0) * scale))};
    pixels = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), box, nullptr, 0);
    fz_clear_pixmap_with_value(ctx, pixels, 255);
    dev = fz_new_draw_device(ctx, fz_identity, pixels);
    pdf_run_page_contents(ctx, page, dev, toPixels, nullptr);
    fz_close_device(ctx, dev);
    image->width = pixels->w;
    image->height = pixels->h;
    for (int y = 0; y < pixels->h; ++y) {
      const unsigned char* row = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
      std::copy(row, row + pixels->w,
                image->pixels.begin() + static_cast<std::ptrdiff_t>(y) * pixels->w);
    }
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pixels);
    fz_drop_page(ctx, &page->super);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

Rect boundsOf(const Quad& q) {
  return {std::min({q.tl.x, q.tr.x, q.bl.x, q.br.x}), std::min({q.tl.y, q.tr.y, q.bl.y, q.br.y}),
          std::max({q.tl.x, q.tr.x, q.bl.x, q.br.x}), std::max({q.tl.y, q.tr.y, q.bl.y, q.br.y})};
}

// Drawn at 300 dpi: finer than the scans a text layer is put on.
constexpr float kInkScale = 300.0f / 72;

// The quad grown to the ink drawn around it, the other words' boxes keeping it from theirs; its
// corners stay the corners they were (a word on a turned page reads along another edge).
Quad grownToDrawnInk(fz_context* ctx, pdf_document* doc, int pageNum, const Quad& quad,
                     const std::vector<Word>& pageWords) {
  const Rect word = boundsOf(quad);
  const double reach = std::min(word.x1 - word.x0, word.y1 - word.y0);
  const fz_rect area = {static_cast<float>(word.x0 - reach), static_cast<float>(word.y0 - reach),
                        static_cast<float>(word.x1 + reach), static_cast<float>(word.y1 + reach)};
  GreyImage image;
  const auto pixelsAcross = [&](double extent) {
    return static_cast<std::size_t>(std::ceil(extent * kInkScale)) + 1;
  };
  image.pixels.resize(pixelsAcross(area.x1 - area.x0) * pixelsAcross(area.y1 - area.y0), 255);
  runMupdf(ctx, "Cannot draw page " + detail::pageNumberText(pageNum),
           [&]() noexcept { drawArea(ctx, doc, pageNum, area, kInkScale, &image); });
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  const auto toPixels = [&](const Rect& r) {
    return detail::PixelBox{static_cast<int>(std::floor((r.x0 - area.x0) * kInkScale)),
                            static_cast<int>(std::floor((area.y1 - r.y1) * kInkScale)),
                            static_cast<int>(std::ceil((r.x1 - area.x0) * kInkScale)),
                            static_cast<int>(std::ceil((area.y1 - r.y0) * kInkScale))};
  };
  std::vector<detail::PixelBox> boxes = {toPixels(word)};
  for (const Word& other : pageWords) {
    for (const Quad& q : other.quads) {
      const Rect r = boundsOf(q);
      const bool same = std::fabs(r.x0 - word.x0) < 0.01 && std::fabs(r.y0 - word.y0) < 0.01 &&
                        std::fabs(r.x1 - word.x1) < 0.01 && std::fabs(r.y1 - word.y1) < 0.01;
      if (!same && r.x0 < area.x1 && r.x1 > area.x0 && r.y0 < area.y1 && r.y1 > area.y0) {
        boxes.push_back(toPixels(r));
      }
    }
  }
  detail::growToInk(image, boxes);
  const detail::PixelBox& g = boxes[0];
  const auto back = [](int pixels) { return static_cast<double>(pixels) / kInkScale; };
  const Rect grown = {area.x0 + back(g.left), area.y1 - back(g.bottom), area.x0 + back(g.right),
                      area.y1 - back(g.top)};
  const auto moved = [&](const Point& p) {
    return Point{std::fabs(p.x - word.x0) < std::fabs(p.x - word.x1) ? grown.x0 : grown.x1,
                 std::fabs(p.y - word.y0) < std::fabs(p.y - word.y1) ? grown.y0 : grown.y1};
  };
  return {moved(quad.tl), moved(quad.tr), moved(quad.bl), moved(quad.br)};
}

}  // namespace

std::vector<Quad> Document::wordMarkQuads(int pageNum, std::span<const Quad> quads) {
  std::vector<Quad> result(quads.begin(), quads.end());
  // A word mark's quads came from the page's words, which were found for it; a page whose words
  // nobody asked for has no word mark.
  Impl& d = self();
  const auto cached = d.words.find(pageNum);
  if (cached == d.words.end()) return result;
  const std::vector<Word>& pageWords = cached->second;
  auto search = std::make_unique<InkSearch>();
  int which[kMaxQuads];
  for (std::size_t q = 0; q < result.size() && search->count < kMaxQuads; ++q) {
    bool isWord = false;
    for (const Word& word : pageWords) {
      for (const Quad& wordQuad : word.quads) isWord = isWord || sameQuad(result[q], wordQuad);
      if (isWord) break;
    }
    if (isWord && frameOf(result[q], search->frames[search->count])) {
      which[search->count++] = static_cast<int>(q);
    }
  }
  if (search->count == 0) return result;
  fz_context* const ctx = d.ctx();
  InkSearch* const found = search.get();
  runMupdf(ctx, "Cannot read the words of page " + detail::pageNumberText(pageNum),
           [&]() noexcept { searchInk(ctx, d.doc(), pageNum, found); });
  for (int i = 0; i < search->count; ++i) {
    const Frame& f = search->frames[i];
    Quad& q = result[static_cast<std::size_t>(which[i])];
    if (!f.found) {
      q = grownToDrawnInk(ctx, d.doc(), pageNum, q, pageWords);
      continue;
    }
    const float alongTl = dot(minus(toFz(q.tl), f.origin), f.along);
    const float alongTr = dot(minus(toFz(q.tr), f.origin), f.along);
    const float alongBr = dot(minus(toFz(q.br), f.origin), f.along);
    // The new corners keep their places along the line and take the ink's reach across it.
    const Point start = {static_cast<double>(f.origin.x), static_cast<double>(f.origin.y)};
    const auto at = [&](float along, float up) {
      return moved(moved(start, f.along, along), f.up, up);
    };
    q.bl = at(0, f.inkFrom);
    q.br = at(alongBr, f.inkFrom);
    q.tl = at(alongTl, f.inkTo);
    q.tr = at(alongTr, f.inkTo);
  }
  return result;
}

}  // namespace engine
