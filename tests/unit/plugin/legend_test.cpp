// The tickmark legend as printed onto the page the active document shows, read back from the
// saved file, and its failure paths.
#include "marks/legend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "fault_sweep.h"
#include "marks/sign_offs.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "tools/tool_state.h"

namespace {

using nlohmann::json;

constexpr const char* kPrinted = "Tickmark legend printed to the current page.";
constexpr const char* kDarkInk = "0.110 0.140 0.190";
// The cropped page's box: the legend is placed from its left and bottom edges.
constexpr double kLeft = samples::kWorkpaperCropBox.x0;
constexpr double kBottom = samples::kWorkpaperCropBox.y0;

struct ExpectedLine {
  std::string text;
  std::string code;  // empty: no WPCode
  std::vector<double> rect;
};

ExpectedLine Heading(double y) {
  return {"TICKMARK LEGEND", "", {kLeft + 36, y, kLeft + 256, y + 14}};
}

ExpectedLine Entry(double y, int i, std::string text, std::string code) {
  return {std::move(text),
          std::move(code),
          {kLeft + 36, y - 12.0 * (i + 1), kLeft + 276, y - 12.0 * i}};
}

class LegendTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
  }

  // Ticks placed by clicking the ledger page with the tickmark tool armed.
  void PlaceTicks(std::initializer_list<int> catalogueRows) {
    toolState = ToolState::Tickmark;
    AVDevCoord y = 100;
    for (int row : catalogueRows) {
      selectedTick = row;
      ASSERT_TRUE(host_->click(View(), 100, y));
      y = static_cast<AVDevCoord>(y + 20);
    }
    toolState = ToolState::None;
  }

  void ExpectLines(const json& annots, const std::vector<ExpectedLine>& lines) {
    ASSERT_EQ(annots.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const json& annot = annots.at(i);
      const ExpectedLine& line = lines[i];
      SCOPED_TRACE("line " + line.text);
      const bool heading = i == 0;
      EXPECT_EQ(annot.at("Subtype"), "/FreeText");
      const std::vector<double> rect = annot.at("Rect");
      ASSERT_EQ(rect.size(), 4u);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(rect[k], line.rect[k], 1e-3) << k;
      EXPECT_EQ(annot.at("Contents"), line.text);
      EXPECT_EQ(annot.at("Subj"), "Legend");
      EXPECT_EQ(annot.at("WPKind"), "/Legend");
      EXPECT_EQ(annot.at("Zentrel"), true);
      EXPECT_TRUE(std::regex_match(annot.at("NM").get<std::string>(),
                                   std::regex("WP_Legend_[0-9]+_[0-9]+(_[0-9]+)?")));
      if (line.code.empty()) {
        EXPECT_FALSE(annot.contains("WPCode"));
      } else {
        EXPECT_EQ(annot.at("WPCode"), line.code);
      }
      const int fontSize = heading ? 8 : 7;
      EXPECT_EQ(annot.at("DA"),
                std::string(kDarkInk) + " rg /Helv " + std::to_string(fontSize) + " Tf");
      const json& form = annot.at("AP").at("N");
      EXPECT_EQ(form.at("data"), "q BT /Helv " + std::to_string(fontSize) + " Tf " + kDarkInk +
                                     " rg 2 3 Td (" + line.text + ") Tj ET Q");
      EXPECT_EQ(form.at("dict").at("BBox"),
                heading ? json::array({0, 0, 220, 14}) : json::array({0, 0, 240, 12}));
    }
  }

  // The annotations the legend added after the `before` that were on the page.
  static json Added(const json& dump, int pageNum, std::size_t before) {
    const json& annots = Annots(dump, pageNum);
    return json(
        std::vector<json>(annots.begin() + static_cast<std::ptrdiff_t>(before), annots.end()));
  }
};

