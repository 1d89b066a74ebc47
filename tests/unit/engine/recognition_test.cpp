// Scanned pages: when recognition is needed, what it reads and where, and how its words join the
// page's text. The scans are small pages the tests draw themselves from known text.
#include "engine/recognition.h"

#include <algorithm>
#include <cmath>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::Word;

constexpr samples::Box kSmallPage{0, 0, 320, 160};
constexpr double kSize = 16;

struct Printed {
  std::string text;
  double x, baseline;
};
const std::vector<Printed> kPrinted = {{"Balance", 20, 120},    {"1,234.56", 200, 120},
                                       {"Receivables", 20, 80}, {"(12,500.00)", 200, 80},
                                       {"Rebates", 20, 40},     {"45CR", 200, 40}};

std::string content() {
  std::string page;
  for (const auto& p : kPrinted) page += samples::textAt(p.x, p.baseline, kSize, p.text);
  return page;
}

// The printed word's box on the unturned source page.
engine::Rect printedBox(const Printed& p) {
  return {p.x, p.baseline - 0.25 * kSize, p.x + samples::textWidth(p.text, kSize),
          p.baseline + 0.75 * kSize};
}

engine::Rect bounds(const engine::Quad& q) {
  return {std::min({q.tl.x, q.tr.x, q.bl.x, q.br.x}), std::min({q.tl.y, q.tr.y, q.bl.y, q.br.y}),
          std::max({q.tl.x, q.tr.x, q.bl.x, q.br.x}), std::max({q.tl.y, q.tr.y, q.bl.y, q.br.y})};
}

const Word* findWord(const std::vector<Word>& words, const std::string& text) {
  const auto it =
      std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
  return it == words.end() ? nullptr : &*it;
}

class RecognitionTest : public ScratchTest {
 protected:
  std::filesystem::path source() {
    const auto path = file("source.pdf");
    samples::writePdf(path, std::vector<samples::PageLayout>{{content(), kSmallPage}});
    return path;
  }
  Document scan(const samples::ScanLook& look, const std::string& name = "scan.pdf") {
    const auto path = file(name);
    samples::writeScan(path, source(), look);
    return Document::open(path);
  }
  // Recognises page 0 as a front-end does: drawn on this thread, read by recognise().
  static void recognisePage(Document& doc) {
    doc.keepRecognisedWords(0, engine::recognise(doc.drawForRecognition(0)));
  }
};

TEST_F(RecognitionTest, AScanHasNoTextUntilRecognisedThenEveryWordInItsPlace) {
  Document doc = scan({.dpi = 200});
  EXPECT_TRUE(doc.words(0).empty());
  EXPECT_TRUE(doc.needsRecognition(0));
  EXPECT_FALSE(doc.recognised(0));
  recognisePage(doc);
  EXPECT_TRUE(doc.recognised(0));
  EXPECT_FALSE(doc.needsRecognition(0));
  const auto& words = doc.words(0);
  ASSERT_EQ(words.size(), kPrinted.size());
  for (std::size_t i = 0; i < kPrinted.size(); ++i) {
    SCOPED_TRACE(kPrinted[i].text);
    EXPECT_EQ(words[i].text, kPrinted[i].text);  // in reading order, left to right per line
    ASSERT_TRUE(words[i].confidence);
    EXPECT_GT(*words[i].confidence, 50);
    const engine::Rect got = bounds(words[i].quads.at(0));
    const engine::Rect want = printedBox(kPrinted[i]);
    EXPECT_NEAR(got.x0, want.x0, 2.5);
    EXPECT_NEAR(got.x1, want.x1, 2.5);
    // Glyph boxes sit inside the font's line: from the descent (or the baseline) to the ascent.
    EXPECT_GE(got.y0, want.y0 - 1.5);
    EXPECT_LE(got.y1, want.y1 + 1.5);
    EXPECT_LT(got.y0, kPrinted[i].baseline + 1);
  }
}

