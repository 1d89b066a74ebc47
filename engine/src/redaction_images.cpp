#include "redaction_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace engine::detail {

namespace {

struct Span {
  int x0, x1, y0, y1;  // pixels, half-open
};

// The pixels of a w x h image drawn with the PDF image matrix `ctm` that touch `region`.
Span pixelsUnder(fz_rect region, fz_matrix ctm, int w, int h) {
  const fz_rect u = fz_transform_rect(region, fz_invert_matrix(ctm));
  const auto clampTo = [](float v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  return {clampTo(std::floor(u.x0 * static_cast<float>(w)), w),
          clampTo(std::ceil(u.x1 * static_cast<float>(w)), w),
          clampTo(std::floor((1 - u.y1) * static_cast<float>(h)), h),
          clampTo(std::ceil((1 - u.y0) * static_cast<float>(h)), h)};
}

// Sets the first `count` components of every pixel under the regions that meet `area`.
void paint(fz_pixmap* pixels, fz_matrix ctm, fz_rect area, const RegionList& regions,
           const float* fills, fz_colorspace* space, fz_context* ctx, int count, bool keepFill) {
  for (int i = 0; i < regions.count; ++i) {
    const fz_rect& r = regions.rects[i];
    if (!meetsAny({&r, 1}, area)) continue;
    unsigned char value[FZ_MAX_COLORS] = {};
    if (keepFill && space != nullptr) {
      float converted[FZ_MAX_COLORS] = {};
      fz_convert_color(ctx, fz_device_rgb(ctx), fills + 3 * i, space, converted, nullptr,
                       fz_default_color_params);
      for (int k = 0; k < count; ++k) {
        value[k] =
            static_cast<unsigned char>(std::lround(std::clamp(converted[k], 0.0f, 1.0f) * 255));
      }
    }
    const Span s = pixelsUnder(r, ctm, pixels->w, pixels->h);
    for (int y = s.y0; y < s.y1; ++y) {
      unsigned char* row = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
      for (int x = s.x0; x < s.x1; ++x) {
        unsigned char* px = row + static_cast<std::ptrdiff_t>(x) * pixels->n;
        for (int k = 0; k < count; ++k) px[k] = value[k];
      }
    }
  }
}

fz_compressed_buffer* newCompressed(fz_context* ctx, fz_buffer* data) {
  auto* compressed =
      static_cast<fz_compressed_buffer*>(fz_calloc(ctx, 1, sizeof(fz_compressed_buffer)));
  compressed->buffer = data;
  return compressed;
}

// One bit per pixel, rows padded to bytes; a bit is 1 where `one` says so of the first component.
fz_buffer* packedBits(fz_context* ctx, const fz_pixmap* pixels, bool oneWhenDark) {
  const int stride = (pixels->w + 7) / 8;
  fz_buffer* bits =
      fz_new_buffer(ctx, static_cast<size_t>(stride) * static_cast<size_t>(pixels->h));
  fz_try(ctx) {
    unsigned char line[4096];
    for (int y = 0; y < pixels->h; ++y) {
      const unsigned char* row = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
      for (int start = 0; start < stride; start += static_cast<int>(sizeof line)) {
        const int bytes = std::min(stride - start, static_cast<int>(sizeof line));
        std::memset(line, 0, static_cast<size_t>(bytes));
        for (int b = 0; b < bytes * 8; ++b) {
          const int x = start * 8 + b;
          if (x >= pixels->w) break;
          const bool dark = row[static_cast<std::ptrdiff_t>(x) * pixels->n] < 128;
          if (dark == oneWhenDark) line[b / 8] |= static_cast<unsigned char>(0x80 >> (b % 8));
        }
        fz_append_data(ctx, bits, line, static_cast<size_t>(bytes));
      }
    }
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, bits);
    fz_rethrow(ctx);
  }
  return bits;
}

fz_compressed_buffer* deflated(fz_context* ctx, fz_buffer* raw) {
  size_t length = 0;
  unsigned char* data = fz_new_deflated_data_from_buffer(ctx, &length, raw, FZ_DEFLATE_DEFAULT);
  fz_compressed_buffer* compressed = nullptr;
  fz_var(compressed);
  fz_try(ctx) compressed = newCompressed(ctx, fz_new_buffer_from_data(ctx, data, length));
  fz_catch(ctx) {
    fz_free(ctx, data);
    fz_rethrow(ctx);
  }
  compressed->params.type = FZ_IMAGE_FLATE;
  return compressed;
}

// One bit per pixel, rows padded to bytes (`bits`), as CCITT G4 or as Flate, whichever is
// smaller: G4 is made for scanned text, Flate does better on large plain areas and fine
// patterns. The bits come back from either as they went in (G4 read without BlackIs1).
fz_compressed_buffer* smallerOfFaxAndFlate(fz_context* ctx, fz_buffer* bits, int w, int h) {
  fz_compressed_buffer* flate = deflated(ctx, bits);
  fz_buffer* fax = nullptr;
  fz_var(fax);
  fz_try(ctx) {
    if (static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h) <= bits->len) {
      fax = fz_compress_ccitt_fax_g4(ctx, bits->data, w, h);
    }
  }
  fz_catch(ctx) {
    fz_drop_compressed_buffer(ctx, flate);
    fz_rethrow(ctx);
  }
  if (fax == nullptr || flate->buffer->len <= fax->len) {
    fz_drop_buffer(ctx, fax);
    return flate;
  }
  fz_drop_buffer(ctx, flate->buffer);
  flate->buffer = fax;
  flate->params = {};
  flate->params.type = FZ_IMAGE_FAX;
  flate->params.u.fax.k = -1;
  flate->params.u.fax.columns = w;
  flate->params.u.fax.rows = h;
  flate->params.u.fax.end_of_block = 1;
  return flate;
}

