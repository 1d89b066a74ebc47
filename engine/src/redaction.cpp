// Redaction: making Redact annotations and applying them so that nothing of what lay under a
// region is left in the document. MuPDF's filter processor removes the glyphs and image pixels
// (its callbacks below decide which); the path culler in front of it drops the paths; the
// annotations and form fields are removed here. The document is then marked so that its next save
// is a complete, garbage-collected rewrite.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "document_impl.h"
#include "path_culler.h"
#include "redaction_images.h"
#include "redaction_rules.h"
#include "redaction_structure.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

constexpr const char* kOverlayFont = "QmOverlay";

struct PageWork {
  int pageNum = 0;
  pdf_obj* page = nullptr;
  std::vector<pdf_obj*> marks;
  std::vector<fz_rect> rects;             // one per quad of every mark
  std::vector<fz_quad> quads;             // the same quads, for the fill
  std::vector<float> fills;               // three per quad
  std::vector<RedactionRegion> regions;   // one per quad
  std::vector<std::size_t> firstQuad;     // per mark
  std::vector<std::string> overlayTexts;  // per mark
};

// What the filter callbacks see: trivially destructible, pointing into a PageWork.
struct FilterState {
  detail::RegionList regions;
  const float* fills;
  detail::TextCursor cursor;
  detail::TouchedContent* touched;
  detail::MarkedWords* markedWords;
  fz_image* redactedImage;  // the image the chain drew as its redacted copy (path_culler.h)
};

fz_rect normalised(fz_rect r) {
  return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// The filter names no glyph; the text cursor knows which one it is. Should it not (a text
// operator the processor in front did not see), the glyph's whole advance box decides.
int removeGlyph(fz_context* ctx, void* opaque, int*, int, fz_matrix trm, fz_matrix ctm,
                fz_rect bbox) {
  auto* state = static_cast<FilterState*>(opaque);
  const fz_matrix toUser = fz_concat(trm, ctm);
  int gid = 0;
  if (!detail::nextGlyph(ctx, state->cursor, &gid)) {
    if (!detail::meetsAny(state->regions, fz_transform_rect(bbox, toUser))) return 0;
    ++state->touched->removals;
    return 1;
  }
  const detail::GlyphPlace glyph = detail::placeGlyph(ctx, state->cursor.font->font, gid, toUser);
  for (int i = 0; i < state->regions.count; ++i) {
    if (detail::glyphGoes(glyph, state->regions.rects[i])) {
      ++state->touched->removals;
      return 1;
    }
  }
  return 0;
}

bool inside(fz_rect area, fz_rect region) {
  return area.x0 >= region.x0 && area.x1 <= region.x1 && area.y0 >= region.y0 &&
         area.y1 <= region.y1;
}

// An image wholly inside a region goes; one partly under regions is replaced by a copy whose
// pixels under each region take that region's fill (redaction_images.h). The chain in front
// makes the copies of image XObjects itself; those it passes through come back as they are.
fz_image* filterImage(fz_context* ctx, void* opaque, fz_matrix ctm, const char* name,
                      fz_image* image) {
  const auto* state = static_cast<const FilterState*>(opaque);
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  if (image == state->redactedImage || !detail::meetsAny(state->regions, area)) {
    // For an XObject MuPDF keeps showing the image it passed when it gets that image back,
    // without a reference of its own; an inline image it gets back it drops afterwards.
    return std::strcmp(name, "<inline>") == 0 ? fz_keep_image(ctx, image) : image;
  }
  ++state->touched->removals;
  for (int i = 0; i < state->regions.count; ++i) {
    if (inside(area, state->regions.rects[i])) return nullptr;
  }
  return detail::blankedImage(ctx, image, std::strcmp(name, "<inline>") == 0, ctm, state->regions,
                              state->fills);
}

bool samePdfObject(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  if (pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b))
    return pdf_to_num(ctx, a) == pdf_to_num(ctx, b);
  return pdf_resolve_indirect(ctx, a) == pdf_resolve_indirect(ctx, b);
}

