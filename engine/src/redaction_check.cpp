// Looking inside redaction regions: a device that the page content is drawn to notes every glyph,
// path and image pixel inside a region that is not the region's own fill or overlay text; the
// annotations and form fields are read from the page; the file's revisions are counted.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "document_impl.h"
#include "path_culler.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

enum HitKind { kText, kPath, kImagePixels, kImageMask, kAnnotation, kFormField };

const char* kindName(int kind) {
  switch (kind) {
    case kText:
      return "text";
    case kPath:
      return "path";
    case kImagePixels:
      return "image pixels";
    case kImageMask:
      return "image mask";
    case kAnnotation:
      return "annotation";
    default:
      return "form field";
  }
}

constexpr int kMaxHits = 256;
constexpr int kTextRoom = 48;
// A finding's description: a found text in quotes, or a short phrase.
constexpr int kDetailRoom = kTextRoom + 16;

struct Hit {
  int region;
  int kind;
  char detail[kDetailRoom];
};

struct Look {
  fz_rect rect;
  float fill[3];
  const char* overlay;
};

// What the device collects; trivially destructible, filled inside MuPDF's frames.
struct Inspection {
  const Look* looks;
  int count;
  Hit hits[kMaxHits];
  int hitCount;
  char found[kMaxHits][kTextRoom];  // per region: the text of one text object inside it
};

struct InspectDevice {
  fz_device super;
  Inspection* inspection;
};

Inspection& of(fz_device* dev) { return *reinterpret_cast<InspectDevice*>(dev)->inspection; }

// Strictly overlapping: a box that only touches a region's edge is outside it.
bool overlaps(fz_rect a, fz_rect r) {
  return a.x0 < r.x1 && a.x1 > r.x0 && a.y0 < r.y1 && a.y1 > r.y0;
}

void note(Inspection& in, int region, int kind, const char* detail) {
  for (int i = 0; i < in.hitCount; ++i) {
    if (in.hits[i].region == region && in.hits[i].kind == kind &&
        std::strcmp(in.hits[i].detail, detail) == 0) {
      return;
    }
  }
  if (in.hitCount >= kMaxHits) return;
  Hit& hit = in.hits[in.hitCount++];
  hit.region = region;
  hit.kind = kind;
  std::snprintf(hit.detail, sizeof hit.detail, "%s", detail);
}

// A region's fill is a filled path with exactly the region's rectangle.
bool isFill(const Inspection& in, fz_rect box) {
  for (int i = 0; i < in.count; ++i) {
    const fz_rect& r = in.looks[i].rect;
    if (std::fabs(box.x0 - r.x0) < 0.75f && std::fabs(box.y0 - r.y0) < 0.75f &&
        std::fabs(box.x1 - r.x1) < 0.75f && std::fabs(box.y1 - r.y1) < 0.75f) {
      return true;
    }
  }
  return false;
}

void checkPath(fz_context*, Inspection& in, fz_rect box, bool fill) {
  if (fill && isFill(in, box)) return;
  for (int i = 0; i < in.count; ++i) {
    if (!overlaps(box, in.looks[i].rect)) continue;
    char detail[kDetailRoom];
    std::snprintf(detail, sizeof detail, "%s path at %.0f,%.0f", fill ? "filled" : "stroked",
                  static_cast<double>(box.x0), static_cast<double>(box.y0));
    note(in, i, kPath, detail);
  }
}

void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
              fz_colorspace*, const float*, float, fz_color_params) {
  checkPath(ctx, of(dev), fz_bound_path(ctx, path, nullptr, ctm), true);
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  checkPath(ctx, of(dev), fz_bound_path(ctx, path, stroke, ctm), false);
}

// Every glyph inside a region; a text object whose glyphs there spell the region's overlay text
// is that overlay.
void checkText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  Inspection& in = of(dev);
  const int regions = std::min(in.count, kMaxHits);
  for (int i = 0; i < regions; ++i) in.found[i][0] = '\0';
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    for (int k = 0; k < span->len; ++k) {
      const fz_text_item& item = span->items[k];
      if (item.gid < 0) continue;
      fz_matrix trm = span->trm;
      trm.e = item.x;
      trm.f = item.y;
      const fz_rect box = fz_bound_glyph(ctx, span->font, item.gid, fz_concat(trm, ctm));
      if (fz_is_empty_rect(box)) continue;
      for (int i = 0; i < regions; ++i) {
        if (!overlaps(box, in.looks[i].rect)) continue;
        const std::size_t length = std::strlen(in.found[i]);
        if (length + 1 < kTextRoom) {
          const int c = item.ucs > 32 && item.ucs < 127 ? item.ucs : '?';
          in.found[i][length] = static_cast<char>(c);
          in.found[i][length + 1] = '\0';
        }
      }
    }
  }
  for (int i = 0; i < regions; ++i) {
    if (in.found[i][0] == '\0') continue;
    const char* overlay = in.looks[i].overlay;
    char compact[kTextRoom] = {};
    for (std::size_t s = 0, d = 0; overlay != nullptr && overlay[s] != '\0' && d + 1 < kTextRoom;
         ++s) {
      if (overlay[s] != ' ') compact[d++] = overlay[s];
    }
    if (std::strcmp(compact, in.found[i]) == 0) continue;
    char detail[kDetailRoom];
    std::snprintf(detail, sizeof detail, "\"%s\"", in.found[i]);
    note(in, i, kText, detail);
  }
}