fz_compressed_buffer* bitsOf(fz_context* ctx, const fz_pixmap* pixels, bool oneWhenDark) {
  fz_buffer* bits = packedBits(ctx, pixels, oneWhenDark);
  fz_compressed_buffer* made = nullptr;
  fz_var(made);
  fz_try(ctx) made = smallerOfFaxAndFlate(ctx, bits, pixels->w, pixels->h);
  fz_always(ctx) fz_drop_buffer(ctx, bits);
  fz_catch(ctx) fz_rethrow(ctx);
  return made;
}

// Flate of the first `count` components of every pixel, 8 bits each.
fz_compressed_buffer* flateOf(fz_context* ctx, const fz_pixmap* pixels, int count) {
  const size_t rowBytes = static_cast<size_t>(pixels->w) * static_cast<size_t>(count);
  fz_buffer* raw = fz_new_buffer(ctx, rowBytes * static_cast<size_t>(pixels->h));
  fz_compressed_buffer* compressed = nullptr;
  fz_var(compressed);
  fz_try(ctx) {
    for (int y = 0; y < pixels->h; ++y) {
      const unsigned char* row = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
      if (count == pixels->n) {
        fz_append_data(ctx, raw, row, rowBytes);
        continue;
      }
      for (int x = 0; x < pixels->w; ++x) {
        fz_append_data(ctx, raw, row + static_cast<std::ptrdiff_t>(x) * pixels->n,
                       static_cast<size_t>(count));
      }
    }
    compressed = deflated(ctx, raw);
  }
  fz_always(ctx) fz_drop_buffer(ctx, raw);
  fz_catch(ctx) fz_rethrow(ctx);
  return compressed;
}

bool isTwoTone(const fz_pixmap* pixels) {
  for (int y = 0; y < pixels->h; ++y) {
    const unsigned char* row = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
    for (int x = 0; x < pixels->w; ++x) {
      const unsigned char v = row[static_cast<std::ptrdiff_t>(x) * pixels->n];
      if (v != 0 && v != 255) return false;
    }
  }
  return true;
}

bool writable(fz_context* ctx, fz_colorspace* space) {
  switch (fz_colorspace_type(ctx, space)) {
    case FZ_COLORSPACE_GRAY:
    case FZ_COLORSPACE_RGB:
    case FZ_COLORSPACE_CMYK:
      return true;
    default:
      return false;
  }
}

fz_image* blankedStencil(fz_context* ctx, fz_image* image, fz_matrix ctm, fz_rect area,
                         const RegionList& regions, const float* fills) {
  fz_pixmap* pixels = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  fz_image* made = nullptr;
  fz_var(made);
  fz_try(ctx) {
    // 255 paints; a painted pixel is a 0 bit in the stencil as written (its default decode).
    paint(pixels, ctm, area, regions, fills, nullptr, ctx, 1, false);
    made = fz_new_image_from_compressed_buffer(ctx, pixels->w, pixels->h, 1, nullptr, image->xres,
                                               image->yres, image->interpolate, 1, nullptr, nullptr,
                                               bitsOf(ctx, pixels, true), nullptr);
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pixels);
  fz_catch(ctx) fz_rethrow(ctx);
  return made;
}

// A soft mask whose pixels under the regions hide the image.
fz_image* blankedMask(fz_context* ctx, fz_image* mask, fz_matrix ctm, fz_rect area,
                      const RegionList& regions, const float* fills) {
  if (mask->imagemask) return blankedStencil(ctx, mask, ctm, area, regions, fills);
  fz_pixmap* pixels = fz_get_pixmap_from_image(ctx, mask, nullptr, nullptr, nullptr, nullptr);
  fz_image* made = nullptr;
  fz_var(made);
  fz_try(ctx) {
    paint(pixels, ctm, area, regions, fills, nullptr, ctx, 1, false);
    made = fz_new_image_from_compressed_buffer(ctx, pixels->w, pixels->h, 8, fz_device_gray(ctx),
                                               mask->xres, mask->yres, mask->interpolate, 0,
                                               nullptr, nullptr, flateOf(ctx, pixels, 1), nullptr);
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pixels);
  fz_catch(ctx) fz_rethrow(ctx);
  return made;
}

// --- samples at the image's own depth -----------------------------------------------------------

unsigned maxSample(int bpc) { return bpc >= 16 ? 65535u : (1u << bpc) - 1u; }

void putSample(unsigned char* row, int index, int bpc, unsigned value) {
  if (bpc == 8) {
    row[index] = static_cast<unsigned char>(value);
  } else if (bpc == 16) {
    row[2 * index] = static_cast<unsigned char>(value >> 8);
    row[2 * index + 1] = static_cast<unsigned char>(value & 0xff);
  } else {
    const long bit = static_cast<long>(index) * bpc;
    const int shift = 8 - bpc - static_cast<int>(bit % 8);
    const unsigned mask = maxSample(bpc) << shift;
    unsigned char& byte = row[bit / 8];
    byte = static_cast<unsigned char>((byte & ~mask) | ((value << shift) & mask));
  }
}