TEST_F(LegendTest, ListsEachCodeOnceInOrderOfFirstUseUnderTheHeading) {
  PlaceTicks({3, 0, 3});                      // TB, F, TB
  RecordUsedMark(PdDoc(), "DRAFT", "Draft");  // as a stamp records its code
  host_->showPage(View(), kSample.cropped);

  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kPrinted});
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 3);
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());

  const json dump = SaveAndDump();
  EXPECT_EQ(Annots(dump, kSample.ledger).size(), 3u);  // the ticks, where they were placed
  const double y = kBottom + 140;
  // Codes are padded to four characters; a longer one is followed by the two blanks alone.
  ExpectLines(Added(dump, kSample.cropped, 0),
              {Heading(y), Entry(y, 0, "TB    Traced to trial balance", "TB"),
               Entry(y, 1, "F     Footed", "F"), Entry(y, 2, "DRAFT  Draft", "DRAFT")});
}

TEST_F(LegendTest, ALongLegendIsRaisedJustEnoughToStayOnThePage) {
  struct Case {
    int entries;
    double headingBottom;  // above the box's bottom
  };
  for (const Case c : {Case{11, 140}, Case{12, 152}, Case{48, 8 + 12 * 48}}) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries");
    Restart();
    OpenSampleAndLoad();
    std::vector<ExpectedLine> lines;
    const double y = kBottom + c.headingBottom;
    lines.push_back(Heading(y));
    for (int i = 0; i < c.entries; ++i) {
      // Appended: GCC 12 warns falsely (-Wrestrict) on "K" + std::string at -O3.
      std::string code = "K";
      code += std::to_string(i);
      RecordUsedMark(PdDoc(), code.c_str(), "Meaning");
      lines.push_back(Entry(
          y, i, code + std::string(4 - std::min<std::size_t>(code.size(), 4), ' ') + "  Meaning",
          code));
    }
    host_->showPage(View(), kSample.cropped);
    PrintTickmarkLegend();
    ASSERT_EQ(host_->alerts(), std::vector<std::string>{kPrinted});
    ExpectLines(Added(SaveAndDump(), kSample.cropped, 0), lines);
    EXPECT_NEAR(lines.back().rect[1], c.entries <= 11 ? y - 12 * c.entries : kBottom + 8, 1e-9);
  }
}

