// 16.16 fixed-point numbers at the plug-in boundary, reals inside the engine.
#pragma once

#include <algorithm>

#include "engine/geometry.h"
#include "sdk/host_error.h"
#include "sdk/types.h"

namespace viewer {

inline double toReal(ASFixed value) { return FixedToReal(value); }
inline ASFixed toFixed(double value) { return RealToFixed(value); }

inline ASFixedPoint toFixed(engine::Point point) { return {toFixed(point.x), toFixed(point.y)}; }

// Page coordinates as the plug-in must get them: a point or box that 16.16 cannot hold (a page
// far off the origin, a huge page) is refused with HostError, never moved to the range's end.
inline ASFixed exactFixed(double value) {
  const double scaled = value * 65536.0;
  if (!(scaled >= std::numeric_limits<ASFixed>::min() &&
        scaled <= std::numeric_limits<ASFixed>::max())) {
    throw HostError(HostErrorCode::BadArgument,
                    "The point lies beyond the page coordinates marks can use (32767 points "
                    "from the page's origin).");
  }
  return static_cast<ASFixed>(std::lround(scaled));
}

inline ASFixedPoint exactFixed(engine::Point point) {
  return {exactFixed(point.x), exactFixed(point.y)};
}

inline ASFixedRect exactFixed(const engine::Rect& rect) {
  return {exactFixed(rect.x0), exactFixed(rect.y1), exactFixed(rect.x1), exactFixed(rect.y0)};
}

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

inline engine::Point toReal(const ASFixedPoint& point) {
  return {toReal(point.h), toReal(point.v)};
}

inline engine::Quad toReal(const ASFixedQuad& quad) {
  return {toReal(quad.tl), toReal(quad.tr), toReal(quad.bl), toReal(quad.br)};
}

}  // namespace viewer
