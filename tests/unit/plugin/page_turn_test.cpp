// Marks on pages stored turned. Every kind is placed on pages turned 0, 90, 180 and 270 degrees
// (and on turned pages whose crop box lies inside the media box), read back from the saved file
// and looked at in device space, as the user sees the page: each box as large as on an unturned
// page, where the click or the page's shown edges put it, its appearance turned so that it reads
// upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "calculator/calculator_engine.h"
#include "calculator/tape_printer.h"
#include "marks/cross_references.h"
#include "marks/legend.h"
#include "marks/review_notes.h"
#include "marks/sign_offs.h"
#include "marks/stamps.h"
#include "marks/tickmarks.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "tools/tool_state.h"

namespace {

using nlohmann::json;

struct TurnedPage {
  int rotate;
  bool cropped;
};

const std::vector<TurnedPage> kPages = {{0, false},   {90, false}, {180, false},
                                        {270, false}, {90, true},  {270, true}};

// A box in device pixels at zoom 100: x right, y down from the shown page's top-left corner.
struct DeviceBox {
  double left, top, right, bottom;
};

// What the user sees of a mark: its box, and where its form's x and y axes point on screen.
struct Seen {
  DeviceBox box;
  double xAxisX, xAxisY;  // the form's x axis, 100 units long, in device pixels
  double yAxisX, yAxisY;
};

constexpr AVDevCoord kTickX = 100, kTickY = 100;
constexpr AVDevCoord kStampX = 100, kStampY = 150;
constexpr AVDevCoord kNoteX = 100, kNoteY = 250;
constexpr AVDevCoord kSignOffX = 100, kSignOffY = 300;
constexpr AVDevCoord kXRefX = 300, kXRefY = 100;

class PageTurnTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    std::vector<samples::PageLayout> layouts;
    for (const TurnedPage& page : kPages) {
      layouts.push_back({samples::textAt(72, 700, 11, "Cash at bank 1,234.56"), samples::kLetter,
                         page.cropped ? std::optional(samples::kWorkpaperCropBox) : std::nullopt,
                         page.rotate});
    }
    const auto pdf = dir_ / "turned.pdf";
    samples::writePdf(pdf, layouts);
    OpenAndLoad(pdf);
  }

  // Every kind of mark on the page shown, as a user places them one after the other.
  void MarkEveryKind(int pageNum) {
    host_->showPage(View(), pageNum);
    selectedTick = 3;  // TB: 22 x 14
    toolState = ToolState::Tickmark;
    ASSERT_TRUE(host_->click(View(), kTickX, kTickY));
    stampSettings.stampIndex = 8;  // DRAFT: 44 x 16
    toolState = ToolState::Stamp;
    ASSERT_TRUE(host_->click(View(), kStampX, kStampY));
    std::strcpy(noteSettings.text, "Agree to ledger");
    toolState = ToolState::Note;
    ASSERT_TRUE(host_->click(View(), kNoteX, kNoteY));
    std::strcpy(signOffSettings.initials, "JD");
    toolState = ToolState::SignOff;
    ASSERT_TRUE(host_->click(View(), kSignOffX, kSignOffY));
    // To the clicked page itself: the return reference lands at its top right.
    xrefSettings.destPage = pageNum + 1;
    xrefSettings.twoWay = true;
    toolState = ToolState::CrossReference;
    ASSERT_TRUE(host_->click(View(), kXRefX, kXRefY));
    toolState = ToolState::None;
    PrintSignOffSummary();
    PrintTickmarkLegend();
    calculatorState.tape.count = 2;
    std::strcpy(calculatorState.tape.lines[0], "2 +");
    std::strcpy(calculatorState.tape.lines[1], "TOTAL = 5");
    PrintTapeToPage();
  }

  static double Number(const json& value) { return value.get<double>(); }

  // The mark as the user sees it on the page shown.
  Seen Look(const json& annot) const {
    const json& rect = annot.at("Rect");
    const auto device = [this](double h, double v) {
      return host_->pageToDevice(View(), {RealToFixed(h), RealToFixed(v)});
    };
    const AVDevPoint a = device(Number(rect[0]), Number(rect[1]));
    const AVDevPoint b = device(Number(rect[2]), Number(rect[3]));
    Seen seen{{static_cast<double>(std::min(a.x, b.x)), static_cast<double>(std::min(a.y, b.y)),
               static_cast<double>(std::max(a.x, b.x)), static_cast<double>(std::max(a.y, b.y))},
              0,
              0,
              0,
              0};
    std::vector<double> m = {1, 0, 0, 1, 0, 0};
    if (annot.contains("AP")) {
      const json& dict = annot.at("AP").at("N").at("dict");
      if (dict.contains("Matrix")) m = dict.at("Matrix").get<std::vector<double>>();
    }
    // Axes of 100 units from the rectangle's first corner.
    const double h = Number(rect[0]), v = Number(rect[1]);
    const AVDevPoint origin = device(h, v);
    const AVDevPoint x = device(h + 100 * m[0], v + 100 * m[1]);
    const AVDevPoint y = device(h + 100 * m[2], v + 100 * m[3]);
    seen.xAxisX = x.x - origin.x;
    seen.xAxisY = x.y - origin.y;
    seen.yAxisX = y.x - origin.x;
    seen.yAxisY = y.y - origin.y;
    return seen;
  }
};