size_t rowBytes(int w, int n, int bpc) {
  return (static_cast<size_t>(w) * static_cast<size_t>(n) * static_cast<size_t>(bpc) + 7) / 8;
}

// The raw sample that decodes to `value` through the decode range [d0, d1].
unsigned sampleFor(float value, float d0, float d1, int bpc) {
  if (d0 == d1) return 0;
  const float t = std::clamp((value - d0) / (d1 - d0), 0.0f, 1.0f);
  return static_cast<unsigned>(std::lround(t * static_cast<float>(maxSample(bpc))));
}

// The Decode array as the file wrote it: MuPDF keeps a Lab image's scaled to its own units.
void fileDecode(fz_context* ctx, const fz_image* image, float* decode) {
  std::copy(image->decode, image->decode + 2 * image->n, decode);
  if (fz_colorspace_is_lab_icc(ctx, image->colorspace)) {
    decode[0] *= 100;
    decode[1] *= 100;
    for (int k = 2; k < 6; ++k) decode[k] = decode[k] * 255 - 128;
  }
}

constexpr int kMaxCandidates = 256;

// The sample vectors a colour image may take under a region: every sample value of a palette or
// of one component (every 257th of 16 bits), else the corners of the colour space.
int candidatesOf(fz_context* ctx, const fz_image* image, unsigned (*values)[FZ_MAX_COLORS]) {
  const int n = image->n;
  const unsigned top = maxSample(image->bpc);
  int count = 0;
  if (n == 1) {
    // A palette's index past its last entry is no colour of it: readers differ on what it shows.
    const bool indexed = fz_colorspace_is_indexed(ctx, image->colorspace);
    const float last = indexed ? static_cast<float>(image->colorspace->u.indexed.high) : 0;
    const unsigned step = top > 255 ? 257 : 1;
    for (unsigned v = 0; v <= top && count < kMaxCandidates; v += step) {
      const float index = image->decode[0] + (image->decode[1] - image->decode[0]) *
                                                 static_cast<float>(v) / static_cast<float>(top);
      if (indexed && (std::lround(index) < 0 || static_cast<float>(std::lround(index)) > last)) {
        continue;
      }
      values[count++][0] = v;
    }
    if (count == 0) values[count++][0] = 0;
    return count;
  }
  if (n <= 8) {
    for (int corner = 0; corner < (1 << n); ++corner) {
      for (int k = 0; k < n; ++k) values[count][k] = (corner >> k) & 1 ? top : 0;
      ++count;
    }
    return count;
  }
  for (int k = 0; k < n; ++k) {
    values[0][k] = 0;
    values[1][k] = top;
  }
  return 2;
}

}  // namespace

ImageFill imageFill(fz_context* ctx, fz_image* image, SampleRole role, const float* rgb) {
  ImageFill fill{};
  if (role != SampleRole::Colour || image->imagemask) {
    // A stencil's sample that decodes to 1 paints nothing; a soft mask's that decodes to 0 hides.
    const float wanted = role == SampleRole::SoftMask ? 0.0f : 1.0f;
    fill.values[0] = sampleFor(wanted, image->decode[0], image->decode[1], image->bpc);
    return fill;
  }
  // The candidates drawn as one row of an image like this one, as the check will draw them.
  auto* candidates = static_cast<unsigned(*)[FZ_MAX_COLORS]>(
      fz_calloc(ctx, kMaxCandidates, sizeof(unsigned[FZ_MAX_COLORS])));
  fz_buffer* row = nullptr;
  fz_image* probe = nullptr;
  fz_pixmap* pixels = nullptr;
  fz_pixmap* shown = nullptr;
  fz_var(row);
  fz_var(probe);
  fz_var(pixels);
  fz_var(shown);
  fz_try(ctx) {
    const int count = candidatesOf(ctx, image, candidates);
    const size_t bytes = rowBytes(count, image->n, image->bpc);
    row = fz_new_buffer(ctx, bytes);
    std::memset(row->data, 0, bytes);
    row->len = bytes;
    for (int c = 0; c < count; ++c) {
      for (int k = 0; k < image->n; ++k) {
        putSample(row->data, c * image->n + k, image->bpc, candidates[c][k]);
      }
    }
    fz_compressed_buffer* const raw = newCompressed(ctx, row);
    row = nullptr;  // the image owns it from here, or drops it if it cannot be made
    raw->params.type = FZ_IMAGE_RAW;
    float decode[FZ_MAX_COLORS * 2];
    fileDecode(ctx, image, decode);
    probe = fz_new_image_from_compressed_buffer(ctx, count, 1, image->bpc, image->colorspace, 72,
                                                72, 0, 0, decode, nullptr, raw, nullptr);
    pixels = fz_get_pixmap_from_image(ctx, probe, nullptr, nullptr, nullptr, nullptr);
    shown = fz_convert_pixmap(ctx, pixels, fz_device_rgb(ctx), nullptr, nullptr,
                              fz_default_color_params, 0);
    long best = -1;
    for (int c = 0; c < count; ++c) {
      const unsigned char* px = shown->samples + static_cast<std::ptrdiff_t>(c) * shown->n;
      long distance = 0;
      for (int k = 0; k < 3; ++k) {
        const long d = px[k] - std::lround(std::clamp(rgb[k], 0.0f, 1.0f) * 255);
        distance += d * d;
      }
      // Of equals the last: a spot colour's full tint, all of a DeviceN's inks.
      if (best >= 0 && distance > best) continue;
      best = distance;
      std::copy(candidates[c], candidates[c] + image->n, fill.values);
      for (int k = 0; k < 3; ++k) fill.rgb[k] = px[k];
    }
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, shown);
    fz_drop_pixmap(ctx, pixels);
    fz_drop_image(ctx, probe);
    fz_drop_buffer(ctx, row);
    fz_free(ctx, candidates);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return fill;
}

