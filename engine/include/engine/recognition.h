// Text recognition of scanned pages with Tesseract. A page is drawn grey by its document
// (Document::drawForRecognition, MuPDF, on the document's thread); recognise() reads it on any
// thread, touching no document, so that a front-end's thread need not wait on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/document.h"
#include "engine/geometry.h"

namespace engine {

// The language recognition uses unless told otherwise.
inline constexpr std::string_view kDefaultLanguage = "eng";

// A page drawn for recognition: 8-bit grey, one byte a pixel, rows top down with no padding.
// `toUser` maps a pixel position (x right, y down) to the page's user space.
struct GreyImage {
  int width = 0;
  int height = 0;
  int dpi = 0;
  std::vector<unsigned char> pixels;
  Matrix toUser;
};

// The words Tesseract reads on the image, in its reading order, each with its text in
// Windows-1252, its confidence and one quad in user space (its corners as the word reads) that
// takes the word's whole ink: Tesseract's box grown to the dark pixels connected to the word's,
// never half way to another word. Throws HostError when the language is not a
// language name or its data is not installed (saying what to install), or when Tesseract fails.
std::vector<Word> recognise(const GreyImage& image, std::string_view language = kDefaultLanguage);

// Throws the HostError recognise() would for the language: checked once before a long job.
void checkLanguage(std::string_view language);

}  // namespace engine
