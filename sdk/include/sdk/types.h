// Value types shared by the host and the plug-in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using ASBool = bool;
using ASAtom = std::uint16_t;
inline constexpr ASAtom ASAtomNull = 0xFFFF;

// Table versions: high 16 bits major, low 16 bits minor (0x60000 is 6.0).
using ASVersion = std::uint32_t;
// What the version query answers for a table whose version the host cannot tell.
inline constexpr ASVersion kHFTVersionUnknown = 0xFFFFFFFFu;

using ASExtension = std::int32_t;

// 16.16 fixed point: page coordinates in PDF user space.
using ASFixed = std::int32_t;
inline constexpr ASFixed fixedOne = 0x10000;
inline constexpr ASFixed Int16ToFixed(int value) { return static_cast<ASFixed>(value * 65536); }
inline constexpr double FixedToReal(ASFixed value) { return value / 65536.0; }
// Rounds to the nearest fixed value; out-of-range values stick at the ends and NaN becomes 0.
inline ASFixed RealToFixed(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lowest = std::numeric_limits<ASFixed>::min();
  constexpr double highest = std::numeric_limits<ASFixed>::max();
  return static_cast<ASFixed>(std::lround(std::clamp(value * 65536.0, lowest, highest)));
}

// `value` moved by `units` whole units, held at the ends of the range instead of wrapping.
inline constexpr ASFixed FixedAddUnits(ASFixed value, int units) {
  const std::int64_t sum = std::int64_t{value} + std::int64_t{units} * fixedOne;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<ASFixed>(sum);
}

struct ASFixedPoint {
  ASFixed h;
  ASFixed v;
};

struct ASFixedRect {
  ASFixed left;
  ASFixed top;
  ASFixed right;
  ASFixed bottom;
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
struct ASFixedQuad {
  ASFixedPoint tl;
  ASFixedPoint tr;
  ASFixedPoint bl;
  ASFixedPoint br;
};

// Device space of a page view: pixels, origin at the top-left corner of the shown page, y down.
using AVDevCoord = std::int16_t;

struct AVDevPoint {
  AVDevCoord x;
  AVDevCoord y;
};

struct AVDevRect {
  AVDevCoord left;
  AVDevCoord top;
  AVDevCoord right;
  AVDevCoord bottom;
};

// Opaque handles. The host defines the records; the plug-in only passes the pointers back.
using HFT = const void*;
using ASCallback = struct ASCallbackRec*;
using ASStm = struct ASStmRec*;
using ASText = struct ASTextRec*;
using CosDoc = struct CosDocRec*;
using CosObj = struct CosObjRec*;
using PDDoc = struct PDDocRec*;
using PDPage = struct PDPageRec*;
using PDAnnot = struct PDAnnotRec*;
using PDWordFinder = struct PDWordFinderRec*;
using PDWord = struct PDWordRec*;
using AVDoc = struct AVDocRec*;
using AVPageView = struct AVPageViewRec*;
using AVMenubar = struct AVMenubarRec*;
using AVMenu = struct AVMenuRec*;
using AVMenuItem = struct AVMenuItemRec*;
using AVToolBar = struct AVToolBarRec*;
using AVToolButton = struct AVToolButtonRec*;
using AVCursor = struct AVCursorRec*;
using AVIcon = const void*;

// The generic shape of a procedure handed to ASCallbackCreate; the host casts it back to the
// type that the registration expects.
using ASProc = void (*)();

// Cos object types as CosObjGetType answers them.
enum CosType : std::int32_t {
  CosNull = 0,
  CosInteger = 1,
  CosFixed = 2,
  CosBoolean = 3,
  CosName = 4,
  CosString = 5,
  CosDict = 6,
  CosArray = 7,
  CosStream = 8,
};

// Host encodings: the host's 8-bit encoding is Windows-1252.
using ASHostEncoding = std::int32_t;
inline constexpr ASHostEncoding kHostEncodingWinAnsi = 0;

// The annotation insertion position that appends after the last annotation of a page.
inline constexpr std::int32_t kPDEndOfAnnotList = -2;
// Menu and menubar position that appends at the end.
inline constexpr std::int32_t kAVAppendPosition = 9999;