namespace {

// Sets the samples of `samples` (an image's decoded rows) touching each region to imageFill of
// that region's fill, first making the rows exactly as many as the image draws: short data is
// drawn as if padded with zeros, and what lies beyond the last row is never drawn.
void paintSamples(fz_context* ctx, fz_buffer* samples, fz_image* image, SampleRole role,
                  fz_matrix ctm, const RegionList& regions, const float* fills) {
  const int n = image->imagemask ? 1 : image->n;
  const int bpc = image->bpc;
  const size_t stride = rowBytes(image->w, n, bpc);
  const size_t size = stride * static_cast<size_t>(image->h);
  if (samples->len < size) {
    const size_t had = samples->len;
    fz_resize_buffer(ctx, samples, size);
    std::memset(samples->data + had, 0, size - had);
  }
  samples->len = size;
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  for (int i = 0; i < regions.count; ++i) {
    const fz_rect& r = regions.rects[i];
    if (!meetsAny({&r, 1}, area)) continue;
    const ImageFill fill = imageFill(ctx, image, role, fills + 3 * i);
    const Span span = pixelsUnder(r, ctm, image->w, image->h);
    for (int y = span.y0; y < span.y1; ++y) {
      unsigned char* row = samples->data + static_cast<size_t>(y) * stride;
      for (int x = span.x0; x < span.x1; ++x) {
        for (int k = 0; k < n; ++k) putSample(row, x * n + k, bpc, fill.values[k]);
      }
    }
  }
}

// One-bit samples of one component as G4 or Flate, whichever is smaller; the rest as Flate.
fz_compressed_buffer* compressedSamples(fz_context* ctx, fz_buffer* samples,
                                        const fz_image* image) {
  const int n = image->imagemask ? 1 : image->n;
  return n == 1 && image->bpc == 1 ? smallerOfFaxAndFlate(ctx, samples, image->w, image->h)
                                   : deflated(ctx, samples);
}

// The samples `samples` (decoded rows of an image shaped like `shape`) under the regions set to
// their fills, compressed.
fz_compressed_buffer* redactedSamples(fz_context* ctx, fz_buffer* samples, fz_image* shape,
                                      SampleRole role, fz_matrix ctm, const RegionList& regions,
                                      const float* fills) {
  paintSamples(ctx, samples, shape, role, ctm, regions, fills);
  return compressedSamples(ctx, samples, shape);
}

// Puts compressed samples of a w x h image into the image XObject `stream`, with the filter they
// need in place of whatever described its old bytes.
void putSamples(fz_context* ctx, pdf_document* doc, pdf_obj* stream, fz_compressed_buffer* data,
                int w, int h) {
  for (const char* key :
       {"Filter", "DecodeParms", "Length", "DL", "F", "FFilter", "FDecodeParms"}) {
    pdf_dict_dels(ctx, stream, key);
  }
  if (data->params.type == FZ_IMAGE_FAX) {
    pdf_dict_put(ctx, stream, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
    pdf_obj* const parms = pdf_dict_put_dict(ctx, stream, PDF_NAME(DecodeParms), 3);
    pdf_dict_put_int(ctx, parms, PDF_NAME(K), -1);
    pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), w);
    pdf_dict_put_int(ctx, parms, PDF_NAME(Rows), h);
  } else {
    pdf_dict_put(ctx, stream, PDF_NAME(Filter), PDF_NAME(FlateDecode));
  }
  pdf_update_stream(ctx, doc, stream, data->buffer, 1);
}

// An inline image from its own samples, redacted as an XObject is; null when it cannot be written
// back so (a mask).
fz_image* redactedInline(fz_context* ctx, fz_image* image, fz_matrix ctm, const RegionList& regions,
                         const float* fills) {
  fz_compressed_buffer* const source = fz_compressed_image_buffer(ctx, image);
  if (source == nullptr || image->mask != nullptr) {
    return nullptr;
  }
  fz_stream* stream = nullptr;
  fz_buffer* samples = nullptr;
  fz_image* made = nullptr;
  fz_var(stream);
  fz_var(samples);
  fz_var(made);
  fz_try(ctx) {
    stream = fz_open_image_decomp_stream_from_buffer(ctx, source, nullptr);
    samples = fz_read_all(ctx, stream, 0);
    const SampleRole role = image->imagemask ? SampleRole::Stencil : SampleRole::Colour;
    made = fz_new_image_from_compressed_buffer(
        ctx, image->w, image->h, image->bpc, image->colorspace, image->xres, image->yres,
        image->interpolate, image->imagemask, image->decode,
        image->use_colorkey ? image->colorkey : nullptr,
        redactedSamples(ctx, samples, image, role, ctm, regions, fills), nullptr);
    // The content writer puts an inline image's Decode as it stands, and MuPDF keeps a Lab
    // image's in units of its own: this copy, which is only ever written, holds the file's.
    if (fz_colorspace_is_lab_icc(ctx, image->colorspace)) fileDecode(ctx, image, made->decode);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, samples);
    fz_drop_stream(ctx, stream);
  }
  fz_catch(ctx) {
    fz_drop_image(ctx, made);
    fz_rethrow(ctx);
  }
  return made;
}