bool removeFrom(fz_context* ctx, pdf_obj* array, pdf_obj* item) {
  bool removed = false;
  for (int i = pdf_array_len(ctx, array) - 1; i >= 0; --i) {
    if (samePdfObject(ctx, pdf_array_get(ctx, array, i), item)) {
      pdf_array_delete(ctx, array, i);
      removed = true;
    }
  }
  return removed;
}

// The field a widget belongs to: the widget itself when it is merged with its field.
pdf_obj* fieldOf(fz_context* ctx, pdf_obj* widget) {
  if (pdf_dict_get(ctx, widget, PDF_NAME(T)) != nullptr) return widget;
  pdf_obj* const parent = pdf_dict_get(ctx, widget, PDF_NAME(Parent));
  return parent != nullptr ? parent : widget;
}

// From the page at hand and from the page its P names. A P that is a copy of a page rather
// than a reference to one names no page.
void removeWidget(fz_context* ctx, pdf_obj* widget, pdf_obj* page) {
  removeFrom(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), widget);
  pdf_obj* const owner = pdf_dict_get(ctx, widget, PDF_NAME(P));
  if (pdf_is_indirect(ctx, owner))
    removeFrom(ctx, pdf_dict_get(ctx, owner, PDF_NAME(Annots)), widget);
}

// Takes the field out of the form, with its value and every widget it has on any page.
void removeField(fz_context* ctx, pdf_document* doc, pdf_obj* field, pdf_obj* page) {
  pdf_obj* const form = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm");
  pdf_obj* const kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i) {
    removeWidget(ctx, pdf_array_get(ctx, kids, i), page);
  }
  removeWidget(ctx, field, page);
  pdf_obj* const parent = pdf_dict_get(ctx, field, PDF_NAME(Parent));
  if (parent != nullptr) removeFrom(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Kids)), field);
  removeFrom(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields)), field);
  removeFrom(ctx, pdf_dict_gets(ctx, form, "CO"), field);
  // XFA data repeats every field's value.
  pdf_dict_del(ctx, form, PDF_NAME(XFA));
  pdf_dict_del(ctx, field, PDF_NAME(V));
}

bool isMark(fz_context* ctx, const PageWork& work, pdf_obj* annot) {
  for (pdf_obj* mark : work.marks) {
    if (samePdfObject(ctx, mark, annot)) return true;
  }
  return false;
}

// Every annotation whose rectangle meets a region goes, with the pop-up of one that goes and
// any reply's link to it; a widget takes its whole field with it.
void removeAnnotations(fz_context* ctx, pdf_document* doc, const PageWork& work,
                       const detail::RegionList& regions) {
  pdf_obj* const page = work.page;
  pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  pdf_obj* gone = pdf_new_array(ctx, doc, 4);
  fz_try(ctx) {
    for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
      pdf_obj* const annot = pdf_array_get(ctx, annots, i);
      if (i >= pdf_array_len(ctx, annots)) continue;  // a field took it already
      const fz_rect rect = normalised(pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect)));
      if (!isMark(ctx, work, annot) && !detail::meetsAny(regions, rect)) continue;
      pdf_array_push(ctx, gone, annot);
      if (pdf_dict_get(ctx, annot, PDF_NAME(Subtype)) == PDF_NAME(Widget)) {
        removeField(ctx, doc, fieldOf(ctx, annot), page);
      } else {
        pdf_array_delete(ctx, annots, i);
      }
    }
    for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
      pdf_obj* const annot = pdf_array_get(ctx, annots, i);
      for (int k = 0; k < pdf_array_len(ctx, gone); ++k) {
        pdf_obj* const removed = pdf_array_get(ctx, gone, k);
        if (samePdfObject(ctx, pdf_dict_get(ctx, annot, PDF_NAME(IRT)), removed)) {
          pdf_dict_del(ctx, annot, PDF_NAME(IRT));
        }
        if (samePdfObject(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Parent)), removed) &&
            pdf_dict_get(ctx, annot, PDF_NAME(Subtype)) == PDF_NAME(Popup)) {
          pdf_array_push(ctx, gone, annot);
          pdf_array_delete(ctx, annots, i);
          break;
        }
      }
    }
    detail::forgetRemovedAnnotations(ctx, doc, gone);
  }
  fz_always(ctx) pdf_drop_obj(ctx, gone);
  fz_catch(ctx) fz_rethrow(ctx);
}

