// Drawing on a context: every call is kept as an operation, with the colours, modes and font in
// force at the time, for whoever shows the result.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gdi.h"

namespace winsys {

// Each recording owns a context of its own. A null font makes createContext select the system
// font. The destructor deletes the context.
Recording::Recording() : dc_(detail::createContext(nullptr)) {}

Recording::~Recording() { detail::deleteContext(dc_); }

// Answers a copy of the operations, or nothing once the context is gone.
std::vector<DrawOp> Recording::operations() const {
  const detail::DeviceContext* context = detail::findContext(dc_);
  return context == nullptr ? std::vector<DrawOp>{} : context->operations;
}

}  // namespace winsys

using namespace winsys::detail;

// The brush passed in is used, not the one selected. It must be a live brush, and any other object
// answers 0. A hollow brush records nothing but still answers 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* context = findContext(dc);
  const GdiObject* record = findObject(brush);
  if (context == nullptr || rect == nullptr || record == nullptr) return 0;
  const auto* fill = std::get_if<Brush>(&record->value);
  if (fill == nullptr) return 0;
  if (!fill->hollow) context->operations.push_back(winsys::FillRectOp{toRect(*rect), fill->colour});
  return 1;
}

// The outline and its width come from the selected pen unless that pen is hollow. The fill comes
// from the selected brush and is left empty for a hollow brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* context = findContext(dc);
  if (context == nullptr) return FALSE;
  winsys::RectangleOp op{{left, top, right, bottom}, std::nullopt, 0, std::nullopt};
  // A deleted object cannot be selected, so both lookups find the context's selections.
  const auto& pen = std::get<Pen>(findObject(context->pen)->value);
  if (!pen.hollow) {
    op.outline = pen.colour;
    op.outlineWidth = pen.width;
  }
  op.fill = solidBrushColour(context->brush);
  context->operations.push_back(op);
  return TRUE;
}

// A negative count means the text ends at its NUL. The answer is the height of a line times the
// number of lines: the absolute font height, or 16 when the height is 0. For example, "a\nb" in an
// -11 font without DT_SINGLELINE counts 2 lines and answers 22.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  DeviceContext* context = findContext(dc);
  if (context == nullptr || text == nullptr || rect == nullptr) return 0;
  std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  winsys::TextOp op;
  op.rect = toRect(*rect);
  op.text.assign(text, length);
  op.format = format;
  op.colour = winsys::colourOf(context->text);
  op.transparent = context->mode == TRANSPARENT;
  op.background = winsys::colourOf(context->background);
  op.font = *fontOf(context->font);
  int lineHeight = op.font.height == 0 ? 16 : std::abs(op.font.height);
  int lines = (format & DT_SINGLELINE) != 0
                  ? 1
                  : 1 + static_cast<int>(std::count(op.text.begin(), op.text.end(), '\n'));
  context->operations.push_back(std::move(op));
  return lineHeight * lines;
}

// This setter and SetBkColor answer the previous colour, or CLR_INVALID for an unknown context.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
  DeviceContext* context = findContext(dc);
  if (context == nullptr) return CLR_INVALID;
  return std::exchange(context->text, colour);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  DeviceContext* context = findContext(dc);
  if (context == nullptr) return CLR_INVALID;
  return std::exchange(context->background, colour);
}

// Only TRANSPARENT and OPAQUE are kept. Any other mode, or an unknown context, answers 0 and
// changes nothing.
int SetBkMode(HDC dc, int mode) {
  DeviceContext* context = findContext(dc);
  if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(context->mode, mode);
}

// The focus rectangle is recorded as an operation of its own, carrying no colours.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  DeviceContext* context = findContext(dc);
  if (context == nullptr || rect == nullptr) return FALSE;
  context->operations.push_back(winsys::FocusRectOp{toRect(*rect)});
  return TRUE;
}
