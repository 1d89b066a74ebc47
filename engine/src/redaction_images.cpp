#include "redaction_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// CCITT G4 of one bit per pixel: 1 where the first component is dark when `oneWhenDark`.
fz_compressed_buffer* faxOf(fz_context* ctx, const fz_pixmap* pixels, bool oneWhenDark) {
  fz_buffer* bits = packedBits(ctx, pixels, oneWhenDark);
  fz_buffer* fax = nullptr;
  fz_var(fax);
  fz_try(ctx) fax = fz_compress_ccitt_fax_g4(ctx, bits->data, pixels->w, pixels->h);
  fz_always(ctx) fz_drop_buffer(ctx, bits);
  fz_catch(ctx) fz_rethrow(ctx);
  fz_compressed_buffer* compressed = nullptr;
  fz_var(compressed);
  fz_try(ctx) compressed = newCompressed(ctx, fax);
  fz_catch(ctx) {
    fz_drop_buffer(ctx, fax);
    fz_rethrow(ctx);
  }
  compressed->params.type = FZ_IMAGE_FAX;
  compressed->params.u.fax.k = -1;
  compressed->params.u.fax.columns = pixels->w;
  compressed->params.u.fax.rows = pixels->h;
  compressed->params.u.fax.end_of_block = 1;
  return compressed;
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

// One bit per pixel as CCITT G4 or as Flate, whichever is smaller: G4 is made for scanned
// text, Flate does better on large plain areas and fine patterns.
fz_compressed_buffer* bitsOf(fz_context* ctx, const fz_pixmap* pixels, bool oneWhenDark) {
  fz_compressed_buffer* fax = faxOf(ctx, pixels, oneWhenDark);
  fz_compressed_buffer* flate = nullptr;
  fz_buffer* bits = nullptr;
  fz_var(flate);
  fz_var(bits);
  fz_try(ctx) {
    bits = packedBits(ctx, pixels, oneWhenDark);
    flate = deflated(ctx, bits);
  }
  fz_always(ctx) fz_drop_buffer(ctx, bits);
  fz_catch(ctx) {
    fz_drop_compressed_buffer(ctx, fax);
    fz_rethrow(ctx);
  }
  if (flate->buffer->len < fax->buffer->len) {
    fz_drop_compressed_buffer(ctx, fax);
    return flate;
  }
  fz_drop_compressed_buffer(ctx, flate);
  return fax;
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

}  // namespace

fz_image* blankedImage(fz_context* ctx, fz_image* image, fz_matrix ctm, const RegionList& regions,
                       const float* fills) {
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

}  // namespace engine::detail
