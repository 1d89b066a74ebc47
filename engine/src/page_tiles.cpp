// The shown page cut into tiles, drawn again only where its annotations changed: the page's
// content is kept as a display list, and a changed region is drawn into a pixmap of its own
// and compared with what the tiles held, so that only tiles whose pixels changed are encoded.
#include <algorithm>
#include <cstring>

#include "document_impl.h"
#include "png_encoder.h"

namespace engine {
namespace {

// FNV-1a over what decides how something is drawn.
class Digest {
 public:
  // Each byte is XORed into the value, which is then multiplied by the 64-bit FNV prime, wrapping
  // modulo 2^64. The same bytes fed in another order give another value.
  void add(const void* data, std::size_t length) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ULL;
  }
  // The number is hashed as its eight bytes in memory order. An int or bool passed here widens to
  // int64 first, so every number takes eight bytes.
  void add(std::int64_t number) noexcept { add(&number, sizeof number); }
  std::uint64_t value() const noexcept { return value_; }

 private:
  // This is the FNV offset basis, and a Digest fed nothing returns it unchanged.
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Objects followed by reference while digesting one annotation: enough for an appearance with
// its resources; what lies beyond counts by its reference alone.
constexpr int kMostFollowed = 256;
// At this depth references stop being followed. readPageState starts the page's values at kDeepest
// - 1, so it follows only one level from the page.
constexpr int kDeepest = 12;

// Holds the object numbers already followed during one digest, in a fixed array searched linearly.
// An object reached a second time then counts only by its reference, and a cycle ends there.
struct Followed {
  int numbers[kMostFollowed];
  int count = 0;
  bool seen(int number) const noexcept {
    return std::find(numbers, numbers + count, number) != numbers + count;
  }
};

// The value under each of these keys is still digested, but references inside it are not followed.
bool leadsAway(fz_context* ctx, pdf_obj* key) noexcept {
  // The page, the parent field, the popup and the annotation replied to are drawn on their own.
  return pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Parent)) ||
         pdf_name_eq(ctx, key, PDF_NAME(Popup)) || pdf_name_eq(ctx, key, PDF_NAME(IRT)) ||
         pdf_name_eq(ctx, key, PDF_NAME(Annots));
}

// Everything of `object`, following references (never to pages) up to the limits above. Stream
// contents count by their object: the host only ever adds streams, and the engine's own
// changes of page content (redaction, a text layer) mark the drawing stale.
void digest(fz_context* ctx, pdf_obj* object, Digest& into, Followed& followed, int depth,
            bool follow) noexcept {
  // A reference always adds its number and generation. Pointing an entry at another object
  // therefore changes the digest even when the target is not followed.
  if (pdf_is_indirect(ctx, object)) {
    const int number = pdf_to_num(ctx, object);
    into.add(std::int64_t{'R'});
    into.add(number);
    into.add(pdf_to_gen(ctx, object));
    // Stopping here for any reason (not following, too deep, the table full, or already seen)
    // leaves only the reference in the digest.
    if (!follow || depth >= kDeepest || followed.count == kMostFollowed || followed.seen(number))
      return;
    // The number is recorded before resolving, so a path leading back to this object stops at its
    // reference.
    followed.numbers[followed.count++] = number;
    object = pdf_resolve_indirect(ctx, object);
    // Reached by reference, a page or pages node counts by that reference alone. Its contents are
    // not hashed.
    if (pdf_is_dict(ctx, object) &&
        (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Page)) ||
         pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Pages))))
      return;
  }
  // Each kind of object is tagged with a letter before its contents. Without the tags, an empty
  // dictionary and an empty array would both add only a length of 0.
  if (pdf_is_dict(ctx, object)) {
    const int length = pdf_dict_len(ctx, object);
    into.add(std::int64_t{'D'});
    into.add(length);
    for (int i = 0; i < length; ++i) {
      pdf_obj* const key = pdf_dict_get_key(ctx, object, i);
      // Keys are digested without following, since a key is a name.
      digest(ctx, key, into, followed, depth + 1, false);
      // A value's references are followed only if the caller follows them and the key is not one
      // that leadsAway names.
      digest(ctx, pdf_dict_get_val(ctx, object, i), into, followed, depth + 1,
             follow && !leadsAway(ctx, key));
    }
  } else if (pdf_is_array(ctx, object)) {
    const int length = pdf_array_len(ctx, object);
    into.add(std::int64_t{'A'});
    into.add(length);
    for (int i = 0; i < length; ++i) {
      digest(ctx, pdf_array_get(ctx, object, i), into, followed, depth + 1, follow);
    }
  } else if (pdf_is_name(ctx, object)) {
    const char* name = pdf_to_name(ctx, object);
    into.add(std::int64_t{'N'});
    // The terminating zero is hashed, so the names "A" then "B" differ from a single name "AB".
    into.add(name, std::strlen(name) + 1);
  } else if (pdf_is_string(ctx, object)) {
    std::size_t length = 0;
    const char* text = pdf_to_string(ctx, object, &length);
    into.add(std::int64_t{'S'});
    // The length goes in before the bytes, so two adjacent strings cannot hash the same as one
    // string split elsewhere.
    into.add(static_cast<std::int64_t>(length));
    into.add(text, length);
  } else if (pdf_is_real(ctx, object)) {
    const float number = pdf_to_real(ctx, object);
    into.add(std::int64_t{'F'});
    // A real is hashed as its float bytes under its own tag. The real 1.0 and the integer 1
    // therefore digest differently.
    into.add(&number, sizeof number);
  } else if (pdf_is_int(ctx, object)) {
    into.add(std::int64_t{'I'});
    into.add(pdf_to_int64(ctx, object));
  } else if (pdf_is_bool(ctx, object)) {
    into.add(std::int64_t{'B'});
    into.add(pdf_to_bool(ctx, object));
  } else {
    // Null, and any kind not matched above, adds only this tag.
    into.add(std::int64_t{'0'});
  }
}

