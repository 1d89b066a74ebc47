// Pixels to PNG, quickly: the workbench encodes a tile for every change a person makes.
#pragma once

#include <cstddef>
#include <string>

namespace engine::detail {

// RGB pixels, `stride` bytes from one row to the next, as a PNG that holds them exactly in the
// fewest samples: a palette of one colour at one bit a pixel where all are the same (margins),
// 8-bit grey where every pixel is grey (black text on white paper), 8-bit RGB otherwise. Fewer
// samples cost less to compress, to send and, above all, to decode, which costs by the sample.
// Rows go unfiltered through libdeflate's fastest level: on pages of text and figures that costs
// about a quarter of zlib's default for images some 15% bigger, which loopback carries at once
// (bench/README.md).
std::string encodePng(const unsigned char* pixels, int width, int height, std::ptrdiff_t stride);

}  // namespace engine::detail
