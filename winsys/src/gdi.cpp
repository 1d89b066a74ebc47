// Brushes, pens and fonts, stock and created, and the count of live ones.
#include "gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace winsys::detail {

namespace {

// Objects, stock ids and contexts each have a table. Objects and contexts take their handles from
// the same counter, so a handle names at most one of them.
struct Gdi {
  std::unordered_map<HGDIOBJ, GdiObject> objects;
  std::unordered_map<int, HGDIOBJ> stock;
  std::unordered_map<HDC, DeviceContext> contexts;
  std::uintptr_t nextHandle = 0x800000;

  void* newHandle() {
    void* handle = reinterpret_cast<void*>(nextHandle);
    nextHandle += 4;
    return handle;
  }

  // Stores the object under a fresh handle and answers that handle.
  HGDIOBJ add(GdiObject object) {
    HGDIOBJ handle = newHandle();
    objects.emplace(handle, std::move(object));
    return handle;
  }
};

// Stock objects beyond GetStockObject's numbers.
constexpr int kWindowBrush = 1000;
constexpr int kButtonFaceBrush = 1001;

// Sets the face, height, weight and character set; every other field keeps Font's default.
Font stockFont(const char* face, int height, int weight) {
  Font font;
  font.face = face;
  font.height = height;
  font.weight = weight;
  font.charSet = static_cast<int>(DEFAULT_CHARSET);
  return font;
}

// Built on first use, with every stock object created and marked stock before any other object
// exists.
Gdi& gdi() {
  static Gdi instance = [] {
    Gdi made;
    auto addStock = [&made](int id, auto value) { made.stock[id] = made.add({value, true}); };
    addStock(WHITE_BRUSH, Brush{colourOf(RGB(255, 255, 255)), false});
    addStock(NULL_BRUSH, Brush{{}, true});
    addStock(BLACK_PEN, Pen{colourOf(RGB(0, 0, 0)), 1, false});
    addStock(NULL_PEN, Pen{{}, 0, true});
    addStock(SYSTEM_FONT, stockFont("System", 16, FW_BOLD));
    addStock(DEFAULT_GUI_FONT, stockFont("MS Shell Dlg", -11, FW_NORMAL));
    addStock(kWindowBrush, Brush{colourOf(kWindowColour), false});
    addStock(kButtonFaceBrush, Brush{colourOf(kButtonFaceColour), false});
    return made;
  }();
  return instance;
}

// True when any context has the object selected as its brush, pen or font.
bool selectedAnywhere(HGDIOBJ handle) {
  return std::any_of(gdi().contexts.begin(), gdi().contexts.end(), [handle](const auto& entry) {
    const DeviceContext& context = entry.second;
    return context.brush == handle || context.pen == handle || context.font == handle;
  });
}

}  // namespace

// The stock table always holds both ids, so .at cannot throw here.
HBRUSH windowBrush() { return static_cast<HBRUSH>(gdi().stock.at(kWindowBrush)); }

HBRUSH buttonFaceBrush() { return static_cast<HBRUSH>(gdi().stock.at(kButtonFaceBrush)); }

const GdiObject* findObject(HGDIOBJ handle) {
  auto& objects = gdi().objects;
  auto found = objects.find(handle);
  return found == objects.end() ? nullptr : &found->second;
}

// Answers nothing for an unknown handle, an object that is not a brush, or a hollow brush.
std::optional<Colour> solidBrushColour(HGDIOBJ handle) {
  const GdiObject* object = findObject(handle);
  if (object == nullptr) return std::nullopt;
  const auto* brush = std::get_if<Brush>(&object->value);
  if (brush == nullptr || brush->hollow) return std::nullopt;
  return brush->colour;
}

// Answers nothing for an unknown handle or an object that is not a font.
std::optional<Font> fontOf(HGDIOBJ handle) {
  const GdiObject* object = findObject(handle);
  if (object == nullptr) return std::nullopt;
  const auto* font = std::get_if<Font>(&object->value);
  if (font == nullptr) return std::nullopt;
  return *font;
}

