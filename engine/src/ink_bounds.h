// Tesseract's box of a word is drawn around what it recognised, and can leave out the edges of the
// letters' ink (a serif, an anti-aliased stroke, a descender it clipped). A tool that covers a
// recognised word (a redaction above all) must cover its ink, so each box is grown here to the
// dark pixels connected to the word's own, never past the middle of the gap to another word.
#pragma once

#include <vector>

#include "engine/recognition.h"

namespace engine::detail {

// A word's box in the image's pixels: left and top included, right and bottom excluded.
struct PixelBox {
  int left, top, right, bottom;
};

// The grey level below which a pixel of a page drawn for recognition is ink.
inline constexpr unsigned char kInkLevel = 192;

// Each box grown to take every ink pixel connected (through ink, in 8 directions) to the ink inside
// it, within its reach: its own height around it, and on each side at most half way to another
// box that lies on that side.
void growToInk(const GreyImage& image, std::vector<PixelBox>& boxes);

}  // namespace engine::detail
