// The word under a point of a page, found with the host's word finder. Used by the highlighter
// and the redaction tool; the calculator's number pick-up tests quads the same way.
#pragma once

#include <cstdint>

#include "sdk/types.h"

// A word with more quads is tested and written with its first ones only.
inline constexpr std::int32_t kWordQuadCap = 12;

struct WordQuadHit {
  ASFixedPoint point;  // the click, page space
  ASBool found;
  // The hit word's quads in the host's order, corners top-left, top-right, bottom-left,
  // bottom-right; quadCount of them are valid (1..kWordQuadCap when found).
  ASFixedQuad quads[kWordQuadCap];
  std::int32_t quadCount;
};

// True when the point lies in the quad's bounding box grown by 2 units on every side, bounds
// included.
bool QuadHit(const ASFixedQuad& quad, ASFixedPoint point);

// The page rectangle that holds `count` quads (at least one): left and right the smallest and
// largest h, bottom and top the smallest and largest v.
ASFixedRect BoundsOfQuads(const ASFixedQuad* quads, std::int32_t count);

// The first word in the host's order with a quad under the point; all of its (capped) quads are
// taken even when only one was hit. A host failure is answered as nothing found.
WordQuadHit FindWordQuadsAt(PDDoc doc, std::int32_t pageNum, ASFixedPoint point);
