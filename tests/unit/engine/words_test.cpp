// Words: text, encoding, quads and the cache.
#include <algorithm>
#include <ostream>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;
using engine::Word;

std::vector<std::string> textsOf(const std::vector<Word>& words) {
  std::vector<std::string> texts;
  for (const Word& word : words) texts.push_back(word.text);
  return texts;
}

// Throws when the text is absent, so a missing word fails the test with its text named instead of
// dereferencing end().
const Word& find(const std::vector<Word>& words, const std::string& text) {
  const auto found =
      std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
  if (found == words.end()) throw std::runtime_error("no word " + text);
  return *found;
}

class WordsTest : public ScratchTest {
 protected:
  Document open(const std::vector<samples::PageLayout>& pages) {
    const auto path = file("words.pdf");
    samples::writePdf(path, pages);
    return Document::open(path);
  }
  Document openWorkpaper() {
    const auto path = file("workpaper.pdf");
    samples::writeSampleWorkpaper(path);
    return Document::open(path);
  }
};

// The title's words come first. Then, for each ledger row, the figure's quad ends within 0.5 of
// the figures' right edge and spans the row's baseline: its bottom is below the baseline and its
// top more than half a font size above it.
TEST_F(WordsTest, LedgerRowsGiveAccountsAndFiguresInReadingOrder) {
  Document doc = openWorkpaper();
  const auto texts = textsOf(doc.words(0));
  const std::vector<std::string> expectedStart = {"Hollis", "Tool",  "Works",  "Ltd",
                                                  "\x97",   "Trial", "balance"};
  ASSERT_GE(texts.size(), expectedStart.size());
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), texts.begin()));

  for (const auto& row : samples::kWorkpaperRows) {
    SCOPED_TRACE(row.figure);
    // "$ 99.999" holds a blank: its figure is the last word.
    const std::string figure(row.figure.substr(row.figure.rfind(' ') + 1));
    const engine::Quad quad = find(doc.words(0), figure).quads.at(0);
    EXPECT_NEAR(quad.tr.x, samples::kWorkpaperFiguresRight, 0.5);
    EXPECT_NEAR(quad.br.x, samples::kWorkpaperFiguresRight, 0.5);
    EXPECT_LT(quad.bl.y, row.baseline);
    EXPECT_GT(quad.tl.y, row.baseline + samples::kWorkpaperFontSize / 2);
  }
  const auto cash = std::find(texts.begin(), texts.end(), "Cash");
  ASSERT_NE(cash, texts.end());
  EXPECT_EQ(std::vector<std::string>(cash, cash + 3),
            (std::vector<std::string>{"Cash", "at", "bank"}));
}

TEST_F(WordsTest, TextIsWindows1252WithQuestionMarksForTheRest) {
  Document doc =
      open({{samples::textAt(72, 700, 12,
                             "Caf\xE9 \x80"
                             "5 \x93quoted\x94 \x97") +
             samples::textAt(72, 650, 12, "ABC", "F2") +
             samples::textAt(72, 600, 12, "x" + std::string(99, 'y')) +
             samples::textAt(72, 550, 12, "D", "F2") + samples::textAt(79, 550, 12, "12")}});
  const auto texts = textsOf(doc.words(0));
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Caf\xE9",
                                      "\x80"
                                      "5",
                                      "\x93quoted\x94", "\x97", "???", "x" + std::string(78, 'y'),
                                      "-12"}));  // the typeset minus U+2212
}

struct TurnedText {
  std::string name;
  samples::PageLayout page;
  // Expected direction of the word's top edge (tl -> tr) and of its left edge (bl -> tl).
  engine::Point along;
  engine::Point up;
};

std::ostream& operator<<(std::ostream& out, const TurnedText& t) { return out << t.name; }

class WordQuadTest : public WordsTest, public ::testing::WithParamInterface<TurnedText> {};

