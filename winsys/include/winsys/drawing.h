// Drawing objects and recorded drawing, as the host sees them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sdk/winsys.h"
#include "winsys/export.h"

namespace winsys {

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Colour&) const = default;
};

WINSYS_HOST Colour colourOf(COLORREF colour);

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

// Everything a font was created with.
struct Font {
  std::string face;
  int height = 0;  // < 0: character height; > 0: cell height
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;
  int outPrecision = 0;
  int clipPrecision = 0;
  int quality = 0;
  int pitch = 0;   // DEFAULT_PITCH, FIXED_PITCH or VARIABLE_PITCH
  int family = 0;  // FF_*
  bool operator==(const Font&) const = default;
};

struct FillRectOp {
  Rect rect;
  Colour colour;
  bool operator==(const FillRectOp&) const = default;
};

struct RectangleOp {
  Rect rect;
  std::optional<Colour> outline;  // none: drawn with the null pen
  int outlineWidth = 0;
  std::optional<Colour> fill;  // none: drawn with the null brush
  bool operator==(const RectangleOp&) const = default;
};

struct TextOp {
  Rect rect;
  std::string text;
  UINT format = 0;  // DT_* as given
  Colour colour;
  bool transparent = false;  // otherwise the background colour fills behind the text
  Colour background;
  Font font;
  bool operator==(const TextOp&) const = default;
};

struct FocusRectOp {
  Rect rect;
  bool operator==(const FocusRectOp&) const = default;
};

using DrawOp = std::variant<FillRectOp, RectangleOp, TextOp, FocusRectOp>;

// Brushes, pens and fonts created and not yet deleted (stock objects are not counted).
WINSYS_HOST std::size_t liveGdiObjectCount();

// A drawing context that keeps what is drawn on it, for as long as the Recording lives.
class WINSYS_HOST Recording {
 public:
  Recording();
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  HDC dc() const { return dc_; }
  std::vector<DrawOp> operations() const;

 private:
  HDC dc_;
};

}  // namespace winsys
