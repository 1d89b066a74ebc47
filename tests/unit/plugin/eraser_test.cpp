// The eraser and the clear-all command on the markup sample, whose first page carries a sticky
// note and a link of another program: own marks go, foreign ones stay exactly as they were.
#include "marks/eraser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "annotations/mark_reader.h"
#include "fault_injection.h"
#include "marks/highlighter.h"
#include "marks/legend.h"
#include "marks/sign_offs.h"
#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "shell/entry.h"
#include "tools/tool_state.h"

namespace {

using nlohmann::json;

constexpr const char* kClearQuestion =
    "Remove every Quillmark tickmark, cross-reference, sign-off, note, stamp, highlight, tape "
    "line, legend, and pending redaction mark from this document?";

ASFixedPoint At(double h, double v) {
  return {static_cast<ASFixed>(std::lround(h * 65536)),
          static_cast<ASFixed>(std::lround(v * 65536))};
}

const PDModelTable& PDModel() { return viewer::Host::pdModelTable(); }

class MarksOffTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenAndLoad(MarkupSamplePath());
  }

  PDDoc Doc() const { return viewer::Host::acroViewTable().AVDocGetPDDoc(doc_); }

  // An "F" tick: its box is h .. h + 18 by v - 2 .. v + 12.
  void Tick(int pageNum, double h, double v) {
    host_->showPage(View(), pageNum);
    const AVDevPoint device = host_->pageToDevice(View(), At(h, v));
    PlaceTickmark(View(), device.x, device.y);
  }
  void Highlight(int pageNum, double h, double v) {
    host_->showPage(View(), pageNum);
    const AVDevPoint device = host_->pageToDevice(View(), At(h, v));
    PlaceHighlight(View(), device.x, device.y);
  }

  // The page's annotations as saved, and only those of other programs.
  std::vector<json> Saved(int pageNum) {
    const json annots = Annots(SaveAndDump(), pageNum);
    return {annots.begin(), annots.end()};
  }
  static std::vector<json> Foreign(const std::vector<json>& annots) {
    std::vector<json> foreign;
    for (const json& annot : annots) {
      if (!annot.contains("Zentrel")) foreign.push_back(annot);
    }
    return foreign;
  }

  // A click on the page shown at a page point, as the host turns it into device space.
  void ClickAt(double h, double v) {
    const AVDevPoint device = host_->pageToDevice(View(), At(h, v));
    ASSERT_TRUE(host_->click(View(), device.x, device.y));
  }
};

using IsOwnAnnotationTest = MarksOffTest;

TEST_F(IsOwnAnnotationTest, TheMarkerKeyMakesAMarkOwnWhateverItsValue) {
  Tick(samples::kMarkupWordsPage, 200, 400);
  const PDPage page = PDModel().PDDocAcquirePage(Doc(), samples::kMarkupWordsPage);
  // A mark whose marker key says false is still one of ours.
  const ASFixedRect rect{At(100, 300).h, At(100, 300).v, At(120, 300).h, At(100, 280).v};
  const PDAnnot markedFalse = PDModel().PDPageCreateAnnot(
      page, viewer::Host::coreTable().ASAtomFromString("Square"), &rect);
  const CosObj dict = PDModel().PDAnnotGetCosObj(markedFalse);
  const CosTable& cos = viewer::Host::cosTable();
  cos.CosDictPut(dict, viewer::Host::coreTable().ASAtomFromString("Zentrel"),
                 cos.CosNewBoolean(cos.CosObjGetDoc(dict), false, false));
  PDModel().PDPageAddAnnot(page, kPDEndOfAnnotList, markedFalse);

  ASSERT_EQ(PDModel().PDPageGetNumAnnots(page), 4);
  std::vector<bool> own;
  for (std::int32_t i = 0; i < 4; ++i)
    own.push_back(IsOwnAnnotation(PDModel().PDPageGetAnnot(page, i)));
  // The sample's note and link, then the tick and the mark whose key is false.
  EXPECT_EQ(own, (std::vector<bool>{false, false, true, true}));
  EXPECT_FALSE(IsOwnAnnotation(nullptr));  // not valid: not ours either
  PDModel().PDPageRelease(page);
}

class EraserTest : public MarksOffTest {
 protected:
  void SetUp() override {
    MarksOffTest::SetUp();
    toolState = ToolState::Eraser;
  }
};

TEST_F(EraserTest, OverlappingMarksGoTheOneOnTopFirst) {
  Tick(samples::kMarkupWordsPage, 200, 400);
  Tick(samples::kMarkupWordsPage, 206, 404);
  toolState = ToolState::Eraser;
  const int redraws = host_->redrawCount(View());

  ClickAt(210, 406);
  std::vector<json> left = Saved(samples::kMarkupWordsPage);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[2].at("Rect"), (json{200, 398, 218, 412}));

  ClickAt(210, 406);
  EXPECT_EQ(Saved(samples::kMarkupWordsPage).size(), 2u);
  ClickAt(210, 406);  // nothing of ours there any more
  EXPECT_EQ(Saved(samples::kMarkupWordsPage).size(), 2u);

  EXPECT_EQ(host_->redrawCount(View()), redraws + 2);
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(toolState, ToolState::Eraser);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(host_->pagesHeld(), 0);
}

