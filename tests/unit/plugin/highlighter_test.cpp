// The highlighter on the markup sample: which word a click takes, and the Highlight annotation
// written over it, read back from the saved file by an independent reader.
#include "marks/highlighter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "marks/word_hit.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "tools/tool_state.h"

namespace {

using nlohmann::json;

// A word as the host's own word finder gives it, read without the plug-in.
struct HostWord {
  std::string text;
  std::vector<ASFixedQuad> quads;
};

// Words are read through the host's PDModel table, not the plug-in, so the expected quads do not
// depend on the plug-in's own word code. The finder is destroyed before returning, so nothing is
// left held.
std::vector<HostWord> HostWords(AVDoc doc, int pageNum) {
  const PDModelTable& pdModel = viewer::Host::pdModelTable();
  const PDWordFinder finder = pdModel.PDDocCreateWordFinder(
      viewer::Host::acroViewTable().AVDocGetPDDoc(doc), nullptr, nullptr, nullptr, 0, 0, nullptr);
  std::vector<HostWord> words;
  pdModel.PDWordFinderEnumWords(
      finder, pageNum,
      [](PDWordFinder, PDWord word, std::int32_t, void* data) -> ASBool {
        const PDModelTable& table = viewer::Host::pdModelTable();
        HostWord read;
        // Longer words are cut to 79 characters. The longest word used here, at 34 letters, fits.
        char text[80];
        table.PDWordGetString(word, text, sizeof text);
        read.text = text;
        read.quads.resize(static_cast<std::size_t>(table.PDWordGetNumQuads(word)));
        for (std::size_t i = 0; i < read.quads.size(); ++i) {
          table.PDWordGetNthQuad(word, static_cast<std::int32_t>(i), &read.quads[i]);
        }
        static_cast<std::vector<HostWord>*>(data)->push_back(read);
        return true;
      },
      &words);
  pdModel.PDWordFinderDestroy(finder);
  return words;
}

// 1.0 in 16.16 fixed point.
constexpr ASFixed kUnit = 0x10000;

// Rounds to the nearest fixed unit. For example, Fixed(2.01) = lround(131727.36) = 131727, which
// is 655 units past 2 * kUnit = 131072.
ASFixed Fixed(double value) { return static_cast<ASFixed>(std::lround(value * kUnit)); }
double Real(ASFixed value) { return value / 65536.0; }

// QuadPoints as written: every quad top-left, top-right, bottom-left, bottom-right.
std::vector<double> QuadPointsOf(const std::vector<ASFixedQuad>& quads) {
  std::vector<double> points;
  for (const ASFixedQuad& q : quads) {
    // Corner order per quad is tl, tr, bl, br, with h before v, giving eight numbers per quad.
    for (const ASFixedPoint& corner : {q.tl, q.tr, q.bl, q.br}) {
      points.push_back(Real(corner.h));
      points.push_back(Real(corner.v));
    }
  }
  return points;
}

// Takes flat h,v pairs and answers {min h, min v, max h, max v}, the order of a Rect. It needs at
// least one point.
std::vector<double> BoundsOf(const std::vector<double>& points) {
  std::vector<double> hs, vs;
  for (std::size_t i = 0; i < points.size(); i += 2) {
    hs.push_back(points[i]);
    vs.push_back(points[i + 1]);
  }
  return {*std::min_element(hs.begin(), hs.end()), *std::min_element(vs.begin(), vs.end()),
          *std::max_element(hs.begin(), hs.end()), *std::max_element(vs.begin(), vs.end())};
}

std::vector<double> Numbers(const json& array) {
  std::vector<double> values;
  for (const json& value : array) values.push_back(value.get<double>());
  return values;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
  // A size mismatch stops this helper before indexing. Later per-number mismatches are reported
  // with their position.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "at " << i;
}

class HighlighterTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenAndLoad(MarkupSamplePath());
    // Every test starts with the highlighter armed.
    toolState = ToolState::Highlight;
  }

  const HostWord& Word(const std::string& text, int pageNum = samples::kMarkupWordsPage) {
    // Words are re-read on each call, and the returned reference is into words_, which the next
    // call replaces. Callers that keep a word copy it.
    words_ = HostWords(doc_, pageNum);
    const auto found = std::find_if(words_.begin(), words_.end(),
                                    [&](const HostWord& w) { return w.text == text; });
    if (found == words_.end()) throw std::runtime_error("no word " + text);
    return *found;
  }

  // Clicks where the view shows the point and answers the highlight placed, as saved.
  json HighlightAt(ASFixedPoint point) {
    const AVDevPoint device = host_->pageToDevice(View(), point);
    // clicked_ is where the device pixel maps back to on the page. It can differ from point by the
    // pixel rounding, so the box checks use it rather than point.
    clicked_ = host_->deviceToPage(View(), device.x, device.y);
    // Calls PlaceHighlight directly with device coordinates, bypassing the host's click dispatch.
    PlaceHighlight(View(), device.x, device.y);
    const json annots = Annots(SaveAndDump(), host_->currentPage(View()));
    // A null json means no annotation is on the current page.
    return annots.empty() ? json() : annots.back();
  }

  // The 36 x 11 box around the point the last click landed on.
  void ExpectBoxAroundTheClick(const json& highlight) const {
    // Traced for a click at (100, 700): the quad is 82,705.5 118,705.5 82,694.5 118,694.5, and the
    // Rect is 82,694.5,118,705.5.
    const double h = Real(clicked_.h), v = Real(clicked_.v);
    ExpectNear(Numbers(highlight.at("QuadPoints")),
               {h - 18, v + 5.5, h + 18, v + 5.5, h - 18, v - 5.5, h + 18, v - 5.5});
    ExpectNear(Numbers(highlight.at("Rect")), {h - 18, v - 5.5, h + 18, v + 5.5});
  }

  PDDoc Doc() const { return viewer::Host::acroViewTable().AVDocGetPDDoc(doc_); }

  std::vector<HostWord> words_;
  ASFixedPoint clicked_{};
};

