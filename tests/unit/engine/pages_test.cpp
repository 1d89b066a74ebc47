// Page counts that lie, pages that cannot be loaded, and how pages are shown.
#include <climits>
#include <functional>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::Point;

class PagesTest : public ScratchTest {};

TEST_F(PagesTest, PagesOutsideTheDocumentAreNull) {
  const auto path = file("workpaper.pdf");
  samples::writeSampleWorkpaper(path);
  Document doc = Document::open(path);
  ASSERT_EQ(doc.pageCount(), samples::kWorkpaperPages);
  EXPECT_NE(doc.pageObject(0), nullptr);
  EXPECT_NE(doc.pageObject(samples::kWorkpaperPages - 1), nullptr);
  for (int outside : {-1, samples::kWorkpaperPages, INT_MAX, INT_MIN}) {
    EXPECT_EQ(doc.pageObject(outside), nullptr) << outside;
    EXPECT_THROW(doc.pageGeometry(outside), HostError) << outside;
    EXPECT_THROW(doc.words(outside), HostError) << outside;
    EXPECT_THROW(doc.annotationCount(outside), HostError) << outside;
  }
}

TEST_F(PagesTest, PageTreeClaimingTwoBillionPagesIsTakenAtItsWordOnly) {
  const auto path = file("claims.pdf");
  samples::writePageCountClaim(path, INT_MAX);
  Document doc = Document::open(path);
  EXPECT_EQ(doc.pageCount(), INT_MAX);
  EXPECT_NE(doc.pageObject(0), nullptr);
  EXPECT_EQ(doc.pageObject(1), nullptr);
  EXPECT_EQ(doc.pageObject(INT_MAX - 1), nullptr);
  EXPECT_THROW(doc.pageGeometry(INT_MAX - 1), HostError);
  EXPECT_THROW(doc.words(1), HostError);
  EXPECT_FALSE(doc.words(0).empty());
}

TEST_F(PagesTest, BrokenPageTreeEntryIsAPageThatCannotBeLoaded) {
  const auto path = file("broken.pdf");
  samples::writeBrokenPageTree(path);
  Document doc = Document::open(path);
  ASSERT_EQ(doc.pageCount(), 2);
  EXPECT_NE(doc.pageObject(0), nullptr);
  EXPECT_EQ(doc.pageObject(1), nullptr);
  try {
    doc.createAnnotation(1, "FreeText", {0, 0, 10, 10});
    FAIL();
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("Page 2"), std::string::npos) << error.what();
  }
}

struct ShownPage {
  std::string name;
  samples::PageLayout layout;
  engine::Rect box;
  double width;
  double height;
  // User-space points and where they are shown.
  std::vector<std::pair<Point, Point>> shownAt;
};

std::ostream& operator<<(std::ostream& out, const ShownPage& page) { return out << page.name; }

class PageGeometryTest : public ScratchTest, public ::testing::WithParamInterface<ShownPage> {};

TEST_P(PageGeometryTest, BoxIsTheVisibleCropBoxAndDisplayStartsAtItsTopLeft) {
  const auto path = file("page.pdf");
  samples::writePdf(path, {&GetParam().layout, 1});
  Document doc = Document::open(path);
  const engine::PageGeometry geometry = doc.pageGeometry(0);
  EXPECT_DOUBLE_EQ(geometry.box.x0, GetParam().box.x0);
  EXPECT_DOUBLE_EQ(geometry.box.y0, GetParam().box.y0);
  EXPECT_DOUBLE_EQ(geometry.box.x1, GetParam().box.x1);
  EXPECT_DOUBLE_EQ(geometry.box.y1, GetParam().box.y1);
  EXPECT_DOUBLE_EQ(geometry.width, GetParam().width);
  EXPECT_DOUBLE_EQ(geometry.height, GetParam().height);
  for (const auto& [user, shown] : GetParam().shownAt) {
    EXPECT_TRUE(near(geometry.toDisplay.apply(user), shown));
    EXPECT_TRUE(near(geometry.toDisplay.inverse().apply(shown), user));
  }
}

// GCC 12 at -O3 warns falsely (-Wmaybe-uninitialized) about the cases' strings inside the code
// GoogleTest generates for these cases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
INSTANTIATE_TEST_SUITE_P(
    Pages, PageGeometryTest,
    ::testing::Values(
        ShownPage{"plain",
                  {},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{0, 792}, {0, 0}}, {{612, 0}, {612, 792}}, {{72, 700}, {72, 92}}}},
        ShownPage{"rotated90",
                  {"", samples::kLetter, std::nullopt, 90},
                  {0, 0, 612, 792},
                  792,
                  612,
                  {{{0, 0}, {0, 0}}, {{0, 792}, {792, 0}}, {{612, 792}, {792, 612}}}},
        ShownPage{"rotated180",
                  {"", samples::kLetter, std::nullopt, 180},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{612, 0}, {0, 0}}, {{0, 792}, {612, 792}}}},
        ShownPage{"rotated270",
                  {"", samples::kLetter, std::nullopt, 270},
                  {0, 0, 612, 792},
                  792,
                  612,
                  {{{612, 792}, {0, 0}}, {{612, 0}, {792, 0}}}},
        ShownPage{"cropped",
                  {"", samples::kLetter, samples::kWorkpaperCropBox, 0},
                  {36, 72, 540, 720},
                  504,
                  648,
                  {{{36, 720}, {0, 0}}, {{540, 72}, {504, 648}}}},
        ShownPage{"croppedAndRotated",
                  {"", samples::kLetter, samples::kWorkpaperCropBox, 90},
                  {36, 72, 540, 720},
                  648,
                  504,
                  {{{36, 72}, {0, 0}}, {{540, 720}, {648, 504}}}},
        ShownPage{"cropBoxBeyondMediaBox",
                  {"", samples::kLetter, samples::Box{-50, -50, 700, 900}, 0},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{0, 792}, {0, 0}}}},
        ShownPage{"mediaBoxAwayFromOrigin",
                  {"", samples::Box{100, 200, 400, 600}, std::nullopt, 0},
                  {100, 200, 400, 600},
                  300,
                  400,
                  {{{100, 600}, {0, 0}}, {{400, 200}, {300, 400}}}},
        // A user unit of 0 or less would shrink the page to a point: it counts as 1.
        ShownPage{"userUnitZero",
                  {"", samples::kLetter, std::nullopt, 90, 0.0},
                  {0, 0, 612, 792},
                  792,
                  612,
                  {{{0, 0}, {0, 0}}, {{0, 792}, {792, 0}}, {{612, 792}, {792, 612}}}},
        ShownPage{"userUnitNegative",
                  {"", samples::kLetter, std::nullopt, 0, -2.0},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{0, 792}, {0, 0}}, {{612, 0}, {612, 792}}}},
        ShownPage{"userUnitTwo",
                  {"", samples::kLetter, std::nullopt, 0, 2.0},
                  {0, 0, 612, 792},
                  1224,
                  1584,
                  {{{0, 792}, {0, 0}}, {{612, 0}, {1224, 1584}}}}),
    [](const auto& instance) { return instance.param.name; });
#pragma GCC diagnostic pop

}  // namespace
}  // namespace enginetest
