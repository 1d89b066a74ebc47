// A page drawn as tiles: what a front-end needs to show the page and, after a change, to fetch
// only the part that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// The shown page as pageImage draws it, cut into square tiles of `kTileSize` pixels from its
// top-left corner (those at the right and bottom edges smaller), each as PNG. A tile whose
// pixels stayed the same since the page was last drawn keeps its very string, so a front-end
// tells a changed tile by its pointer.
struct PageTiles {
  static constexpr int kTileSize = 256;
  int pageNum = 0;
  int scalePercent = 0;
  int width = 0;  // pixels
  int height = 0;
  int columns = 0;
  int rows = 0;
  std::vector<std::shared_ptr<const std::string>> tiles;  // row by row
};

// Pixels of a page's image: x0, y0 inside, x1, y1 just outside.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelBox&) const = default;
};

// What an annotation puts on the page: a digest of everything that decides how it is drawn, and
// the pixels its rectangle covers.
struct AnnotationFootprint {
  std::uint64_t digest = 0;
  PixelBox box;
  bool operator==(const AnnotationFootprint&) const = default;
};

// The pixels that may look different after the page's annotations went from `before` to
// `after` (both in drawing order): where an annotation appeared, went or changed, and where
// annotations that stayed are now drawn in another order. None when nothing changed.
std::optional<PixelBox> changedRegion(std::span<const AnnotationFootprint> before,
                                      std::span<const AnnotationFootprint> after);

// The tiles of a `width` x `height` image that `region` touches, by index row by row.
std::vector<int> tilesMeeting(PixelBox region, int width, int height, int tileSize);

}  // namespace engine
