#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pdf_fixture.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

using testing::PageLayout;

// Page 0 plain letter, page 1 the same rotated 90, page 2 cropped inside the media box, page 3
// with a crop box reaching outside the media box (the shown box is their intersection).
const std::vector<PageLayout> kPages = {
    {},
    testing::rotatedPage(90),
    testing::croppedPage({50, 100, 350, 500}),
    testing::croppedPage({-50, -50, 300, 300}),
};

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::scratchDir() / "pages.pdf";
    testing::writePdf(path_, kPages);
    doc_ = host_.openDocument(path_);
    view_ = host_.pageView(doc_);
  }

  Host host_;
  std::filesystem::path path_;
  AVDoc doc_ = nullptr;
  AVPageView view_ = nullptr;
};

double toPoints(ASFixed value) { return FixedToReal(value); }

TEST_F(PageViewTest, DevicePointsMapToPageSpaceWithRotationCropAndZoom) {
  struct Case {
    int page;
    int zoom;
    AVDevCoord x, y;
    double h, v;  // the page-space point expected
  };
  const Case cases[] = {
      {0, 100, 0, 0, 0, 792},
      {0, 100, 100, 200, 100, 592},
      {0, 200, 200, 400, 100, 592},
      {0, 200, 1224, 1584, 612, 0},
      // Rotated 90: the user-space origin is the shown top-left corner, x runs down.
      {1, 100, 0, 0, 0, 0},
      {1, 100, 100, 50, 50, 100},
      {1, 200, 200, 100, 50, 100},
      {1, 100, 792, 612, 612, 792},
      {2, 100, 0, 0, 50, 500},
      {2, 100, 10, 20, 60, 480},
      {2, 200, 20, 40, 60, 480},
      {2, 100, 300, 400, 350, 100},
      {3, 100, 0, 0, 0, 300},
      {3, 100, 300, 300, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " zoom " + std::to_string(c.zoom) + " at " +
                 std::to_string(c.x) + "," + std::to_string(c.y));
    host_.showPage(view_, c.page);
    host_.setZoom(view_, c.zoom);
    const ASFixedPoint point = host_.deviceToPage(view_, c.x, c.y);
    EXPECT_NEAR(toPoints(point.h), c.h, 1e-3);
    EXPECT_NEAR(toPoints(point.v), c.v, 1e-3);

    ASFixedPoint throughTable{};
    Host::acroViewTable().AVPageViewDevicePointToPage(view_, c.x, c.y, &throughTable);
    EXPECT_EQ(throughTable.h, point.h);
    EXPECT_EQ(throughTable.v, point.v);

    const AVDevPoint back = host_.pageToDevice(view_, point);
    EXPECT_EQ(back.x, c.x);
    EXPECT_EQ(back.y, c.y);
  }
}