// Quad corners follow the text's own direction in user space, whatever the page's rotation or
// crop. Each edge's unit direction is compared with the expected one, and the start point must lie
// strictly between the bottom and top edges along `up`.
TEST_P(WordQuadTest, CornersFollowTheTextInUserSpace) {
  Document doc = open({GetParam().page});
  ASSERT_EQ(doc.words(0).size(), 1u);
  const Word& word = doc.words(0).front();
  EXPECT_EQ(word.text, "Ledger");
  ASSERT_EQ(word.quads.size(), 1u);
  const engine::Quad& q = word.quads.front();
  auto direction = [](engine::Point from, engine::Point to) {
    const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
    return engine::Point{dx / length, dy / length};
  };
  EXPECT_TRUE(near(direction(q.tl, q.tr), GetParam().along));
  EXPECT_TRUE(near(direction(q.bl, q.br), GetParam().along));
  EXPECT_TRUE(near(direction(q.bl, q.tl), GetParam().up));
  EXPECT_TRUE(near(direction(q.br, q.tr), GetParam().up));
  // The text starts at (200, 300): its baseline lies between the bottom and top edges.
  const engine::Point start{200, 300};
  // The dot product of (start − bl) with `up` is how far the start lies above the bottom edge. For
  // example, upright text with bl.y = 295 gives below = 300 − 295 = 5.
  const double below = (start.x - q.bl.x) * GetParam().up.x + (start.y - q.bl.y) * GetParam().up.y;
  const double above = (q.tl.x - start.x) * GetParam().up.x + (q.tl.y - start.y) * GetParam().up.y;
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
}

const std::string kUpright = "BT /F1 20 Tf 200 300 Td (Ledger) Tj ET";
// The matrix 0 1 -1 0 turns the text a quarter turn counterclockwise: along = (0, 1), up = (−1,
// 0).
const std::string kTurnedLeft = "BT /F1 20 Tf 0 1 -1 0 200 300 Tm (Ledger) Tj ET";
// The matrix -1 0 0 -1 turns it half a turn: along = (−1, 0), up = (0, −1).
const std::string kUpsideDown = "BT /F1 20 Tf -1 0 0 -1 200 300 Tm (Ledger) Tj ET";

// Page rotations of 90 and 270 and a crop box leave the expected directions unchanged, because
// quads are in user space, not on the displayed page.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordQuadTest,
    ::testing::Values(
        TurnedText{"upright", {kUpright}, {1, 0}, {0, 1}},
        TurnedText{
            "uprightOnRotatedPage", {kUpright, samples::kLetter, std::nullopt, 90}, {1, 0}, {0, 1}},
        TurnedText{"uprightOnCroppedPage",
                   {kUpright, samples::kLetter, samples::Box{100, 100, 500, 600}, 270},
                   {1, 0},
                   {0, 1}},
        TurnedText{"turnedLeft", {kTurnedLeft}, {0, 1}, {-1, 0}},
        TurnedText{"turnedLeftOnRotatedPage",
                   {kTurnedLeft, samples::kLetter, std::nullopt, 90},
                   {0, 1},
                   {-1, 0}},
        TurnedText{"upsideDown", {kUpsideDown}, {-1, 0}, {0, -1}}),
    [](const auto& instance) { return instance.param.name; });

// A FreeText annotation whose appearance stream draws MARKWORD is added and the page marked
// changed, yet page 0's words stay the same. The annotation already on the annotated page gives no
// "Query" word either.
TEST_F(WordsTest, AnnotationAppearancesNeverBecomeWords) {
  Document doc = openWorkpaper();
  const std::vector<std::string> before = textsOf(doc.words(0));

  const ObjHandle annot = doc.createAnnotation(0, "FreeText", {300, 300, 400, 320});
  const ObjHandle form = doc.newDict(3);
  doc.dictPut(form, "Subtype", doc.newName("Form"));
  const std::string content = "BT /F1 12 Tf 2 3 Td (MARKWORD) Tj ET";
  const ObjHandle appearance = doc.newStream(form, {content.data(), content.size()});
  const ObjHandle ap = doc.newDict(1);
  doc.dictPut(ap, "N", appearance);
  doc.dictPut(annot, "AP", ap);
  doc.addAnnotation(0, -2, annot);
  doc.pageContentsChanged(0);

  EXPECT_EQ(textsOf(doc.words(0)), before);
  const auto square = textsOf(doc.words(samples::kWorkpaperAnnotatedPage));
  EXPECT_EQ(std::find(square.begin(), square.end(), "Query"), square.end());
}

// words() returns a reference to a cached vector: repeated calls give the same address. Replacing
// Contents keeps the old words until pageContentsChanged drops the cache.
TEST_F(WordsTest, WordsAreKeptUntilThePageContentsChange) {
  Document doc = open({{samples::textAt(72, 700, 12, "Original text")}});
  const std::vector<Word>* first = &doc.words(0);
  EXPECT_EQ(&doc.words(0), first);
  EXPECT_EQ(textsOf(*first), (std::vector<std::string>{"Original", "text"}));

  const std::string replaced = samples::textAt(72, 700, 12, "Replaced");
  const ObjHandle stream = doc.newStream(doc.newNull(), {replaced.data(), replaced.size()});
  doc.dictPut(doc.pageObject(0), "Contents", stream);
  EXPECT_EQ(textsOf(doc.words(0)), (std::vector<std::string>{"Original", "text"}));

  doc.pageContentsChanged(0);
  EXPECT_EQ(textsOf(doc.words(0)), (std::vector<std::string>{"Replaced"}));
}

