// Pages drawn with their annotations, the image kept until the page's content changes, and
// annotations moved with their appearance.
#include <mupdf/fitz.h>

#include <cmath>
#include <optional>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;

// The thresholds allow for antialiased edges and colour conversion. (200, 40, 30) counts as red.
// (245, 250, 241) counts as white, but (240, 250, 250) does not, because every channel must exceed
// 240.
struct Rgb {
  int r, g, b;
  bool isRed() const { return r > 150 && g < 100 && b < 100; }
  bool isWhite() const { return r > 240 && g > 240 && b > 240; }
};

// Decodes the PNG with MuPDF: an independent path from the one that drew it.
class Decoded {
 public:
  // Each Decoded owns its own MuPDF context, so instances share nothing. The PNG bytes are copied
  // into a buffer and decoded. The image and buffer are dropped once decoded, which leaves only
  // the context and the converted pixmap for the destructor.
  explicit Decoded(const std::string& png) : ctx_(fz_new_context(nullptr, nullptr, 0)) {
    fz_buffer* buffer = fz_new_buffer_from_copied_data(
        ctx_, reinterpret_cast<const unsigned char*>(png.data()), png.size());
    fz_image* image = fz_new_image_from_buffer(ctx_, buffer);
    // The null subarea, transform and size arguments ask for the whole image, so width() and
    // height() are the PNG's own pixel dimensions.
    fz_pixmap* decoded = fz_get_pixmap_from_image(ctx_, image, nullptr, nullptr, nullptr, nullptr);
    fz_drop_image(ctx_, image);
    fz_drop_buffer(ctx_, buffer);
    // Grey and palette images are compared as the RGB they show.
    pixmap_ = fz_convert_pixmap(ctx_, decoded, fz_device_rgb(ctx_), nullptr, nullptr,
                                fz_default_color_params, 0);
    fz_drop_pixmap(ctx_, decoded);
  }
  // The pixmap is dropped before the context it was made in.
  ~Decoded() {
    fz_drop_pixmap(ctx_, pixmap_);
    fz_drop_context(ctx_);
  }
  // Copies would drop the same pixmap and context twice, so copying is deleted.
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  int width() const { return fz_pixmap_width(ctx_, pixmap_); }
  int height() const { return fz_pixmap_height(ctx_, pixmap_); }
  // The row is offset by the stride and the column by the component count, and the first three
  // samples are read as RGB. Coordinates are not checked, so callers keep them inside width() x
  // height().
  Rgb at(int x, int y) const {
    const unsigned char* p = fz_pixmap_samples(ctx_, pixmap_) +
                             y * fz_pixmap_stride(ctx_, pixmap_) +
                             x * fz_pixmap_components(ctx_, pixmap_);
    return {p[0], p[1], p[2]};
  }

 private:
  fz_context* ctx_;
  fz_pixmap* pixmap_;
};

class RenderTest : public ScratchTest {
 protected:
  // Writes a one-page PDF from the layout into the scratch folder and opens it. emplace replaces
  // any document opened before, which lets a test open a new layout on each loop turn.
  void open(const samples::PageLayout& layout) {
    path_ = file("page.pdf");
    samples::writePdf(path_, {&layout, 1});
    doc_.emplace(Document::open(path_));
  }
  Document& doc() { return *doc_; }

  // A square annotation filled red by its own appearance, on the page's list.
  ObjHandle redSquare(const engine::Rect& rect) {
    // The square is created on page 0. Its normal appearance is attached before addAnnotation puts
    // it on the page's list.
    const ObjHandle annot = doc().createAnnotation(0, "Square", rect);
    // Sets the fill colour to red and fills a 20 x 20 rectangle at the form origin. This matches
    // the BBox built below, whatever rect the annotation itself has.
    const std::string content = "1 0 0 rg 0 0 20 20 re f";
    const ObjHandle form = doc().newDict(4);
    doc().dictPut(form, "Subtype", doc().newName("Form"));
    const ObjHandle bbox = doc().newArray(4);
    // The first two entries are 0 and the last two are 20, giving BBox [0 0 20 20].
    for (int i = 0; i < 4; ++i) doc().arrayPut(bbox, i, doc().newInteger(i < 2 ? 0 : 20));
    doc().dictPut(form, "BBox", bbox);
    const ObjHandle ap = doc().newDict(1);
    // The stream takes the form dictionary as its dictionary and the content as its data, and
    // becomes the N entry of the appearance dictionary.
    doc().dictPut(ap, "N", doc().newStream(form, {content.data(), content.size()}));
    doc().dictPut(annot, "AP", ap);
    doc().addAnnotation(0, -2, annot);
    return annot;
  }

