#include "annotations/page_turn.h"

#include <limits>

#include "host/host_tables.h"

namespace {

ASFixed Negated(ASFixed value) {
  return value == std::numeric_limits<ASFixed>::min() ? std::numeric_limits<ASFixed>::max()
                                                      : -value;
}

// Shown space back to the page's: the turn undone.
ASFixedPoint StoredPoint(PageTurn turn, ASFixedPoint shown) {
  switch (turn) {
    case 90:
      return {Negated(shown.v), shown.h};
    case 180:
      return {Negated(shown.h), Negated(shown.v)};
    case 270:
      return {shown.v, Negated(shown.h)};
    default:
      return shown;
  }
}

ASFixedRect Bounds(ASFixedPoint a, ASFixedPoint b) {
  return {a.h < b.h ? a.h : b.h, a.v > b.v ? a.v : b.v, a.h > b.h ? a.h : b.h,
          a.v < b.v ? a.v : b.v};
}

}  // namespace

// Turning the page clockwise by a quarter makes its +y the shown +x and its -x the shown +y.
ASFixedPoint ShownPoint(PageTurn turn, ASFixedPoint stored) {
  switch (turn) {
    case 90:
      return {stored.v, Negated(stored.h)};
    case 180:
      return {Negated(stored.h), Negated(stored.v)};
    case 270:
      return {Negated(stored.v), stored.h};
    default:
      return stored;
  }
}

PageTurn TurnOfPage(PDPage page) {
  const std::int32_t turn = gPDModel->PDPageGetRotate(page);
  return turn == 90 || turn == 180 || turn == 270 ? turn : 0;
}

ASFixedRect StoredRect(PageTurn turn, const ASFixedRect& shown) {
  if (turn != 90 && turn != 180 && turn != 270) return shown;
  return Bounds(StoredPoint(turn, {shown.left, shown.top}),
                StoredPoint(turn, {shown.right, shown.bottom}));
}

ASFixedQuad StoredQuad(PageTurn turn, const ASFixedRect& shown) {
  return {StoredPoint(turn, {shown.left, shown.top}), StoredPoint(turn, {shown.right, shown.top}),
          StoredPoint(turn, {shown.left, shown.bottom}),
          StoredPoint(turn, {shown.right, shown.bottom})};
}

ASFixedRect BoxAtClick(PageTurn turn, ASFixedPoint stored, int drop, int width, int height) {
  const ASFixedPoint click = ShownPoint(turn, stored);
  // Held at the ends of the range: a click at its edge never wraps the box to the far side.
  return StoredRect(turn, {click.h, FixedAddUnits(click.v, height - drop),
                           FixedAddUnits(click.h, width), FixedAddUnits(click.v, -drop)});
}

ASFixedRect ShownPageBox(PDPage page, PageTurn turn) {
  ASFixedRect box{};
  gPDModel->PDPageGetCropBox(page, &box);
  if (turn != 90 && turn != 180 && turn != 270) return box;
  return Bounds(ShownPoint(turn, {box.left, box.top}), ShownPoint(turn, {box.right, box.bottom}));
}

// The form's box turned counter-clockwise by the page's turn (which the page's clockwise turn
// undoes on screen), then moved back to start at the origin.
bool TurnMatrix(PageTurn turn, int width, int height, int (&matrix)[6]) {
  const auto set = [&matrix](int a, int b, int c, int d, int e, int f) {
    const int entries[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i) matrix[i] = entries[i];
    return true;
  };
  switch (turn) {
    case 90:
      return set(0, 1, -1, 0, height, 0);
    case 180:
      return set(-1, 0, 0, -1, width, height);
    case 270:
      return set(0, -1, 1, 0, 0, width);
    default:
      return false;
  }
}