TEST_F(EraserTest, AnOwnMarkOnAForeignNoteGoesAndTheNoteStays) {
  const std::vector<json> before = Saved(samples::kMarkupWordsPage);
  const samples::Box note = samples::kMarkupForeignNote;
  Tick(samples::kMarkupWordsPage, note.x0 + 4, note.y0 + 8);
  toolState = ToolState::Eraser;

  ClickAt(note.x0 + 10, note.y0 + 12);
  EXPECT_EQ(Saved(samples::kMarkupWordsPage), before);
  ClickAt(note.x0 + 10, note.y0 + 12);  // only the note is under the click now
  EXPECT_EQ(Saved(samples::kMarkupWordsPage), before);
  EXPECT_TRUE(host_->alerts().empty());
}

// The rectangle's bounds count as inside; nothing beyond them does, however close.
TEST_F(EraserTest, ExactlyOnTheEdgeErasesAndJustOutsideDoesNot) {
  struct Case {
    const char* name;
    int zoom;
    double h, v;
    bool erased;
  };
  const Case cases[] = {
      {"bottom-left corner", 100, 200, 398, true},
      {"top-right corner", 100, 218, 412, true},
      {"one point below", 100, 210, 397, false},
      {"one point right", 100, 219, 405, false},
      {"1/64 left at zoom 6400", 6400, 200 - 1.0 / 64, 405, false},
      {"on the left edge at zoom 6400", 6400, 200, 405, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_->setZoom(View(), 100);
    Tick(samples::kMarkupWordsPage, 200, 400);
    toolState = ToolState::Eraser;
    host_->setZoom(View(), c.zoom);
    ClickAt(c.h, c.v);
    EXPECT_EQ(Saved(samples::kMarkupWordsPage).size(), c.erased ? 2u : 3u);
    if (!c.erased) {  // take it off for the next case
      const PDPage page = PDModel().PDDocAcquirePage(Doc(), samples::kMarkupWordsPage);
      PDModel().PDPageRemoveAnnot(page, 2);
      PDModel().PDPageRelease(page);
    }
  }
}

// "Agreed" starts at 300.01, so its highlight's rectangle does too: a click at 300 misses it.
TEST_F(EraserTest, AClickAHundredthOfAPointOutsideAHighlightMissesIt) {
  const double middle = samples::kMarkupNearBaseline + 3;
  Highlight(samples::kMarkupWordsPage, samples::kMarkupFarWordLeft + 10, middle);
  const std::vector<json> placed = Saved(samples::kMarkupWordsPage);
  ASSERT_EQ(placed.size(), 3u);
  ASSERT_NEAR(placed[2].at("Rect")[0].get<double>(), samples::kMarkupFarWordLeft, 1e-4);
  toolState = ToolState::Eraser;

  ClickAt(300, middle);
  EXPECT_EQ(Saved(samples::kMarkupWordsPage).size(), 3u);
  ClickAt(301, middle);
  EXPECT_EQ(Saved(samples::kMarkupWordsPage).size(), 2u);
}

TEST_F(EraserTest, TakesTheMarkUnderTheClickOnATurnedZoomedPage) {
  Tick(samples::kMarkupRotatedPage, 150, 300);
  Tick(samples::kMarkupRotatedPage, 150, 340);
  toolState = ToolState::Eraser;
  host_->setZoom(View(), 150);
  // Seen turned, a tick stands to the right of its click: on the page it runs up from it.
  ClickAt(145, 345);
  const std::vector<json> left = Saved(samples::kMarkupRotatedPage);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].at("Rect"), (json{138, 300, 152, 318}));
}

class ClearAllTest : public MarksOffTest {
 protected:
  // Ticks and highlights on every page, and a sign-off remembered.
  void MarkEveryPage() {
    Tick(samples::kMarkupWordsPage, 200, 400);
    Tick(samples::kMarkupWordsPage, 405, 698);  // on the foreign note
    Highlight(samples::kMarkupWordsPage, 80, 703);
    Highlight(samples::kMarkupWordsPage, 80, 567);  // on the foreign link
    Tick(samples::kMarkupLongWordPage, 300, 300);
    Highlight(samples::kMarkupRotatedPage, 100, 533);
    RecordSignOff(PdDoc(), "P", "AB", "01/02/2025");
    host_->showPage(View(), samples::kMarkupWordsPage);
  }
  std::vector<std::size_t> Counts() {
    const json dump = SaveAndDump();
    std::vector<std::size_t> counts;
    for (const json& page : dump.at("pages")) counts.push_back(page.at("annots").size());
    return counts;
  }
};

