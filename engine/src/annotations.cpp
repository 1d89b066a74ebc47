// Annotation dictionaries and the pages' /Annots arrays.
#include <algorithm>
#include <cmath>
#include <string>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

// The page's annotation array, or null when the page has none.
pdf_obj* annotsOf(fz_context* ctx, pdf_obj* page) {
  pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  return pdf_is_array(ctx, annots) ? annots : nullptr;
}

[[noreturn]] void noSuchAnnotation(int pageNum, int index, int count) {
  throw HostError("Page " + detail::pageNumberText(pageNum) + " has no annotation at index " +
                  std::to_string(index) + " (it has " + std::to_string(count) + ").");
}

}  // namespace

ObjHandle Document::createAnnotation(int pageNum, std::string_view subtype, const Rect& rect) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  if (subtype.empty() || subtype.find('\0') != std::string_view::npos) {
    throw HostError("An annotation subtype must be a non-empty name.");
  }
  const std::string subtypeName(subtype);
  const fz_rect box{static_cast<float>(std::min(rect.x0, rect.x1)),
                    static_cast<float>(std::min(rect.y0, rect.y1)),
                    static_cast<float>(std::max(rect.x0, rect.x1)),
                    static_cast<float>(std::max(rect.y0, rect.y1))};
  pdf_obj* annot = nullptr;
  runMupdf(ctx, "Cannot create the annotation", [&]() noexcept {
    annot = pdf_add_new_dict(ctx, d.doc(), 5);
    pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put_name(ctx, annot, PDF_NAME(Subtype), subtypeName.c_str());
    pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), box);
    pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  });
  return d.objects.adopt(annot);
}

bool Document::isAnnotation(ObjHandle annot) {
  Impl& d = self();
  if (!annot || !d.objects.holds(annot)) return false;
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  bool valid = false;
  const auto error = detail::tryMupdf(ctx, [&]() noexcept {
    valid = pdf_is_dict(ctx, obj) && pdf_is_name(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)));
  });
  return !error && valid;
}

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

void Document::addAnnotation(int pageNum, int after, ObjHandle annot) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  if (!isAnnotation(annot)) throw HostError("Only a valid annotation can be added to a page.");
  pdf_obj* const item = d.objects.get(annot);
  const int count = annotationCount(pageNum);
  if (after < -2 || after >= count) {
    throw HostError("Cannot add an annotation after index " + std::to_string(after) + " on page " +
                    detail::pageNumberText(pageNum) + " (it has " + std::to_string(count) + ").");
  }
  const int at = after == -2 ? count : after + 1;
  runMupdf(ctx, "Cannot add the annotation to the page", [&]() noexcept {
    // An existing array is changed where it is, also when it is an indirect object.
    pdf_obj* annots = annotsOf(ctx, page);
    if (!annots) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
    pdf_array_insert(ctx, annots, item, at);
  });
}

void Document::removeAnnotation(int pageNum, int index) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  const int count = annotationCount(pageNum);
  if (index < 0 || index >= count) noSuchAnnotation(pageNum, index, count);
  runMupdf(ctx, "Cannot remove the annotation",
           [&]() noexcept { pdf_array_delete(ctx, annotsOf(ctx, page), index); });
}

Rect Document::annotationRect(ObjHandle annot) {
  Impl& d = self();
  if (!isAnnotation(annot)) throw HostError("The annotation is not valid.");
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  fz_rect box{};
  runMupdf(ctx, "Cannot read the annotation's rectangle",
           [&]() noexcept { box = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect)); });
  return {std::min(box.x0, box.x1), std::min(box.y0, box.y1), std::max(box.x0, box.x1),
          std::max(box.y0, box.y1)};
}

void Document::moveAnnotation(ObjHandle annot, double dx, double dy) {
  Impl& d = self();
  if (!isAnnotation(annot)) throw HostError("The annotation is not valid.");
  if (!std::isfinite(dx) || !std::isfinite(dy)) throw HostError("An annotation moves by a number.");
  fz_context* const ctx = d.ctx();
  pdf_obj* const obj = d.objects.get(annot);
  runMupdf(ctx, "Cannot move the annotation", [&]() noexcept {
    // Every point list stores x, y pairs; the rectangle is one such list of two corners. Each
    // list is replaced by a moved copy, which also leaves a list shared with another object be.
    for (const char* key : {"Rect", "QuadPoints", "CL", "L", "Vertices"}) {
      pdf_obj* const points = pdf_dict_gets(ctx, obj, key);
      if (!pdf_is_array(ctx, points)) continue;
      const int length = pdf_array_len(ctx, points);
      pdf_obj* const moved = pdf_new_array(ctx, d.doc(), length);
      for (int i = 0; i < length; ++i) {
        const double shift = i % 2 == 0 ? dx : dy;
        pdf_array_push_real(ctx, moved, pdf_array_get_real(ctx, points, i) + shift);
      }
      pdf_dict_puts_drop(ctx, obj, key, moved);
    }
  });
}

}  // namespace engine
