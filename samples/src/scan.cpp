// Scans made from code: a PDF's pages drawn grey and stored as images on pages with no text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "builder.h"
#include "samples/samples.h"

namespace samples {

namespace {

using detail::Owned;
using detail::run;

// Specks of dust at a fixed share of the pixels, the same ones for the same page every time.
void speckle(unsigned char* samples, int width, int height, std::ptrdiff_t stride, double share) {
  // A share of zero or less leaves the image untouched. Otherwise the 64-bit sequence restarts
  // from one fixed seed on every call, so the same image size gets the same specks.
  if (share <= 0) return;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  // The share is scaled to 32 bits: 0.01 gives 42949672. A pixel changes when the state's upper 32
  // bits fall below that, about one pixel in a hundred.
  const auto threshold = static_cast<std::uint64_t>(share * 4294967296.0);
  for (int y = 0; y < height; ++y) {
    // Rows are located by stride, not width, since a row in the pixmap may take more bytes than
    // its pixels.
    unsigned char* row = samples + y * stride;
    for (int x = 0; x < width; ++x) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // A light pixel turns dark grey (40) and a dark one light grey (215), so specks show on both
      // paper and ink.
      if ((state >> 32) < threshold) row[x] = row[x] > 127 ? 40 : 215;
    }
  }
}

// Turns grey into pure black or white at 160: a sample of 159 becomes 0, and 160 becomes 255.
void threshold(unsigned char* samples, int width, int height, std::ptrdiff_t stride) {
  for (int y = 0; y < height; ++y) {
    unsigned char* row = samples + y * stride;
    for (int x = 0; x < width; ++x) row[x] = row[x] < 160 ? 0 : 255;
  }
}

}  // namespace

