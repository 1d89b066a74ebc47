/*
 * Encodes RGB pixels as a PNG. coloursOf scans the pixels once to pick one-colour, grey or RGB
 * samples. unfilteredRows lays out each row, behind a zero filter byte, in that format. compressed
 * deflates the rows with this thread's libdeflate compressor, and putChunk wraps each part with
 * its length and CRC. The signature comes first, then the IHDR, PLTE (one colour only), IDAT and
 * IEND chunks.
 */
#include "png_encoder.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace engine::detail {
namespace {

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// One per thread: a compressor is not to be shared between threads.
libdeflate_compressor* compressor() {
  // Made once per thread at level 1, libdeflate's fastest, and freed when the thread ends; if that
  // allocation failed, every later call on the thread throws.
  thread_local const std::unique_ptr<libdeflate_compressor, FreeCompressor> kept(
      libdeflate_alloc_compressor(1));
  if (!kept) throw std::bad_alloc();
  return kept.get();
}

void putBigEndian(std::string& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes, 4);
}

void putChunk(std::string& out, const char* type, const void* data, std::size_t length) {
  putBigEndian(out, static_cast<std::uint32_t>(length));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(static_cast<const char*>(data), length);
  // The CRC covers the type and data but not the length, so it starts where the type was appended.
  putBigEndian(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// The fewest samples that hold the pixels exactly: one colour (the margins, a blank part of the
// page), shades of grey (black text on white paper), or colour.
enum class Colours { One, Grey, Rgb };

// While every pixel so far equals the first, a row is scanned for the first one that differs. From
// there on only greyness is checked, which is enough when the first pixel is grey, since every
// pixel before it matched. Example: white (255,255,255) then (10,10,10) gives Grey; white then
// (255,0,0) gives Rgb.
Colours coloursOf(const unsigned char* pixels, int width, int height, std::ptrdiff_t stride) {
  const unsigned char r = pixels[0], g = pixels[1], b = pixels[2];
  const bool firstIsGrey = r == g && g == b;
  bool one = true;
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = pixels + y * stride;
    const unsigned char* const end = p + static_cast<std::ptrdiff_t>(width) * 3;
    if (one) {
      while (p < end && p[0] == r && p[1] == g && p[2] == b) p += 3;
      // The whole row matched the first colour, so the scan stays in one-colour mode.
      if (p == end) continue;
      one = false;
      // The pixels already differ and the first is not grey, so no fewer samples than RGB can hold
      // them.
      if (!firstIsGrey) return Colours::Rgb;
    }
    for (; p < end; p += 3) {
      if (p[0] != p[1] || p[1] != p[2]) return Colours::Rgb;
    }
  }
  return one ? Colours::One : Colours::Grey;
}

std::string compressed(const std::string& rows) {
  libdeflate_compressor* const deflate = compressor();
  // The bound is the largest output the data can take, so a zero length below means the
  // compression failed.
  std::string out(libdeflate_zlib_compress_bound(deflate, rows.size()), '\0');
  const std::size_t length =
      libdeflate_zlib_compress(deflate, rows.data(), rows.size(), out.data(), out.size());
  if (length == 0) throw std::bad_alloc();
  out.resize(length);
  return out;
}

// Each row starts with its filter, 0: none; `put` writes one row's samples after it.
template <class PutRow>
std::string unfilteredRows(std::size_t rowBytes, int height, PutRow put) {
  // One byte per row for the filter type, left zero. Example: 10 one-bit pixels need (10+7)/8 = 2
  // bytes, so each row takes 3.
  std::string rows((rowBytes + 1) * static_cast<std::size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    put(y, reinterpret_cast<unsigned char*>(rows.data()) + y * (rowBytes + 1) + 1);
  }
  return rows;
}

}  // namespace

std::string encodePng(const unsigned char* pixels, int width, int height, std::ptrdiff_t stride) {
  const Colours colours = coloursOf(pixels, width, height, stride);
  const auto w = static_cast<std::size_t>(width);
  std::string rows;
  unsigned char bitDepth = 8;
  unsigned char colourType = 2;  // RGB
  switch (colours) {
    case Colours::One:
      // A palette of that one colour, each pixel one bit: index 0.
      rows = unfilteredRows((w + 7) / 8, height, [](int, unsigned char*) {});
      bitDepth = 1;
      colourType = 3;
      break;
    case Colours::Grey:
      rows = unfilteredRows(w, height, [&](int y, unsigned char* out) {
        const unsigned char* in = pixels + y * stride;
        // R alone stands for the pixel, since R, G and B are equal.
        for (std::size_t x = 0; x < w; ++x) out[x] = in[3 * x];
      });
      colourType = 0;
      break;
    case Colours::Rgb:
      rows = unfilteredRows(w * 3, height, [&](int y, unsigned char* out) {
        std::memcpy(out, pixels + y * stride, w * 3);
      });
      break;
  }

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // Deflate, the standard filters, no interlace.
  header += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
  putChunk(png, "IHDR", header.data(), header.size());
  // The palette's one entry is the first pixel's three bytes, the colour every pixel shares.
  if (colours == Colours::One) putChunk(png, "PLTE", pixels, 3);
  const std::string data = compressed(rows);
  putChunk(png, "IDAT", data.data(), data.size());
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace engine::detail
