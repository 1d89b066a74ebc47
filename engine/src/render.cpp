// Pages drawn as the user sees them: the page's content and its annotations' appearances, the
// page's rotation applied, through MuPDF's draw device.
#include <algorithm>
#include <cmath>
#include <string>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

// The pixels of the page drawn at `scalePercent`, its edges rounded outwards.
double imageArea(const PageGeometry& page, int scalePercent) {
  const double scale = scalePercent / 100.0;
  return (std::ceil(page.width * scale) + 1) * (std::ceil(page.height * scale) + 1);
}

}  // namespace

int Document::largestImageScale(int pageNum, double mostPixels) {
  const PageGeometry page = pageGeometry(pageNum);
  const double most = std::min(mostPixels, kMaxImagePixels);
  const double area = page.width * page.height;
  int percent = area > 0 ? static_cast<int>(std::min<double>(
                               kMaxScalePercent, std::floor(100 * std::sqrt(most / area))))
                         : kMaxScalePercent;
  while (percent > 1 && imageArea(page, percent) > most) --percent;
  return std::max(percent, 1);
}

const PageImage& Document::pageImage(int pageNum, int scalePercent) {
  Impl& d = self();
  if (scalePercent < 1 || scalePercent > kMaxScalePercent) {
    throw HostError(HostErrorCode::BadArgument,
                    "A page is drawn at 1% to " + std::to_string(kMaxScalePercent) + "%.");
  }
  if (const auto cached = d.images.find(pageNum);
      cached != d.images.end() && cached->second.scalePercent == scalePercent) {
    return cached->second;
  }
  d.page(pageNum);
  fz_context* const ctx = d.ctx();
  const std::string what = "Cannot draw page " + detail::pageNumberText(pageNum);
  // The page as a viewer shows it: content, then the annotations that are meant to be seen.
  const detail::DrawnPage drawn =
      detail::drawShownPage(ctx, d.doc(), pageNum, pageGeometry(pageNum), scalePercent / 100.0, 0,
                            fz_device_rgb(ctx), detail::PageLayers::ContentAndAnnotations,
                            what + " at " + std::to_string(scalePercent) + "%", kMaxImagePixels);
  fz_pixmap* const made = drawn.pixmap.get();
  const fz_irect& pixels = drawn.pixels;

  fz_buffer* png = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept {
    png = fz_new_buffer_from_pixmap_as_png(ctx, made, fz_default_color_params);
  });
  const auto pngOwner = detail::own<detail::BufferPtr>(ctx, png);
  unsigned char* bytes = nullptr;
  const std::size_t length = fz_buffer_storage(ctx, png, &bytes);

  PageImage image;
  image.scalePercent = scalePercent;
  image.width = pixels.x1 - pixels.x0;
  image.height = pixels.y1 - pixels.y0;
  image.png.assign(reinterpret_cast<const char*>(bytes), length);
  return d.images[pageNum] = std::move(image);
}

namespace detail {

ShownTransform shownTransform(fz_context* ctx, pdf_page* loaded, const PageGeometry& shown,
                              double scale, int margin, const std::string& what) {
  // The draw device works in MuPDF's page space (the shown page's top-left corner at the
  // origin, y down, rotation applied); the scale is all that is left to apply, unless the page's
  // turn is one MuPDF snaps otherwise, which is undone first.
  const auto zoom = static_cast<float>(scale);
  ShownTransform result{fz_scale(zoom, zoom), {}};
  runMupdf(ctx, what, [&]() noexcept {
    fz_rect box{};
    fz_matrix mupdfTransform = fz_identity;
    pdf_page_transform(ctx, loaded, &box, &mupdfTransform);
    if (turnOf(mupdfTransform) != shown.turn) {
      const fz_matrix turned = displayTransform(box, mupdfTransform, shown.turn);
      result.transform =
          fz_concat(fz_concat(fz_invert_matrix(mupdfTransform), turned), result.transform);
    }
    result.pixels = fz_expand_irect(
        fz_round_rect(fz_transform_rect(pdf_bound_page(ctx, loaded), result.transform)), margin);
  });
  return result;
}

DrawnPage drawShownPage(fz_context* ctx, pdf_document* doc, int pageNum, const PageGeometry& shown,
                        double scale, int margin, fz_colorspace* colorspace, PageLayers layers,
                        const std::string& what, double mostPixels) {
  pdf_page* loaded = nullptr;
  runMupdf(ctx, what, [&]() noexcept { loaded = pdf_load_page(ctx, doc, pageNum); });
  const auto page = own<PagePtr>(ctx, loaded);
  const ShownTransform placed = shownTransform(ctx, loaded, shown, scale, margin, what);
  const fz_matrix& transform = placed.transform;
  const fz_irect& pixels = placed.pixels;
  const double area = static_cast<double>(pixels.x1 - pixels.x0) * (pixels.y1 - pixels.y0);
  if (area <= 0 || area > mostPixels)
    throw HostError(HostErrorCode::BadArgument, what + ": the image would be too big.");

  fz_pixmap* made = nullptr;
  runMupdf(ctx, what, [&]() noexcept {
    made = fz_new_pixmap_with_bbox(ctx, colorspace, pixels, nullptr, 0);
    fz_clear_pixmap_with_value(ctx, made, 255);
  });
  DrawnPage drawn{own<PixmapPtr>(ctx, made), pixels};
  fz_device* device = nullptr;
  runMupdf(ctx, what, [&]() noexcept { device = fz_new_draw_device(ctx, fz_identity, made); });
  const auto deviceOwner = own<DevicePtr>(ctx, device);
  runMupdf(ctx, what, [&]() noexcept {
    if (layers == PageLayers::Content) {
      pdf_run_page_contents(ctx, loaded, device, transform, nullptr);
    } else {
      fz_run_page(ctx, &loaded->super, device, transform, nullptr);
    }
    fz_close_device(ctx, device);
  });
  return drawn;
}

}  // namespace detail

}  // namespace engine