// --- JPEG 2000 ----------------------------------------------------------------------------------
// There is no JPEG 2000 encoder here: a redacted one is written as Flate of the samples MuPDF
// decodes from it, in the colour space they are in and, where a PDF image can have it, at the
// codestream's own depth.

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

struct CodestreamSize {
  int components = 0;
  int depth = 0;  // bits per sample, 0 when the components differ
};

// How many components a JPEG 2000 codestream (bare, or in a JP2 file's codestream box) has, and
// their depth; none when it cannot be read.
CodestreamSize codestreamSize(const unsigned char* data, std::size_t length) {
  std::size_t at = 0;
  const bool bare = length >= 2 && data[0] == 0xff && data[1] == 0x4f;
  while (!bare) {
    // A JP2 file is a row of boxes: length (1: a 64-bit one follows; 0: to the end), type, body.
    if (length - at < 8) return {};
    std::uint64_t size = bigEndian(data + at, 4);
    std::size_t header = 8;
    if (size == 1) {
      if (length - at < 16) return {};
      size = bigEndian(data + at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = length - at;
    }
    if (size < header || size > length - at) return {};
    if (std::memcmp(data + at + 4, "jp2c", 4) == 0) {
      at += header;
      break;
    }
    at += size;
  }
  // SOC, then SIZ: its length and capabilities, eight 32-bit sizes and offsets, the number of
  // components, and per component its depth less one (the top bit says signed) and subsampling.
  constexpr std::size_t kFirstComponent = 42;
  if (length - at < kFirstComponent || bigEndian(data + at, 4) != 0xff4fff51) return {};
  const int components = static_cast<int>(bigEndian(data + at + 40, 2));
  if ((length - at - kFirstComponent) / 3 < static_cast<std::size_t>(components)) return {};
  int depth = components > 0 ? (data[at + kFirstComponent] & 0x7f) + 1 : 0;
  for (int k = 1; k < components; ++k) {
    if ((data[at + kFirstComponent + 3 * k] & 0x7f) + 1 != depth) depth = 0;
  }
  return {components, depth};
}

// A JPEG 2000 image XObject's samples as MuPDF decodes them, before the Decode array.
struct JpxSamples {
  // Their size, colour space, depth and Decode (no data): the colour space the dictionary names
  // when the codestream's components fit it, else the codestream's own (grey, RGB or CMYK by the
  // number of components); the codestream's depth where a PDF image can have it (1, 2, 4, 8
  // bits), else the decoder's 8. Null when the samples are in a space that cannot be written.
  fz_image* shape = nullptr;
  fz_buffer* colour = nullptr;
  // The codestream's opacity, at the same depth, when SMaskInData says it is the image's soft
  // mask (1; 2: the colours are premultiplied by it) and no SMask of the dictionary overrides it.
  fz_buffer* opacity = nullptr;
  int smaskInData = 0;
  pdf_obj* space = nullptr;  // the device space to write when it is not the dictionary's
  int keyDepth = 0;  // the depth a colour key's samples are given at, when they need scaling
};

void dropJpxSamples(fz_context* ctx, JpxSamples& samples) {
  fz_drop_image(ctx, samples.shape);
  fz_drop_buffer(ctx, samples.colour);
  fz_drop_buffer(ctx, samples.opacity);
  samples = {};
}

// `count` components of every pixel from the `first` on, at `depth` bits: as MuPDF decoded them
// (8 bits, scaled from the codestream's depth unless they are a palette's indices), colours no
// longer premultiplied by the opacity that came with them.
fz_buffer* packedComponents(fz_context* ctx, const fz_pixmap* pixels, int first, int count,
                            int depth, bool scaled) {
  const std::size_t stride = rowBytes(pixels->w, count, depth);
  const std::size_t size = stride * static_cast<std::size_t>(pixels->h);
  fz_buffer* packed = fz_new_buffer(ctx, size);
  std::memset(packed->data, 0, size);
  packed->len = size;
  const bool premultiplied = pixels->alpha && first < pixels->n - 1;
  for (int y = 0; y < pixels->h; ++y) {
    const unsigned char* row = pixels->samples + static_cast<std::ptrdiff_t>(y) * pixels->stride;
    unsigned char* out = packed->data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < pixels->w; ++x) {
      const unsigned char* px = row + static_cast<std::ptrdiff_t>(x) * pixels->n;
      const unsigned opacity = px[pixels->n - 1];
      for (int k = 0; k < count; ++k) {
        unsigned v = px[first + k];
        if (premultiplied) v = opacity == 0 ? 0 : std::min(255u, (v * 255 + opacity / 2) / opacity);
        if (scaled && depth < 8) v >>= 8 - depth;
        putSample(out, x * count + k, depth, v);
      }
    }
  }
  return packed;
}

