// The decisions a redaction makes, written once: the apply, the host's check of a saved file and
// `check-redactions` all ask these, so that what the check calls inside is what the apply takes.
#pragma once

#include "context.h"

namespace engine::detail {

struct RegionList {
  const fz_rect* rects;
  int count;
};

// The box meets a region, its edges included. A zero-width or zero-height box (a hairline) meets
// what it crosses.
bool meetsAny(const RegionList& regions, fz_rect box);

// Where a glyph is, in the space the regions are in. A glyph with ink (an outline or a Type3
// drawing) is its ink's box. A glyph with none (a space, the glyphless font of a recognised
// scan's invisible text, text of size 0) is the point at the middle of its advance between the
// font's descender and ascender.
struct GlyphPlace {
  fz_rect ink;
  fz_point centre;
  bool hasInk;
};

// `trm` maps glyph space to the regions' space (text matrix, font size, rise and CTM).
GlyphPlace placeGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm);

// The one rule for text: a glyph whose ink lies partly under the region goes, one whose ink is
// wholly outside stays; a glyph without ink goes when its centre is inside.
bool glyphGoes(const GlyphPlace& glyph, fz_rect region);

// The glyphs of the text operator being shown, as the processors in front of MuPDF's filter saw
// it: the filter asks about one glyph at a time and names no glyph, so the next one is decoded
// here from the same bytes with the same font. Trivially destructible; `font` is kept by the
// processor that set it.
struct TextCursor {
  pdf_font_desc* font;
  pdf_obj* array;  // TJ: its items, strings among them; null for a single string
  int item;        // the next item of `array` to read
  const unsigned char* bytes;
  size_t length;
  size_t at;
  bool active;
};

// The marked content (and so the structure elements) that lost something: every removal counts
// one, and the processor in front of the filter notes the marked-content identifiers open around
// an operator that removed anything. Trivially destructible.
struct TouchedContent {
  static constexpr int kMax = 4096;
  long removals;
  int count;
  int structParents[kMax];
  int mcid[kMax];
  bool overflow;  // more than kMax: every element of the structure is treated as touched
};

void noteTouched(TouchedContent& touched, int structParents, int mcid);

// Marked-content sequences whose property list carries words for its content (/ActualText, /Alt,
// /E), numbered in the order a page's chain meets them. MuPDF's filter writes a sequence's
// properties out before it knows what of its content goes, so a page where such a sequence lost
// something is filtered again with those words left out of it.
struct MarkedWords {
  static constexpr int kMax = 1024;
  int next;  // the number of the next such sequence met
  int touched[kMax];
  int touchedCount;
  bool overflow;   // more than kMax touched: all of them lose their words
  bool stripping;  // the second pass: leave the words of the touched ones out
};

void noteMarkedWords(MarkedWords& words, int number);
bool wordsTouched(const MarkedWords& words, int number);

void startText(TextCursor& cursor, pdf_font_desc* font, const char* bytes, size_t length);
void startText(fz_context* ctx, TextCursor& cursor, pdf_font_desc* font, pdf_obj* array);
void endText(TextCursor& cursor);
// The glyph the filter asks about next; false when there is none (nothing is being shown).
bool nextGlyph(fz_context* ctx, TextCursor& cursor, int* gid);

}  // namespace engine::detail