// Pages too short for the block in one column: every line stays inside the box, the heading at
// the top, the entries running on in columns to its right; no two lines overlap.
TEST_F(LegendTest, OnAShortPageTheBlockContinuesInFurtherColumnsInsideTheBox) {
  struct Case {
    samples::Box box;
    int entries;
    std::vector<double> columnLefts;  // in order of the entries
    double columnWidth;
  };
  const Case cases[] = {
      // 30 entries a column under a heading at the top; two columns of 240 would leave the page.
      {{0, 0, 300, 400}, 34, {8, 150}, 142},
      // Wide enough for full columns from the usual inset.
      {{0, 0, 612, 200}, 20, {36, 276}, 240},
      // A box away from the origin, four narrow columns.
      {{100, 50, 500, 150}, 20, {108, 204, 300, 396}, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries");
    Restart();
    OpenSampleAndLoad();
    const auto path = dir_ / "short.pdf";
    const samples::PageLayout page{.content = samples::textAt(20, 20, 10, "Short page"),
                                   .mediaBox = c.box};
    samples::writePdf(path, std::span(&page, 1));
    doc_ = host_->openDocument(path);
    for (int i = 0; i < c.entries; ++i) {
      RecordUsedMark(PdDoc(), ("K" + std::to_string(i)).c_str(), "Meaning");
    }
    PrintTickmarkLegend();
    ASSERT_EQ(host_->alerts(), std::vector<std::string>{kPrinted});
    host_->save(doc_);
    const json annots = Annots(DumpAnnots(path), 0);
    ASSERT_EQ(annots.size(), static_cast<std::size_t>(c.entries) + 1);
    std::vector<std::vector<double>> rects;
    for (const json& annot : annots) rects.push_back(annot.at("Rect").get<std::vector<double>>());
    for (const auto& rect : rects) {
      EXPECT_GE(rect[0], c.box.x0);
      EXPECT_GE(rect[1], c.box.y0);
      EXPECT_LE(rect[2], c.box.x1);
      EXPECT_LE(rect[3], c.box.y1);
    }
    EXPECT_EQ(rects[0][3], c.box.y1 - 8);  // the heading's top
    std::set<double> lefts;
    for (std::size_t i = 1; i < rects.size(); ++i) {
      lefts.insert(rects[i][0]);
      EXPECT_NEAR(rects[i][2] - rects[i][0], c.columnWidth, 1e-3);
      for (std::size_t k = 0; k < i; ++k) {
        const bool apart = rects[i][0] >= rects[k][2] || rects[k][0] >= rects[i][2] ||
                           rects[i][1] >= rects[k][3] || rects[k][1] >= rects[i][3];
        EXPECT_TRUE(apart) << "line " << i << " overlaps line " << k;
      }
    }
    EXPECT_EQ(std::vector<double>(lefts.begin(), lefts.end()), c.columnLefts);
    EXPECT_EQ(annots.at(1).at("Contents"), "K0    Meaning");
    const json& form = annots.at(1).at("AP").at("N");
    EXPECT_EQ(form.at("dict").at("BBox"), json::array({0, 0, c.columnWidth, 12}));
  }
}

// Every line of one legend is written within a millisecond or two; each still gets its own name.
TEST_F(LegendTest, EveryLineOfALongLegendHasANameOfItsOwn) {
  for (int i = 0; i < 20; ++i)
    RecordUsedMark(PdDoc(), ("K" + std::to_string(i)).c_str(), "Meaning");
  PrintTickmarkLegend();
  PrintTickmarkLegend();
  const json annots = Annots(SaveAndDump(), kSample.ledger);
  ASSERT_EQ(annots.size(), 42u);
  std::set<std::string> names;
  for (const json& annot : annots) names.insert(annot.at("NM").get<std::string>());
  EXPECT_EQ(names.size(), annots.size());
}

TEST_F(LegendTest, PrintedTwiceTheSecondBlockLiesOverTheFirstAndTheListStays) {
  PlaceTicks({0});
  PrintTickmarkLegend();
  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts(), (std::vector<std::string>{kPrinted, kPrinted}));
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 1);
  const json annots = Annots(SaveAndDump(), kSample.ledger);
  ASSERT_EQ(annots.size(), 5u);  // the tick and two blocks of two lines
  EXPECT_EQ(annots.at(1).at("Rect"), annots.at(3).at("Rect"));
  EXPECT_EQ(annots.at(2).at("Rect"), annots.at(4).at("Rect"));
}

TEST_F(LegendTest, WithNothingPlacedItSaysSoAndWritesNothing) {
  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts(),
            std::vector<std::string>{
                "No tickmarks have been placed yet. Place marks first, then print the legend."});
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

// With two documents open each legend and summary prints what was placed on its own document.
TEST_F(LegendTest, EachDocumentPrintsOnlyWhatWasPlacedOnIt) {
  const AVDoc first = doc_;
  PlaceTicks({0});  // "F" on the sample
  signOffSettings = SignOffSettings{"R", "JD"};
  toolState = ToolState::SignOff;
  ASSERT_TRUE(host_->click(View(), 300, 300));
  toolState = ToolState::None;

  doc_ = host_->openDocument(MarkupSamplePath());
  ASSERT_EQ(host_->activeDocument(), doc_);
  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts().back(),
            "No tickmarks have been placed yet. Place marks first, then print the legend.");
  PrintSignOffSummary();
  PlaceTicks({3});  // "TB" on the markup sample
  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts().back(), kPrinted);
  std::vector<std::string> texts;
  const json dump = SaveAndDump();
  for (const json& annot : Annots(dump, 0)) {
    if (annot.contains("Contents")) texts.push_back(annot.at("Contents"));
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "REVIEWED   ______  "), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TB    Traced to trial balance"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "F     Footed"), texts.end());

  // The first document's records are untouched by the second's.
  host_->activateDocument(first);
  doc_ = first;
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 1);
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[0].code, "F");
  ASSERT_EQ(SignOffLogOf(PdDoc()).count, 1);
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[0].initials, "JD");
}

