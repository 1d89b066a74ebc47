// A page drawn for text recognition: its content alone (a mark is no part of the scan), grey,
// turned as the page is shown so that its lines read upright.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "document_impl.h"
#include "engine/recognition.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using PixmapPtr = detail::Owned<fz_pixmap, fz_drop_pixmap>;

// Letter at 300 dpi is 8.4 million pixels; a page far larger is drawn at less than asked, which
// still reads its text and keeps the memory a page takes near 40 MB.
constexpr double kMaxPixels = 40e6;
constexpr int kMinDpi = 36;
constexpr int kMaxDpi = 1200;

// What suits recognition: a scan at its own resolution when that is fine enough, so that no
// pixel is made up between those it has; a coarser scan at a whole multiple of it near 300 dpi;
// a page drawn from text and paths at 300 dpi.
int suitedDpi(const std::vector<detail::ImageArea>& images, const Rect& page) {
  constexpr double kGood = 300;
  constexpr double kFineEnough = 200;
  constexpr double kFinest = 600;
  const double pageArea = (page.x1 - page.x0) * (page.y1 - page.y0);
  const detail::ImageArea* largest = nullptr;
  for (const auto& image : images) {
    const auto size = [](const Rect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); };
    if (image.dpi > 0 && size(image.area) >= pageArea / 4 &&
        (largest == nullptr || size(image.area) > size(largest->area))) {
      largest = &image;
    }
  }
  if (largest == nullptr) return static_cast<int>(kGood);
  const double own = largest->dpi;
  if (own >= kFineEnough) return static_cast<int>(std::lround(std::min(own, kFinest)));
  return static_cast<int>(std::lround(own * std::ceil(kGood / own)));
}

}  // namespace

GreyImage Document::drawForRecognition(int pageNum, int dpi) {
  Impl& d = self();
  if (dpi == 0) {
    words(pageNum);  // finds the page's images
    dpi = suitedDpi(d.imageAreas[pageNum], pageGeometry(pageNum).box);
    dpi = std::clamp(dpi, kMinDpi, kMaxDpi);
  }
  if (dpi < kMinDpi || dpi > kMaxDpi) {
    throw HostError(HostErrorCode::BadArgument, "A page is read at " + std::to_string(kMinDpi) +
                                                    " to " + std::to_string(kMaxDpi) + " dpi.");
  }
  d.page(pageNum);
  const PageGeometry geometry = pageGeometry(pageNum);
  const double shownArea = geometry.width * geometry.height;
  if (!(shownArea > 0))
    throw HostError(HostErrorCode::DamagedPdf,
                    "Page " + detail::pageNumberText(pageNum) + " is empty.");
  const double largest = std::sqrt(kMaxPixels / shownArea) * 72.0;
  const int used = std::max(kMinDpi, std::min(dpi, static_cast<int>(largest)));
  const double scale = used / 72.0;
  // A white margin a tenth of an inch wide all round: Tesseract misreads lines that touch the
  // image's edge, and a scan's text often runs close to the page's.
  const int margin = used / 10;
  const int width = std::max(1, static_cast<int>(std::ceil(geometry.width * scale))) + 2 * margin;
  const int height = std::max(1, static_cast<int>(std::ceil(geometry.height * scale))) + 2 * margin;

  fz_context* const ctx = d.ctx();
  const std::string what = "Cannot draw page " + detail::pageNumberText(pageNum) + " to read it";
  pdf_page* loaded = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept { loaded = pdf_load_page(ctx, d.doc(), pageNum); });
  const auto page = detail::own<detail::PagePtr>(ctx, loaded);

  // MuPDF runs the content through its own page transform; what is left is the scale, unless
  // the page's turn is one MuPDF snaps otherwise, which is undone first (as when it is shown).
  fz_matrix transform =
      fz_concat(fz_scale(static_cast<float>(scale), static_cast<float>(scale)),
                fz_translate(static_cast<float>(margin), static_cast<float>(margin)));
  detail::runMupdf(ctx, what, [&]() noexcept {
    fz_rect box{};
    fz_matrix mupdfTransform = fz_identity;
    pdf_page_transform(ctx, loaded, &box, &mupdfTransform);
    if (detail::turnOf(mupdfTransform) != geometry.turn) {
      const fz_matrix shown = detail::displayTransform(box, mupdfTransform, geometry.turn);
      transform = fz_concat(fz_concat(fz_invert_matrix(mupdfTransform), shown), transform);
    }
  });

  fz_pixmap* made = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept {
    made = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), fz_make_irect(0, 0, width, height),
                                   nullptr, 0);
    fz_clear_pixmap_with_value(ctx, made, 255);
  });
  const auto pixmap = detail::own<PixmapPtr>(ctx, made);
  fz_device* device = nullptr;
  detail::runMupdf(ctx, what,
                   [&]() noexcept { device = fz_new_draw_device(ctx, fz_identity, made); });
  const auto deviceOwner = detail::own<detail::DevicePtr>(ctx, device);
  detail::runMupdf(ctx, what, [&]() noexcept {
    pdf_run_page_contents(ctx, loaded, device, transform, nullptr);
    fz_close_device(ctx, device);
  });

  GreyImage image;
  image.width = width;
  image.height = height;
  image.dpi = used;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  const unsigned char* samples = fz_pixmap_samples(ctx, made);
  const std::ptrdiff_t stride = fz_pixmap_stride(ctx, made);
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * width, samples + y * stride,
                static_cast<std::size_t>(width));
  }
  // A pixel goes to display points by the margin and the scale, and from there to user space.
  const Matrix& toDisplay = geometry.toDisplay;
  const Matrix toPixels{toDisplay.a * scale,          toDisplay.b * scale,
                        toDisplay.c * scale,          toDisplay.d * scale,
                        toDisplay.e * scale + margin, toDisplay.f * scale + margin};
  image.toUser = toPixels.inverse();
  return image;
}

}  // namespace engine
