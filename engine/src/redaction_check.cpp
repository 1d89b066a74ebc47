// Looking inside redaction regions: a device that the page content is drawn to notes every glyph,
// path and image pixel inside a region (by the rules the apply follows, redaction_rules.h and
// path_cutter.h) that is not the region's own fill or overlay text; the
// annotations and form fields are read from the page; the file's revisions are counted.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "document_impl.h"
#include "path_cutter.h"
#include "redaction_images.h"
#include "redaction_rules.h"
#include "sdk/host_error.h"
#include "text_device.h"

namespace engine {

namespace {

using detail::runMupdf;

enum HitKind {
  kText,
  kPath,
  kImagePixels,
  kImageMask,
  kAnnotation,
  kFormField,
  kThumbnail,
  kPattern
};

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
    case kThumbnail:
      return "thumbnail";
    case kPattern:
      return "pattern";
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
  bool anyFill;  // the fill is not known: whatever single colour covers the region
};

// What the device collects; trivially destructible, filled inside MuPDF's frames.
struct Inspection {
  const Look* looks;
  int count;
  Hit hits[kMaxHits];
  int hitCount;
  // Inside a tiling pattern's cell, drawn once where the pattern space puts it: the pattern is
  // judged by the area it fills instead.
  int tileDepth;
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

// The corners of a path that is one axis-aligned rectangle, as its walk meets them.
struct RectangleWalk {
  fz_point points[5];
  int count;
  bool other;  // a curve, a second figure or a fifth corner: not one rectangle
};

void walkMove(fz_context*, void* arg, float x, float y) {
  auto* walk = static_cast<RectangleWalk*>(arg);
  if (walk->count > 0) walk->other = true;
  if (walk->count < 5) walk->points[walk->count] = {x, y};
  ++walk->count;
}
void walkLine(fz_context*, void* arg, float x, float y) {
  auto* walk = static_cast<RectangleWalk*>(arg);
  if (walk->count == 0 || walk->count >= 5) {
    walk->other = true;
    return;
  }
  walk->points[walk->count++] = {x, y};
}
void walkCurve(fz_context*, void* arg, float, float, float, float, float, float) {
  static_cast<RectangleWalk*>(arg)->other = true;
}
void walkClose(fz_context*, void*) {}
void walkRect(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
  walkMove(ctx, arg, x0, y0);
  walkLine(ctx, arg, x1, y0);
  walkLine(ctx, arg, x1, y1);
  walkLine(ctx, arg, x0, y1);
}

const fz_path_walker kRectangleWalker = {walkMove, walkLine, walkCurve, walkClose,
                                         nullptr,  nullptr,  nullptr,   walkRect};

// A filled path that is a single axis-aligned rectangle (in user space) covering a region shows
// one colour all over it, whatever lies under it: a fill, not content. Where regions overlap, one
// region's fill lies over part of another: a rectangle that is a region is that region's fill
// wherever it lies.
bool isFill(fz_context* ctx, const Inspection& in, const fz_path* path, fz_matrix ctm,
            fz_rect box) {
  RectangleWalk walk{};
  fz_walk_path(ctx, path, &kRectangleWalker, &walk);
  if (walk.other || walk.count < 4 || walk.count > 5) return false;
  if (walk.count == 5 &&
      (walk.points[4].x != walk.points[0].x || walk.points[4].y != walk.points[0].y)) {
    return false;
  }
  for (int k = 0; k < 4; ++k) {
    const fz_point a = fz_transform_point(walk.points[k], ctm);
    const fz_point b = fz_transform_point(walk.points[(k + 1) % 4], ctm);
    if (std::fabs(a.x - b.x) > 0.01f && std::fabs(a.y - b.y) > 0.01f) return false;
  }
  const auto near = [](float a, float b) { return std::fabs(a - b) <= 0.75f; };
  for (int i = 0; i < in.count; ++i) {
    const fz_rect& r = in.looks[i].rect;
    if (near(box.x0, r.x0) && near(box.y0, r.y0) && near(box.x1, r.x1) && near(box.y1, r.y1)) {
      return true;
    }
  }
  for (int i = 0; i < in.count; ++i) {
    const fz_rect& r = in.looks[i].rect;
    if (!overlaps(box, r)) continue;
    if (box.x0 > r.x0 + 0.75f || box.y0 > r.y0 + 0.75f || box.x1 < r.x1 - 0.75f ||
        box.y1 < r.y1 - 0.75f) {
      return false;
    }
  }
  return true;
}

void checkPath(fz_context* ctx, Inspection& in, const fz_path* path, fz_matrix ctm, fz_rect box,
               bool fill) {
  if (in.tileDepth > 0 || (fill && isFill(ctx, in, path, ctm, box))) return;
  for (int i = 0; i < in.count; ++i) {
    if (!overlaps(box, in.looks[i].rect)) continue;
    if (!detail::pathEnters(ctx, path, ctm, in.looks[i].rect, fill)) continue;
    char detail[kDetailRoom];
    std::snprintf(detail, sizeof detail, "%s path at %.0f,%.0f", fill ? "filled" : "stroked",
                  static_cast<double>(box.x0), static_cast<double>(box.y0));
    note(in, i, kPath, detail);
  }
}

void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
              fz_colorspace*, const float*, float, fz_color_params) {
  checkPath(ctx, of(dev), path, ctm, fz_bound_path(ctx, path, nullptr, ctm), true);
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  checkPath(ctx, of(dev), path, ctm, fz_bound_path(ctx, path, stroke, ctm), false);
}

// Every glyph the apply takes for a region (redaction_rules.h); a text object whose glyphs there
// spell the region's overlay text is that overlay.
void checkText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  Inspection& in = of(dev);
  if (in.tileDepth > 0) return;
  const int regions = std::min(in.count, kMaxHits);
  for (int i = 0; i < regions; ++i) in.found[i][0] = '\0';
  for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
    for (int k = 0; k < span->len; ++k) {
      const fz_text_item& item = span->items[k];
      // A space carries nothing to find, though the apply takes those under a region too.
      if (item.gid < 0 || item.ucs == ' ') continue;
      fz_matrix trm = span->trm;
      trm.e = item.x;
      trm.f = item.y;
      const detail::GlyphPlace glyph =
          detail::placeGlyph(ctx, span->font, item.gid, fz_concat(trm, ctm));
      for (int i = 0; i < regions; ++i) {
        if (!detail::glyphGoes(glyph, in.looks[i].rect)) continue;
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

// The pixel's centre lies inside the region. The image's unit square as drawn has its first row
// at the top (y 0), as the pixmap has.
bool centreInside(int x, int y, const fz_pixmap* pixels, fz_matrix ctm, fz_rect region) {
  const fz_point centre = fz_transform_point(
      fz_make_point((static_cast<float>(x) + 0.5f) / static_cast<float>(pixels->w),
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(pixels->h)),
      ctm);
  return centre.x > region.x0 && centre.x < region.x1 && centre.y > region.y0 &&
         centre.y < region.y1;
}

// A soft mask's pixels inside a region are all one value: the mask shows nothing of a shape
// there.
void checkMask(fz_context* ctx, Inspection& in, fz_image* mask, fz_matrix ctm, fz_rect area) {
  fz_pixmap* pixels = fz_get_pixmap_from_image(ctx, mask, nullptr, nullptr, nullptr, nullptr);
  fz_try(ctx) {
    for (int i = 0; i < in.count; ++i) {
      const Look& look = in.looks[i];
      if (!overlaps(area, look.rect)) continue;
      int wrong = 0;
      int first = -1;
      for (int y = 0; y < pixels->h; ++y) {
        for (int x = 0; x < pixels->w; ++x) {
          if (!centreInside(x, y, pixels, ctm, look.rect)) continue;
          const int value = pixels->samples[static_cast<std::ptrdiff_t>(y) * pixels->stride +
                                            static_cast<std::ptrdiff_t>(x) * pixels->n];
          if (first < 0) first = value;
          if (std::abs(value - first) > 3) ++wrong;
        }
      }
      if (wrong > 0) {
        char detail[kDetailRoom];
        std::snprintf(detail, sizeof detail, "%d mask pixels of a %dx%d image", wrong, pixels->w,
                      pixels->h);
        note(in, i, kImagePixels, detail);
      }
    }
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pixels);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The colour samples of `pixels` (which has alpha) in a pixmap of their own.
fz_pixmap* withoutAlpha(fz_context* ctx, const fz_pixmap* pixels) {
  fz_pixmap* copy = fz_new_pixmap(ctx, pixels->colorspace, pixels->w, pixels->h, nullptr, 0);
  copy->x = pixels->x;
  copy->y = pixels->y;
  const int colours = copy->n;
  for (int y = 0; y < pixels->h; ++y) {
    const unsigned char* from = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
    unsigned char* to = copy->samples + static_cast<std::ptrdiff_t>(y) * copy->stride;
    for (int x = 0; x < pixels->w; ++x, from += pixels->n, to += colours) {
      std::copy(from, from + colours, to);
    }
  }
  return copy;
}

// The pixels whose centres lie inside a region must all be that region's fill (for a region
// whose fill is not known, all one colour).
void fillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float,
               fz_color_params) {
  Inspection& in = of(dev);
  if (in.tileDepth > 0) return;
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  bool meets = false;
  for (int i = 0; i < in.count; ++i) meets = meets || overlaps(area, in.looks[i].rect);
  if (!meets) return;
  fz_pixmap* pixels = nullptr;
  fz_pixmap* opaque = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_var(pixels);
  fz_var(opaque);
  fz_var(rgb);
  fz_try(ctx) {
    pixels = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // MuPDF 1.21 converts a Lab pixmap with alpha taking each pixel's alpha one byte too far
    // (the next pixel's lightness; past the end for the last): its colours are converted
    // without the alpha. A colour key's alpha is 0 or 255, and a hidden pixel's colour is
    // already 0 (premultiplied), as it reads in every other space.
    if (pixels->colorspace != nullptr && pixels->alpha &&
        fz_colorspace_is_lab(ctx, pixels->colorspace)) {
      opaque = withoutAlpha(ctx, pixels);
    }
    rgb = pixels->colorspace == nullptr
              ? nullptr
              : fz_convert_pixmap(ctx, opaque != nullptr ? opaque : pixels, fz_device_rgb(ctx),
                                  nullptr, nullptr, fz_default_color_params, opaque == nullptr);
    for (int i = 0; i < in.count; ++i) {
      const Look& look = in.looks[i];
      if (!overlaps(area, look.rect)) continue;
      if (rgb == nullptr) {
        note(in, i, kImageMask, "stencil image");
        continue;
      }
      int wrong = 0;
      // The fill itself, or what the image's own samples show nearest it (a palette without
      // black, a spot colour), which the apply writes where the fill cannot be written.
      int fill[2][3];
      bool fillSeen = !look.anyFill;
      for (int k = 0; k < 3; ++k) fill[0][k] = static_cast<int>(std::lround(look.fill[k] * 255));
      if (fillSeen) {
        const detail::ImageFill own =
            detail::imageFill(ctx, image, detail::SampleRole::Colour, look.fill);
        for (int k = 0; k < 3; ++k) fill[1][k] = own.rgb[k];
      }
      const auto near = [](const unsigned char* px, const int* colour) {
        for (int k = 0; k < 3; ++k) {
          if (std::abs(px[k] - colour[k]) > 3) return false;
        }
        return true;
      };
      for (int y = 0; y < rgb->h; ++y) {
        for (int x = 0; x < rgb->w; ++x) {
          if (!centreInside(x, y, rgb, ctm, look.rect)) continue;
          const unsigned char* px = rgb->samples + static_cast<std::ptrdiff_t>(y) * rgb->stride +
                                    static_cast<std::ptrdiff_t>(x) * rgb->n;
          if (!fillSeen) {
            for (int k = 0; k < 3; ++k) fill[0][k] = fill[1][k] = px[k];
            fillSeen = true;
          }
          if (!near(px, fill[0]) && !near(px, fill[1])) ++wrong;
        }
      }
      if (wrong > 0) {
        char detail[kDetailRoom];
        std::snprintf(detail, sizeof detail, "%d pixels of a %dx%d image", wrong, rgb->w, rgb->h);
        note(in, i, kImagePixels, detail);
      }
    }
    if (image->mask != nullptr) checkMask(ctx, in, image->mask, ctm, area);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, opaque);
    fz_drop_pixmap(ctx, pixels);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// A tiling pattern filling anything inside a region: the apply removes that fill.
int beginTile(fz_context*, fz_device* dev, fz_rect area, fz_rect, float, float, fz_matrix, int) {
  Inspection& in = of(dev);
  if (in.tileDepth++ > 0) return 0;
  for (int i = 0; i < in.count; ++i) {
    if (!overlaps(area, in.looks[i].rect)) continue;
    char detail[kDetailRoom];
    std::snprintf(detail, sizeof detail, "tiling pattern at %.0f,%.0f",
                  static_cast<double>(area.x0), static_cast<double>(area.y0));
    note(in, i, kPattern, detail);
  }
  return 0;
}

void endTile(fz_context*, fz_device* dev) {
  Inspection& in = of(dev);
  if (in.tileDepth > 0) --in.tileDepth;
}

// A stencil mask paints no pixel whose centre lies inside a region.
void fillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace*,
                   const float*, float, fz_color_params) {
  Inspection& in = of(dev);
  if (in.tileDepth > 0) return;
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  bool meets = false;
  for (int i = 0; i < in.count; ++i) meets = meets || overlaps(area, in.looks[i].rect);
  if (!meets) return;
  fz_pixmap* pixels = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  fz_try(ctx) {
    for (int i = 0; i < in.count; ++i) {
      const Look& look = in.looks[i];
      if (!overlaps(area, look.rect)) continue;
      int painted = 0;
      for (int y = 0; y < pixels->h; ++y) {
        for (int x = 0; x < pixels->w; ++x) {
          if (!centreInside(x, y, pixels, ctm, look.rect)) continue;
          const unsigned char* px = pixels->samples +
                                    static_cast<std::ptrdiff_t>(y) * pixels->stride +
                                    static_cast<std::ptrdiff_t>(x) * pixels->n;
          if (px[pixels->n - 1] >= 128) ++painted;
        }
      }
      if (painted > 0) {
        char detail[kDetailRoom];
        std::snprintf(detail, sizeof detail, "%d painted pixels of a %dx%d stencil", painted,
                      pixels->w, pixels->h);
        note(in, i, kImageMask, detail);
      }
    }
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pixels);
  fz_catch(ctx) fz_rethrow(ctx);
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
    // Invisible text (an OCR layer) is text all the same.
    detail::routeAllText<checkText>(dev);
    dev->fill_image = &fillImage;
    dev->fill_image_mask = &fillImageMask;
    dev->begin_tile = &beginTile;
    dev->end_tile = &endTile;
    fz_matrix toDevice;
    pdf_page_transform(ctx, page, nullptr, &toDevice);
    // Drawn in user space, where the regions are, with every optional-content layer shown: the
    // apply takes what a layer that is off would hide as well.
    pdf_run_page_contents_with_usage(ctx, page, dev, fz_invert_matrix(toDevice), nullptr, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, &page->super);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// A page's stored thumbnail shows what the page showed when it was made: the region too.
void inspectThumbnail(fz_context* ctx, pdf_obj* page, Inspection* in) {
  if (in->count > 0 && pdf_dict_gets(ctx, page, "Thumb") != nullptr) {
    note(*in, 0, kThumbnail, "the page's /Thumb image");
  }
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

// An annotation off its page that the structure tree still holds, and that still shows or holds
// something (an appearance, a value, a text): it is in the file all the same.
bool stillHolds(fz_context* ctx, pdf_obj* annot) {
  return pdf_dict_get(ctx, annot, PDF_NAME(AP)) != nullptr ||
         pdf_dict_get(ctx, annot, PDF_NAME(V)) != nullptr ||
         pdf_dict_get(ctx, annot, PDF_NAME(DV)) != nullptr ||
         pdf_dict_get(ctx, annot, PDF_NAME(Contents)) != nullptr ||
         pdf_dict_get(ctx, annot, PDF_NAME(RC)) != nullptr;
}

// On the page's own list: found as itself.
bool onPageList(fz_context* ctx, pdf_obj* page, pdf_obj* annot) {
  pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    if (pdf_to_num(ctx, pdf_array_get(ctx, annots, i)) == pdf_to_num(ctx, annot)) return true;
  }
  return false;
}

void inspectStructureNode(fz_context* ctx, pdf_obj* node, pdf_obj* page, int depth,
                          Inspection* in) {
  constexpr int kMaxDepth = 64;
  if (depth > kMaxDepth || pdf_mark_obj(ctx, node)) return;
  fz_try(ctx) {
    if (pdf_is_array(ctx, node)) {
      for (int i = 0; i < pdf_array_len(ctx, node); ++i) {
        inspectStructureNode(ctx, pdf_array_get(ctx, node, i), page, depth + 1, in);
      }
    } else if (pdf_is_dict(ctx, node)) {
      pdf_obj* const annot = pdf_dict_gets(ctx, node, "Obj");
      pdf_obj* const owner = pdf_dict_gets(ctx, node, "Pg");
      const bool onPage =
          pdf_to_num(ctx, owner) == pdf_to_num(ctx, page) ||
          pdf_to_num(ctx, pdf_dict_get(ctx, annot, PDF_NAME(P))) == pdf_to_num(ctx, page);
      if (pdf_is_dict(ctx, annot) && pdf_dict_get(ctx, annot, PDF_NAME(Subtype)) != nullptr &&
          onPage && stillHolds(ctx, annot) && !onPageList(ctx, page, annot)) {
        const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
        for (int i = 0; i < in->count; ++i) {
          if (!overlaps(rect, in->looks[i].rect)) continue;
          char detail[kDetailRoom];
          std::snprintf(detail, sizeof detail, "/%s held by the structure tree",
                        pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype))));
          note(*in, i, kAnnotation, detail);
        }
      }
      inspectStructureNode(ctx, pdf_dict_get(ctx, node, PDF_NAME(K)), page, depth + 1, in);
    }
  }
  fz_always(ctx) pdf_unmark_obj(ctx, node);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Annotations taken off the page but still held by the structure tree.
void inspectStructure(fz_context* ctx, pdf_document* doc, pdf_obj* page, Inspection* in) {
  pdf_obj* const root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/StructTreeRoot/K");
  if (root != nullptr) inspectStructureNode(ctx, root, page, 0, in);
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
                       region.look.overlayText.c_str(),
                       region.look.anyFill});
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
               inspectStructure(ctx, d.doc(), page, in);
               inspectThumbnail(ctx, page, in);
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