TEST_F(LegendTest, WithNoDocumentOpenItSaysSo) {
  RecordUsedMark(PdDoc(), "F", "Footed");
  host_->closeDocument(doc_);
  doc_ = nullptr;
  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"No document is open."});
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

// The host answers that the Nth annotation created is not valid.
struct InvalidNthAnnot {
  static inline int calls = 0;
  static inline int invalidOn = 0;
  static ASBool IsValid(PDAnnot annot) {
    if (++calls == invalidOn) return false;
    return viewer::Host::pdModelTable().PDAnnotIsValid(annot);
  }
};

TEST_F(LegendTest, ALineTheHostRefusesIsLeftOutAndTheNextStillMovesDown) {
  Restart();
  InvalidNthAnnot::calls = 0;
  InvalidNthAnnot::invalidOn = 3;  // the heading, "F", then "T" is refused
  ChangedTable<PDModelTable>()
      .Set(&PDModelTable::PDAnnotIsValid, &InvalidNthAnnot::IsValid)
      .OfferTo(*host_);
  OpenSampleAndLoad();
  for (const char* code : {"F", "T", "TB"}) RecordUsedMark(PdDoc(), code, code);
  host_->showPage(View(), kSample.cropped);

  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kPrinted});
  const double y = kBottom + 140;
  ExpectLines(Added(SaveAndDump(), kSample.cropped, 0),
              {Heading(y), Entry(y, 0, "F     F", "F"), Entry(y, 2, "TB    TB", "TB")});
}

TEST_F(LegendTest, APageThatCannotBeHadEndsItSilently) {
  Restart();
  ChangedTable<PDModelTable>().Set(&PDModelTable::PDDocAcquirePage, &NoPageToBeHad).OfferTo(*host_);
  OpenSampleAndLoad();
  RecordUsedMark(PdDoc(), "F", "Footed");
  PrintTickmarkLegend();
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

void RecordTwoMarks(FaultSweepTest& test) {
  RecordUsedMark(test.PdDoc(), "TB", "Traced to trial balance");
  RecordUsedMark(test.PdDoc(), "F", "Footed");
}

void PrintLegend(FaultSweepTest&) { PrintTickmarkLegend(); }

// Lines already added stay: the heading and two lines when nothing failed.
void LinesAddedStayAndTheListToo(FaultSweepTest& test, const Fault& fault) {
  const int added = fault.Count("PDPageAddAnnot");
  EXPECT_EQ(test.AnnotCount(kSample.ledger), added);
  if (fault.index == 0) {
    EXPECT_EQ(added, 3);
  }
  EXPECT_EQ(UsedMarksOf(test.PdDoc()).count, 2);
}

// A tick TB, a sign-off, then a tick F: three steps, the last of which the undo takes back.
void PlaceTicksAndASignOff(FaultSweepTest& test) {
  toolState = ToolState::Tickmark;
  selectedTick = 3;  // TB
  ASSERT_TRUE(test.host().click(test.View(), 100, 100));
  toolState = ToolState::SignOff;
  std::snprintf(signOffSettings.role, sizeof signOffSettings.role, "%s", "P");
  std::snprintf(signOffSettings.initials, sizeof signOffSettings.initials, "%s", "AB");
  ASSERT_TRUE(test.host().click(test.View(), 300, 300));
  toolState = ToolState::Tickmark;
  selectedTick = 0;  // F
  ASSERT_TRUE(test.host().click(test.View(), 100, 120));
  toolState = ToolState::None;
}

void UndoTheLastTick(FaultSweepTest& test) { ASSERT_TRUE(test.host().undo(test.doc())); }

// The undo stands whatever the reading after it met. A record read whole replaces the old one;
// one whose reading failed stays as it was: never half a list, never the sign-off lost.
void RecordsWholeOldOrNew(FaultSweepTest& test, const Fault& fault) {
  EXPECT_EQ(test.AnnotCount(kSample.ledger), 2);
  const UsedMarkList& codes = UsedMarksOf(test.PdDoc());
  ASSERT_GE(codes.count, 1);
  EXPECT_STREQ(codes.entries[0].code, "TB");
  EXPECT_STREQ(codes.entries[0].meaning, "Traced to trial balance");
  if (fault.index == 0) {
    EXPECT_EQ(codes.count, 1);
  } else if (codes.count == 2) {
    EXPECT_STREQ(codes.entries[1].code, "F");
  } else {
    EXPECT_EQ(codes.count, 1);
  }
  const SignOffLog& log = SignOffLogOf(test.PdDoc());
  ASSERT_EQ(log.count, 1);
  EXPECT_STREQ(log.entries[0].role, "P");
  EXPECT_STREQ(log.entries[0].initials, "AB");
}

INSTANTIATE_TEST_SUITE_P(
    Legend, FaultSweepTest,
    ::testing::Values(SweepCase{"PrintTickmarkLegend", &RecordTwoMarks, &PrintLegend,
                                "Failed to print legend.", &LinesAddedStayAndTheListToo},
                      SweepCase{"Undo", &PlaceTicksAndASignOff, &UndoTheLastTick, nullptr,
                                &RecordsWholeOldOrNew}));

}  // namespace

