// A page drawn for text recognition: its content alone (a mark is no part of the scan), grey,
// turned as the page is shown so that its lines read upright.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "document_impl.h"
#include "engine/recognition.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

// Letter at 300 dpi is 8.4 million pixels; a page far larger is drawn at less than asked, which
// still reads its text and keeps the memory a page takes near 40 MB.
constexpr double kMaxPixels = 40e6;
constexpr int kMinDpi = 36;
constexpr int kMaxDpi = 1200;
// A page drawn from text and paths is read at this; so is a scan finer than it, at most.
constexpr int kDrawnDpi = 300;
constexpr int kFinestScanDpi = 600;

// The resolution of the image that covers most of the page, when one covers a quarter of it or
// more: the page is then a scan, drawn at its own resolution so that no pixel is made up between
// those the scanner gave and its specks of dust stay one pixel wide.
std::optional<double> scanDpi(const std::vector<detail::ImageArea>& images, const Rect& page) {
  const auto size = [](const Rect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); };
  const detail::ImageArea* largest = nullptr;
  for (const auto& image : images) {
    if (image.dpi > 0 && size(image.area) >= size(page) / 4 &&
        (largest == nullptr || size(image.area) > size(largest->area))) {
      largest = &image;
    }
  }
  if (largest == nullptr) return std::nullopt;
  return largest->dpi;
}

}  // namespace

GreyImage Document::drawForRecognition(int pageNum, int dpi) {
  Impl& d = self();
  bool scanned = false;
  if (dpi == 0) {
    words(pageNum);  // finds the page's images
    const std::optional<double> own = scanDpi(d.imageAreas[pageNum], pageGeometry(pageNum).box);
    scanned = own.has_value();
    dpi = own ? static_cast<int>(std::lround(std::min(*own, double{kFinestScanDpi}))) : kDrawnDpi;
    dpi = std::clamp(dpi, kMinDpi, kMaxDpi);
  }
  if (dpi < kMinDpi || dpi > kMaxDpi) {
    throw HostError(HostErrorCode::BadArgument, "A page is read at " + std::to_string(kMinDpi) +
                                                    " to " + std::to_string(kMaxDpi) + " dpi.");
  }
  d.page(pageNum);
  const PageGeometry geometry = pageGeometry(pageNum);
  if (!(geometry.width * geometry.height > 0))
    throw HostError(HostErrorCode::DamagedPdf,
                    "Page " + detail::pageNumberText(pageNum) + " is empty.");
  // A white margin a tenth of an inch wide all round: Tesseract misreads lines that touch the
  // image's edge, and a scan's text often runs close to the page's. The largest resolution
  // leaves room for it and for rounding.
  const double marginInches = 0.1;
  const double largest = std::sqrt(kMaxPixels / ((geometry.width / 72.0 + 2.5 * marginInches) *
                                                 (geometry.height / 72.0 + 2.5 * marginInches)));
  const int used = std::max(kMinDpi, std::min(dpi, static_cast<int>(largest)));
  const double scale = used / 72.0;
  const int margin = static_cast<int>(used * marginInches);
  fz_context* const ctx = d.ctx();
  const detail::DrawnPage drawn = detail::drawShownPage(
      ctx, d.doc(), pageNum, geometry, scale, margin, fz_device_gray(ctx),
      detail::PageLayers::Content,
      "Cannot draw page " + detail::pageNumberText(pageNum) + " to read it", kMaxPixels);

  GreyImage image;
  image.width = drawn.pixels.x1 - drawn.pixels.x0;
  image.height = drawn.pixels.y1 - drawn.pixels.y0;
  image.dpi = used;
  image.scanned = scanned;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const unsigned char* samples = fz_pixmap_samples(ctx, drawn.pixmap.get());
  const std::ptrdiff_t stride = fz_pixmap_stride(ctx, drawn.pixmap.get());
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                samples + y * stride, static_cast<std::size_t>(image.width));
  }
  // A pixel goes to display points by the scale and where the pixmap lies, and from there to
  // user space.
  const Matrix& toDisplay = geometry.toDisplay;
  const Matrix toPixels{toDisplay.a * scale,
                        toDisplay.b * scale,
                        toDisplay.c * scale,
                        toDisplay.d * scale,
                        toDisplay.e * scale - drawn.pixels.x0,
                        toDisplay.f * scale - drawn.pixels.y0};
  image.toUser = toPixels.inverse();
  return image;
}

}  // namespace engine