// Scans as they come: speckled with dust, skewed, coarse or 1-bit. Every word is read exactly;
// a coarse scan is cleared of its specks before it is enlarged, else they grow into marks that
// Tesseract reads as ink.
TEST_F(RecognitionTest, SpeckledSkewedAndCoarseScansReadEveryWordExactly) {
  struct Case {
    const char* name;
    samples::ScanLook look;
  };
  const Case cases[] = {
      {"200 dpi grey, speckled, skewed", {.dpi = 200, .skewDegrees = 0.5, .speckle = 0.003}},
      {"150 dpi grey, speckled", {.dpi = 150, .speckle = 0.003}},
      {"300 dpi 1-bit, speckled, skewed",
       {.dpi = 300, .blackAndWhite = true, .skewDegrees = -0.4, .speckle = 0.003}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = scan(c.look, std::string(c.name) + ".pdf");
    recognisePage(doc);
    std::vector<std::string> read;
    for (const Word& word : doc.words(0)) read.push_back(word.text);
    std::vector<std::string> printed;
    for (const Printed& p : kPrinted) printed.push_back(p.text);
    EXPECT_EQ(read, printed);
  }
}

// A page shown turned or cropped is read as it is shown; the words land where they were printed.
TEST_F(RecognitionTest, TurnedAndCroppedScansMapWordsBackToThePage) {
  struct Case {
    const char* name;
    samples::ScanLook look;
  };
  const Case cases[] = {
      {"turned 90", {.dpi = 200, .rotate = 90}},
      {"turned 270", {.dpi = 200, .rotate = 270}},
      {"cropped", {.dpi = 200, .cropBox = samples::Box{10, 20, 310, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = scan(c.look, std::string(c.name) + ".pdf");
    recognisePage(doc);
    const engine::PageGeometry geometry = doc.pageGeometry(0);
    for (const Printed& p : {kPrinted[1], kPrinted[3]}) {
      SCOPED_TRACE(p.text);
      const Word* word = findWord(doc.words(0), p.text);
      ASSERT_NE(word, nullptr);
      // Shown, the word is where the source page shows it (crop boxes and turns aside).
      const engine::Quad& q = word->quads.at(0);
      const engine::Point shownTl = geometry.toDisplay.apply(q.tl);
      const engine::Point shownBr = geometry.toDisplay.apply(q.br);
      const double cropLeft = c.look.cropBox ? c.look.cropBox->x0 : 0;
      const double cropTop = c.look.cropBox ? c.look.cropBox->y1 : kSmallPage.y1;
      const engine::Rect want = printedBox(p);
      EXPECT_NEAR(shownTl.x, want.x0 - cropLeft, 2.5);
      EXPECT_NEAR(shownBr.x, want.x1 - cropLeft, 2.5);
      EXPECT_LT(shownTl.y, shownBr.y);  // the quad's top is up as the page is seen
      EXPECT_NEAR(shownBr.y, cropTop - p.baseline, 4.5);
    }
  }
}

TEST_F(RecognitionTest, WordsTheTextHasComeOnceAndOnlyRecognisedWordsCarryConfidence) {
  // A page with text: one recognised word lies on a word of the text, one beside it.
  const auto path = file("text.pdf");
  samples::writePdf(path, std::vector<samples::PageLayout>{{content(), kSmallPage}});
  Document doc = Document::open(path);
  const std::size_t before = doc.words(0).size();
  const engine::Rect onText = printedBox(kPrinted[0]);
  Word again{"Ba1ance",
             {{{onText.x0, onText.y1},
               {onText.x1, onText.y1},
               {onText.x0, onText.y0},
               {onText.x1, onText.y0}}},
             88.0};
  Word beside{"Extra", {{{20, 20}, {60, 20}, {20, 8}, {60, 8}}}, 91.0};
  doc.keepRecognisedWords(0, {again, beside});
  const auto& words = doc.words(0);
  ASSERT_EQ(words.size(), before + 1);
  EXPECT_EQ(words.back().text, "Extra");
  EXPECT_EQ(words.back().confidence, 91.0);
  EXPECT_FALSE(words.front().confidence);
  // Marks on the page keep what was read; only the content's own change would forget it.
  doc.pageContentsChanged(0);
  EXPECT_EQ(doc.words(0).size(), before + 1);
}

TEST_F(RecognitionTest, RecognitionIsNeededOnlyOnImagesWithoutTextWhereTheUserWorks) {
  Document scanned = scan({.dpi = 100});
  const auto path = file("text.pdf");
  samples::writePdf(path, std::vector<samples::PageLayout>{{content(), kSmallPage}});
  Document text = Document::open(path);
  struct Case {
    const char* name;
    Document& doc;
    std::optional<engine::Point> at;
    bool needed;
  };
  const Case cases[] = {
      {"a scan, the whole page", scanned, std::nullopt, true},
      {"a scan, a click on it", scanned, engine::Point{100, 100}, true},
      {"a scan, a click off the image", scanned, engine::Point{400, 100}, false},
      {"a text page, the whole page", text, std::nullopt, false},
      {"a text page, a click on no word", text, engine::Point{150, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.doc.needsRecognition(0, c.at), c.needed);
  }
}

TEST_F(RecognitionTest, ALanguageNotInstalledOrNotALanguageIsRefusedWithWhatToDo) {
  Document doc = scan({.dpi = 72});
  const engine::GreyImage image = doc.drawForRecognition(0, 72);
  struct Case {
    const char* language;
    const char* says;
  };
  const Case cases[] = {
      {"zzz", "install tesseract-ocr-zzz"},
      {"../../etc/passwd", "is not a recognition language"},
      {"eng+", "is not a recognition language"},
      {"", "is not a recognition language"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    try {
      engine::recognise(image, c.language);
      ADD_FAILURE() << "recognised in " << c.language;
    } catch (const HostError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    EXPECT_THROW(engine::checkLanguage(c.language), HostError);
  }
  EXPECT_NO_THROW(engine::checkLanguage("eng"));
}

}  // namespace
}  // namespace enginetest
