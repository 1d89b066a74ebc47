/*
 * Tests the host's word finder over a PDF written in SetUp, with two lines of text on page 0 and
 * one word on page 1. Each test enumerates one page through a callback that receives the finder,
 * the word, the page number and the client data pointer; a callback answering false ends the
 * enumeration. The Collected record is that client data for collect, which gathers text, first
 * quads and the page number. The tests cover reading order and geometry, early stopping, cutting
 * of copied strings, page changes during enumeration, HostError on invalid use, and a scanned page
 * whose text is recognised once and reported to a front-end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/dialogs.h"
#include "viewer/host.h"

namespace viewer {
namespace {

// Shortcut to the host's PD procedure table, used by the tests and by every callback.
const PDModelTable& pd() { return Host::pdModelTable(); }

struct Collected {
  std::vector<std::string> words;
  std::vector<ASFixedQuad> firstQuads;
  // The word count at which collect answers false; 100 lets a whole page through.
  std::size_t stopAfter = 100;
  // Kept after the enumeration ends, so a test can check that the word is no longer valid.
  PDWord lastWord = nullptr;
  int pageNum = -1;
};

// Copies the word into an 80-byte buffer and checks that it has exactly one quad: index 0
// succeeds, 1 and -1 fail. It answers true while fewer than stopAfter words are stored. With
// stopAfter 2, the second word leaves size 2, and 2 < 2 is false.
ASBool collect(PDWordFinder, PDWord word, std::int32_t pageNum, void* data) {
  auto& collected = *static_cast<Collected*>(data);
  char text[80];
  pd().PDWordGetString(word, text, sizeof text);
  collected.words.push_back(text);
  ASFixedQuad quad{};
  EXPECT_EQ(pd().PDWordGetNumQuads(word), 1);
  EXPECT_TRUE(pd().PDWordGetNthQuad(word, 0, &quad));
  EXPECT_FALSE(pd().PDWordGetNthQuad(word, 1, &quad));
  EXPECT_FALSE(pd().PDWordGetNthQuad(word, -1, &quad));
  // Read again after the out-of-range calls, because those calls were given the same quad.
  pd().PDWordGetNthQuad(word, 0, &quad);
  collected.firstQuads.push_back(quad);
  collected.lastWord = word;
  collected.pageNum = pageNum;
  return collected.words.size() < collected.stopAfter;
}

class WordsTest : public ::testing::Test {
 protected:
  // "Total 1,234.56" is a single text run, but the finder must split it at the space into two
  // words.
  void SetUp() override {
    const auto path = testing::scratchDir() / "words.pdf";
    testing::writePdf(path, {testing::pageWithText({{72, 700, "Total 1,234.56"}, {72, 650, "Net"}}),
                             testing::pageWithText({{100, 500, "Second"}})});
    doc_ = Host::acroViewTable().AVDocGetPDDoc(host_.openDocument(path));
    finder_ = pd().PDDocCreateWordFinder(doc_, nullptr, nullptr, nullptr, 0, 0, nullptr);
    // An ASSERT in SetUp skips the test body when no finder is created.
    ASSERT_NE(finder_, nullptr);
  }

  Host host_;
  PDDoc doc_ = nullptr;
  PDWordFinder finder_ = nullptr;
};

double points(ASFixed value) { return FixedToReal(value); }

TEST_F(WordsTest, EachWordOfThePageIsHandedOverInReadingOrderWithItsQuad) {
  Collected collected;
  pd().PDWordFinderEnumWords(finder_, 0, collect, &collected);
  EXPECT_EQ(collected.words, (std::vector<std::string>{"Total", "1,234.56", "Net"}));
  EXPECT_EQ(collected.pageNum, 0);
  ASSERT_EQ(collected.firstQuads.size(), 3u);
  const ASFixedQuad& total = collected.firstQuads[0];
  EXPECT_NEAR(points(total.tl.h), 72, 1);
  EXPECT_NEAR(points(total.bl.h), 72, 1);
  EXPECT_GT(points(total.tr.h), 72 + 20);  // "Total" at 12 points is about 28 wide
  EXPECT_LT(points(total.tr.h), 72 + 40);
  EXPECT_GT(points(total.tl.v), points(total.bl.v));  // user space: y goes up
  // The baseline sits near the text's y of 700. The tolerance allows for the quad's bottom lying
  // slightly below it.
  EXPECT_NEAR(points(total.bl.v), 700, 4);
  // "1,234.56" starts right of "Total", and "Net" lies below it: this is reading order on the
  // page.
  EXPECT_GT(points(collected.firstQuads[1].tl.h), points(total.tr.h));
  EXPECT_LT(points(collected.firstQuads[2].tl.v), points(total.bl.v));
  pd().PDWordFinderDestroy(finder_);
}

TEST_F(WordsTest, TheEnumerationStopsWhenTheProcedureAnswersFalse) {
  Collected collected;
  collected.stopAfter = 2;
  pd().PDWordFinderEnumWords(finder_, 0, collect, &collected);
  EXPECT_EQ(collected.words, (std::vector<std::string>{"Total", "1,234.56"}));
  Collected second;
  // A fresh record on page 1 shows that stopping early on page 0 leaves the finder usable.
  pd().PDWordFinderEnumWords(finder_, 1, collect, &second);
  EXPECT_EQ(second.words, std::vector<std::string>{"Second"});
  EXPECT_EQ(second.pageNum, 1);
}

// Fills the buffer with 'x' before each copy, so text that is not terminated would show up in the
// built string. It answers false, so only the first word, "Total", is used.
ASBool copyCut(PDWordFinder, PDWord word, std::int32_t, void* data) {
  auto& results = *static_cast<std::vector<std::pair<std::int32_t, std::string>>*>(data);
  for (std::int32_t size : {80, 6, 5, 4, 1}) {
    char buffer[80];
    std::memset(buffer, 'x', sizeof buffer);
    const std::int32_t copied = pd().PDWordGetString(word, buffer, size);
    results.emplace_back(copied, std::string(buffer));
  }
  char untouched = 'u';
  EXPECT_EQ(pd().PDWordGetString(word, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'u');
  return false;
}

TEST_F(WordsTest, AWordIsCopiedCutToTheBufferAndAlwaysTerminated) {
  std::vector<std::pair<std::int32_t, std::string>> results;
  pd().PDWordFinderEnumWords(finder_, 0, copyCut, &results);
  // The size counts the terminator, so at most size-1 characters are copied. 80 and 6 give all 5,
  // 5 gives "Tota", 4 gives "Tot", and 1 gives only the terminator.
  const std::vector<std::pair<std::int32_t, std::string>> expected = {
      {5, "Total"}, {5, "Total"}, {4, "Tota"}, {3, "Tot"}, {0, ""}};
  EXPECT_EQ(results, expected);
}

// Marks page 0 of the active document as changed from inside each callback and counts the calls.
ASBool changePage(PDWordFinder, PDWord, std::int32_t, void* data) {
  auto& count = *static_cast<int*>(data);
  PDPage page = pd().PDDocAcquirePage(
      Host::acroViewTable().AVDocGetPDDoc(Host::acroViewTable().AVAppGetActiveDoc()), 0);
  pd().PDPageNotifyContentsDidChange(page);
  pd().PDPageRelease(page);
  ++count;
  return true;
}

TEST_F(WordsTest, APageChangedDuringTheEnumerationDoesNotDisturbIt) {
  int count = 0;
  pd().PDWordFinderEnumWords(finder_, 0, changePage, &count);
  // All three words of page 0 still arrive, even though the page changed while it was being read.
  EXPECT_EQ(count, 3);
}

// Words are valid only inside the callback. Calls that must throw HostError: a null word, pages 2
// and -1 of a two-page document, a null procedure, and any use of a destroyed finder, including a
// second destroy.
TEST_F(WordsTest, WordsLiveOnlyDuringTheCallAndFindersUntilDestroyed) {
  Collected collected;
  pd().PDWordFinderEnumWords(finder_, 0, collect, &collected);
  char buffer[8];
  EXPECT_THROW(pd().PDWordGetString(collected.lastWord, buffer, sizeof buffer), HostError);
  EXPECT_THROW(pd().PDWordGetNumQuads(nullptr), HostError);
  EXPECT_THROW(pd().PDWordFinderEnumWords(finder_, 2, collect, &collected), HostError);
  EXPECT_THROW(pd().PDWordFinderEnumWords(finder_, -1, collect, &collected), HostError);
  EXPECT_THROW(pd().PDWordFinderEnumWords(finder_, 0, nullptr, nullptr), HostError);
  pd().PDWordFinderDestroy(finder_);
  EXPECT_THROW(pd().PDWordFinderEnumWords(finder_, 0, collect, &collected), HostError);
  EXPECT_THROW(pd().PDWordFinderDestroy(finder_), HostError);
}

// A front-end that writes down what the host says it is busy with.
class StatusFrontEnd : public DialogFrontEnd {
 public:
  void alert(std::string_view) override {}
  bool confirm(std::string_view) override { return false; }
  std::optional<std::filesystem::path> chooseSaveAsTarget(AVDoc) override { return std::nullopt; }
  // Keeps every status text in the order the host reports it.
  void status(std::string_view text) override { said.emplace_back(text); }
  std::vector<std::string> said;
};

// Turns a printed page into a 150 dpi scan and enumerates page 0 twice. Both rounds must give the
// same words, with the first word's left edge within 2 points of 72.
TEST(ScanWordsTest, AScannedPageIsReadOnceWithTheFrontEndToldAndItsWordsHandedOver) {
  const auto dir = testing::scratchDir();
  const auto printed = dir / "printed.pdf";
  testing::writePdf(printed, {testing::pageWithText({{72, 700, "Total 1,234.56"}})});
  const auto scan = dir / "scan.pdf";
  samples::writeScan(scan, printed, {.dpi = 150});
  Host host;
  StatusFrontEnd frontEnd;
  host.setDialogFrontEnd(&frontEnd);
  const PDDoc doc = Host::acroViewTable().AVDocGetPDDoc(host.openDocument(scan));
  const PDWordFinder finder =
      pd().PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
  for (int round = 0; round < 2; ++round) {
    Collected collected;
    pd().PDWordFinderEnumWords(finder, 0, collect, &collected);
    EXPECT_EQ(collected.words, (std::vector<std::string>{"Total", "1,234.56"}));
    ASSERT_EQ(collected.firstQuads.size(), 2u);
    EXPECT_NEAR(points(collected.firstQuads[0].bl.h), 72, 2);
  }
  // Read once: the second enumeration finds the words kept.
  EXPECT_EQ(frontEnd.said, (std::vector<std::string>{"Recognising text on page 1\x85", ""}));
  // Recognition reports through status only and records no dialog.
  EXPECT_TRUE(host.dialogs().empty());
  pd().PDWordFinderDestroy(finder);
  // Detached before the test ends: frontEnd is declared after host, so it is destroyed first.
  host.setDialogFrontEnd(nullptr);
}

}  // namespace
}  // namespace viewer