void ExpectBox(const Seen& seen, DeviceBox expected) {
  // pageToDevice rounds to whole pixels.
  EXPECT_NEAR(seen.box.left, expected.left, 1);
  EXPECT_NEAR(seen.box.top, expected.top, 1);
  EXPECT_NEAR(seen.box.right, expected.right, 1);
  EXPECT_NEAR(seen.box.bottom, expected.bottom, 1);
}

// A box w x h whose bottom-left corner lies `lift` units below the click, as seen.
DeviceBox AtClick(AVDevCoord x, AVDevCoord y, int w, int h, int lift) {
  return {static_cast<double>(x), static_cast<double>(y + lift - h), static_cast<double>(x + w),
          static_cast<double>(y + lift)};
}

void ExpectUpright(const Seen& seen) {
  EXPECT_NEAR(seen.xAxisX, 100, 1);
  EXPECT_NEAR(seen.xAxisY, 0, 1);
  EXPECT_NEAR(seen.yAxisX, 0, 1);
  EXPECT_NEAR(seen.yAxisY, -100, 1);
}

TEST_F(PageTurnTest, EveryMarkSitsAsOnAnUnturnedPageAndReadsUpright) {
  for (int pageNum = 0; pageNum < static_cast<int>(kPages.size()); ++pageNum) {
    MarkEveryKind(pageNum);
  }
  EXPECT_EQ(host_->pagesHeld(), 0);
  const json dump = SaveAndDump();
  for (int pageNum = 0; pageNum < static_cast<int>(kPages.size()); ++pageNum) {
    const TurnedPage& page = kPages[pageNum];
    SCOPED_TRACE("page turned " + std::to_string(page.rotate) + (page.cropped ? ", cropped" : ""));
    host_->showPage(View(), pageNum);
    const auto shown = host_->shownPage(View());
    const double W = shown.width, H = shown.height;
    const json& annots = Annots(dump, pageNum);
    ASSERT_EQ(annots.size(), 16u);

    struct Expected {
      const char* what;
      DeviceBox box;
      std::vector<int> form;  // the form's own box, as on an unturned page; empty for a link
    };
    const Expected expected[] = {
        {"tick", AtClick(kTickX, kTickY, 22, 14, 2), {28, 14}},
        {"stamp", AtClick(kStampX, kStampY, 44, 16, 2), {44, 16}},
        {"note", AtClick(kNoteX, kNoteY, 160, 36, 4), {160, 36}},
        {"sign-off", AtClick(kSignOffX, kSignOffY, 88, 14, 2), {88, 14}},
        {"cross-reference", AtClick(kXRefX, kXRefY, 36, 14, 2), {36, 14}},
        {"forward link", AtClick(kXRefX, kXRefY, 36, 14, 2), {}},
        {"return reference", {W - 72, 42, W - 36, 56}, {36, 14}},
        {"back link", {W - 72, 42, W - 36, 56}, {}},
        {"summary heading", {W - 200, 23, W - 20, 36}, {180, 13}},
        {"preparer", {W - 200, 37, W - 20, 49}, {180, 12}},
        {"reviewer", {W - 200, 50, W - 20, 62}, {180, 12}},
        {"partner", {W - 200, 63, W - 20, 75}, {180, 12}},
        {"legend heading", {36, H - 154, 256, H - 140}, {220, 14}},
        {"legend TB", {36, H - 140, 276, H - 128}, {240, 12}},
        {"legend DRAFT", {36, H - 128, 276, H - 116}, {240, 12}},
        {"tape", {40, 48, 300, 98}, {260, 50}},
    };
    // In the page's list in the order they were placed.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const Expected& e = expected[i];
      const json& annot = annots[i];
      SCOPED_TRACE(e.what);
      const Seen seen = Look(annot);
      ExpectBox(seen, e.box);
      if (e.form.empty()) {
        EXPECT_EQ(annot.at("Subtype"), "/Link");
        continue;
      }
      const json& dict = annot.at("AP").at("N").at("dict");
      EXPECT_EQ(dict.at("BBox"), json::array({0, 0, e.form[0], e.form[1]}));
      EXPECT_EQ(dict.contains("Matrix"), page.rotate != 0);
      ExpectUpright(seen);
    }
  }
}