// Lines of 12-point text from (72, 700) down, 14 points apart.
std::string linesOf(const std::vector<std::string>& lines) {
  std::string content;
  double y = 700;
  for (const std::string& line : lines) {
    content += samples::textAt(72, y, 12, line);
    // Baselines at 700, 686, 672, and so on down the page.
    y -= 14;
  }
  return content;
}

struct BrokenWordCase {
  std::string name;
  std::vector<std::string> lines;
  std::vector<std::string> texts;
  std::vector<std::size_t> quadCounts;
};

std::ostream& operator<<(std::ostream& out, const BrokenWordCase& c) { return out << c.name; }

class BrokenWordTest : public WordsTest, public ::testing::WithParamInterface<BrokenWordCase> {};

// A hyphen at the end of a line joins the next line's word only when a letter comes before it and
// the continuation starts lowercase. The joined word has one quad per line it spans, so thirteen
// lines give 13 quads.
TEST_P(BrokenWordTest, AHyphenAtALinesEndJoinsOnlyALetterToALowercaseContinuation) {
  Document doc = open({{linesOf(GetParam().lines)}});
  const std::vector<Word>& words = doc.words(0);
  EXPECT_EQ(textsOf(words), GetParam().texts);
  std::vector<std::size_t> quadCounts;
  for (const Word& word : words) quadCounts.push_back(word.quads.size());
  EXPECT_EQ(quadCounts, GetParam().quadCounts);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BrokenWordTest,
    ::testing::Values(
        BrokenWordCase{"brokenWord",
                       {"The bank reconcil-", "iation was reviewed."},
                       {"The", "bank", "reconciliation", "was", "reviewed."},
                       {1, 1, 2, 1, 1}},
        BrokenWordCase{"softHyphen", {"reconcil\xAD", "iation"}, {"reconciliation"}, {2}},
        BrokenWordCase{"capitalAfterTheBreak", {"Cross-", "Footed"}, {"Cross-", "Footed"}, {1, 1}},
        BrokenWordCase{"figureBeforeTheHyphen", {"45-", "less"}, {"45-", "less"}, {1, 1}},
        BrokenWordCase{"hyphenAlone", {"a -", "b"}, {"a", "-", "b"}, {1, 1, 1}},
        BrokenWordCase{"hyphenInsideALine", {"fit-out costs"}, {"fit-out", "costs"}, {1, 1}},
        BrokenWordCase{"thirteenLines",
                       {"su-", "per-", "cal-", "i-", "fra-", "gil-", "is-", "tic-", "ex-", "pi-",
                        "al-", "i-", "docious"},
                       {"supercalifragilisticexpialidocious"},
                       {13}}),
    [](const auto& instance) { return instance.param.name; });

// The first quad reaches the width of "reconcil-" with its hyphen, and the second the width of
// "iation". Each quad spans its own baseline: 700, then 700 − 14 = 686.
TEST_F(WordsTest, EachPartOfABrokenWordHasTheQuadOfItsOwnLine) {
  Document doc = open({{linesOf({"reconcil-", "iation"})}});
  ASSERT_EQ(doc.words(0).size(), 1u);
  const std::vector<engine::Quad>& quads = doc.words(0).front().quads;
  ASSERT_EQ(quads.size(), 2u);
  // The hyphen is drawn, so the first line's quad covers it.
  EXPECT_NEAR(quads[0].tl.x, 72, 0.01);
  EXPECT_NEAR(quads[0].tr.x, 72 + samples::textWidth("reconcil-", 12), 0.01);
  EXPECT_NEAR(quads[1].tl.x, 72, 0.01);
  EXPECT_NEAR(quads[1].tr.x, 72 + samples::textWidth("iation", 12), 0.01);
  EXPECT_LT(quads[0].bl.y, 700);
  EXPECT_GT(quads[0].tl.y, 700);
  EXPECT_LT(quads[1].bl.y, 686);
  EXPECT_GT(quads[1].tl.y, 686);
}

// A page that only strokes a rectangle gives an empty word list.
TEST_F(WordsTest, PageWithoutTextHasNoWords) {
  Document doc = open({{"0 0 1 RG 72 72 100 100 re S"}});
  EXPECT_TRUE(doc.words(0).empty());
}

}  // namespace
}  // namespace enginetest
