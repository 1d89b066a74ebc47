// Which part of a page to draw again after its annotations changed.
#include <algorithm>
#include <unordered_map>

#include "engine/page_tiles.h"

namespace engine {
namespace {

PixelBox unite(const std::optional<PixelBox>& a, const PixelBox& b) {
  if (!a || a->empty()) return b;
  if (b.empty()) return *a;
  return {std::min(a->x0, b.x0), std::min(a->y0, b.y0), std::max(a->x1, b.x1),
          std::max(a->y1, b.y1)};
}

}  // namespace

std::optional<PixelBox> changedRegion(std::span<const AnnotationFootprint> before,
                                      std::span<const AnnotationFootprint> after) {
  // An annotation is known by its digest (its object number is part of it); one that went,
  // came or changed differs in its digest. Two with the same digest are the same annotation
  // listed twice, and counted as such.
  std::unordered_map<std::uint64_t, int> left;
  for (const auto& footprint : before) ++left[footprint.digest];
  std::optional<PixelBox> region;
  std::vector<const AnnotationFootprint*> stayedAfter;
  for (const auto& footprint : after) {
    if (auto found = left.find(footprint.digest); found != left.end() && found->second > 0) {
      --found->second;
      stayedAfter.push_back(&footprint);
    } else {
      region = unite(region, footprint.box);
    }
  }
  std::unordered_map<std::uint64_t, int> stayed;
  for (const auto* footprint : stayedAfter) ++stayed[footprint->digest];
  std::vector<const AnnotationFootprint*> stayedBefore;
  for (const auto& footprint : before) {
    if (auto found = stayed.find(footprint.digest); found != stayed.end() && found->second > 0) {
      --found->second;
      stayedBefore.push_back(&footprint);
    } else {
      region = unite(region, footprint.box);
    }
  }
  // Those that stayed, in another order: where they lie, the one on top may have changed.
  for (std::size_t i = 0; i < stayedAfter.size(); ++i) {
    if (stayedAfter[i]->digest != stayedBefore[i]->digest) {
      region = unite(unite(region, stayedAfter[i]->box), stayedBefore[i]->box);
    }
  }
  if (region && region->empty()) {
    // Only annotations that cover no pixels changed: nothing looks different.
    return std::nullopt;
  }
  return region;
}

std::vector<int> tilesMeeting(PixelBox region, int width, int height, int tileSize) {
  std::vector<int> tiles;
  region = {std::max(region.x0, 0), std::max(region.y0, 0), std::min(region.x1, width),
            std::min(region.y1, height)};
  if (region.empty() || tileSize <= 0) return tiles;
  const int columns = (width + tileSize - 1) / tileSize;
  for (int row = region.y0 / tileSize; row <= (region.y1 - 1) / tileSize; ++row) {
    for (int column = region.x0 / tileSize; column <= (region.x1 - 1) / tileSize; ++column) {
      tiles.push_back(row * columns + column);
    }
  }
  return tiles;
}

}  // namespace engine
