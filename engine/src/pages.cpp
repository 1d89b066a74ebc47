// Pages and how they are shown.
#include "document_impl.h"

namespace engine {

ObjHandle Document::pageObject(int pageNum) {
  Impl& d = self();
  pdf_obj* const page = d.findPage(pageNum);
  return page ? d.objects.share(page) : nullptr;
}

PageGeometry Document::pageGeometry(int pageNum) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  fz_rect box{};
  fz_matrix toDisplay{};
  bool unitUnusable = false;
  int rotation = 0;
  // Gives the crop box clipped to the media box, and the transform that puts its top-left
  // corner at the origin with y down, rotation and user unit applied.
  detail::runMupdf(ctx, "Cannot read the page's boxes", [&]() noexcept {
    pdf_page_obj_transform(ctx, page, &box, &toDisplay);
    pdf_obj* unit = pdf_dict_get(ctx, page, PDF_NAME(UserUnit));
    unitUnusable = pdf_is_number(ctx, unit) && !(pdf_to_real(ctx, unit) > 0);
    rotation = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
  });
  if (unitUnusable) {
    // A user unit of 0 or less would shrink the page to a point: read it as the default, 1.
    rotation %= 360;
    if (rotation < 0) rotation += 360;
    rotation = (rotation + 45) / 90 * 90 % 360;
    toDisplay = fz_pre_rotate(fz_scale(1, -1), static_cast<float>(-rotation));
    const fz_rect turned = fz_transform_rect(box, toDisplay);
    toDisplay = fz_concat(toDisplay, fz_translate(-turned.x0, -turned.y0));
  }
  const fz_rect shown = fz_transform_rect(box, toDisplay);
  PageGeometry geometry;
  geometry.box = {box.x0, box.y0, box.x1, box.y1};
  geometry.toDisplay = {toDisplay.a, toDisplay.b, toDisplay.c,
                        toDisplay.d, toDisplay.e, toDisplay.f};
  geometry.width = shown.x1 - shown.x0;
  geometry.height = shown.y1 - shown.y0;
  return geometry;
}

}  // namespace engine