  std::filesystem::path path_;
  std::optional<Document> doc_;
};

// Each case is checked twice, against the size the image records and the size of the decoded PNG.
// At 100% a letter page is 612 x 792, one pixel per point, and 200% doubles both. Rotate 90 swaps
// width and height. Rotate 270 at 50% gives 792/2 by 612/2 = 396 x 306.
TEST_F(RenderTest, ImageIsTheShownPageAtTheScale) {
  struct Case {
    int rotate;
    int scale;
    int width;
    int height;
  };
  for (const Case c : {Case{0, 100, 612, 792}, Case{0, 200, 1224, 1584}, Case{90, 100, 792, 612},
                       Case{270, 50, 396, 306}}) {
    open({samples::textAt(72, 700, 11, "Cash"), samples::kLetter, std::nullopt, c.rotate});
    const auto& image = doc().pageImage(0, c.scale);
    EXPECT_EQ(image.scalePercent, c.scale);
    EXPECT_EQ(image.width, c.width) << c.rotate << " " << c.scale;
    EXPECT_EQ(image.height, c.height) << c.rotate << " " << c.scale;
    const Decoded decoded(image.png);
    EXPECT_EQ(decoded.width(), c.width);
    EXPECT_EQ(decoded.height(), c.height);
  }
}

TEST_F(RenderTest, AnnotationAppearsWhereDeviceSpaceShowsIt) {
  // On a cropped, turned page the square's place is the one the page view computes.
  open({"", samples::kLetter, samples::kWorkpaperCropBox, 90});
  // The square spans points 300..320 by 400..420, so its centre in page space is (310, 410).
  redSquare({300, 400, 320, 420});
  const auto geometry = doc().pageGeometry(0);
  // toDisplay maps page points to display units at 100%. The image below is drawn at 200%, so the
  // pixel is the display point times 2.
  const engine::Point centre = geometry.toDisplay.apply({310, 410});
  const Decoded decoded(doc().pageImage(0, 200).png);
  EXPECT_TRUE(decoded.at(static_cast<int>(centre.x * 2), static_cast<int>(centre.y * 2)).isRed());
  // 30 pixels at 200% is 15 display units from the centre, past the square's 10-unit half width,
  // so the page is white there.
  EXPECT_TRUE(
      decoded.at(static_cast<int>(centre.x * 2) + 30, static_cast<int>(centre.y * 2)).isWhite());
}

// The blank PNG is kept for comparison. Adding the square without pageContentsChanged must give
// back the same bytes, and after that call the square must be drawn.
TEST_F(RenderTest, ImageIsKeptUntilThePageContentChanges) {
  open({});
  const std::string blank = doc().pageImage(0, 100).png;
  redSquare({100, 100, 120, 120});
  EXPECT_EQ(doc().pageImage(0, 100).png, blank) << "the host had not said the page changed";
  doc().pageContentsChanged(0);
  const Decoded decoded(doc().pageImage(0, 100).png);
  // PDF y grows upward and image y grows downward from the top of the 792-point page. The square's
  // centre (110, 110) is therefore pixel (110, 792 - 110 = 682).
  EXPECT_TRUE(decoded.at(110, 792 - 110).isRed());
  // Another scale is drawn anew.
  EXPECT_TRUE(Decoded(doc().pageImage(0, 300).png).at(330, 3 * (792 - 110)).isRed());
}