// The point in the middle of a quad's bounding box.
ASFixedPoint Middle(const ASFixedQuad& q) {
  // Takes the outermost left, right, top and bottom corners and halves their sums in fixed point,
  // so the result is rounded down to a fixed unit.
  return {(std::min(q.tl.h, q.bl.h) + std::max(q.tr.h, q.br.h)) / 2,
          (std::min(q.bl.v, q.br.v) + std::max(q.tl.v, q.tr.v)) / 2};
}

TEST_F(HighlighterTest, CoversTheWholeWordWithEveryQuadAndRectItsBounds) {
  struct Case {
    const char* word;
    int page;
    std::size_t part;          // the quad clicked
    std::size_t quadsWritten;  // the host's, up to the cap of 12
  };
  // Clicking any quad of a word writes every quad from the first onwards. The long word's 13 quads
  // are capped at 12, so clicking quad 0 or quad 11 gives the same annotation.
  const Case cases[] = {
      {"Balance", samples::kMarkupWordsPage, 0, 1},
      {"reconciliation", samples::kMarkupWordsPage, 0, 2},
      {"reconciliation", samples::kMarkupWordsPage, 1, 2},
      {"supercalifragilisticexpialidocious", samples::kMarkupLongWordPage, 0, 12},
      {"supercalifragilisticexpialidocious", samples::kMarkupLongWordPage, 11, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " clicked on quad " + std::to_string(c.part));
    host_->showPage(View(), c.page);
    const HostWord word = Word(c.word, c.page);
    ASSERT_GT(word.quads.size(), c.part);
    const json highlight = HighlightAt(Middle(word.quads[c.part]));

    const std::vector<ASFixedQuad> written(
        word.quads.begin(), word.quads.begin() + static_cast<std::ptrdiff_t>(c.quadsWritten));
    const std::vector<double> expected = QuadPointsOf(written);
    ExpectNear(Numbers(highlight.at("QuadPoints")), expected);
    ExpectNear(Numbers(highlight.at("Rect")), BoundsOf(expected));
  }
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(toolState, ToolState::Highlight);
}