// A new context starts with the white brush and black pen. It takes the given font only if that
// handle is a live font, and otherwise the system font; createContext(nullptr), for example,
// selects SYSTEM_FONT.
HDC createContext(HFONT font) {
  Gdi& state = gdi();
  DeviceContext context;
  context.brush = state.stock.at(WHITE_BRUSH);
  context.pen = state.stock.at(BLACK_PEN);
  context.font = fontOf(font) ? static_cast<HGDIOBJ>(font) : state.stock.at(SYSTEM_FONT);
  HDC handle = static_cast<HDC>(state.newHandle());
  state.contexts.emplace(handle, std::move(context));
  return handle;
}

DeviceContext* findContext(HDC handle) {
  auto& contexts = gdi().contexts;
  auto found = contexts.find(handle);
  return found == contexts.end() ? nullptr : &found->second;
}

// Erasing an unknown handle does nothing. The objects the context had selected stay alive and can
// then be deleted.
void deleteContext(HDC handle) { gdi().contexts.erase(handle); }

Rect toRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace winsys::detail

namespace winsys {

Colour colourOf(COLORREF colour) {
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// Stock objects are never counted, so the count covers only objects that callers created.
std::size_t liveGdiObjectCount() {
  const auto& objects = detail::gdi().objects;
  return static_cast<std::size_t>(std::count_if(
      objects.begin(), objects.end(), [](const auto& entry) { return !entry.second.stock; }));
}

}  // namespace winsys

using namespace winsys::detail;

HBRUSH CreateSolidBrush(COLORREF colour) {
  return static_cast<HBRUSH>(gdi().add({Brush{winsys::colourOf(colour), false}, false}));
}

// Only solid and null pens are made; any other style answers null. The width is raised to at least
// 1, so a width of 0 gives 1.
HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  Pen pen{winsys::colourOf(colour), std::max(width, 1), style == PS_NULL};
  return static_cast<HPEN>(gdi().add({pen, false}));
}

// The face is cut at 31 bytes. The pitch comes from the low two bits of pitchAndFamily, and the
// family from its 0xF0 bits.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  winsys::Font font;
  // A face name holds at most 31 bytes, as the system's font records do.
  if (face != nullptr) font.face.assign(face, strnlen(face, 31));
  font.height = height;
  font.width = width;
  font.escapement = escapement;
  font.orientation = orientation;
  font.weight = weight;
  font.italic = italic != 0;
  font.underline = underline != 0;
  font.strikeOut = strikeOut != 0;
  font.charSet = static_cast<int>(charSet);
  font.outPrecision = static_cast<int>(outPrecision);
  font.clipPrecision = static_cast<int>(clipPrecision);
  font.quality = static_cast<int>(quality);
  font.pitch = static_cast<int>(pitchAndFamily & 0x3);
  font.family = static_cast<int>(pitchAndFamily & 0xF0);
  return static_cast<HFONT>(gdi().add({font, false}));
}

// The two internal brush ids answer null, as does any id with no stock object.
HGDIOBJ GetStockObject(int object) {
  if (object == kWindowBrush || object == kButtonFaceBrush) return nullptr;
  auto& stock = gdi().stock;
  auto found = stock.find(object);
  return found == stock.end() ? nullptr : found->second;
}

// The slot is chosen by the object's kind, and the answer is what that slot held before. An
// unknown context or object answers null and changes nothing.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = findContext(dc);
  const GdiObject* record = findObject(object);
  if (context == nullptr || record == nullptr) return nullptr;
  HGDIOBJ* slot = std::holds_alternative<Brush>(record->value) ? &context->brush
                  : std::holds_alternative<Pen>(record->value) ? &context->pen
                                                               : &context->font;
  return std::exchange(*slot, object);
}

// An unknown handle answers FALSE. A stock object answers TRUE but is kept. An object selected in
// any context answers FALSE and stays alive.
BOOL DeleteObject(HGDIOBJ object) {
  const GdiObject* record = findObject(object);
  if (record == nullptr) return FALSE;
  if (record->stock) return TRUE;
  if (selectedAnywhere(object)) return FALSE;
  gdi().objects.erase(object);
  return TRUE;
}