// The name of a device colour space; null for any other. A JPEG 2000 codestream's samples are in
// one of those unless the dictionary names their space (MuPDF as built here reads no ICC profile
// from a codestream).
pdf_obj* deviceSpaceName(fz_context* ctx, fz_colorspace* space) {
  if (space == fz_device_gray(ctx)) return PDF_NAME(DeviceGray);
  if (space == fz_device_rgb(ctx)) return PDF_NAME(DeviceRGB);
  if (space == fz_device_cmyk(ctx)) return PDF_NAME(DeviceCMYK);
  return nullptr;
}

// The Decode array the dictionary gives, in the file's units; else Lab's default; else null (the
// default of the space).
float* fileDecodeOf(fz_context* ctx, pdf_obj* dict, fz_colorspace* space, float* decode) {
  const int n = fz_colorspace_n(ctx, space);
  pdf_obj* const given = pdf_dict_get(ctx, dict, PDF_NAME(Decode));
  if (pdf_array_len(ctx, given) >= 2 * n) {
    for (int i = 0; i < 2 * n; ++i) decode[i] = pdf_array_get_real(ctx, given, i);
    return decode;
  }
  if (!fz_colorspace_is_lab(ctx, space)) return nullptr;
  const float lab[] = {0, 100, -128, 127, -128, 127};
  std::copy(std::begin(lab), std::end(lab), decode);
  return decode;
}

JpxSamples decodedJpx(fz_context* ctx, pdf_obj* original) {
  JpxSamples decoded;
  fz_buffer* stream = nullptr;
  fz_colorspace* named = nullptr;
  fz_pixmap* pixels = nullptr;
  fz_var(stream);
  fz_var(named);
  fz_var(pixels);
  fz_try(ctx) {
    // Every filter but JPXDecode, which is left to the image decoder.
    stream = pdf_load_stream(ctx, original);
    pdf_obj* const space = pdf_dict_get(ctx, original, PDF_NAME(ColorSpace));
    if (space != nullptr) named = pdf_load_colorspace(ctx, space);
    unsigned char* data = nullptr;
    const std::size_t length = fz_buffer_storage(ctx, stream, &data);
    pixels = fz_load_jpx(ctx, data, length, named);
    if (pixels->colorspace != named) {
      decoded.space = deviceSpaceName(ctx, pixels->colorspace);
      if (decoded.space == nullptr) break;
    }
    const CodestreamSize size = codestreamSize(data, length);
    const bool sameComponents = size.components == pixels->n;
    const int depth =
        sameComponents && (size.depth == 1 || size.depth == 2 || size.depth == 4) ? size.depth : 8;
    const bool scaled = !fz_colorspace_is_indexed(ctx, pixels->colorspace);
    if (scaled && sameComponents && size.depth > 0 && size.depth != depth) {
      decoded.keyDepth = size.depth;
    }
    const int colours = pixels->n - pixels->alpha;
    decoded.colour = packedComponents(ctx, pixels, 0, colours, depth, scaled);
    decoded.smaskInData = pdf_dict_get_int(ctx, original, PDF_NAME(SMaskInData));
    if (pixels->alpha && decoded.smaskInData != 0 &&
        !pdf_is_stream(ctx, pdf_dict_get(ctx, original, PDF_NAME(SMask)))) {
      decoded.opacity = packedComponents(ctx, pixels, colours, 1, depth, scaled);
    }
    float decode[FZ_MAX_COLORS * 2];
    decoded.shape = fz_new_image_from_compressed_buffer(
        ctx, pixels->w, pixels->h, depth, pixels->colorspace, 72, 72,
        pdf_dict_get_bool(ctx, original, PDF_NAME(Interpolate)), 0,
        fileDecodeOf(ctx, original, pixels->colorspace, decode), nullptr, nullptr, nullptr);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pixels);
    fz_drop_colorspace(ctx, named);
    fz_drop_buffer(ctx, stream);
  }
  fz_catch(ctx) {
    dropJpxSamples(ctx, decoded);
    fz_rethrow(ctx);
  }
  return decoded;
}

// What the copy of a JPEG 2000 image says of its samples: their depth, the colour space they are
// in, and a colour key scaled to that depth.
void describeDecoded(fz_context* ctx, pdf_obj* copy, const JpxSamples& decoded) {
  const int depth = decoded.shape->bpc;
  pdf_dict_put_int(ctx, copy, PDF_NAME(BitsPerComponent), depth);
  if (decoded.space != nullptr) pdf_dict_put(ctx, copy, PDF_NAME(ColorSpace), decoded.space);
  pdf_obj* const key = pdf_dict_get(ctx, copy, PDF_NAME(Mask));
  if (!pdf_is_array(ctx, key) || decoded.keyDepth == 0) return;
  const int count = pdf_array_len(ctx, key);
  pdf_obj* const scaled = pdf_dict_put_array(ctx, copy, PDF_NAME(Mask), count);
  const double ratio = static_cast<double>(maxSample(depth)) / maxSample(decoded.keyDepth);
  for (int i = 0; i < count; ++i) {
    pdf_array_push_int(ctx, scaled, std::lround(pdf_array_get_int(ctx, key, i) * ratio));
  }
}