float textWidth(fz_context* ctx, fz_font* font, const char* text, float size) {
  float width = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const int unicode = static_cast<unsigned char>(*c);
    width += fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, unicode), 0);
  }
  return width * size;
}

void appendEscaped(fz_context* ctx, fz_buffer* buffer, const char* text) {
  fz_append_byte(ctx, buffer, '(');
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '(' || *c == ')' || *c == '\\') fz_append_byte(ctx, buffer, '\\');
    fz_append_byte(ctx, buffer, *c);
  }
  fz_append_byte(ctx, buffer, ')');
}

// The fill of every quad, then each mark's overlay text centred on its largest quad, in a
// colour that stands out from the fill.
void appendLooks(fz_context* ctx, fz_buffer* buffer, fz_font* font, const PageWork& work,
                 const std::size_t* overlayQuad, const char* const* overlays) {
  for (std::size_t i = 0; i < work.quads.size(); ++i) {
    const fz_quad& q = work.quads[i];
    const float* fill = &work.fills[3 * i];
    fz_append_printf(ctx, buffer, "q %g %g %g rg %g %g m %g %g l %g %g l %g %g l h f Q\n", fill[0],
                     fill[1], fill[2], q.ll.x, q.ll.y, q.lr.x, q.lr.y, q.ur.x, q.ur.y, q.ul.x,
                     q.ul.y);
  }
  for (std::size_t m = 0; m < work.marks.size(); ++m) {
    if (overlays[m] == nullptr || overlays[m][0] == '\0') continue;
    const fz_rect r = work.rects[overlayQuad[m]];
    const float* fill = &work.fills[3 * overlayQuad[m]];
    float size = 10;
    const float room = r.x1 - r.x0 - 2;
    const float width = textWidth(ctx, font, overlays[m], size);
    if (width > room && width > 0) size = std::max(1.0f, size * room / width);
    const float x = (r.x0 + r.x1 - textWidth(ctx, font, overlays[m], size)) / 2;
    const float y = (r.y0 + r.y1) / 2 - size * 0.35f;
    const float luminance = 0.3f * fill[0] + 0.59f * fill[1] + 0.11f * fill[2];
    const float ink = luminance < 0.5f ? 1.0f : 0.0f;
    fz_append_printf(ctx, buffer, "q BT /%s %g Tf %g g %g %g Td ", kOverlayFont, size, ink, x, y);
    appendEscaped(ctx, buffer, overlays[m]);
    fz_append_string(ctx, buffer, " Tj ET Q\n");
  }
}

// The page content through the chain (path_culler.h, MuPDF's filter, the output), into a new
// buffer and resources dictionary.
void filterContent(fz_context* ctx, pdf_document* doc, pdf_obj* page,
                   const detail::ChainSetup* setup, fz_buffer** buffer, pdf_obj** newResources) {
  pdf_obj* const contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  pdf_obj* const resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
  pdf_obj* const parents = pdf_dict_get(ctx, page, PDF_NAME(StructParents));
  const int structParents = pdf_is_number(ctx, parents) ? pdf_to_int(ctx, parents) : -1;
  pdf_obj* ownResources = nullptr;
  pdf_processor* out = nullptr;
  pdf_processor* filter = nullptr;
  pdf_processor* culler = nullptr;
  fz_var(ownResources);
  fz_var(out);
  fz_var(filter);
  fz_var(culler);
  *buffer = fz_new_buffer(ctx, 4096);
  fz_try(ctx) {
    *newResources = pdf_new_dict(ctx, doc, 4);
    ownResources = detail::resourcesWithOwnXObjects(ctx, doc, resources);
    out = pdf_new_buffer_processor(ctx, *buffer, 1);
    filter = pdf_new_filter_processor(ctx, doc, out, ownResources, *newResources, structParents,
                                      fz_identity, setup->filter);
    culler =
        detail::newPathCuller(ctx, doc, filter, setup, fz_identity, ownResources, structParents);
    if (contents != nullptr) {
      pdf_process_contents(ctx, culler, doc, ownResources, contents, nullptr);
    }
    pdf_close_processor(ctx, culler);
    pdf_close_processor(ctx, filter);
    pdf_close_processor(ctx, out);
  }
  fz_always(ctx) {
    pdf_drop_processor(ctx, culler);
    pdf_drop_processor(ctx, filter);
    pdf_drop_processor(ctx, out);
    pdf_drop_obj(ctx, ownResources);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, *newResources);
    *newResources = nullptr;
    fz_drop_buffer(ctx, *buffer);
    *buffer = nullptr;
    fz_rethrow(ctx);
  }
}