void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
              const float*, float, fz_color_params) {
  checkText(ctx, dev, text, ctm);
}
void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  checkText(ctx, dev, text, ctm);
}
void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  checkText(ctx, dev, text, ctm);
}
void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                    fz_matrix ctm, fz_rect) {
  checkText(ctx, dev, text, ctm);
}
// Invisible text (an OCR layer) is text all the same.
void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  checkText(ctx, dev, text, ctm);
}

// The pixels whose centres lie inside a region must all be that region's fill.
void fillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float,
               fz_color_params) {
  Inspection& in = of(dev);
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  bool meets = false;
  for (int i = 0; i < in.count; ++i) meets = meets || overlaps(area, in.looks[i].rect);
  if (!meets) return;
  fz_pixmap* pixels = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_var(pixels);
  fz_var(rgb);
  fz_try(ctx) {
    pixels = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    rgb = pixels->colorspace == nullptr
              ? nullptr
              : fz_convert_pixmap(ctx, pixels, fz_device_rgb(ctx), nullptr, nullptr,
                                  fz_default_color_params, 1);
    for (int i = 0; i < in.count; ++i) {
      const Look& look = in.looks[i];
      if (!overlaps(area, look.rect)) continue;
      if (rgb == nullptr) {
        note(in, i, kImageMask, "stencil image");
        continue;
      }
      int wrong = 0;
      for (int y = 0; y < rgb->h; ++y) {
        for (int x = 0; x < rgb->w; ++x) {
          // A device is given the image's matrix with its first row at the unit square's y 0.
          const fz_point centre = fz_transform_point(
              fz_make_point((static_cast<float>(x) + 0.5f) / static_cast<float>(rgb->w),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(rgb->h)),
              ctm);
          if (centre.x <= look.rect.x0 || centre.x >= look.rect.x1 || centre.y <= look.rect.y0 ||
              centre.y >= look.rect.y1) {
            continue;
          }
          const unsigned char* px = rgb->samples + static_cast<std::ptrdiff_t>(y) * rgb->stride +
                                    static_cast<std::ptrdiff_t>(x) * rgb->n;
          for (int k = 0; k < 3; ++k) {
            if (std::abs(px[k] - static_cast<int>(std::lround(look.fill[k] * 255))) > 3) {
              ++wrong;
              break;
            }
          }
        }
      }
      if (wrong > 0) {
        char detail[kDetailRoom];
        std::snprintf(detail, sizeof detail, "%d pixels of a %dx%d image", wrong, rgb->w, rgb->h);
        note(in, i, kImagePixels, detail);
      }
    }
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, pixels);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void fillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*,
                   const float*, float, fz_color_params) {
  Inspection& in = of(dev);
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  for (int i = 0; i < in.count; ++i) {
    if (overlaps(area, in.looks[i].rect)) note(in, i, kImageMask, "stencil image");
  }
}

void inspectContent(fz_context* ctx, pdf_document* doc, int pageNum, Inspection* in) {
  pdf_page* page = nullptr;
  fz_device* dev = nullptr;
  fz_var(page);
  fz_var(dev);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc, pageNum);
    auto* device =
        reinterpret_cast<InspectDevice*>(fz_new_device_of_size(ctx, sizeof(InspectDevice)));
    dev = &device->super;
    device->inspection = in;
    dev->fill_path = &fillPath;
    dev->stroke_path = &strokePath;
    dev->fill_text = &fillText;
    dev->stroke_text = &strokeText;
    dev->clip_text = &clipText;
    dev->clip_stroke_text = &clipStrokeText;
    dev->ignore_text = &ignoreText;
    dev->fill_image = &fillImage;
    dev->fill_image_mask = &fillImageMask;
    fz_matrix toDevice;
    pdf_page_transform(ctx, page, nullptr, &toDevice);
    // Drawn in user space, where the regions are.
    pdf_run_page_contents(ctx, page, dev, fz_invert_matrix(toDevice), nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, &page->super);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void inspectAnnotations(fz_context* ctx, pdf_obj* page, bool applied, Inspection* in) {
  pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int k = 0; k < pdf_array_len(ctx, annots); ++k) {
    pdf_obj* const annot = pdf_array_get(ctx, annots, k);
    pdf_obj* const subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
    if (!applied && subtype == PDF_NAME(Redact)) continue;
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    for (int i = 0; i < in->count; ++i) {
      if (!overlaps(rect, in->looks[i].rect)) continue;
      char detail[kDetailRoom];
      if (subtype == PDF_NAME(Widget)) {
        pdf_obj* name = pdf_dict_get(ctx, annot, PDF_NAME(T));
        if (name == nullptr) name = pdf_dict_getp(ctx, annot, "Parent/T");
        std::snprintf(detail, sizeof detail, "\"%s\"", pdf_to_text_string(ctx, name));
        note(*in, i, kFormField, detail);
      } else {
        std::snprintf(detail, sizeof detail, "/%s", pdf_to_name(ctx, subtype));
        note(*in, i, kAnnotation, detail);
      }
    }
  }
}