PixelBox boxOf(const fz_irect& r) { return {r.x0, r.y0, r.x1, r.y1}; }
fz_irect irectOf(const PixelBox& b) { return {b.x0, b.y0, b.x1, b.y1}; }

// Room for anti-aliasing and rounding around an annotation's rectangle.
constexpr int kAnnotationBleed = 2;

// pageDigest covers the page's entries except Annots and Parent. annotations holds one footprint
// per entry of Annots, in the same order.
struct PageState {
  std::uint64_t pageDigest = 0;
  std::vector<AnnotationFootprint> annotations;
};

// The page's own entries and each annotation's footprint, boxes in pixels relative to the
// image's top-left corner.
PageState readPageState(fz_context* ctx, pdf_page* loaded, const fz_matrix& transform,
                        const fz_irect& pixels, const std::string& what) {
  pdf_obj* const page = loaded->obj;
  int count = 0;
  // The count is read on its own before sizing the vector, so the second pass only fills slots
  // that already exist. std::max keeps a negative count away from resize.
  detail::runMupdf(ctx, what, [&]() noexcept {
    count = pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)));
  });
  PageState state;
  state.annotations.resize(static_cast<std::size_t>(std::max(count, 0)));
  AnnotationFootprint* const footprints = state.annotations.data();
  detail::runMupdf(ctx, what, [&]() noexcept {
    Digest own;
    Followed followed;
    const int entries = pdf_dict_len(ctx, page);
    for (int i = 0; i < entries; ++i) {
      pdf_obj* const key = pdf_dict_get_key(ctx, page, i);
      // Annots is skipped because each annotation is digested separately into its footprint.
      // Parent is skipped so that the page tree above the page is not pulled in.
      if (pdf_name_eq(ctx, key, PDF_NAME(Annots)) || pdf_name_eq(ctx, key, PDF_NAME(Parent)))
        continue;
      digest(ctx, key, own, followed, 0, false);
      // The page's entries, and one level of what they name (its resources' dictionary).
      digest(ctx, pdf_dict_get_val(ctx, page, i), own, followed, kDeepest - 1, true);
    }
    state.pageDigest = own.value();

    // Rectangles are in PDF user space: MuPDF's page transform comes first.
    fz_rect box{};
    fz_matrix pageTransform = fz_identity;
    pdf_page_transform(ctx, loaded, &box, &pageTransform);
    // Maps a rectangle from PDF user space, through MuPDF's page space, into the shown image's
    // device space.
    const fz_matrix toPixels = fz_concat(pageTransform, transform);
    pdf_obj* const annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    for (int i = 0; i < count; ++i) {
      pdf_obj* const annot = pdf_array_get(ctx, annots, i);
      Digest mark;
      Followed marked;
      digest(ctx, annot, mark, marked, 0, true);
      const fz_rect rect =
          fz_transform_rect(pdf_to_rect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect))), toPixels);
      // The rectangle is rounded to whole pixels, grown by the bleed on every side, then moved so
      // the image's top-left is the origin. For example, x 10.3 to 20.7 with pixels.x0 = 5 rounds
      // to 10..21, grows to 8..23, and ends as 3..18.
      fz_irect covered = fz_expand_irect(fz_round_rect(rect), kAnnotationBleed);
      covered = fz_translate_irect(covered, -pixels.x0, -pixels.y0);
      // changedRegion compares these pairs of digest and box between two calls.
      footprints[i] = {mark.value(), boxOf(covered)};
    }
  });
  return state;
}