// After an undo or redo, the codes used and the sign-off log are read again from the document's
// marks, so that what is printed next lists what the document holds.
TEST_F(LegendTest, TheRecordsFollowAnUndoAndARedo) {
  PlaceTicks({3, 0});  // TB, F: two clicks, two steps
  toolState = ToolState::SignOff;
  std::snprintf(signOffSettings.role, sizeof signOffSettings.role, "%s", "P");
  for (const char* initials : {"AB", "CD"}) {
    std::snprintf(signOffSettings.initials, sizeof signOffSettings.initials, "%s", initials);
    ASSERT_TRUE(host_->click(View(), 300, 300));
  }
  toolState = ToolState::None;
  const auto codes = [this] {
    std::vector<std::string> listed;
    const UsedMarkList& list = UsedMarksOf(PdDoc());
    for (int i = 0; i < list.count; ++i) {
      listed.push_back(std::string(list.entries[i].code) + " " + list.entries[i].meaning);
    }
    return listed;
  };
  const auto signOffs = [this] {
    std::vector<std::string> listed;
    const SignOffLog& log = SignOffLogOf(PdDoc());
    for (int i = 0; i < log.count; ++i) {
      listed.push_back(std::string(log.entries[i].role) + " " + log.entries[i].initials);
    }
    return listed;
  };
  ASSERT_EQ(signOffs(), std::vector<std::string>{"P CD"});

  ASSERT_TRUE(host_->undo(doc_));  // the second sign-off
  EXPECT_EQ(signOffs(), std::vector<std::string>{"P AB"});
  ASSERT_EQ(std::string(SignOffLogOf(PdDoc()).entries[0].date).size(), 10u);
  ASSERT_TRUE(host_->undo(doc_));  // the first
  EXPECT_TRUE(signOffs().empty());
  ASSERT_TRUE(host_->undo(doc_));  // F
  EXPECT_EQ(codes(), std::vector<std::string>{"TB Traced to trial balance"});
  ASSERT_TRUE(host_->redo(doc_));
  EXPECT_EQ(codes(), (std::vector<std::string>{"TB Traced to trial balance", "F Footed"}));
  ASSERT_TRUE(host_->undo(doc_));
  ASSERT_TRUE(host_->undo(doc_));  // TB
  EXPECT_TRUE(codes().empty());
  EXPECT_FALSE(host_->undo(doc_));

  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts().back(),
            "No tickmarks have been placed yet. Place marks first, then print the legend.");
  ASSERT_TRUE(host_->redo(doc_));  // TB again, and only TB is printed
  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts().back(), kPrinted);
  const json annots = Annots(SaveAndDump(), kSample.ledger);
  ASSERT_GE(annots.size(), 2u);
  EXPECT_EQ(annots.back().at("Contents"), "TB    Traced to trial balance");
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(host_->pagesHeld(), 0);
}