// A click on no word highlights a 36 x 11 box around itself as the user sees the page, its
// corners named as seen, so that viewers draw it lying along the shown line.
TEST_F(PageTurnTest, AHighlightThatHitsNoWordLiesAsThePageReads) {
  constexpr AVDevCoord kX = 300, kY = 300;
  toolState = ToolState::Highlight;
  for (int pageNum = 0; pageNum < static_cast<int>(kPages.size()); ++pageNum) {
    host_->showPage(View(), pageNum);
    ASSERT_TRUE(host_->click(View(), kX, kY));
  }
  const json dump = SaveAndDump();
  for (int pageNum = 0; pageNum < static_cast<int>(kPages.size()); ++pageNum) {
    const TurnedPage& page = kPages[pageNum];
    SCOPED_TRACE("page turned " + std::to_string(page.rotate) + (page.cropped ? ", cropped" : ""));
    host_->showPage(View(), pageNum);
    const json& annots = Annots(dump, pageNum);
    ASSERT_EQ(annots.size(), 1u);
    ExpectBox(Look(annots[0]), {kX - 18, kY - 5.5, kX + 18, kY + 5.5});
    const json& quad = annots[0].at("QuadPoints");
    ASSERT_EQ(quad.size(), 8u);
    const double seen[4][2] = {
        {kX - 18, kY - 5.5}, {kX + 18, kY - 5.5}, {kX - 18, kY + 5.5}, {kX + 18, kY + 5.5}};
    for (int corner = 0; corner < 4; ++corner) {
      SCOPED_TRACE("corner " + std::to_string(corner));
      const AVDevPoint at = host_->pageToDevice(
          View(),
          {RealToFixed(Number(quad[2 * corner])), RealToFixed(Number(quad[2 * corner + 1]))});
      EXPECT_NEAR(at.x, seen[corner][0], 1);
      EXPECT_NEAR(at.y, seen[corner][1], 1);
    }
  }
  EXPECT_EQ(host_->pagesHeld(), 0);
}

}  // namespace
