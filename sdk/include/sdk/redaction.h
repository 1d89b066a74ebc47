// The records of the host's redaction services. Their layout is the host's: fields in this order,
// each record 48 bytes, every byte not named here zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/types.h"

// A colour for the host: the colour space (kPDColorSpaceRGB) and up to four 16.16 components.
inline constexpr std::int16_t kPDColorSpaceRGB = 1;
struct PDColorValueRec {
  std::int16_t space;
  ASFixed value[4];
};

// What PDDocCreateRedaction makes: a Redact annotation on `pageNum` over the quads, filled with
// `colour` once applied, with `overlayText` (host encoding; null for none) centred on it.
struct PDRedactParamsRec {
  std::uint32_t size;  // sizeof(PDRedactParamsRec)
  std::int32_t pageNum;
  const ASFixedQuad* quads;
  std::int32_t quadCount;
  std::uint32_t reserved;
  const PDColorValueRec* colour;
  ASText overlayText;
  std::int16_t overlayAlignment;  // 1: centred
  std::uint8_t unused[6];
};
static_assert(sizeof(PDRedactParamsRec) == 48);
static_assert(offsetof(PDRedactParamsRec, colour) == 24);
static_assert(offsetof(PDRedactParamsRec, overlayAlignment) == 40);

// What PDDocApplyRedactions applies: the given Redact annotations, in one call.
struct PDApplyRedactionParamsRec {
  std::uint32_t size;  // sizeof(PDApplyRedactionParamsRec)
  std::uint32_t reserved;
  const PDAnnot* marks;
  std::int32_t markCount;
  std::uint8_t unused[28];
};
static_assert(sizeof(PDApplyRedactionParamsRec) == 48);
