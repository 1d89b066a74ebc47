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

struct Rgb {
  int r, g, b;
  bool isRed() const { return r > 150 && g < 100 && b < 100; }
  bool isWhite() const { return r > 240 && g > 240 && b > 240; }
};

// Decodes the PNG with MuPDF: an independent path from the one that drew it.
class Decoded {
 public:
  explicit Decoded(const std::string& png) : ctx_(fz_new_context(nullptr, nullptr, 0)) {
    fz_buffer* buffer = fz_new_buffer_from_copied_data(
        ctx_, reinterpret_cast<const unsigned char*>(png.data()), png.size());
    fz_image* image = fz_new_image_from_buffer(ctx_, buffer);
    pixmap_ = fz_get_pixmap_from_image(ctx_, image, nullptr, nullptr, nullptr, nullptr);
    fz_drop_image(ctx_, image);
    fz_drop_buffer(ctx_, buffer);
  }
  ~Decoded() {
    fz_drop_pixmap(ctx_, pixmap_);
    fz_drop_context(ctx_);
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  int width() const { return fz_pixmap_width(ctx_, pixmap_); }
  int height() const { return fz_pixmap_height(ctx_, pixmap_); }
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
  void open(const samples::PageLayout& layout) {
    path_ = file("page.pdf");
    samples::writePdf(path_, {&layout, 1});
    doc_.emplace(Document::open(path_));
  }
  Document& doc() { return *doc_; }

  // A square annotation filled red by its own appearance, on the page's list.
  ObjHandle redSquare(const engine::Rect& rect) {
    const ObjHandle annot = doc().createAnnotation(0, "Square", rect);
    const std::string content = "1 0 0 rg 0 0 20 20 re f";
    const ObjHandle form = doc().newDict(4);
    doc().dictPut(form, "Subtype", doc().newName("Form"));
    const ObjHandle bbox = doc().newArray(4);
    for (int i = 0; i < 4; ++i) doc().arrayPut(bbox, i, doc().newInteger(i < 2 ? 0 : 20));
    doc().dictPut(form, "BBox", bbox);
    const ObjHandle ap = doc().newDict(1);
    doc().dictPut(ap, "N", doc().newStream(form, {content.data(), content.size()}));
    doc().dictPut(annot, "AP", ap);
    doc().addAnnotation(0, -2, annot);
    return annot;
  }

  std::filesystem::path path_;
  std::optional<Document> doc_;
};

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
  redSquare({300, 400, 320, 420});
  const auto geometry = doc().pageGeometry(0);
  const engine::Point centre = geometry.toDisplay.apply({310, 410});
  const Decoded decoded(doc().pageImage(0, 200).png);
  EXPECT_TRUE(decoded.at(static_cast<int>(centre.x * 2), static_cast<int>(centre.y * 2)).isRed());
  EXPECT_TRUE(
      decoded.at(static_cast<int>(centre.x * 2) + 30, static_cast<int>(centre.y * 2)).isWhite());
}

TEST_F(RenderTest, ImageIsKeptUntilThePageContentChanges) {
  open({});
  const std::string blank = doc().pageImage(0, 100).png;
  redSquare({100, 100, 120, 120});
  EXPECT_EQ(doc().pageImage(0, 100).png, blank) << "the host had not said the page changed";
  doc().pageContentsChanged(0);
  const Decoded decoded(doc().pageImage(0, 100).png);
  EXPECT_TRUE(decoded.at(110, 792 - 110).isRed());
  // Another scale is drawn anew.
  EXPECT_TRUE(Decoded(doc().pageImage(0, 300).png).at(330, 3 * (792 - 110)).isRed());
}

TEST_F(RenderTest, MovedAnnotationTakesItsAppearanceAlong) {
  open({});
  const ObjHandle annot = redSquare({100, 100, 120, 120});
  const ObjHandle quads = doc().newArray(8);
  for (int i = 0; i < 8; ++i) doc().arrayPut(quads, i, doc().newReal(i % 2 == 0 ? 100 : 120));
  doc().dictPut(annot, "QuadPoints", quads);

  doc().moveAnnotation(annot, 200, -50.5);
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
  EXPECT_TRUE(decoded.at(310, 792 - 60).isRed());
  EXPECT_TRUE(decoded.at(110, 792 - 110).isWhite());

  // Written and read back by qpdf, the move is in the file.
  const auto saved = file("moved.pdf");
  doc().saveAs(saved);
  const QpdfObjects objects(saved);
  const auto& annots = objects.resolve(objects.page(0)["/Annots"]);
  const auto& rect = objects.resolve(annots[0])["/Rect"];
  EXPECT_DOUBLE_EQ(rect[0].get<double>(), 300);
  EXPECT_DOUBLE_EQ(rect[1].get<double>(), 49.5);
}

TEST_F(RenderTest, RefusesWhatCannotBeDrawn) {
  open({});
  for (int scale : {0, -100, Document::kMaxScalePercent + 1}) {
    EXPECT_THROW(doc().pageImage(0, scale), HostError) << scale;
  }
  EXPECT_THROW(doc().pageImage(1, 100), HostError);
  EXPECT_THROW(doc().pageImage(-1, 100), HostError);
  // 25600% of a letter page would be gigabytes.
  EXPECT_THROW(doc().pageImage(0, Document::kMaxScalePercent), HostError);
  const ObjHandle notAnAnnotation = doc().newInteger(1);
  EXPECT_THROW(doc().moveAnnotation(notAnAnnotation, 1, 1), HostError);
  const ObjHandle annot = redSquare({100, 100, 120, 120});
  EXPECT_THROW(doc().moveAnnotation(annot, std::nan(""), 1), HostError);
}

}  // namespace
}  // namespace enginetest
