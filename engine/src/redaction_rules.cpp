/*
 * Carries out the shared redaction decisions: which boxes meet a region, where a glyph sits and
 * whether it goes, and a cursor that decodes the glyphs of a shown string or TJ array with the
 * font's encoding CMap. It also keeps duplicate-free lists of touched marked content and marked
 * words. Those lists give up counting once full and then report everything as touched.
 */
#include "redaction_rules.h"

#include <algorithm>

namespace engine::detail {

// A zero-width or zero-height box still reaches the edge-inclusive test, so a hairline at x=5
// meets a region ending at x=5. A box with x0 > x1 or y0 > y1 meets nothing.
bool meetsAny(const RegionList& regions, fz_rect box) {
  if (fz_is_empty_rect(box)) {
    if (box.x0 > box.x1 || box.y0 > box.y1) return false;
  }
  for (int i = 0; i < regions.count; ++i) {
    const fz_rect& r = regions.rects[i];
    if (box.x0 <= r.x1 && box.x1 >= r.x0 && box.y0 <= r.y1 && box.y1 >= r.y0) return true;
  }
  return false;
}

GlyphPlace placeGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm) {
  GlyphPlace place{};
  place.ink = fz_bound_glyph(ctx, font, gid, trm);
  place.hasInk =
      place.ink.x1 > place.ink.x0 && place.ink.y1 > place.ink.y0 && !fz_is_infinite_rect(place.ink);
  const float advance = fz_advance_glyph(ctx, font, gid, 0);
  // Midway between descender and ascender in glyph units: ascender 0.8 and descender -0.2 give
  // 0.3, which trm then scales and places.
  const float middle = (fz_font_ascender(ctx, font) + fz_font_descender(ctx, font)) / 2;
  place.centre = fz_transform_point(fz_make_point(advance / 2, middle), trm);
  return place;
}

bool glyphGoes(const GlyphPlace& glyph, fz_rect region) {
  if (glyph.hasInk) {
    // Strict comparisons: ink that only touches a region's edge stays, while a centre on the edge
    // goes.
    return glyph.ink.x0 < region.x1 && glyph.ink.x1 > region.x0 && glyph.ink.y0 < region.y1 &&
           glyph.ink.y1 > region.y0;
  }
  return glyph.centre.x >= region.x0 && glyph.centre.x <= region.x1 &&
         glyph.centre.y >= region.y0 && glyph.centre.y <= region.y1;
}

void noteTouched(TouchedContent& touched, int structParents, int mcid) {
  // Repeated pairs are recorded once; once the table is full, any new pair sets overflow instead.
  for (int i = touched.count - 1; i >= 0; --i) {
    if (touched.structParents[i] == structParents && touched.mcid[i] == mcid) return;
  }
  if (touched.count < TouchedContent::kMax) {
    touched.structParents[touched.count] = structParents;
    touched.mcid[touched.count++] = mcid;
    return;
  }
  touched.overflow = true;
}

void noteMarkedWords(MarkedWords& words, int number) {
  // After overflow every number reads as touched, so nothing more is stored.
  if (wordsTouched(words, number)) return;
  if (words.touchedCount < MarkedWords::kMax) {
    words.touched[words.touchedCount++] = number;
  } else {
    words.overflow = true;
  }
}

bool wordsTouched(const MarkedWords& words, int number) {
  if (words.overflow) return true;
  for (int i = 0; i < words.touchedCount; ++i) {
    if (words.touched[i] == number) return true;
  }
  return false;
}

void startText(TextCursor& cursor, pdf_font_desc* font, const char* bytes, size_t length) {
  cursor = {font, nullptr, 0, reinterpret_cast<const unsigned char*>(bytes), length, 0, true};
}

void startText(fz_context*, TextCursor& cursor, pdf_font_desc* font, pdf_obj* array) {
  cursor = {font, array, 0, nullptr, 0, 0, true};
}

void endText(TextCursor& cursor) { cursor.active = false; }

bool nextGlyph(fz_context* ctx, TextCursor& cursor, int* gid) {
  if (!cursor.active || cursor.font == nullptr || cursor.font->encoding == nullptr) return false;
  for (;;) {
    // Moves past exhausted, empty and non-string TJ items, such as spacing numbers, until bytes
    // remain.
    while (cursor.at >= cursor.length) {
      if (cursor.array == nullptr || cursor.item >= pdf_array_len(ctx, cursor.array)) return false;
      pdf_obj* const item = pdf_array_get(ctx, cursor.array, cursor.item++);
      if (!pdf_is_string(ctx, item)) continue;
      cursor.bytes = reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, item));
      cursor.length = pdf_to_str_len(ctx, item);
      cursor.at = 0;
    }
    unsigned int code = 0;
    auto* const from = const_cast<unsigned char*>(cursor.bytes + cursor.at);
    auto* const end = const_cast<unsigned char*>(cursor.bytes + cursor.length);
    const int used = pdf_decode_cmap(cursor.font->encoding, from, end, &code);
    // Advances at least one byte, so a code the CMap cannot decode cannot stall the loop.
    cursor.at += static_cast<size_t>(std::max(used, 1));
    // MuPDF's filter skips a code its font's encoding does not know, without asking.
    const int cid = pdf_lookup_cmap(cursor.font->encoding, code);
    if (cid < 0) continue;
    *gid = pdf_font_cid_to_gid(ctx, cursor.font, cid);
    return true;
  }
}

}  // namespace engine::detail