// Draws `region` (image pixels) of the page: its kept content, then its annotations.
detail::PixmapPtr drawRegion(fz_context* ctx, pdf_page* loaded, const detail::TiledDrawing& drawing,
                             const fz_irect& region, const std::string& what) {
  // Moves the region back into the device coordinates that drawing.transform produces. For
  // example, region x 0..256 with pixels.x0 = -3 gives -3..253.
  const fz_irect device = fz_translate_irect(region, drawing.pixels.x0, drawing.pixels.y0);
  fz_pixmap* made = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept {
    made = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), device, nullptr, 0);
    // The pixmap is RGB without alpha, cleared to white so that unpainted areas show as blank
    // paper.
    fz_clear_pixmap_with_value(ctx, made, 255);
  });
  auto part = detail::own<detail::PixmapPtr>(ctx, made);
  fz_device* drawer = nullptr;
  detail::runMupdf(ctx, what,
                   [&]() noexcept { drawer = fz_new_draw_device(ctx, fz_identity, made); });
  const auto drawerOwner = detail::own<detail::DevicePtr>(ctx, drawer);
  detail::runMupdf(ctx, what, [&]() noexcept {
    // The kept content is run clipped to the region. Annotations and widgets are run from the
    // loaded page instead, so their current state is drawn, and only the pixmap's bounds limit
    // them.
    fz_run_display_list(ctx, drawing.content.get(), drawer, drawing.transform,
                        fz_rect_from_irect(device), nullptr);
    fz_run_page_annots(ctx, &loaded->super, drawer, drawing.transform, nullptr);
    fz_run_page_widgets(ctx, &loaded->super, drawer, drawing.transform, nullptr);
    fz_close_device(ctx, drawer);
  });
  return part;
}

// Copies the part's pixels inside `area` (image pixels) into the page's pixmap; true when any
// differed.
bool takeOver(fz_context* ctx, fz_pixmap* page, fz_pixmap* part, const fz_irect& partAt,
              const fz_irect& area) {
  // Both pixmaps are taken as 3 bytes per pixel with no alpha, as drawRegion makes them. The page
  // pixmap's origin is the image's top-left, while the part's rows start at partAt.
  const std::ptrdiff_t pageStride = fz_pixmap_stride(ctx, page);
  const std::ptrdiff_t partStride = fz_pixmap_stride(ctx, part);
  unsigned char* const pageSamples = fz_pixmap_samples(ctx, page);
  const unsigned char* const partSamples = fz_pixmap_samples(ctx, part);
  const std::size_t bytes = static_cast<std::size_t>(area.x1 - area.x0) * 3;
  bool changed = false;
  for (int y = area.y0; y < area.y1; ++y) {
    unsigned char* to = pageSamples + y * pageStride + area.x0 * 3;
    const unsigned char* from =
        partSamples + (y - partAt.y0) * partStride + (area.x0 - partAt.x0) * 3;
    // Rows are compared first and copied only when they differ. Unchanged rows are left alone, and
    // the result says whether any row changed.
    if (std::memcmp(to, from, bytes) != 0) {
      std::memcpy(to, from, bytes);
      changed = true;
    }
  }
  return changed;
}

// Tiles are numbered row by row, and the last column and row are cut at the image's edge. With a
// tile size of 256 and a width of 600, there are 3 columns and index 2 spans x 512..600.
fz_irect tileArea(const PageTiles& tiles, int index) {
  const int column = index % tiles.columns;
  const int row = index / tiles.columns;
  const int size = PageTiles::kTileSize;
  return {column * size, row * size, std::min((column + 1) * size, tiles.width),
          std::min((row + 1) * size, tiles.height)};
}

std::shared_ptr<const std::string> encodeTile(fz_context* ctx, fz_pixmap* page,
                                              const fz_irect& area) {
  const std::ptrdiff_t stride = fz_pixmap_stride(ctx, page);
  // Points at the tile's top-left pixel. The page stride lets the encoder step over rows that
  // belong to the whole image.
  const unsigned char* at = fz_pixmap_samples(ctx, page) + area.y0 * stride + area.x0 * 3;
  return std::make_shared<const std::string>(
      detail::encodePng(at, area.x1 - area.x0, area.y1 - area.y0, stride));
}

}  // namespace