TEST_F(PageViewTest, EveryDevicePointSurvivesTheRoundTripOnEveryPageAndZoom) {
  for (int page = 0; page < static_cast<int>(kPages.size()); ++page) {
    host_.showPage(view_, page);
    for (int zoom : {100, 200, 150, 33}) {
      host_.setZoom(view_, zoom);
      for (AVDevCoord x : std::initializer_list<AVDevCoord>{0, 1, 37, 299, 500}) {
        for (AVDevCoord y : std::initializer_list<AVDevCoord>{0, 3, 111, 299, 611}) {
          const AVDevPoint back = host_.pageToDevice(view_, host_.deviceToPage(view_, x, y));
          EXPECT_EQ(back.x, x) << page << " " << zoom << " " << x << "," << y;
          EXPECT_EQ(back.y, y) << page << " " << zoom << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(PageViewTest, TheViewShowsPageOneAtZoom100UntilToldOtherwise) {
  EXPECT_EQ(host_.activeDocument(), doc_);
  EXPECT_EQ(host_.currentPage(view_), 0);
  EXPECT_EQ(host_.zoom(view_), 100);
  host_.showPage(view_, 2);
  EXPECT_EQ(Host::acroViewTable().AVPageViewGetPageNum(view_), 2);
  EXPECT_EQ(Host::acroViewTable().AVPageViewGetAVDoc(view_), doc_);
  EXPECT_EQ(Host::acroViewTable().AVDocGetPageView(doc_), view_);
}

TEST_F(PageViewTest, PagesAndZoomsOutOfRangeAreRefusedAndChangeNothing) {
  host_.showPage(view_, 1);
  host_.setZoom(view_, 200);
  for (int page : {-1, 4, 1000}) EXPECT_THROW(host_.showPage(view_, page), HostError) << page;
  for (int zoom : {0, -100, 6401}) EXPECT_THROW(host_.setZoom(view_, zoom), HostError) << zoom;
  EXPECT_EQ(host_.currentPage(view_), 1);
  EXPECT_EQ(host_.zoom(view_), 200);
}

TEST_F(PageViewTest, DrawNowOnlyCountsRedraws) {
  EXPECT_EQ(host_.redrawCount(view_), 0);
  for (int i = 0; i < 1000; ++i) Host::acroViewTable().AVPageViewDrawNow(view_);
  EXPECT_EQ(host_.redrawCount(view_), 1000);
}

TEST_F(PageViewTest, ADragEndsWhereTheFrontEndSaysOrWhereItBegan) {
  const auto& av = Host::acroViewTable();
  host_.answerNextDrag({50, 20});
  host_.answerNextDrag({300, 400});
  struct Case {
    AVDevCoord x, y;
    AVDevRect expected;
  };
  const Case cases[] = {
      {100, 80, {50, 20, 100, 80}},  // dragged up and left: still left <= right, top <= bottom
      {10, 10, {10, 10, 300, 400}},
      {70, 90, {70, 90, 70, 90}},  // nothing queued: a click, not a drag
  };
  for (const Case& c : cases) {
    AVDevRect rect{};
    av.AVPageViewDragRect(view_, c.x, c.y, &rect);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
  }
}

TEST_F(PageViewTest, ForeignViewsAndDocumentsRaise) {
  int notAView = 0;
  auto* foreignView = reinterpret_cast<AVPageView>(&notAView);
  auto* foreignDoc = reinterpret_cast<AVDoc>(&notAView);
  const auto& av = Host::acroViewTable();
  ASFixedPoint point{};
  EXPECT_THROW(av.AVPageViewDevicePointToPage(foreignView, 0, 0, &point), HostError);
  EXPECT_THROW(av.AVPageViewDevicePointToPage(nullptr, 0, 0, &point), HostError);
  EXPECT_THROW(av.AVPageViewDrawNow(foreignView), HostError);
  EXPECT_THROW(av.AVDocGetPDDoc(foreignDoc), HostError);
  EXPECT_THROW(av.AVDocGetPageView(nullptr), HostError);
  EXPECT_THROW(host_.click(foreignView, 0, 0), HostError);
  host_.closeDocument(doc_);
  EXPECT_THROW(av.AVPageViewGetPageNum(view_), HostError);  // closed with its document
  EXPECT_EQ(av.AVAppGetActiveDoc(), nullptr);
}

// Points that 16.16 page coordinates or 16-bit device coordinates cannot hold are refused, never
// moved to the end of the range: a page far off the origin, a page wider than 32,767 points, a
// page point out of the device's reach at a high zoom.
TEST(PageViewLimits, PointsBeyondTheCoordinatesAreRefused) {
  testing::PageLayout far;
  far.mediaBox = {40000, 40000, 40612, 40792};
  testing::PageLayout wide;
  wide.mediaBox = {0, 0, 70000, 792};
  const auto path = testing::scratchDir() / "limits.pdf";
  testing::writePdf(path, {far, wide});
  Host host;
  const AVDoc doc = host.openDocument(path);
  const AVPageView view = host.pageView(doc);
  const auto& av = Host::acroViewTable();
  ASFixedPoint point{};
  EXPECT_THROW(av.AVPageViewDevicePointToPage(view, 10, 10, &point), HostError);
  EXPECT_THROW(host.click(view, 10, 10), HostError);

  host.showPage(view, 1);
  EXPECT_EQ(host.deviceToPage(view, 32767, 10).h, Int16ToFixed(32767));  // still fits
  EXPECT_NO_THROW(host.click(view, 32767, 10));
  host.setZoom(view, 6400);
  const ASFixedPoint reachable{Int16ToFixed(500), Int16ToFixed(791)};
  EXPECT_EQ(host.pageToDevice(view, reachable).x, 32000);
  EXPECT_THROW(host.pageToDevice(view, {Int16ToFixed(546), Int16ToFixed(676)}), HostError);
}

// The largest zoom keeps the whole shown page in 16-bit device space and its image within the
// pixels asked for, never more than the engine draws (120 million: 4200 x 600 points at 689% is
// 119.7 million).
TEST(PageViewLimits, TheLargestZoomShowsTheWholePage) {
  testing::PageLayout wide;
  wide.mediaBox = {0, 0, 4200, 600};  // the image limits it first
  testing::PageLayout tall;
  tall.mediaBox = {0, 0, 600, 20000};  // device space limits it first
  testing::PageLayout tiny;
  tiny.mediaBox = {0, 0, 10, 10};
  const auto path = testing::scratchDir() / "largest_zoom.pdf";
  testing::writePdf(path, {wide, tall, tiny});
  Host host;
  const AVPageView view = host.pageView(host.openDocument(path));
  struct Case {
    int page;
    double mostPixels;
    int largest;
  };
  const Case cases[] = {
      {0, 1e12, 689},             // the engine's limit
      {0, 32e6, 356},             // 14,953 x 2,137 pixels
      {1, 1e12, 163},             // 16-bit device space
      {1, 1e6, 28},               // 169 x 5,601 pixels
      {2, 1e12, Host::kMaxZoom},  // the zoom's own limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    host.showPage(view, c.page);
    host.setZoom(view, 100);
    EXPECT_EQ(host.largestZoom(view, c.mostPixels), c.largest);
    host.setZoom(view, c.largest);
    EXPECT_NO_THROW(host.shownPage(view));
    EXPECT_EQ(host.zoom(view), c.largest) << "the zoom is the caller's to keep to";
  }
  host.showPage(view, 1);
  host.setZoom(view, 164);
  EXPECT_THROW(host.shownPage(view), HostError);
}

// A page's turn as the host reports it, shows it, maps clicks on it and draws it: /Rotate from
// the page or, when the page has none, from the page tree; whole multiples of 90 modulo 360; any
// other value no turn at all.
class PageTurnTest : public ::testing::Test {
 protected:
  struct Case {
    const char* entry;  // the page's /Rotate as written; empty: none, the tree's 270 inherited
    int turn;
  };
  static constexpr Case kCases[] = {
      {"0", 0},     {"90", 90},  {"180", 180}, {"270", 270},       {"-90", 270},
      {"450", 90},  {"-720", 0}, {"90.0", 90}, {"45", 0},          {"90.5", 0},
      {"/East", 0}, {"[90]", 0}, {"", 270},    {"99999999990", 0},
  };

  void SetUp() override {
    std::vector<PageLayout> pages;
    for (const Case& c : kCases) {
      PageLayout page;
      page.rotateEntry = c.entry;
      pages.push_back(page);
    }
    const auto path = testing::scratchDir() / "turns.pdf";
    testing::writePdf(path, pages, "/Rotate 270");
    doc_ = host_.openDocument(path);
    view_ = host_.pageView(doc_);
  }

  Host host_;
  AVDoc doc_ = nullptr;
  AVPageView view_ = nullptr;
};

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& png) {
  const auto at = [&png](std::size_t i) {
    return (static_cast<unsigned char>(png[i]) << 24) |
           (static_cast<unsigned char>(png[i + 1]) << 16) |
           (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
  };
  return {static_cast<int>(at(16)), static_cast<int>(at(20))};
}

TEST_F(PageTurnTest, TheTurnReportedIsTheTurnShownClickedAndDrawn) {
  const PDModelTable& pd = Host::pdModelTable();
  const PDDoc pdDoc = Host::acroViewTable().AVDocGetPDDoc(doc_);
  for (int pageNum = 0; pageNum < static_cast<int>(std::size(kCases)); ++pageNum) {
    const Case& c = kCases[pageNum];
    SCOPED_TRACE(std::string("/Rotate ") + (c.entry[0] ? c.entry : "inherited"));
    const PDPage page = pd.PDDocAcquirePage(pdDoc, pageNum);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pd.PDPageGetRotate(page), c.turn);
    pd.PDPageRelease(page);

    host_.showPage(view_, pageNum);
    const Host::ShownPage shown = host_.shownPage(view_);
    EXPECT_EQ(shown.rotation, c.turn);
    const bool sideways = c.turn == 90 || c.turn == 270;
    EXPECT_EQ(shown.width, sideways ? 792 : 612);
    EXPECT_EQ(shown.height, sideways ? 612 : 792);
    const Host::PageTiles tiles = host_.pageTiles(view_, 50);
    EXPECT_EQ(std::make_pair(tiles.width, tiles.height),
              sideways ? std::make_pair(396, 306) : std::make_pair(306, 396));
    // Two by two tiles of 256 pixels; those at the right and bottom edges smaller.
    ASSERT_EQ(tiles.tiles.size(), 4u);
    EXPECT_EQ(pngSize(*tiles.tiles[0]), std::make_pair(256, 256));
    EXPECT_EQ(pngSize(*tiles.tiles[3]),
              sideways ? std::make_pair(140, 50) : std::make_pair(50, 140));

    // The shown top-left corner is the page's corner that the turn brings there.
    const ASFixedPoint topLeft = host_.deviceToPage(view_, 0, 0);
    const std::pair<double, double> expected = c.turn == 0     ? std::make_pair(0.0, 792.0)
                                               : c.turn == 90  ? std::make_pair(0.0, 0.0)
                                               : c.turn == 180 ? std::make_pair(612.0, 0.0)
                                                               : std::make_pair(612.0, 792.0);
    EXPECT_NEAR(toPoints(topLeft.h), expected.first, 1e-3);
    EXPECT_NEAR(toPoints(topLeft.v), expected.second, 1e-3);
  }
}

}  // namespace
}  // namespace viewer