float area(fz_rect r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

RedactionRegion regionOf(int pageNum, fz_rect r, const float* fill, std::string overlay) {
  return {pageNum, {r.x0, r.y0, r.x1, r.y1}, {fill[0], fill[1], fill[2], std::move(overlay)}};
}

}  // namespace

std::vector<RedactionFinding> Document::inspectRegions(std::span<const RedactionRegion> regions,
                                                       bool applied) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  std::vector<RedactionFinding> findings;
  std::vector<int> pages;
  for (const RedactionRegion& region : regions) pages.push_back(region.pageNum);
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());

  for (const int pageNum : pages) {
    std::vector<Look> looks;
    std::vector<const RedactionRegion*> sources;
    for (const RedactionRegion& region : regions) {
      if (region.pageNum != pageNum) continue;
      looks.push_back({{static_cast<float>(region.rect.x0), static_cast<float>(region.rect.y0),
                        static_cast<float>(region.rect.x1), static_cast<float>(region.rect.y1)},
                       {static_cast<float>(region.look.red), static_cast<float>(region.look.green),
                        static_cast<float>(region.look.blue)},
                       region.look.overlayText.c_str()});
      sources.push_back(&region);
    }
    pdf_obj* const page = d.page(pageNum);
    auto inspection = std::make_unique<Inspection>();
    inspection->looks = looks.data();
    inspection->count = static_cast<int>(looks.size());
    Inspection* const in = inspection.get();
    runMupdf(ctx, "Cannot look inside the redactions on page " + detail::pageNumberText(pageNum),
             [&]() noexcept {
               inspectContent(ctx, d.doc(), pageNum, in);
               inspectAnnotations(ctx, page, applied, in);
             });
    for (int h = 0; h < in->hitCount; ++h) {
      const Hit& hit = in->hits[h];
      findings.push_back({pageNum, sources[static_cast<std::size_t>(hit.region)]->rect,
                          kindName(hit.kind), hit.detail});
    }
  }
  if (applied) {
    int versions = 1;
    runMupdf(ctx, "Cannot count the file's revisions",
             [&]() noexcept { versions = pdf_count_versions(ctx, d.doc()); });
    if (versions > 1) {
      findings.push_back({0,
                          {},
                          "revisions",
                          "the file holds " + std::to_string(versions) +
                              " revisions; an earlier one may keep what was removed"});
    }
  }
  return findings;
}

std::vector<RedactionRegion> Document::markedRegions() {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  std::vector<RedactionRegion> regions;
  for (int pageNum = 0; pageNum < d.pageCount; ++pageNum) {
    pdf_obj* const page = d.findPage(pageNum);
    if (page == nullptr) continue;
    const int count = annotationCount(pageNum);
    for (int k = 0; k < count; ++k) {
      constexpr int kMaxQuads = 64;
      fz_rect rects[kMaxQuads];
      float fill[3] = {0, 0, 0};
      char overlay[256] = {};
      int quads = 0;
      bool redact = false;
      runMupdf(ctx, "Cannot read the page's annotations", [&]() noexcept {
        pdf_obj* const annot = pdf_array_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), k);
        redact = pdf_dict_get(ctx, annot, PDF_NAME(Subtype)) == PDF_NAME(Redact);
        if (!redact) return;
        pdf_obj* const qp = pdf_dict_get(ctx, annot, PDF_NAME(QuadPoints));
        quads = std::min(pdf_array_len(ctx, qp) / 8, kMaxQuads);
        for (int q = 0; q < quads; ++q) rects[q] = fz_rect_from_quad(pdf_to_quad(ctx, qp, 8 * q));
        if (quads == 0) {
          const fz_rect r = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
          rects[0] = {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1),
                      std::max(r.y0, r.y1)};
          quads = 1;
        }
        pdf_obj* const interior = pdf_dict_get(ctx, annot, PDF_NAME(IC));
        if (pdf_array_len(ctx, interior) >= 3) {
          for (int c = 0; c < 3; ++c) fill[c] = pdf_array_get_real(ctx, interior, c);
        }
        pdf_obj* const text = pdf_dict_gets(ctx, annot, "OverlayText");
        const size_t length = std::min<size_t>(pdf_to_str_len(ctx, text), sizeof overlay - 1);
        if (length > 0) std::memcpy(overlay, pdf_to_str_buf(ctx, text), length);
      });
      if (!redact) continue;
      // The overlay text stands on the mark's largest quad.
      int largest = 0;
      for (int q = 1; q < quads; ++q) {
        if (area(rects[q]) > area(rects[largest])) largest = q;
      }
      for (int q = 0; q < quads; ++q) {
        regions.push_back(regionOf(pageNum, rects[q], fill, q == largest ? overlay : ""));
      }
    }
  }
  return regions;
}

}  // namespace engine