TEST_F(ClearAllTest, AnsweredYesRemovesEveryOwnMarkAndForgetsTheRecords) {
  const std::vector<json> foreign = Foreign(Saved(samples::kMarkupWordsPage));
  ASSERT_EQ(foreign.size(), 2u);
  MarkEveryPage();
  toolState = ToolState::Eraser;
  ASSERT_EQ(Counts(), (std::vector<std::size_t>{6, 1, 1}));
  ASSERT_EQ(UsedMarksOf(PdDoc()).count, 1);

  host_->answerNextConfirm(true);
  host_->chooseMenuItem("Clear Quillmark Marks...");
  ASSERT_EQ(host_->confirmations().size(), 1u);
  EXPECT_EQ(host_->confirmations()[0].text, kClearQuestion);
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Removed 6 Quillmark mark(s)."});
  EXPECT_EQ(Saved(samples::kMarkupWordsPage), foreign);
  EXPECT_EQ(Counts(), (std::vector<std::size_t>{2, 0, 0}));
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
  EXPECT_EQ(SignOffLogOf(PdDoc()).count, 0);
  EXPECT_EQ(toolState, ToolState::Eraser);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(host_->pagesHeld(), 0);

  PrintTickmarkLegend();
  EXPECT_EQ(host_->alerts().back(),
            "No tickmarks have been placed yet. Place marks first, then print the legend.");
}

TEST_F(ClearAllTest, AnsweredNoChangesNothing) {
  MarkEveryPage();
  const json before = SaveAndDump();
  host_->answerNextConfirm(false);
  ClearAllMarks();
  EXPECT_EQ(host_->confirmations().size(), 1u);
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(SaveAndDump(), before);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 1);
  EXPECT_EQ(SignOffLogOf(PdDoc()).count, 1);
}

TEST_F(ClearAllTest, ADocumentWithoutOwnMarksStillReportsAndEmptiesTheRecords) {
  RecordUsedMark(PdDoc(), "TB", "Traced to trial balance");
  RecordSignOff(PdDoc(), "P", "AB", "01/02/2025");
  host_->answerNextConfirm(true);
  ClearAllMarks();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Removed 0 Quillmark mark(s)."});
  EXPECT_EQ(Counts(), (std::vector<std::size_t>{2, 0, 0}));
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
  EXPECT_EQ(SignOffLogOf(PdDoc()).count, 0);
}

// Each own annotation counts by itself: a cross-reference is its text mark and its link.
TEST_F(ClearAllTest, AnOwnLinkCountsAsAMarkOfItsOwn) {
  Tick(samples::kMarkupWordsPage, 200, 400);
  const PDPage page = PDModel().PDDocAcquirePage(Doc(), samples::kMarkupWordsPage);
  const ASFixedRect rect{At(200, 412).h, At(200, 412).v, At(218, 412).h, At(200, 398).v};
  const PDAnnot link =
      PDModel().PDPageCreateAnnot(page, viewer::Host::coreTable().ASAtomFromString("Link"), &rect);
  const CosObj dict = PDModel().PDAnnotGetCosObj(link);
  const CosTable& cos = viewer::Host::cosTable();
  cos.CosDictPut(dict, viewer::Host::coreTable().ASAtomFromString("Zentrel"),
                 cos.CosNewBoolean(cos.CosObjGetDoc(dict), false, true));
  PDModel().PDPageAddAnnot(page, kPDEndOfAnnotList, link);
  PDModel().PDPageRelease(page);

  host_->answerNextConfirm(true);
  ClearAllMarks();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Removed 2 Quillmark mark(s)."});
}

struct PageOneMissing {
  static PDPage Acquire(PDDoc doc, std::int32_t pageNum) {
    if (pageNum == samples::kMarkupLongWordPage) return nullptr;
    return viewer::Host::pdModelTable().PDDocAcquirePage(doc, pageNum);
  }
};

TEST_F(ClearAllTest, APageThatCannotBeHadIsSkippedAndTheRestCleared) {
  Restart();
  ChangedTable<PDModelTable>()
      .Set(&PDModelTable::PDDocAcquirePage, &PageOneMissing::Acquire)
      .OfferTo(*host_);
  OpenAndLoad(MarkupSamplePath());
  MarkEveryPage();  // the plug-in cannot reach page 1: its tick is not placed either

  host_->answerNextConfirm(true);
  ClearAllMarks();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Removed 5 Quillmark mark(s)."});
  EXPECT_EQ(Counts(), (std::vector<std::size_t>{2, 0, 0}));
}

TEST_F(ClearAllTest, WithoutADocumentSaysSoAndAsksNothing) {
  Restart();
  ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  ClearAllMarks();
  EXPECT_TRUE(host_->confirmations().empty());
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"No document is open."});
}

}  // namespace
