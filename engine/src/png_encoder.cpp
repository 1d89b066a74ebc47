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
  putBigEndian(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

}  // namespace

std::string encodePng(const unsigned char* pixels, int width, int height, std::ptrdiff_t stride) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::string rows((rowBytes + 1) * static_cast<std::size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    // Each row starts with its filter, 0: none.
    std::memcpy(rows.data() + y * (rowBytes + 1) + 1, pixels + y * stride, rowBytes);
  }
  libdeflate_compressor* const deflate = compressor();
  std::string compressed(libdeflate_zlib_compress_bound(deflate, rows.size()), '\0');
  const std::size_t length = libdeflate_zlib_compress(deflate, rows.data(), rows.size(),
                                                      compressed.data(), compressed.size());
  if (length == 0) throw std::bad_alloc();

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  header += {8, 2, 0, 0, 0};  // 8 bits a sample, RGB, deflate, the standard filters, no interlace
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", compressed.data(), length);
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace engine::detail