TEST_F(RenderTest, MovedAnnotationTakesItsAppearanceAlong) {
  open({});
  const ObjHandle annot = redSquare({100, 100, 120, 120});
  // There are eight numbers, 100 at even indices and 120 at odd ones, so all four quad points sit
  // at (100, 120).
  const ObjHandle quads = doc().newArray(8);
  for (int i = 0; i < 8; ++i) doc().arrayPut(quads, i, doc().newReal(i % 2 == 0 ? 100 : 120));
  doc().dictPut(annot, "QuadPoints", quads);

  // Moving by (200, -50.5) shifts Rect from (100,100)-(120,120) to (300,49.5)-(320,69.5). Each
  // quad point goes from (100,120) to (300,69.5), as the checks below expect.
  doc().moveAnnotation(annot, 200, -50.5);
  // Without this call pageImage would return the image kept from before the move.
  doc().pageContentsChanged(0);
  const engine::Rect moved = doc().annotationRect(annot);
  EXPECT_DOUBLE_EQ(moved.x0, 300);
  EXPECT_DOUBLE_EQ(moved.y0, 49.5);
  EXPECT_DOUBLE_EQ(moved.x1, 320);
  EXPECT_DOUBLE_EQ(moved.y1, 69.5);
  const ObjHandle movedQuads = doc().dictGet(annot, "QuadPoints");
  EXPECT_DOUBLE_EQ(doc().realValue(doc().arrayGet(movedQuads, 0)), 300);
  EXPECT_DOUBLE_EQ(doc().realValue(doc().arrayGet(movedQuads, 1)), 69.5);

  const Decoded decoded(doc().pageImage(0, 100).png);
  // The moved square covers page y 49.5..69.5, so pixel row 792 - 60 = 732 lies inside it. The old
  // centre (110, 682) must now be white.
  EXPECT_TRUE(decoded.at(310, 792 - 60).isRed());
  EXPECT_TRUE(decoded.at(110, 792 - 110).isWhite());

  // Written and read back by qpdf, the move is in the file.
  const auto saved = file("moved.pdf");
  doc().saveAs(saved);
  const QpdfObjects objects(saved);
  // /Annots and its first entry go through resolve because they may be indirect references in the
  // saved file.
  const auto& annots = objects.resolve(objects.page(0)["/Annots"]);
  const auto& rect = objects.resolve(annots[0])["/Rect"];
  EXPECT_DOUBLE_EQ(rect[0].get<double>(), 300);
  EXPECT_DOUBLE_EQ(rect[1].get<double>(), 49.5);
}

TEST_F(RenderTest, RefusesWhatCannotBeDrawn) {
  open({});
  // Zero, a negative scale and one past kMaxScalePercent are all refused.
  for (int scale : {0, -100, Document::kMaxScalePercent + 1}) {
    EXPECT_THROW(doc().pageImage(0, scale), HostError) << scale;
  }
  // The page has a single page, so both index 1 and index -1 are out of range.
  EXPECT_THROW(doc().pageImage(1, 100), HostError);
  EXPECT_THROW(doc().pageImage(-1, 100), HostError);
  // 25600% of a letter page would be gigabytes.
  EXPECT_THROW(doc().pageImage(0, Document::kMaxScalePercent), HostError);
  // An integer object is not an annotation, so moving it is refused.
  const ObjHandle notAnAnnotation = doc().newInteger(1);
  EXPECT_THROW(doc().moveAnnotation(notAnAnnotation, 1, 1), HostError);
  const ObjHandle annot = redSquare({100, 100, 120, 120});
  // A NaN offset is refused even on a real annotation.
  EXPECT_THROW(doc().moveAnnotation(annot, std::nan(""), 1), HostError);
}

// --- the page as tiles ----------------------------------------------------------------------

using engine::AnnotationFootprint;
using engine::PixelBox;

// Each case gives the footprints before and after, plus the pixel box changedRegion must report.
// nullopt means nothing needs drawing again.
TEST(ChangedRegion, CoversWhatCameWentChangedOrMovedInOrder) {
  const AnnotationFootprint a{1, {0, 0, 10, 10}};
  const AnnotationFootprint b{2, {100, 100, 120, 110}};
  const AnnotationFootprint bMoved{3, {200, 50, 220, 60}};
  const AnnotationFootprint c{4, {40, 40, 50, 50}};
  const AnnotationFootprint nothing{5, {30, 30, 30, 40}};
  struct Case {
    const char* what;
    std::vector<AnnotationFootprint> before, after;
    std::optional<PixelBox> region;
  };
  // "one moved" gives the union of b (100,100)-(120,110) and bMoved (200,50)-(220,60), which is
  // (100,50)-(220,110). "two swapped" leaves a alone and covers b and c, giving (40,40)-(120,110).
  // nothing has zero width (30..30), so adding it yields no region.
  const Case cases[] = {
      {"nothing changed", {a, b}, {a, b}, std::nullopt},
      {"no annotations", {}, {}, std::nullopt},
      {"one added", {a}, {a, b}, b.box},
      {"one removed", {a, b, c}, {a, c}, b.box},
      {"one moved", {a, b}, {a, bMoved}, PixelBox{100, 50, 220, 110}},
      {"two swapped", {a, b, c}, {a, c, b}, PixelBox{40, 40, 120, 110}},
      {"an annotation listed twice, once removed", {a, a}, {a}, a.box},
      {"only one covering no pixels added", {a}, {a, nothing}, std::nullopt},
      {"all removed", {a, c}, {}, PixelBox{0, 0, 50, 50}},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(engine::changedRegion(each.before, each.after), each.region) << each.what;
  }
}