const PageTiles& Document::pageTiles(int pageNum, int scalePercent) {
  Impl& d = self();
  if (scalePercent < 1 || scalePercent > kMaxScalePercent) {
    throw HostError(HostErrorCode::BadArgument,
                    "A page is drawn at 1% to " + std::to_string(kMaxScalePercent) + "%.");
  }
  d.page(pageNum);
  fz_context* const ctx = d.ctx();
  const std::string what = "Cannot draw page " + detail::pageNumberText(pageNum) + " at " +
                           std::to_string(scalePercent) + "%";
  pdf_page* loaded = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept { loaded = pdf_load_page(ctx, d.doc(), pageNum); });
  const auto pageOwner = detail::own<detail::PagePtr>(ctx, loaded);
  const detail::ShownTransform shown =
      detail::shownTransform(ctx, loaded, pageGeometry(pageNum), scalePercent / 100.0, 0, what);
  const fz_irect& pixels = shown.pixels;
  // The area is computed as a double, so multiplying two ints cannot overflow before the
  // comparison. A zero or negative area is rejected with the too-large one.
  const double area = static_cast<double>(pixels.x1 - pixels.x0) * (pixels.y1 - pixels.y0);
  if (area <= 0 || area > kMaxImagePixels)
    throw HostError(HostErrorCode::BadArgument, what + ": the image would be too big.");
  // The page state is read on every call, because it decides whether the kept drawing can be
  // reused.
  PageState now = readPageState(ctx, loaded, shown.transform, pixels, what);

  std::optional<detail::TiledDrawing>& kept = d.tiled;
  // Reuse requires a drawing that is not stale, the same page and scale, a byte-equal pixel
  // rectangle, and an unchanged page digest. Any difference redraws everything.
  const bool same = kept && !kept->stale && kept->tiles.pageNum == pageNum &&
                    kept->tiles.scalePercent == scalePercent &&
                    std::memcmp(&kept->pixels, &pixels, sizeof pixels) == 0 &&
                    kept->pageDigest == now.pageDigest;
  if (same) {
    const auto region = changedRegion(kept->annotations, now.annotations);
    // The new footprints are stored before any return, so the next call compares against this one.
    kept->annotations = std::move(now.annotations);
    if (!region) return kept->tiles;
    PageTiles& tiles = kept->tiles;
    // The region is clipped to the image, since bleed or an annotation lying off the page can
    // reach outside it.
    const fz_irect drawn = fz_intersect_irect(irectOf(*region), {0, 0, tiles.width, tiles.height});
    if (fz_is_empty_irect(drawn)) return tiles;
    // One pixmap is drawn for the whole changed region and then shared out among the tiles it
    // meets.
    const auto part = drawRegion(ctx, loaded, *kept, drawn, what);
    for (const int index :
         tilesMeeting(boxOf(drawn), tiles.width, tiles.height, PageTiles::kTileSize)) {
      const fz_irect tile = tileArea(tiles, index);
      // Only the overlap of the tile and the region is copied. A tile is re-encoded, as a whole
      // from the page pixmap, only when its pixels actually changed.
      if (takeOver(ctx, kept->pixmap.get(), part.get(), drawn, fz_intersect_irect(tile, drawn))) {
        tiles.tiles[index] = encodeTile(ctx, kept->pixmap.get(), tile);
      }
    }
    return tiles;
  }

  // Another page, scale or content: all of it drawn anew.
  kept.reset();
  detail::TiledDrawing drawing;
  drawing.transform = shown.transform;
  drawing.pixels = pixels;
  drawing.pageDigest = now.pageDigest;
  drawing.annotations = std::move(now.annotations);
  fz_display_list* list = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept {
    // The display list holds only the page's contents, because annotations are drawn live in
    // drawRegion.
    list = fz_new_display_list_from_page_contents(ctx, &loaded->super);
  });
  drawing.content = detail::own<detail::DisplayListPtr>(ctx, list);
  PageTiles& tiles = drawing.tiles;
  tiles.pageNum = pageNum;
  tiles.scalePercent = scalePercent;
  tiles.width = pixels.x1 - pixels.x0;
  tiles.height = pixels.y1 - pixels.y0;
  // Ceiling division gives the tile counts: a width of 600 with a tile size of 256 gives 3
  // columns.
  tiles.columns = (tiles.width + PageTiles::kTileSize - 1) / PageTiles::kTileSize;
  tiles.rows = (tiles.height + PageTiles::kTileSize - 1) / PageTiles::kTileSize;
  // The whole image is drawn once into the kept pixmap, which later calls patch region by region.
  drawing.pixmap = drawRegion(ctx, loaded, drawing, {0, 0, tiles.width, tiles.height}, what);
  tiles.tiles.reserve(static_cast<std::size_t>(tiles.columns) * tiles.rows);
  for (int index = 0; index < tiles.columns * tiles.rows; ++index) {
    tiles.tiles.push_back(encodeTile(ctx, drawing.pixmap.get(), tileArea(tiles, index)));
  }
  // The tiles returned are the stored copy, valid until the kept drawing is next reset or
  // replaced.
  return kept.emplace(std::move(drawing)).tiles;
}

}  // namespace engine
