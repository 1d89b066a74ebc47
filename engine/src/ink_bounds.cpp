/*
 * Grows each word box over the ink connected to it. For every box a reach is computed from the
 * boxes as given. A breadth-first fill then starts at the ink pixels inside the box and spreads
 * through ink in eight directions without leaving the reach, widening the box to every pixel it
 * visits. Because the reaches come from the original boxes, a box grown earlier never limits the
 * ones after it.
 */
#include "ink_bounds.h"

#include <algorithm>
#include <cstdint>

namespace engine::detail {

namespace {

// How far a box may grow: its own height beyond each edge, then no nearer than half way to each
// box wholly on one side of it and level with it along that side.
PixelBox reachOf(const std::vector<PixelBox>& boxes, std::size_t which, int width, int height) {
  const PixelBox& b = boxes[which];
  // At least 2 pixels, so a very thin box still gets room. A box with top 100 and bottom 120
  // reaches 20 pixels past each edge, clipped to the image.
  const int margin = std::max(2, b.bottom - b.top);
  PixelBox reach{std::max(0, b.left - margin), std::max(0, b.top - margin),
                 std::min(width, b.right + margin), std::min(height, b.bottom + margin)};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i == which) continue;
    const PixelBox& o = boxes[i];
    const bool levelAcross = o.top < reach.bottom && o.bottom > reach.top;
    const bool levelAlong = o.left < reach.right && o.right > reach.left;
    // A neighbour ending at x = 50 and this box starting at 60 limit the left reach to 55. On the
    // right and bottom the +1 rounds the half up, because those edges are excluded.
    if (levelAcross && o.right <= b.left) reach.left = std::max(reach.left, (o.right + b.left) / 2);
    if (levelAcross && o.left >= b.right)
      reach.right = std::min(reach.right, (o.left + b.right + 1) / 2);
    if (levelAlong && o.bottom <= b.top) reach.top = std::max(reach.top, (o.bottom + b.top) / 2);
    if (levelAlong && o.top >= b.bottom) {
      reach.bottom = std::min(reach.bottom, (o.top + b.bottom + 1) / 2);
    }
  }
  return reach;
}

}  // namespace

void growToInk(const GreyImage& image, std::vector<PixelBox>& boxes) {
  // A copy, because the reaches must come from the boxes as given while boxes is overwritten as
  // each one grows.
  const std::vector<PixelBox> given = boxes;
  std::vector<std::uint8_t> seen;
  std::vector<int> queue;
  for (std::size_t w = 0; w < given.size(); ++w) {
    const PixelBox reach = reachOf(given, w, image.width, image.height);
    const int reachWidth = reach.right - reach.left;
    const int reachHeight = reach.bottom - reach.top;
    // An empty reach leaves the box as it was.
    if (reachWidth <= 0 || reachHeight <= 0) continue;
    const auto ink = [&](int x, int y) {
      return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                          static_cast<std::size_t>(x)] < kInkLevel;
    };
    const auto index = [&](int x, int y) {
      return (y - reach.top) * reachWidth + (x - reach.left);
    };
    // One byte per pixel of the reach marks pixels already queued; it is reset for every box.
    seen.assign(static_cast<std::size_t>(reachWidth) * static_cast<std::size_t>(reachHeight), 0);
    queue.clear();
    const PixelBox& b = given[w];
    // The seeds are the ink pixels inside the box itself, clipped to the reach, so a box with no
    // ink keeps its size.
    for (int y = std::max(b.top, reach.top); y < std::min(b.bottom, reach.bottom); ++y) {
      for (int x = std::max(b.left, reach.left); x < std::min(b.right, reach.right); ++x) {
        if (!ink(x, y)) continue;
        seen[static_cast<std::size_t>(index(x, y))] = 1;
        queue.push_back(index(x, y));
      }
    }
    PixelBox grown = b;
    // The queue grows while it is read, which makes the fill breadth-first. seen is set before
    // each push, so every pixel enters the queue once.
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const int x = reach.left + queue[next] % reachWidth;
      const int y = reach.top + queue[next] / reachWidth;
      // Right and bottom are excluded, hence x + 1 and y + 1.
      grown = {std::min(grown.left, x), std::min(grown.top, y), std::max(grown.right, x + 1),
               std::max(grown.bottom, y + 1)};
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          // Neighbours outside the reach are never visited, so growth stops there even where the
          // ink goes on.
          if (nx < reach.left || nx >= reach.right || ny < reach.top || ny >= reach.bottom)
            continue;
          auto& mark = seen[static_cast<std::size_t>(index(nx, ny))];
          if (mark != 0 || !ink(nx, ny)) continue;
          mark = 1;
          queue.push_back(index(nx, ny));
        }
      }
    }
    boxes[w] = grown;
  }
}

}  // namespace engine::detail