// Tiles are numbered row by row. A 600-pixel width gives ceil(600/256) = 3 columns, so index = row
// * 3 + column. (255,255)-(257,257) crosses the 256 boundary both ways and meets tiles 0, 1, 3 and
// 4. (590,290)-(700,400) lies in row 1, column 2, which is tile 5. A box starting at x 600, or one
// with x0 == x1, meets none. (-50,-50)-(600,300) meets all six.
TEST(ChangedRegion, TilesMeetingARegion) {
  struct Case {
    PixelBox region;
    std::vector<int> tiles;
  };
  // A 600 x 300 image in tiles of 256: three columns, two rows.
  const Case cases[] = {
      {{0, 0, 1, 1}, {0}},
      {{250, 10, 260, 20}, {0, 1}},
      {{255, 255, 257, 257}, {0, 1, 3, 4}},
      {{590, 290, 700, 400}, {5}},
      {{-50, -50, 600, 300}, {0, 1, 2, 3, 4, 5}},
      {{600, 0, 700, 10}, {}},
      {{10, 10, 10, 20}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::tilesMeeting(c.region, 600, 300, 256), c.tiles)
        << c.region.x0 << "," << c.region.y0;
  }
}

class PageTilesTest : public RenderTest {
 protected:
  // The tiles put together, pixel by pixel, against a drawing of the whole page made afresh.
  void expectTilesShowTheWholePage(int scale, const char* when) {
    // The tiles are fetched first, from whatever state the page is in. pageContentsChanged then
    // forces the whole image to be drawn afresh for comparison.
    const engine::PageTiles& tiles = doc().pageTiles(0, scale);
    doc().pageContentsChanged(0);
    const Decoded whole(doc().pageImage(0, scale).png);
    ASSERT_EQ(tiles.width, whole.width()) << when;
    ASSERT_EQ(tiles.height, whole.height()) << when;
    int differing = 0;
    // With 3 columns, index 7 is column 7 % 3 = 1 and row 7 / 3 = 2, so its tile starts at left
    // 256, top 512.
    for (int index = 0; index < tiles.columns * tiles.rows; ++index) {
      const Decoded tile(*tiles.tiles[static_cast<std::size_t>(index)]);
      const int left = index % tiles.columns * engine::PageTiles::kTileSize;
      const int top = index / tiles.columns * engine::PageTiles::kTileSize;
      // The loops run over the tile's own size, so edge tiles smaller than kTileSize are compared
      // only where they have pixels.
      for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
          const Rgb a = tile.at(x, y);
          const Rgb b = whole.at(left + x, top + y);
          // A pixel is counted once if any channel differs, since the bool adds as 0 or 1.
          differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
      }
    }
    EXPECT_EQ(differing, 0) << when << " at " << scale << "%";
  }

  // Which tiles are new strings since `before`.
  static std::vector<int> changedTiles(
      const std::vector<std::shared_ptr<const std::string>>& before, const engine::PageTiles& now) {
    std::vector<int> changed;
    // Pointers are compared, not contents. A tile is new if its shared_ptr differs or it lies past
    // the end of before.
    for (std::size_t i = 0; i < now.tiles.size(); ++i) {
      if (i >= before.size() || before[i] != now.tiles[i]) changed.push_back(static_cast<int>(i));
    }
    return changed;
  }
};

// Every rotation and scale runs through the same sequence of edits, with the tiles checked against
// a fresh whole drawing after each one.
TEST_F(PageTilesTest, AfterEachChangeTheTilesShowWhatAWholeDrawingShows) {
  for (const int rotate : {0, 90}) {
    for (const int scale : {100, 200}) {
      open({samples::textAt(72, 700, 11, "Cash and cash equivalents"), samples::kLetter,
            std::nullopt, rotate});
      expectTilesShowTheWholePage(scale, "at first");
      // Across the corner of four tiles at 100% on the upright page.
      const ObjHandle square = redSquare({250, 530, 262, 542});
      expectTilesShowTheWholePage(scale, "a mark added");
      // Moves the square 100 points right and 200 points down in page space, to
      // (350,330)-(362,342).
      doc().moveAnnotation(square, 100, -200);
      expectTilesShowTheWholePage(scale, "the mark moved");
      redSquare({72, 690, 140, 712});
      expectTilesShowTheWholePage(scale, "a mark over the text");
      doc().removeAnnotation(0, 0);
      expectTilesShowTheWholePage(scale, "the first mark removed");
    }
  }
}