// Opens source and renders pages first to first + count - 1 (counted from 0, as fz_load_page
// counts) into grey pixmaps at look.dpi. It then adds specks and optionally thresholds each
// pixmap. Each result is stored as an image filling a new page that holds no text.
void writeScan(const std::filesystem::path& path, const std::filesystem::path& source,
               const ScanLook& look, int first, int count) {
  detail::PdfBuilder builder;
  fz_context* const ctx = builder.ctx();
  pdf_document* const doc = builder.doc();
  pdf_document* opened = nullptr;
  run(ctx, "Cannot open the page to scan",
      [&]() noexcept { opened = pdf_open_document(ctx, source.c_str()); });
  const Owned<pdf_document, pdf_drop_document> original(opened, {ctx});

  for (int pageNum = first; pageNum < first + count; ++pageNum) {
    fz_page* loaded = nullptr;
    run(ctx, "Cannot load the page to scan",
        [&]() noexcept { loaded = fz_load_page(ctx, &opened->super, pageNum); });
    const Owned<fz_page, fz_drop_page> page(loaded, {ctx});

    // This is pixels per point: at 300 dpi, 300 / 72 is about 4.1667.
    const float scale = static_cast<float>(look.dpi) / 72.0f;
    fz_pixmap* drawn = nullptr;
    run(ctx, "Cannot scan the page", [&]() noexcept {
      // The page as shown, scaled, turned askew about its middle, then turned back by the
      // rotation the scanned page will be shown with, and moved to the pixmap's origin.
      const fz_rect shown = fz_bound_page(ctx, loaded);
      const fz_point middle =
          fz_transform_point(fz_make_point((shown.x0 + shown.x1) / 2, (shown.y0 + shown.y1) / 2),
                             fz_scale(scale, scale));
      fz_matrix ctm = fz_scale(scale, scale);
      ctm = fz_concat(ctm, fz_translate(-middle.x, -middle.y));
      ctm = fz_concat(ctm, fz_rotate(static_cast<float>(look.skewDegrees)));
      ctm = fz_concat(ctm, fz_translate(middle.x, middle.y));
      ctm = fz_concat(ctm, fz_rotate(static_cast<float>(-look.rotate)));
      // stored is the page scaled and turned by -look.rotate, without the skew. Its box sets the
      // pixmap size, so a skewed page keeps the upright size, and corners turned outside it are
      // clipped.
      const fz_rect stored = fz_transform_rect(
          shown, fz_concat(fz_scale(scale, scale), fz_rotate(static_cast<float>(-look.rotate))));
      // The turned box can lie at negative coordinates. This shift moves its corner to the
      // pixmap's origin so the drawing lands inside the pixmap.
      ctm = fz_concat(ctm, fz_translate(-stored.x0, -stored.y0));
      const fz_irect pixels = fz_round_rect(fz_translate_rect(stored, -stored.x0, -stored.y0));
      // The pixmap is grey with no alpha and is cleared to 255 (white) before drawing.
      drawn = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), pixels, nullptr, 0);
      fz_clear_pixmap_with_value(ctx, drawn, 255);
      fz_device* device = fz_new_draw_device(ctx, fz_identity, drawn);
      // fz_always drops the device whether or not drawing fails, and fz_catch then rethrows so the
      // error leaves the lambda.
      fz_try(ctx) {
        fz_run_page(ctx, loaded, device, ctm, nullptr);
        fz_close_device(ctx, device);
      }
      fz_always(ctx) fz_drop_device(ctx, device);
      fz_catch(ctx) fz_rethrow(ctx);
    });
    const Owned<fz_pixmap, fz_drop_pixmap> pixmap(drawn, {ctx});
    const int width = fz_pixmap_width(ctx, drawn);
    const int height = fz_pixmap_height(ctx, drawn);
    unsigned char* const samples = fz_pixmap_samples(ctx, drawn);
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, drawn);
    // Specks go in before thresholding, so in black-and-white mode the 40 and 215 specks become 0
    // and 255.
    speckle(samples, width, height, stride, look.speckle);
    if (look.blackAndWhite) threshold(samples, width, height, stride);

    char content[128];
    // Page size in points is the pixel count divided back by scale; for example, 2550 pixels at
    // 300 dpi gives 612 points.
    const double pointsWide = width / static_cast<double>(scale);
    const double pointsHigh = height / static_cast<double>(scale);
    // An image occupies the unit square, so cm stretches it over the whole page from the origin.
    std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f 0 0 cm /Scan Do Q\n", pointsWide,
                  pointsHigh);
    run(ctx, "Cannot store the scan", [&]() noexcept {
      fz_image* image = fz_new_image_from_pixmap(ctx, drawn, nullptr);
      pdf_obj* stored = nullptr;
      pdf_obj* resources = nullptr;
      fz_buffer* contents = nullptr;
      pdf_obj* made = nullptr;
      // fz_var keeps these pointers' values usable in fz_always after a throw. Each starts null,
      // so a drop for a step that was never reached gets null.
      fz_var(stored);
      fz_var(resources);
      fz_var(contents);
      fz_var(made);
      fz_try(ctx) {
        stored = pdf_add_image(ctx, doc, image);
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "Scan", stored);
        contents = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(content), std::strlen(content));
        made = pdf_add_page(
            ctx, doc,
            fz_make_rect(0, 0, static_cast<float>(pointsWide), static_cast<float>(pointsHigh)),
            look.rotate, resources, contents);
        if (look.cropBox) {
          const Box& c = *look.cropBox;
          pdf_dict_put_rect(ctx, made, PDF_NAME(CropBox),
                            fz_make_rect(static_cast<float>(c.x0), static_cast<float>(c.y0),
                                         static_cast<float>(c.x1), static_cast<float>(c.y1)));
        }
        // pdf_add_page only builds the page object; inserting at -1 appends it to the page tree.
        // The reference in made is then released in fz_always.
        pdf_insert_page(ctx, doc, -1, made);
      }
      fz_always(ctx) {
        pdf_drop_obj(ctx, made);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, stored);
        fz_drop_image(ctx, image);
      }
      fz_catch(ctx) fz_rethrow(ctx);
    });
  }
  pdf_write_options options = detail::PdfBuilder::plainOptions();
  options.do_garbage = 1;  // the builder's fonts, which a scan has no use for
  builder.save(path, options);
}

}  // namespace samples
