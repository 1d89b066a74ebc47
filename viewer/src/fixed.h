// 16.16 fixed-point numbers at the plug-in boundary, reals inside the engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/geometry.h"
#include "sdk/types.h"

namespace viewer {

inline double toReal(ASFixed value) { return value / 65536.0; }

// Rounds to the nearest fixed value; out-of-range values stick at the ends and NaN becomes 0.
inline ASFixed toFixed(double value) {
  if (std::isnan(value)) return 0;
  const double scaled = value * 65536.0;
  constexpr double lowest = std::numeric_limits<ASFixed>::min();
  constexpr double highest = std::numeric_limits<ASFixed>::max();
  return static_cast<ASFixed>(std::lround(std::clamp(scaled, lowest, highest)));
}

inline ASFixedPoint toFixed(engine::Point point) { return {toFixed(point.x), toFixed(point.y)}; }

// User-space rectangles keep the larger y as the top.
inline ASFixedRect toFixed(const engine::Rect& rect) {
  return {toFixed(rect.x0), toFixed(rect.y1), toFixed(rect.x1), toFixed(rect.y0)};
}

inline engine::Rect toReal(const ASFixedRect& rect) {
  return {toReal(std::min(rect.left, rect.right)), toReal(std::min(rect.top, rect.bottom)),
          toReal(std::max(rect.left, rect.right)), toReal(std::max(rect.top, rect.bottom))};
}

inline ASFixedQuad toFixed(const engine::Quad& quad) {
  return {toFixed(quad.tl), toFixed(quad.tr), toFixed(quad.bl), toFixed(quad.br)};
}

}  // namespace viewer
