// Drawing objects and drawing contexts: the records behind the handles.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "sdk/winsys.h"
#include "winsys/drawing.h"

namespace winsys::detail {

struct Brush {
  Colour colour;
  bool hollow = false;
};

struct Pen {
  Colour colour;
  int width = 0;
  bool hollow = false;
};

struct GdiObject {
  std::variant<Brush, Pen, Font> value;
  bool stock = false;
};

// The system's colours: what the control-colour messages answer by default.
inline constexpr COLORREF kWindowTextColour = RGB(0, 0, 0);
inline constexpr COLORREF kWindowColour = RGB(255, 255, 255);
inline constexpr COLORREF kButtonFaceColour = RGB(240, 240, 240);
HBRUSH windowBrush();
HBRUSH buttonFaceBrush();

const GdiObject* findObject(HGDIOBJ handle);
std::optional<Colour> solidBrushColour(HGDIOBJ handle);  // none for a hollow or dead brush
std::optional<Font> fontOf(HGDIOBJ handle);              // none for a dead font

struct DeviceContext {
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF text = kWindowTextColour;
  COLORREF background = kWindowColour;
  int mode = OPAQUE;
  std::vector<DrawOp> operations;
};

// A recording context, with `font` selected when it is a live font.
HDC createContext(HFONT font);
DeviceContext* findContext(HDC handle);
void deleteContext(HDC handle);

Rect toRect(const RECT& rect);

}  // namespace winsys::detail
