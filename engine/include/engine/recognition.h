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
  // The pixels are a scanner's, at its own resolution, specks of dust and all.
  bool scanned = false;
  std::vector<unsigned char> pixels;
  Matrix toUser;
};

// The image as Tesseract is given it. A scan's specks of dust, single pixels far darker (or
// lighter) than every pixel around them, take the middle value of their neighbours, at the
// scan's own resolution where a speck is still one pixel; then a scan coarser than 200 dpi is
// enlarged by a whole factor to near 300 dpi (smoothly, so that its edges do not turn to steps).
// recognise() prepares its image so; this is the same step, for a benchmark or a test to look at.
GreyImage preparedForReading(GreyImage image);

// A word that is plainly an amount but for a separator Tesseract took for its look-alike: ';'
// between groups of three digits read for ',' ("32;421.73"), ':' before the two decimals of a
// grouped figure read for '.' ("5,500:00"). Needs one separator of the figure read right, so
// that a time ("12:30"), or a figure with no decimals ("1;234") stays as it was read.
std::string repairedFigure(std::string_view word);

// The words Tesseract reads on the image (prepared as above), in its reading order, each with one
// quad in user space (its corners as the word reads), its text in Windows-1252 and its confidence.
// The quad takes the word's whole ink: Tesseract's box grown to the dark pixels connected to the
// word's, never half way to another word.
// Throws HostError when the language is not a language name or its data is not installed (saying
// what to install), or when Tesseract fails.
std::vector<Word> recognise(const GreyImage& image, std::string_view language = kDefaultLanguage);

// Throws the HostError recognise() would for the language: checked once before a long job.
void checkLanguage(std::string_view language);

}  // namespace engine