// A new image XObject of `w` x `h` samples of `bpc` bits in `space` (copied when direct: a direct
// object has one container), its samples still to be put (putSamples).
pdf_obj* newImageXObject(fz_context* ctx, pdf_document* doc, int w, int h, pdf_obj* space,
                         int bpc) {
  pdf_obj* const image = pdf_add_new_dict(ctx, doc, 10);
  fz_try(ctx) {
    pdf_dict_put(ctx, image, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, image, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(ctx, image, PDF_NAME(Width), w);
    pdf_dict_put_int(ctx, image, PDF_NAME(Height), h);
    pdf_dict_put_drop(
        ctx, image, PDF_NAME(ColorSpace),
        pdf_is_indirect(ctx, space) ? pdf_keep_obj(ctx, space) : pdf_deep_copy_obj(ctx, space));
    pdf_dict_put_int(ctx, image, PDF_NAME(BitsPerComponent), bpc);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, image);
    fz_rethrow(ctx);
  }
  return image;
}

// The soft mask a JPEG 2000 image carried in its codestream, as an image XObject of its own whose
// samples under the regions hide the image.
pdf_obj* opacityMask(fz_context* ctx, pdf_document* doc, const JpxSamples& decoded, fz_matrix ctm,
                     const RegionList& regions, const float* fills) {
  const fz_image* const image = decoded.shape;
  fz_image* shape = nullptr;
  fz_compressed_buffer* data = nullptr;
  pdf_obj* mask = nullptr;
  fz_var(shape);
  fz_var(data);
  fz_var(mask);
  fz_try(ctx) {
    shape = fz_new_image_from_compressed_buffer(ctx, image->w, image->h, image->bpc,
                                                fz_device_gray(ctx), 72, 72, 0, 0, nullptr, nullptr,
                                                nullptr, nullptr);
    data = redactedSamples(ctx, decoded.opacity, shape, SampleRole::SoftMask, ctm, regions, fills);
    mask = newImageXObject(ctx, doc, image->w, image->h, PDF_NAME(DeviceGray), image->bpc);
    if (decoded.smaskInData == 2) {
      // Colours premultiplied by the opacity are colours blended with black.
      pdf_obj* const matte = pdf_dict_put_array(ctx, mask, PDF_NAME(Matte), image->n);
      for (int k = 0; k < image->n; ++k) pdf_array_push_int(ctx, matte, 0);
    }
    putSamples(ctx, doc, mask, data, image->w, image->h);
  }
  fz_always(ctx) {
    fz_drop_compressed_buffer(ctx, data);
    fz_drop_image(ctx, shape);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, mask);
    fz_rethrow(ctx);
  }
  return mask;
}

pdf_obj* redactedXObject(fz_context* ctx, pdf_document* doc, pdf_obj* original, fz_image* image,
                         SampleRole role, fz_matrix ctm, const RegionList& regions,
                         const float* fills) {
  const bool jpx = pdf_is_jpx_image(ctx, original);
  if (!pdf_is_stream(ctx, original) || (jpx && role == SampleRole::Stencil)) return nullptr;
  pdf_obj* const softMask = pdf_dict_get(ctx, original, PDF_NAME(SMask));
  pdf_obj* const stencilMask = pdf_dict_get(ctx, original, PDF_NAME(Mask));
  const bool masked = pdf_is_stream(ctx, softMask) || pdf_is_stream(ctx, stencilMask);
  if (masked && image->mask == nullptr) return nullptr;
  JpxSamples decoded;
  fz_buffer* samples = nullptr;
  pdf_obj* copy = nullptr;
  pdf_obj* mask = nullptr;
  pdf_obj* ownMask = nullptr;
  fz_compressed_buffer* data = nullptr;
  fz_var(decoded);
  fz_var(samples);
  fz_var(copy);
  fz_var(mask);
  fz_var(ownMask);
  fz_var(data);
  fz_try(ctx) {
    if (pdf_is_stream(ctx, softMask)) {
      mask = redactedXObject(ctx, doc, softMask, image->mask, SampleRole::SoftMask, ctm, regions,
                             fills);
    } else if (pdf_is_stream(ctx, stencilMask)) {
      mask = redactedXObject(ctx, doc, stencilMask, image->mask, SampleRole::Stencil, ctm, regions,
                             fills);
    }
    if (masked && mask == nullptr) break;
    fz_image* shape = image;
    if (jpx) {
      decoded = decodedJpx(ctx, original);
      shape = decoded.shape;
      if (shape == nullptr) break;
      // A soft mask has one component.
      if (role == SampleRole::SoftMask && shape->n != 1) break;
      samples = fz_keep_buffer(ctx, decoded.colour);
    } else {
      samples = pdf_load_stream(ctx, original);
    }
    data = redactedSamples(ctx, samples, shape, role, ctm, regions, fills);
    if (decoded.opacity != nullptr) {
      ownMask = opacityMask(ctx, doc, decoded, ctm, regions, fills);
    }
    copy = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, original));
    // Other pictures of the same content, and the codestream's own soft mask, go.
    for (const char* key : {"Alternates", "OPI", "SMaskInData"}) pdf_dict_dels(ctx, copy, key);
    if (jpx) describeDecoded(ctx, copy, decoded);
    putSamples(ctx, doc, copy, data, shape->w, shape->h);
    if (pdf_is_stream(ctx, softMask)) pdf_dict_put(ctx, copy, PDF_NAME(SMask), mask);
    if (pdf_is_stream(ctx, stencilMask)) pdf_dict_put(ctx, copy, PDF_NAME(Mask), mask);
    if (ownMask != nullptr) pdf_dict_put(ctx, copy, PDF_NAME(SMask), ownMask);
  }
  fz_always(ctx) {
    fz_drop_compressed_buffer(ctx, data);
    fz_drop_buffer(ctx, samples);
    dropJpxSamples(ctx, decoded);
    pdf_drop_obj(ctx, ownMask);
    pdf_drop_obj(ctx, mask);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

}  // namespace

