// Pages and how they are shown.
#include <cmath>

#include "document_impl.h"

namespace engine {

namespace {

// A /Rotate value as a quarter turn: whole multiples of 90 taken modulo 360, anything else none.
int quarterTurn(bool isNumber, double rotate) {
  if (!isNumber || !std::isfinite(rotate) || std::fabs(rotate) > 1e9) return 0;
  if (rotate != std::floor(rotate)) return 0;
  const long long degrees = static_cast<long long>(rotate);
  if (degrees % 90 != 0) return 0;
  return static_cast<int>(((degrees % 360) + 360) % 360);
}

}  // namespace

int detail::turnOf(const fz_matrix& toDisplay) {
  // Unturned, x runs along x; turned a quarter, x runs along y (down for 90, up for 270). A
  // transform that is no quarter turn at all (MuPDF's answer to a /Rotate out of int's range)
  // is none of them.
  if (toDisplay.b == 0 && toDisplay.c == 0) return toDisplay.a > 0 ? 0 : 180;
  if (toDisplay.a == 0 && toDisplay.d == 0) return toDisplay.b > 0 ? 90 : 270;
  return -1;
}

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
  bool isNumber = false;
  double rotate = 0;
  // Gives the crop box clipped to the media box, and the transform that puts its top-left
  // corner at the origin with y down, rotation and user unit applied.
  detail::runMupdf(ctx, "Cannot read the page's boxes", [&]() noexcept {
    pdf_page_obj_transform(ctx, page, &box, &toDisplay);
    pdf_obj* const unit = pdf_dict_get(ctx, page, PDF_NAME(UserUnit));
    unitUnusable = pdf_is_number(ctx, unit) && !(pdf_to_real(ctx, unit) > 0);
    pdf_obj* const value = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate));
    isNumber = pdf_is_number(ctx, value);
    rotate = pdf_to_real(ctx, value);
  });
  const int turn = quarterTurn(isNumber, rotate);
  if (unitUnusable) {
    // A user unit of 0 or less would shrink the page to a point: read it as the default, 1.
    toDisplay = detail::displayTransform(box, fz_identity, turn);
  } else if (turn != detail::turnOf(toDisplay)) {
    // MuPDF snaps any /Rotate to the nearest quarter turn; a page is shown as it is marked.
    toDisplay = detail::displayTransform(box, toDisplay, turn);
  }
  const fz_rect shown = fz_transform_rect(box, toDisplay);
  PageGeometry geometry;
  geometry.box = {box.x0, box.y0, box.x1, box.y1};
  geometry.toDisplay = {toDisplay.a, toDisplay.b, toDisplay.c,
                        toDisplay.d, toDisplay.e, toDisplay.f};
  geometry.width = shown.x1 - shown.x0;
  geometry.height = shown.y1 - shown.y0;
  geometry.turn = turn;
  return geometry;
}

fz_matrix detail::displayTransform(const fz_rect& box, const fz_matrix& mupdfTransform, int turn) {
  // MuPDF's own steps with the turn given: y flipped and the user unit applied, turned, and the
  // shown box's top-left corner moved to the origin.
  const float unit = std::sqrt(
      std::fabs(mupdfTransform.a * mupdfTransform.d - mupdfTransform.b * mupdfTransform.c));
  fz_matrix transform = fz_pre_rotate(fz_scale(unit, -unit), static_cast<float>(-turn));
  const fz_rect turned = fz_transform_rect(box, transform);
  return fz_concat(transform, fz_translate(-turned.x0, -turned.y0));
}

}  // namespace engine
