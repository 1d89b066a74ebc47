// Annotation dictionaries and the pages' /Annots arrays.
#include <algorithm>
#include <cmath>
#include <string>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

// Room for the entries of a mark (its frame, texts, appearance and the marker's own keys), so
// that its dictionary is not grown entry by entry.
constexpr int kMarkEntries = 24;

// The page's annotation array, or null when the page has none.
pdf_obj* annotsOf(fz_context* ctx, pdf_obj* page) {
  pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  return pdf_is_array(ctx, annots) ? annots : nullptr;
}

[[noreturn]] void noSuchAnnotation(int pageNum, int index, int count) {
  throw HostError(HostErrorCode::BadArgument,
                  "Page " + detail::pageNumberText(pageNum) + " has no annotation at index " +
                      std::to_string(index) + " (it has " + std::to_string(count) + ").");
}

}  // namespace

// An empty subtype is refused here with the same message the Key overload gives for a name that
// resolves to empty text.
ObjHandle Document::createAnnotation(int pageNum, std::string_view subtype, const Rect& rect) {
  if (subtype.empty())
    throw HostError(HostErrorCode::BadArgument, "An annotation subtype must be a non-empty name.");
  return createAnnotation(pageNum, key(subtype), rect);
}

// The Key is used directly as a MuPDF name object. The rectangle is stored with its corners
// ordered, so {10, 50, 0, 20} becomes [0 20 10 50]. The new dictionary is added to the document's
// objects but to no page's /Annots until addAnnotation.
ObjHandle Document::createAnnotation(int pageNum, Key subtype, const Rect& rect) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  pdf_obj* const subtypeName = reinterpret_cast<pdf_obj*>(const_cast<EngineKey*>(subtype));
  const fz_rect box{static_cast<float>(std::min(rect.x0, rect.x1)),
                    static_cast<float>(std::min(rect.y0, rect.y1)),
                    static_cast<float>(std::max(rect.x0, rect.x1)),
                    static_cast<float>(std::max(rect.y0, rect.y1))};
  bool named = false;
  pdf_obj* annot = nullptr;
  // Every MuPDF call runs inside tryMupdf, so nothing is thrown through MuPDF's error handling;
  // both HostErrors are raised only after it returns.
  const auto error = detail::tryMupdf(ctx, [&]() noexcept {
    named = pdf_to_name(ctx, subtypeName)[0] != '\0';
    if (!named) return;
    annot = pdf_add_new_dict(ctx, d.doc(), kMarkEntries);
    pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, annot, PDF_NAME(Subtype), subtypeName);
    pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), box);
    pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  });
  // On failure the reference taken by pdf_add_new_dict is dropped; annot is still null when the
  // failure came before the dictionary was made.
  if (error) {
    pdf_drop_obj(ctx, annot);
    detail::throwFailure("Cannot create the annotation", *error);
  }
  if (!named)
    throw HostError(HostErrorCode::BadArgument, "An annotation subtype must be a non-empty name.");
  // The handle takes the reference pdf_add_new_dict returned, unlike the borrowed array element
  // that annotationAt passes to share.
  return d.objects.adopt(annot);
}

namespace {

// An annotation dictionary: a dictionary with a subtype.
bool annotationDict(fz_context* ctx, pdf_obj* obj) noexcept {
  // Only a dictionary with a name under /Subtype is required; /Type and /Rect are not checked.
  return pdf_is_dict(ctx, obj) && pdf_is_name(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)));
}

}  // namespace

// A stale or foreign handle, or a MuPDF error while reading, answers false rather than raising
// HostError.
bool Document::isAnnotation(ObjHandle annot) {
  Impl& d = self();
  if (!d.objects.holds(annot)) return false;
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  bool valid = false;
  const auto error = detail::tryMupdf(ctx, [&]() noexcept { valid = annotationDict(ctx, obj); });
  return !error && valid;
}

// A page with no /Annots, or one that is not an array, counts 0.
int Document::annotationCount(int pageNum) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  int count = 0;
  runMupdf(ctx, "Cannot read the page's annotations", [&]() noexcept {
    if (pdf_obj* annots = annotsOf(ctx, page)) count = pdf_array_len(ctx, annots);
  });
  return count;
}

// The index is checked against annotationCount first, so pdf_array_get is only reached with an
// index inside the list.
ObjHandle Document::annotationAt(int pageNum, int index) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  const int count = annotationCount(pageNum);
  if (index < 0 || index >= count) noSuchAnnotation(pageNum, index, count);
  pdf_obj* annot = nullptr;
  runMupdf(ctx, "Cannot read the page's annotations",
           [&]() noexcept { annot = pdf_array_get(ctx, annotsOf(ctx, page), index); });
  return d.objects.share(annot);
}