// The page content, filtered and culled, with the looks appended, replaces the old content in a
// new stream; the old one is left unreferenced for the rewrite to drop. A page where marked
// content carrying its own words lost something is filtered once more, without those words.
void redactPage(fz_context* ctx, pdf_document* doc, const PageWork& work, FilterState* state,
                const std::size_t* overlayQuad, const char* const* overlays) {
  pdf_obj* const page = work.page;
  // The forms that meet a region are redacted by the chain itself (path_culler.h), which puts
  // their copies into its own copy of the resources for the filter to take by name.
  pdf_filter_options options{};
  options.opaque = state;
  options.text_filter = &removeGlyph;
  options.image_filter = &filterImage;
  options.instance_forms = 0;
  options.sanitize = 1;
  options.ascii = 1;
  detail::MarkedWords* const words = state->markedWords;
  *words = {};
  const detail::ChainSetup setup{&state->regions,      &options, &state->cursor,
                                 state->touched,       words,    state->fills,
                                 &state->redactedImage};

  fz_buffer* buffer = nullptr;
  pdf_obj* newResources = nullptr;
  fz_font* font = nullptr;
  fz_var(buffer);
  fz_var(newResources);
  fz_var(font);
  fz_try(ctx) {
    filterContent(ctx, doc, page, &setup, &buffer, &newResources);
    if (words->touchedCount > 0 || words->overflow) {
      fz_drop_buffer(ctx, buffer);
      buffer = nullptr;
      pdf_drop_obj(ctx, newResources);
      newResources = nullptr;
      words->next = 0;
      words->stripping = true;
      filterContent(ctx, doc, page, &setup, &buffer, &newResources);
    }

    detail::fitResourcesToContent(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)),
                                  newResources, buffer);
    font = fz_new_base14_font(ctx, "Helvetica");
    appendLooks(ctx, buffer, font, work, overlayQuad, overlays);
    pdf_obj* fonts = pdf_dict_get(ctx, newResources, PDF_NAME(Font));
    if (!pdf_is_dict(ctx, fonts)) fonts = pdf_dict_put_dict(ctx, newResources, PDF_NAME(Font), 1);
    pdf_obj* const helvetica = pdf_dict_puts_dict(ctx, fonts, kOverlayFont, 4);
    pdf_dict_put(ctx, helvetica, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, helvetica, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, helvetica, PDF_NAME(BaseFont), "Helvetica");
    pdf_dict_put(ctx, helvetica, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));

    pdf_obj* const content = pdf_add_new_dict(ctx, doc, 2);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), content);
    detail::putCompressedContent(ctx, doc, content, buffer);
    pdf_dict_put(ctx, page, PDF_NAME(Resources), newResources);
    // A stored thumbnail is a picture of the page as it was.
    pdf_dict_dels(ctx, page, "Thumb");
    removeAnnotations(ctx, doc, work, state->regions);
  }
  fz_always(ctx) {
    fz_drop_font(ctx, font);
    pdf_drop_obj(ctx, newResources);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

ObjHandle Document::createRedaction(int pageNum, std::span<const Quad> given,
                                    const RedactionLook& look) {
  if (given.empty())
    throw HostError(HostErrorCode::BadArgument, "A redaction needs at least one quad.");
  const std::vector<Quad> quads = wordMarkQuads(pageNum, given);
  Rect box{quads[0].tl.x, quads[0].tl.y, quads[0].tl.x, quads[0].tl.y};
  for (const Quad& q : quads) {
    for (const Point& p : {q.tl, q.tr, q.bl, q.br}) {
      box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
             std::max(box.y1, p.y)};
    }
  }
  const ObjHandle annot = createAnnotation(pageNum, "Redact", box);
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  std::vector<float> points;
  for (const Quad& q : quads) {
    for (const Point& p : {q.tl, q.tr, q.bl, q.br}) {
      points.push_back(static_cast<float>(p.x));
      points.push_back(static_cast<float>(p.y));
    }
  }
  const float fill[3] = {static_cast<float>(look.red), static_cast<float>(look.green),
                         static_cast<float>(look.blue)};
  const std::string overlay = look.overlayText;
  runMupdf(ctx, "Cannot create the redaction", [&]() noexcept {
    pdf_obj* const quadPoints =
        pdf_dict_put_array(ctx, obj, PDF_NAME(QuadPoints), static_cast<int>(points.size()));
    for (float v : points) pdf_array_push_real(ctx, quadPoints, v);
    pdf_obj* const interior = pdf_dict_put_array(ctx, obj, PDF_NAME(IC), 3);
    for (float v : fill) pdf_array_push_real(ctx, interior, v);
    pdf_dict_put_int(ctx, obj, PDF_NAME(F), 4);
    if (!overlay.empty()) {
      pdf_dict_puts_drop(ctx, obj, "OverlayText",
                         pdf_new_string(ctx, overlay.data(), overlay.size()));
    }
  });
  addAnnotation(pageNum, -2, annot);
  return annot;
}