// The PNG's colour type, from its header.
int colourTypeOf(const std::string& png) { return static_cast<unsigned char>(png.at(25)); }

// At 100% there are 3 x 4 tiles, numbered from the top left. The text at y 700 is pixel row 92, in
// tile 0. The square at (300,300)-(320,320) covers pixels 300..320 by 472..492, which is column 1,
// row 1, tile 4. Tile 11 is the bottom right corner.
TEST_F(PageTilesTest, EachTileHoldsItsPixelsInTheFewestSamples) {
  open({samples::textAt(72, 700, 11, "Cash and cash equivalents"), samples::kLetter, std::nullopt,
        0});
  redSquare({300, 300, 320, 320});
  const engine::PageTiles& tiles = doc().pageTiles(0, 100);
  // Tile 0 holds the black text, tile 4 the red square, tile 11 (bottom right) nothing.
  const auto& text = *tiles.tiles[0];
  const auto& red = *tiles.tiles[4];
  const auto& blank = *tiles.tiles[11];
  EXPECT_EQ(colourTypeOf(text), 0) << "grey";
  EXPECT_EQ(colourTypeOf(red), 2) << "RGB";
  EXPECT_EQ(colourTypeOf(blank), 3) << "a palette";
  EXPECT_LT(blank.size(), 200u) << "one white colour at one bit a pixel";
  const Decoded white(blank);
  EXPECT_TRUE(white.at(0, 0).isWhite());
  EXPECT_TRUE(white.at(white.width() - 1, white.height() - 1).isWhite());
  // The square's centre is pixel (310, 482) on the page. Tile 4 starts at (256, 256), so inside
  // the tile the centre is (54, 226).
  EXPECT_TRUE(Decoded(red).at(310 - 256, 792 - 310 - 256).isRed());
  // Every tile, put together, is what the page drawn whole shows.
  expectTilesShowTheWholePage(100, "text, a mark and a margin");
}

TEST_F(PageTilesTest, OnlyTilesWhosePixelsChangedAreNew) {
  open({samples::textAt(72, 700, 11, "Cash"), samples::kLetter, std::nullopt, 0});
  const auto first = doc().pageTiles(0, 100).tiles;
  EXPECT_EQ(first.size(), 12u) << "612 x 792 in tiles of 256: 3 x 4";
  // vector equality compares the shared pointers, so this requires the very same strings, not
  // equal copies.
  EXPECT_EQ(doc().pageTiles(0, 100).tiles, first) << "nothing changed";

  // 20 x 20 points at (100, 600)-(120, 620): pixels 100..120 x 172..192, tile 0 alone.
  const ObjHandle square = redSquare({100, 600, 120, 620});
  // marked is a copy of the PageTiles, so later calls cannot change what it holds.
  const auto marked = doc().pageTiles(0, 100);
  EXPECT_EQ(changedTiles(first, marked), std::vector<int>{0});

  // An entry that does not change how it looks draws the region again; no pixel differs.
  doc().dictPut(square, "T", doc().newName("Auditor"));
  EXPECT_EQ(doc().pageTiles(0, 100).tiles, marked.tiles);

  // Moved across the line between the first and second column.
  doc().moveAnnotation(square, 150, 0);
  EXPECT_EQ(changedTiles(marked.tiles, doc().pageTiles(0, 100)), (std::vector<int>{0, 1}));

  // Another scale or page content the engine changed: all of it anew.
  const auto moved = doc().pageTiles(0, 100).tiles;
  // At 200% the page is 1224 x 1584 pixels. That is ceil(1224/256) = 5 columns by ceil(1584/256) =
  // 7 rows, 35 tiles, and every one is new.
  EXPECT_EQ(changedTiles(moved, doc().pageTiles(0, 200)).size(), 35u);
  const auto atDouble = doc().pageTiles(0, 200).tiles;
  // No pageContentsChanged call precedes this. A content change made through the engine itself
  // must still renew all 35 tiles.
  doc().addTextLayer(0, {});
  EXPECT_EQ(changedTiles(atDouble, doc().pageTiles(0, 200)).size(), 35u);
}

}  // namespace
}  // namespace enginetest
