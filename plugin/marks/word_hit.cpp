/*
 * Finds the word under a page point with the host's word finder. `FindWordQuadsAt` enumerates the
 * page's words inside a guarded call, passing a `WordQuadHit` as client data. `TakeWordUnderPoint`
 * stops at the first word with a quad that `QuadHit` accepts and copies up to `kWordQuadCap` of
 * that word's quads into it. `BoundsOfQuads` turns such quads into one rectangle.
 */
#include "marks/word_hit.h"

#include <algorithm>

#include "host/guarded_command.h"
#include "host/host_tables.h"

namespace {

// 2 << 16 is 131072, which is 2.0 in 16.16 fixed point.
constexpr std::int64_t kHitTolerance = 2 << 16;  // 2 units in 16.16

// The per-word procedure of FindWordQuadsAt.
ASBool TakeWordUnderPoint(PDWordFinder /*finder*/, PDWord word, std::int32_t /*pageNum*/,
                          void* data) {
  WordQuadHit& hit = *static_cast<WordQuadHit*>(data);
  // Returning false stops the enumeration; true moves on to the next word.
  if (hit.found) return false;
  const std::int32_t count = std::min(gPDModel->PDWordGetNumQuads(word), kWordQuadCap);
  // A word with no quads cannot be hit and is passed over.
  if (count < 1) return true;
  ASFixedQuad quads[kWordQuadCap] = {};
  for (std::int32_t i = 0; i < count; ++i) gPDModel->PDWordGetNthQuad(word, i, &quads[i]);
  const bool underPoint = std::any_of(
      quads, quads + count, [&](const ASFixedQuad& quad) { return QuadHit(quad, hit.point); });
  if (!underPoint) return true;
  hit.found = true;
  hit.quadCount = count;
  std::copy(quads, quads + count, hit.quads);
  return false;
}

}  // namespace

// Widened so that the tolerance cannot overflow at the edges of the coordinate range.
bool QuadHit(const ASFixedQuad& quad, ASFixedPoint point) {
  // Corners are copied into 64-bit values so that adding or subtracting 131072 near the ends of
  // the 32-bit range stays exact.
  const std::int64_t hs[4] = {quad.tl.h, quad.tr.h, quad.bl.h, quad.br.h};
  const std::int64_t vs[4] = {quad.tl.v, quad.tr.v, quad.bl.v, quad.br.v};
  const auto [minH, maxH] = std::minmax_element(hs, hs + 4);
  const auto [minV, maxV] = std::minmax_element(vs, vs + 4);
  return *minH - kHitTolerance <= point.h && point.h <= *maxH + kHitTolerance &&
         *minV - kHitTolerance <= point.v && point.v <= *maxV + kHitTolerance;
}

ASFixedRect BoundsOfQuads(const ASFixedQuad* quads, std::int32_t count) {
  // Seeded from the first quad's top-left corner, so `quads` must hold at least one quad.
  ASFixedRect rect{quads[0].tl.h, quads[0].tl.v, quads[0].tl.h, quads[0].tl.v};
  for (std::int32_t i = 0; i < count; ++i) {
    for (const ASFixedPoint& corner : {quads[i].tl, quads[i].tr, quads[i].bl, quads[i].br}) {
      rect.left = std::min(rect.left, corner.h);
      rect.right = std::max(rect.right, corner.h);
      rect.bottom = std::min(rect.bottom, corner.v);
      rect.top = std::max(rect.top, corner.v);
    }
  }
  return rect;
}

WordQuadHit FindWordQuadsAt(PDDoc doc, std::int32_t pageNum, ASFixedPoint point) {
  WordQuadHit hit{};
  hit.point = point;
  // Word enumeration happens only when the guarded body runs; a finder that cannot be created
  // leaves `hit` with nothing found.
  const bool searched = RunGuarded(false, [&](CommandScope& scope) {
    if (const PDWordFinder finder = scope.CreateWordFinder(doc)) {
      gPDModel->PDWordFinderEnumWords(finder, pageNum, &TakeWordUnderPoint, &hit);
    }
    return true;
  });
  // A failure partway may leave `found` set by the callback, so the result is cleared here.
  if (!searched) {
    hit.found = false;
    hit.quadCount = 0;
  }
  return hit;
}