std::vector<RedactionRegion> Document::applyRedactions(std::span<const ObjHandle> marks) {
  Impl& d = self();
  d.changing();
  d.boxesMayChange();
  fz_context* const ctx = d.ctx();
  pdf_document* const doc = d.doc();

  // The marks by page, with their regions and looks, gathered before anything changes.
  std::map<int, PageWork> work;
  for (const ObjHandle handle : marks) {
    pdf_obj* const mark = d.objects.get(handle);
    bool isRedact = false;
    int pageNum = -1;
    int quadCount = 0;
    runMupdf(ctx, "Cannot read the redaction mark", [&]() noexcept {
      isRedact =
          pdf_is_dict(ctx, mark) && pdf_dict_get(ctx, mark, PDF_NAME(Subtype)) == PDF_NAME(Redact);
      if (!isRedact) return;
      pdf_obj* const owner = pdf_dict_get(ctx, mark, PDF_NAME(P));
      if (owner != nullptr) pageNum = pdf_lookup_page_number(ctx, doc, owner);
      quadCount = pdf_array_len(ctx, pdf_dict_get(ctx, mark, PDF_NAME(QuadPoints))) / 8;
    });
    if (!isRedact) continue;  // left where it is; the caller counts what remains
    if (pageNum < 0) {
      for (int p = 0; p < d.pageCount && pageNum < 0; ++p) {
        pdf_obj* const page = d.findPage(p);
        if (page == nullptr) continue;
        bool found = false;
        runMupdf(ctx, "Cannot read the page's annotations", [&]() noexcept {
          pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
          for (int i = 0; i < pdf_array_len(ctx, annots) && !found; ++i) {
            found = samePdfObject(ctx, pdf_array_get(ctx, annots, i), mark);
          }
        });
        if (found) pageNum = p;
      }
      if (pageNum < 0) continue;  // on no page: nothing to apply it to
    }
    PageWork& page = work[pageNum];
    page.pageNum = pageNum;
    page.page = d.page(pageNum);
    page.marks.push_back(mark);
    const std::size_t first = page.quads.size();
    page.firstQuad.push_back(first);
    page.quads.resize(first + static_cast<std::size_t>(std::max(quadCount, 1)));
    page.rects.resize(page.quads.size());
    page.fills.resize(3 * page.quads.size());
    std::string overlay;
    char overlayBytes[256] = {};
    runMupdf(ctx, "Cannot read the redaction mark", [&]() noexcept {
      pdf_obj* const qp = pdf_dict_get(ctx, mark, PDF_NAME(QuadPoints));
      for (int q = 0; q < quadCount; ++q)
        page.quads[first + static_cast<std::size_t>(q)] = pdf_to_quad(ctx, qp, 8 * q);
      if (quadCount == 0) {
        page.quads[first] =
            fz_quad_from_rect(normalised(pdf_dict_get_rect(ctx, mark, PDF_NAME(Rect))));
      }
      pdf_obj* const interior = pdf_dict_get(ctx, mark, PDF_NAME(IC));
      const bool hasFill = pdf_array_len(ctx, interior) >= 3;
      for (std::size_t q = first; q < page.quads.size(); ++q) {
        page.rects[q] = fz_rect_from_quad(page.quads[q]);
        for (int k = 0; k < 3; ++k) {
          page.fills[3 * q + static_cast<std::size_t>(k)] =
              hasFill ? pdf_array_get_real(ctx, interior, k) : 0.0f;
        }
      }
      pdf_obj* const text = pdf_dict_gets(ctx, mark, "OverlayText");
      const size_t length = std::min<size_t>(pdf_to_str_len(ctx, text), sizeof overlayBytes - 1);
      if (length > 0) memcpy(overlayBytes, pdf_to_str_buf(ctx, text), length);
    });
    overlay = overlayBytes;
    page.overlayTexts.push_back(overlay);
    for (std::size_t q = first; q < page.quads.size(); ++q) {
      const fz_rect& r = page.rects[q];
      RedactionLook look{page.fills[3 * q], page.fills[3 * q + 1], page.fills[3 * q + 2], {}};
      page.regions.push_back({pageNum, {r.x0, r.y0, r.x1, r.y1}, look});
    }
  }

  std::vector<RedactionRegion> applied;
  const auto touched = std::make_unique<detail::TouchedContent>();
  const auto markedWords = std::make_unique<detail::MarkedWords>();
  for (auto& [pageNum, page] : work) {
    // The overlay of each mark goes on its largest quad.
    std::vector<std::size_t> overlayQuad;
    std::vector<const char*> overlays;
    for (std::size_t m = 0; m < page.marks.size(); ++m) {
      const std::size_t end = m + 1 < page.marks.size() ? page.firstQuad[m + 1] : page.quads.size();
      std::size_t best = page.firstQuad[m];
      for (std::size_t q = best; q < end; ++q) {
        const fz_rect& r = page.rects[q];
        const fz_rect& b = page.rects[best];
        if ((r.x1 - r.x0) * (r.y1 - r.y0) > (b.x1 - b.x0) * (b.y1 - b.y0)) best = q;
      }
      overlayQuad.push_back(best);
      overlays.push_back(page.overlayTexts[m].c_str());
    }
    for (std::size_t m = 0; m < page.marks.size(); ++m) {
      page.regions[overlayQuad[m]].look.overlayText = page.overlayTexts[m];
    }
    FilterState state{{page.rects.data(), static_cast<int>(page.rects.size())},
                      page.fills.data(),
                      {},
                      touched.get(),
                      markedWords.get(),
                      nullptr};
    runMupdf(ctx, "Cannot apply the redactions on page " + detail::pageNumberText(pageNum),
             [&]() noexcept {
               redactPage(ctx, doc, page, &state, overlayQuad.data(), overlays.data());
             });
    pageContentsChanged(pageNum);
    d.contentRedrawn(pageNum);
    d.recognised.erase(pageNum);
    applied.insert(applied.end(), page.regions.begin(), page.regions.end());
  }
  if (!work.empty()) {
    runMupdf(ctx, "Cannot clear the redacted content's structure",
             [&]() noexcept { detail::stripTouchedStructure(ctx, doc, *touched); });
  }
  d.noteApplied(applied);
  return applied;
}

const std::vector<RedactionRegion>& Document::appliedRedactions() const { return self().applied; }

}  // namespace engine