// `after` maps to an insert position: -2 to the end, -1 to 0, k to k + 1. With 3 annotations,
// after 2 appends at 3 and after 3 is refused. With no list, only -2 and -1 are accepted, and both
// insert at 0.
void Document::addAnnotation(int pageNum, int after, ObjHandle annot) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  if (!d.objects.holds(annot))
    throw HostError(HostErrorCode::BadArgument, "Only a valid annotation can be added to a page.");
  pdf_obj* const item = d.objects.get(annot);
  d.objects.place(annot);  // a direct dictionary goes into the page's list as it is
  bool valid = false;
  int count = 0;
  runMupdf(ctx, "Cannot add the annotation to the page", [&]() noexcept {
    valid = annotationDict(ctx, item);
    pdf_obj* annots = annotsOf(ctx, page);
    count = annots ? pdf_array_len(ctx, annots) : 0;
    // Validity and range are checked before anything is written, so a refused call does not leave
    // a new empty /Annots array on the page.
    if (!valid || after < -2 || after >= count) return;
    // An existing array is changed where it is, also when it is an indirect object.
    if (!annots) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
    pdf_array_insert(ctx, annots, item, after == -2 ? count : after + 1);
  });
  if (!valid)
    throw HostError(HostErrorCode::BadArgument, "Only a valid annotation can be added to a page.");
  if (after < -2 || after >= count) {
    throw HostError(HostErrorCode::BadArgument, "Cannot add an annotation after index " +
                                                    std::to_string(after) + " on page " +
                                                    detail::pageNumberText(pageNum) + " (it has " +
                                                    std::to_string(count) + ").");
  }
}

// Only the entry in the page's list goes; the annotation dictionary itself is not deleted from the
// document.
void Document::removeAnnotation(int pageNum, int index) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  const int count = annotationCount(pageNum);
  if (index < 0 || index >= count) noSuchAnnotation(pageNum, index, count);
  runMupdf(ctx, "Cannot remove the annotation",
           [&]() noexcept { pdf_array_delete(ctx, annotsOf(ctx, page), index); });
}

// The stored rectangle may have its corners in any order; [100 50 20 10] is answered as {20, 10,
// 100, 50}.
Rect Document::annotationRect(ObjHandle annot) {
  Impl& d = self();
  if (!d.objects.holds(annot))
    throw HostError(HostErrorCode::BadArgument, "The annotation is not valid.");
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  bool valid = false;
  fz_rect box{};
  runMupdf(ctx, "Cannot read the annotation's rectangle", [&]() noexcept {
    valid = annotationDict(ctx, obj);
    if (valid) box = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
  });
  if (!valid) throw HostError(HostErrorCode::BadArgument, "The annotation is not valid.");
  return {std::min(box.x0, box.x1), std::min(box.y0, box.y1), std::max(box.x0, box.x1),
          std::max(box.y0, box.y1)};
}

// NaN and infinite shifts are refused before any array is touched.
void Document::moveAnnotation(ObjHandle annot, double dx, double dy) {
  Impl& d = self();
  d.changing();
  if (!isAnnotation(annot))
    throw HostError(HostErrorCode::BadArgument, "The annotation is not valid.");
  if (!std::isfinite(dx) || !std::isfinite(dy))
    throw HostError(HostErrorCode::BadArgument, "An annotation moves by a number.");
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  runMupdf(ctx, "Cannot move the annotation", [&]() noexcept {
    // Every point list stores x, y pairs; the rectangle is one such list of two corners. Each
    // list is replaced by a moved copy, which also leaves a list shared with another object be.
    for (const char* key : {"Rect", "QuadPoints", "CL", "L", "Vertices"}) {
      // A key that is absent or not an array is skipped, so an annotation with only /Rect moves
      // just that.
      pdf_obj* const points = pdf_dict_gets(ctx, obj, key);
      if (!pdf_is_array(ctx, points)) continue;
      const int length = pdf_array_len(ctx, points);
      pdf_obj* const moved = pdf_new_array(ctx, d.doc(), length);
      for (int i = 0; i < length; ++i) {
        // Even elements are x and odd ones are y: QuadPoints [1 2 3 4] moved by (5, -1) become [6
        // 1 8 3].
        const double shift = i % 2 == 0 ? dx : dy;
        pdf_array_push_real(ctx, moved, pdf_array_get_real(ctx, points, i) + shift);
      }
      // pdf_dict_puts_drop puts the new array and releases this function's reference to it.
      pdf_dict_puts_drop(ctx, obj, key, moved);
    }
  });
}

}  // namespace engine

namespace engine {

// Only a /Link annotation can have a target. Its /Dest is used when present; /A is consulted only
// when /Dest is absent. Each yields a link string, and an external one is not resolved.
std::optional<int> Document::linkTarget(ObjHandle annot) {
  if (!isAnnotation(annot))
    throw HostError(HostErrorCode::BadArgument, "The annotation is not valid.");
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  int target = -1;
  const auto error = detail::tryMupdf(ctx, [&]() noexcept {
    if (pdf_dict_get(ctx, obj, PDF_NAME(Subtype)) != PDF_NAME(Link)) return;
    char* uri = nullptr;
    fz_var(uri);
    fz_try(ctx) {
      if (pdf_obj* const dest = pdf_dict_get(ctx, obj, PDF_NAME(Dest))) {
        uri = pdf_parse_link_dest(ctx, d.doc(), dest);
      } else if (pdf_obj* const action = pdf_dict_get(ctx, obj, PDF_NAME(A))) {
        uri = pdf_parse_link_action(ctx, d.doc(), action, -1);
      }
      if (uri != nullptr && !fz_is_external_link(ctx, uri)) {
        // pdf_resolve_link gives a 0-based page number, or -1 when the destination names no page.
        target = pdf_resolve_link(ctx, d.doc(), uri, nullptr, nullptr);
      }
    }
    // The link string is freed on success and on failure alike; fz_catch passes the error on so
    // that tryMupdf reports it.
    fz_always(ctx) { fz_free(ctx, uri); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  if (error) detail::throwFailure("Cannot read the link", *error);
  // A target at or beyond the page tree's claimed count is answered as none, as is -1.
  if (target < 0 || target >= pageCount()) return std::nullopt;
  return target;
}

}  // namespace engine