TEST_F(HighlighterTest, WritesAPlainHighlightThatEveryReaderDrawsItself) {
  const json highlight = HighlightAt(Middle(Word("Balance").quads[0]));
  EXPECT_EQ(highlight.at("Subtype"), "/Highlight");
  // 4 is the PDF Print flag. Without AP the annotation has no appearance stream of its own, so
  // readers draw it themselves.
  EXPECT_EQ(highlight.at("F"), 4);
  EXPECT_EQ(highlight.at("Contents"), "Highlight");
  EXPECT_EQ(highlight.at("Subj"), "Highlight");
  EXPECT_EQ(highlight.at("Zentrel"), true);
  EXPECT_EQ(highlight.at("WPKind"), "/Highlight");
  EXPECT_EQ(highlight.at("NM").get<std::string>().rfind("WP_Highlight_", 0), 0u);
  for (const char* key : {"AP", "DA", "T", "IT", "BS", "IC", "WPCode"}) {
    EXPECT_FALSE(highlight.contains(key)) << key;
  }
}

TEST_F(HighlighterTest, EachColourAndAnyOtherValueAsYellow) {
  struct Case {
    int value;
    std::vector<double> rgb;
  };
  const Case cases[] = {{0, {1.0, 0.92, 0.45}},
                        {1, {0.72, 0.9, 0.62}},
                        {2, {0.98, 0.72, 0.78}},
                        {3, {1.0, 0.92, 0.45}},
                        {-1, {1.0, 0.92, 0.45}}};
  const ASFixedPoint point = Middle(Word("Balance").quads[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE("colour value " + std::to_string(c.value));
    // An integer outside 0 to 2 is cast in on purpose; 3 and -1 must both give yellow's colour.
    highlightColor = static_cast<HighlightColor>(c.value);
    ExpectNear(Numbers(HighlightAt(point).at("C")), c.rgb);
  }
  // Restored so a value such as -1 does not carry into later tests.
  highlightColor = HighlightColor::Yellow;
}

// The word's quad is grown by 2 units on every side, bounds included.
TEST_F(HighlighterTest, AQuadIsHitWithinTwoUnitsBoundsIncludedAndNotBeyond) {
  const ASFixedQuad vouched = Word("Vouched").quads[0];
  const ASFixed left = std::min(vouched.tl.h, vouched.bl.h);
  const ASFixed right = std::max(vouched.tr.h, vouched.br.h);
  const ASFixed top = std::max(vouched.tl.v, vouched.tr.v);
  const ASFixed bottom = std::min(vouched.bl.v, vouched.br.v);
  const ASFixedPoint middle = Middle(vouched);
  struct Case {
    const char* name;
    ASFixedPoint point;
    bool hit;
  };
  // "A hair" is one fixed unit, 1/65536 of a point. Fixed(2.01) is 131727, against the 131072 that
  // 2.0 gives, so it falls outside.
  const Case cases[] = {
      {"2.0 left", {left - 2 * kUnit, middle.v}, true},
      {"2.0 right", {right + 2 * kUnit, middle.v}, true},
      {"2.0 above", {middle.h, top + 2 * kUnit}, true},
      {"2.0 below", {middle.h, bottom - 2 * kUnit}, true},
      {"2.0 left and above", {left - 2 * kUnit, top + 2 * kUnit}, true},
      {"a hair beyond 2.0 left", {left - 2 * kUnit - 1, middle.v}, false},
      {"a hair beyond 2.0 right", {right + 2 * kUnit + 1, middle.v}, false},
      {"a hair beyond 2.0 above", {middle.h, top + 2 * kUnit + 1}, false},
      {"a hair beyond 2.0 below", {middle.h, bottom - 2 * kUnit - 1}, false},
      {"2.01 left", {left - Fixed(2.01), middle.v}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tested directly on the PDDoc and page, with no view or click.
    const WordQuadHit hit = FindWordQuadsAt(Doc(), samples::kMarkupWordsPage, c.point);
    EXPECT_EQ(hit.found, c.hit);
    if (c.hit) {
      ASSERT_EQ(hit.quadCount, 1);
      // A hit carries the word's quad unchanged, not the grown one.
      EXPECT_EQ(QuadPointsOf({hit.quads[0]}), QuadPointsOf({vouched}));
    }
  }
}

// "Vouched" starts at a whole point: a click 2 points before it takes the word.
TEST_F(HighlighterTest, AClickTwoPointsBeforeAWordTakesIt) {
  const ASFixedQuad vouched = Word("Vouched").quads[0];
  ASSERT_EQ(vouched.tl.h, Fixed(samples::kMarkupNearWordLeft));
  const json highlight = HighlightAt({Fixed(samples::kMarkupNearWordLeft - 2), Middle(vouched).v});
  // The device round trip must land exactly 2 points before the word for the test to mean
  // anything.
  EXPECT_EQ(clicked_.h, Fixed(samples::kMarkupNearWordLeft - 2));
  ExpectNear(Numbers(highlight.at("QuadPoints")), QuadPointsOf({vouched}));
}

// "Agreed" starts 0.01 past a whole point: a click 2 points before that point misses it and
// takes the box around itself.
TEST_F(HighlighterTest, AWordStartingJustPastAWholePointIsMissedFromTwoPointsBefore) {
  const ASFixedQuad agreed = Word("Agreed").quads[0];
  EXPECT_NEAR(Real(agreed.tl.h), samples::kMarkupFarWordLeft, 1e-4);
  ExpectBoxAroundTheClick(
      HighlightAt({Fixed(samples::kMarkupFarWordLeft - 2.01), Middle(agreed).v}));
  // The click landed 2.01 before the word, not rounded back to within 2 by the device mapping.
  EXPECT_NEAR(Real(agreed.tl.h) - Real(clicked_.h), 2.01, 1e-4);
}

// Only the first 12 quads of a longer word are tested: its 13th line is no part of a hit.
TEST_F(HighlighterTest, TheThirteenthQuadOfALongWordIsNotHit) {
  host_->showPage(View(), samples::kMarkupLongWordPage);
  const HostWord word = Word("supercalifragilisticexpialidocious", samples::kMarkupLongWordPage);
  ASSERT_EQ(word.quads.size(), 13u);
  // With quad 12 excluded, the click finds no word and gets the box around itself.
  ExpectBoxAroundTheClick(HighlightAt(Middle(word.quads[12])));
}

TEST_F(HighlighterTest, ClicksThroughTheViewHighlightTheWordShownOnATurnedPage) {
  // Rotation and 150% zoom both sit between the page point and the device pixel, so a correct
  // highlight shows pageToDevice and the plug-in's mapping agree.
  host_->showPage(View(), samples::kMarkupRotatedPage);
  host_->setZoom(View(), 150);
  const HostWord figure = Word("48,200.00", samples::kMarkupRotatedPage);
  const AVDevPoint device = host_->pageToDevice(View(), Middle(figure.quads[0]));
  ASSERT_TRUE(host_->click(View(), device.x, device.y));
  ASSERT_TRUE(host_->click(View(), device.x, device.y));

  const json annots = Annots(SaveAndDump(), samples::kMarkupRotatedPage);
  // Placing a highlight does not disarm the tool, so each click adds one annotation.
  ASSERT_EQ(annots.size(), 2u);  // still armed: the second click placed a second one
  ExpectNear(Numbers(annots[0].at("QuadPoints")), QuadPointsOf(figure.quads));
  EXPECT_EQ(toolState, ToolState::Highlight);
  // Two full placements must leave exception frames balanced and no pages held.
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(host_->pagesHeld(), 0);
}

TEST_F(HighlighterTest, FindWordQuadsAtGivesTheFirstWordInTheHostsOrder) {
  const HostWord word = Word("reconciliation");
  // Clicking the second quad of a two-line word answers both quads, starting from the first.
  const WordQuadHit hit = FindWordQuadsAt(Doc(), samples::kMarkupWordsPage, Middle(word.quads[1]));
  ASSERT_TRUE(hit.found);
  ASSERT_EQ(hit.quadCount, 2);
  EXPECT_EQ(QuadPointsOf({hit.quads[0], hit.quads[1]}), QuadPointsOf(word.quads));

  // The page origin lies on no word. The hit answers not found with zero quads and still balances
  // the frames.
  const WordQuadHit none = FindWordQuadsAt(Doc(), samples::kMarkupWordsPage, {0, 0});
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.quadCount, 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

}  // namespace