pdf_obj* keyedInlineImageXObject(fz_context* ctx, pdf_document* doc, fz_image* image,
                                 pdf_obj* namedSpace, fz_matrix ctm, const RegionList& regions,
                                 const float* fills) {
  fz_colorspace* space = image->colorspace;
  if (fz_colorspace_is_indexed(ctx, space)) space = space->u.indexed.base;
  if (namedSpace == nullptr && deviceSpaceName(ctx, space) == nullptr) return nullptr;
  fz_image* redacted = redactedInline(ctx, image, ctm, regions, fills);
  if (redacted == nullptr) return nullptr;
  pdf_obj* copy = nullptr;
  fz_var(copy);
  fz_try(ctx) {
    // MuPDF writes images in device spaces only: one in a space of the resources is written here,
    // its samples and Decode (in the file's units) as redactedInline left them.
    copy = namedSpace != nullptr
               ? newImageXObject(ctx, doc, image->w, image->h, namedSpace, image->bpc)
               : pdf_add_image(ctx, doc, redacted);
    if (namedSpace != nullptr) {
      pdf_obj* const decode = pdf_dict_put_array(ctx, copy, PDF_NAME(Decode), 2 * image->n);
      for (int k = 0; k < 2 * image->n; ++k) pdf_array_push_real(ctx, decode, redacted->decode[k]);
      if (image->interpolate) pdf_dict_put_bool(ctx, copy, PDF_NAME(Interpolate), 1);
      putSamples(ctx, doc, copy, fz_compressed_image_buffer(ctx, redacted), image->w, image->h);
    }
    pdf_obj* const key = pdf_dict_put_array(ctx, copy, PDF_NAME(Mask), 2 * image->n);
    for (int k = 0; k < 2 * image->n; ++k) pdf_array_push_int(ctx, key, image->colorkey[k]);
  }
  fz_always(ctx) fz_drop_image(ctx, redacted);
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

fz_image* blankedImage(fz_context* ctx, fz_image* image, bool inlineImage, fz_matrix ctm,
                       const RegionList& regions, const float* fills) {
  if (inlineImage) {
    if (fz_image* own = redactedInline(ctx, image, ctm, regions, fills)) return own;
  }
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  if (image->imagemask) return blankedStencil(ctx, image, ctm, area, regions, fills);
  fz_pixmap* pixels = nullptr;
  fz_pixmap* converted = nullptr;
  fz_image* mask = nullptr;
  fz_image* made = nullptr;
  fz_var(pixels);
  fz_var(converted);
  fz_var(mask);
  fz_var(made);
  fz_try(ctx) {
    pixels = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // Samples with no colour at all to write back: the image goes whole.
    if (pixels->colorspace == nullptr) break;
    if (!writable(ctx, pixels->colorspace)) {
      converted = fz_convert_pixmap(ctx, pixels, fz_device_rgb(ctx), nullptr, nullptr,
                                    fz_default_color_params, 1);
      std::swap(pixels, converted);
    }
    fz_colorspace* const space = pixels->colorspace;
    const int count = pixels->n - pixels->alpha - pixels->s;
    paint(pixels, ctm, area, regions, fills, space, ctx, count, true);
    if (image->mask != nullptr) {
      mask = blankedMask(ctx, image->mask, ctm, area, regions, fills);
    }
    const bool bitmap = image->bpc == 1 && count == 1 && isTwoTone(pixels);
    // A colour key names samples of the image's own depth; written at 8 bits it is scaled.
    int colorKey[FZ_MAX_COLORS * 2] = {};
    const int top = (1 << std::clamp(static_cast<int>(image->bpc), 1, 16)) - 1;
    for (int k = 0; k < 2 * count && k < FZ_MAX_COLORS * 2; ++k) {
      colorKey[k] = bitmap ? image->colorkey[k] : image->colorkey[k] * 255 / top;
    }
    fz_compressed_buffer* const data =
        bitmap ? bitsOf(ctx, pixels, false) : flateOf(ctx, pixels, count);
    made = fz_new_image_from_compressed_buffer(
        ctx, pixels->w, pixels->h, bitmap ? 1 : 8, space, image->xres, image->yres,
        image->interpolate, 0, nullptr, image->use_colorkey ? colorKey : nullptr, data, mask);
  }
  fz_always(ctx) {
    fz_drop_image(ctx, mask);
    fz_drop_pixmap(ctx, converted);
    fz_drop_pixmap(ctx, pixels);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return made;
}

pdf_obj* redactedImageXObject(fz_context* ctx, pdf_document* doc, pdf_obj* original,
                              fz_image* image, fz_matrix ctm, const RegionList& regions,
                              const float* fills) {
  return redactedXObject(ctx, doc, original, image, SampleRole::Colour, ctm, regions, fills);
}

}  // namespace engine::detail
