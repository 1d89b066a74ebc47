// Redaction marks and their apply on the markup sample: drags and word clicks, the tagging read
// back by an independent reader, the fallback writer, the pending test, the apply's notes in
// their order, the redact palette and the About box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "fault_sweep.h"
#include "marks/highlighter.h"
#include "palettes/about_box.h"
#include "palettes/redact_palette.h"
#include "plugin_fixture.h"
#include "redaction/apply_redactions.h"
#include "redaction/redaction_marks.h"
#include "samples/samples.h"
#include "shell/commands.h"
#include "tools/tool_state.h"
#include "winsys/input.h"
#include "winsys/system.h"

namespace {

using nlohmann::json;

// Each note is compared with the host's alerts by exact text.
constexpr const char* kNotMade =
    "Could not create a redaction mark. Acrobat Pro is required for redaction.";
constexpr const char* kNoMarks =
    "No pending Quillmark redaction marks. Arm the tool and mark a region first.";
constexpr const char* kQuestion =
    "This permanently removes the marked content and cannot be undone in this file.\n"
    "Save a copy first. Apply redactions now?";
constexpr const char* kFailed =
    "Apply redactions failed. Acrobat Pro is required. The page was not redacted.";
constexpr const char* kApplied =
    "Redactions applied. Content was permanently removed. Save a copy of this file.";
constexpr const char* kNotSaved =
    "Save As did not complete. Use File > Save As so the original is not overwritten.";

const PDModelTable& PDModel() { return viewer::Host::pdModelTable(); }
const CosTable& Cos() { return viewer::Host::cosTable(); }
ASAtom Name(const char* text) { return viewer::Host::coreTable().ASAtomFromString(text); }

// Page points in 16.16 fixed point, rounded to the nearest step: 100.5 becomes 6586368.
ASFixedPoint At(double h, double v) {
  return {static_cast<ASFixed>(std::lround(h * 65536)),
          static_cast<ASFixed>(std::lround(v * 65536))};
}

// Rounds to three decimals, so small float noise in the saved numbers does not break equality;
// 0.1000001 compares as 0.1.
std::vector<double> Numbers(const json& array) {
  std::vector<double> values;
  for (const json& v : array) values.push_back(std::round(v.get<double>() * 1000) / 1000);
  return values;
}

// Answers the first top-level window whose title matches exactly. Titles are read into 64 bytes,
// so longer titles are cut short before the comparison.
HWND FindWindowTitled(const char* title) {
  for (HWND window : winsys::topLevelWindows()) {
    char text[64];
    GetWindowText(window, text, sizeof text);
    if (std::string(text) == title) return window;
  }
  return nullptr;
}

// Every test starts with the markup sample open and the redact tool armed. TearDown puts
// redactOverlay back to SolidBlack, because that global outlives the test and some tests change
// it.
class RedactionTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenAndLoad(MarkupSamplePath());
    toolState = ToolState::Redact;
  }
  void TearDown() override {
    redactOverlay = RedactOverlay::SolidBlack;
    PlugInTest::TearDown();
  }

  PDDoc Doc() const { return viewer::Host::acroViewTable().AVDocGetPDDoc(doc_); }

  // A press at (x1, y1) released at (x2, y2), device pixels of the page view.
  void Drag(int x1, int y1, int x2, int y2) {
    // The release point is queued before the press, so the host's drag reports it.
    host_->answerNextDrag({static_cast<AVDevCoord>(x2), static_cast<AVDevCoord>(y2)});
    ASSERT_TRUE(host_->click(View(), static_cast<AVDevCoord>(x1), static_cast<AVDevCoord>(y1)));
  }
  // A press released where it began, on a page point.
  void ClickAt(double h, double v) {
    const AVDevPoint device = host_->pageToDevice(View(), At(h, v));
    ASSERT_TRUE(host_->click(View(), device.x, device.y));
  }
  int Pending() {
    return RunGuarded(-1,
                      [&](CommandScope& scope) { return CountPendingRedactions(scope, Doc()); });
  }
  // Saves a copy and keeps only the /Redact annotations of that page, in the order they are
  // stored.
  std::vector<json> SavedRedacts(int pageNum) {
    std::vector<json> found;
    const json dump = SaveAndDump();
    for (const json& annot : Annots(dump, pageNum)) {
      if (annot.value("Subtype", "") == "/Redact") found.push_back(annot);
    }
    return found;
  }
};

// Both directions give the same page rectangle. Device y 100 becomes page y 692 and device y 160
// becomes 632, so the quad runs from 100 to 200 across and from 632 to 692 up.
TEST_F(RedactionTest, ADragEitherWayMarksTheSameRegion) {
  Drag(100, 100, 200, 160);
  Drag(200, 160, 100, 100);
  const auto marks = SavedRedacts(0);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(Numbers(marks[0].at("Rect")), Numbers(marks[1].at("Rect")));
  EXPECT_EQ(Numbers(marks[0].at("QuadPoints")), Numbers(marks[1].at("QuadPoints")));
  // Top-left, top-right, bottom-left, bottom-right of the region in page space.
  EXPECT_EQ(Numbers(marks[0].at("QuadPoints")),
            (std::vector<double>{100, 692, 200, 692, 100, 632, 200, 632}));
  EXPECT_EQ(Pending(), 2);
}

struct ThresholdCase {
  const char* name;
  int width, height;
  bool region;  // else the word under the press (if any)
};

class DragThresholdTest : public RedactionTest,
                          public ::testing::WithParamInterface<ThresholdCase> {};

// "Balance" sits at 72..119 x 700..712 on the first page; the press is on it.
TEST_P(DragThresholdTest, UnderSixPixelsEitherWayIsAClick) {
  // A press on "Balance". For a region, the quad's width must equal the dragged width. For a
  // click, it must be the word's quad: it starts left of the press at 80 and is wider than 30
  // points, where the word is 47 points wide.
  const ThresholdCase c = GetParam();
  const AVDevPoint press = host_->pageToDevice(View(), At(80, 704));
  Drag(press.x, press.y, press.x + c.width, press.y + c.height);
  const auto marks = SavedRedacts(0);
  ASSERT_EQ(marks.size(), 1u);
  const auto quads = Numbers(marks[0].at("QuadPoints"));
  if (c.region) {
    EXPECT_EQ(quads[2] - quads[0], c.width);
  } else {
    // The word's own quad, not the dragged rectangle.
    EXPECT_LT(quads[0], 80);
    EXPECT_GT(quads[2] - quads[0], 30);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DragThresholdTest,
                         ::testing::Values(ThresholdCase{"FiveHigh", 200, 5, false},
                                           ThresholdCase{"FiveWide", 5, 200, false},
                                           ThresholdCase{"SixBySix", 6, 6, true},
                                           ThresholdCase{"Still", 0, 0, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(RedactionTest, AClickOnNoWordMarksNothingAndSaysNothing) {
  // An empty spot: no mark and no alert.
  ClickAt(500, 100);
  EXPECT_EQ(Pending(), 0);
  EXPECT_TRUE(host_->alerts().empty());
}

TEST_F(RedactionTest, AWordOfThirteenLinesIsMarkedByItsFirstTwelveQuads) {
  host_->showPage(View(), samples::kMarkupLongWordPage);
  ClickAt(78, 703);
  const auto marks = SavedRedacts(samples::kMarkupLongWordPage);
  ASSERT_EQ(marks.size(), 1u);
  // Eight numbers per quad and at most twelve quads: 96 numbers.
  EXPECT_EQ(marks[0].at("QuadPoints").size(), 8u * 12);
}

struct OverlayCase {
  const char* name;
  RedactOverlay overlay;
  double fill;
  bool text;
};

class OverlayTaggingTest : public RedactionTest,
                           public ::testing::WithParamInterface<OverlayCase> {};

// The overlay is read when the mark is made: switching it before the save leaves the mark as it
// was. The interior colour is white (1) for no overlay and black (0) otherwise, and only
// RedactedText writes the text keys.
TEST_P(OverlayTaggingTest, TheOverlayDecidesTheFillAndTheTextKeys) {
  const OverlayCase c = GetParam();
  redactOverlay = c.overlay;
  Drag(100, 100, 200, 160);
  // Changing the overlay afterwards changes no mark already made.
  redactOverlay =
      c.overlay == RedactOverlay::None ? RedactOverlay::RedactedText : RedactOverlay::None;
  const auto marks = SavedRedacts(0);
  ASSERT_EQ(marks.size(), 1u);
  const json& mark = marks[0];
  EXPECT_EQ(mark.at("Zentrel"), true);
  EXPECT_EQ(mark.at("WPKind"), "/Redact");
  EXPECT_EQ(mark.at("T"), "Quillmark");
  EXPECT_EQ(mark.at("Subj"), "Redaction");
  EXPECT_EQ(mark.at("NM").get<std::string>().rfind("WP_Redact_", 0), 0u);
  EXPECT_EQ(Numbers(mark.at("C")), (std::vector<double>{0.8, 0.1, 0.1}));
  EXPECT_EQ(Numbers(mark.at("IC")), (std::vector<double>{c.fill, c.fill, c.fill}));
  EXPECT_EQ(mark.contains("OverlayText"), c.text);
  EXPECT_EQ(mark.contains("DA"), c.text);
  EXPECT_EQ(mark.contains("Q"), c.text);
  if (c.text) {
    EXPECT_EQ(mark.at("OverlayText"), "REDACTED");
    EXPECT_EQ(mark.at("DA"), "/Helv 10 Tf 0 g");
    EXPECT_EQ(mark.at("Q"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayTaggingTest,
    ::testing::Values(OverlayCase{"None", RedactOverlay::None, 1, false},
                      OverlayCase{"SolidBlack", RedactOverlay::SolidBlack, 0, false},
                      OverlayCase{"RedactedText", RedactOverlay::RedactedText, 0, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// An annotation of the first page with the given subtype, marker key and WPKind.
PDAnnot AddAnnotation(PDDoc doc, const char* subtype, bool own, const char* kind, bool kindIsName) {
  const PDPage page = PDModel().PDDocAcquirePage(doc, 0);
  // A 40 by 20 point box whose left edge is at 300, between 180 and 200 up the page.
  const ASFixedRect rect{At(300, 200).h, At(300, 200).v, At(340, 200).h, At(300, 180).v};
  const PDAnnot annot = PDModel().PDPageCreateAnnot(page, Name(subtype), &rect);
  const CosObj dict = PDModel().PDAnnotGetCosObj(annot);
  const CosDoc cosDoc = Cos().CosObjGetDoc(dict);
  // The marker key is written only for annotations that count as the plug-in's own. WPKind is
  // written as a name or as a string, as the case chooses.
  if (own) Cos().CosDictPut(dict, Name("Zentrel"), Cos().CosNewBoolean(cosDoc, false, true));
  if (kind != nullptr) {
    Cos().CosDictPut(dict, Name("WPKind"),
                     kindIsName ? Cos().CosNewName(cosDoc, false, Name(kind))
                                : Cos().CosNewString(cosDoc, false, kind, std::strlen(kind)));
  }
  PDModel().PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
  PDModel().PDPageRelease(page);
  return annot;
}

struct PendingCase {
  const char* name;
  const char* subtype;
  bool own;
  const char* kind;
  bool kindIsName;
  bool pending;
};

class IsPendingRedactionTest : public RedactionTest,
                               public ::testing::WithParamInterface<PendingCase> {};

TEST_P(IsPendingRedactionTest, OwnAndRedactByEitherSign) {
  const PendingCase c = GetParam();
  const PDAnnot annot = AddAnnotation(Doc(), c.subtype, c.own, c.kind, c.kindIsName);
  // IsPendingRedaction and the document-wide count must agree.
  EXPECT_EQ(IsPendingRedaction(annot), c.pending);
  EXPECT_EQ(Pending(), c.pending ? 1 : 0);
}

// Pending needs the own marker and either the Redact subtype or a WPKind that is the name Redact.
// A string WPKind does not count, nor does any annotation without the marker.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IsPendingRedactionTest,
    ::testing::Values(PendingCase{"OwnRedactWithoutKind", "Redact", true, nullptr, true, true},
                      PendingCase{"OwnFreeTextOfKindRedact", "FreeText", true, "Redact", true,
                                  true},
                      PendingCase{"ForeignRedact", "Redact", false, "Redact", true, false},
                      PendingCase{"KindAsAString", "FreeText", true, "Redact", false, false},
                      PendingCase{"OwnHighlight", "Highlight", true, "Highlight", true, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The host's redaction service raises: the plug-in writes the annotation itself; when that fails
// too, the user is told and nothing is tagged.
struct NoRedactionService {
  // static inline, so plain function pointers can be put into the host's table. pagesToo makes
  // page acquisition fail as well, so the direct write has no page to work on.
  static inline bool pagesToo = false;
  static PDAnnot Create(PDDoc, const PDRedactParamsRec*) {
    throw HostError(HostErrorCode::Failed, "no service");
  }
  static PDPage Acquire(PDDoc doc, std::int32_t pageNum) {
    return pagesToo ? nullptr : viewer::Host::pdModelTable().PDDocAcquirePage(doc, pageNum);
  }
};

class FallbackTest : public PlugInTest {
 protected:
  // The changed table is offered before the document is opened and the plug-in loaded, then one
  // region is dragged with the tool armed.
  void Start(bool pagesToo) {
    NoRedactionService::pagesToo = pagesToo;
    ChangedTable<PDModelTable>()
        .Set(&PDModelTable::PDDocCreateRedaction, &NoRedactionService::Create)
        .Set(&PDModelTable::PDDocAcquirePage, &NoRedactionService::Acquire)
        .OfferTo(*host_);
    OpenAndLoad(MarkupSamplePath());
    toolState = ToolState::Redact;
    host_->answerNextDrag({200, 160});
    ASSERT_TRUE(host_->click(View(), 100, 100));
  }
};

TEST_F(FallbackTest, TheMarkIsWrittenDirectlyAndTaggedTheSame) {
  Start(false);
  EXPECT_TRUE(host_->alerts().empty());
  const json dump = SaveAndDump();
  const json& mark = Annots(dump, 0).back();
  EXPECT_EQ(mark.at("Subtype"), "/Redact");
  // Flags 4 is the print flag, the same as a mark made through the host's service.
  EXPECT_EQ(mark.at("F"), 4);
  EXPECT_EQ(mark.at("WPKind"), "/Redact");
  EXPECT_EQ(Numbers(mark.at("QuadPoints")),
            (std::vector<double>{100, 692, 200, 692, 100, 632, 200, 632}));
}

TEST_F(FallbackTest, BothWaysFailingTellsTheUser) {
  Start(true);
  // With no page to write on either, the only alert is the not-made note.
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kNotMade});
}

class ApplyTest : public RedactionTest {
 protected:
  // The same drag on the first two pages, then back to the first page.
  void MarkTwoPages() {
    Drag(60, 80, 300, 100);
    host_->showPage(View(), 1);
    Drag(60, 80, 300, 100);
    host_->showPage(View(), 0);
  }
};

TEST_F(ApplyTest, WithoutADocumentOnlyThatIsSaid) {
  // With the document closed, the apply says only that no document is open and asks nothing.
  host_->closeDocument(doc_);
  ApplyRedactions();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"No document is open."});
  EXPECT_TRUE(host_->confirmations().empty());
}

TEST_F(ApplyTest, WithoutMarksNoQuestionIsAsked) {
  ApplyRedactions();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kNoMarks});
  EXPECT_TRUE(host_->confirmations().empty());
}

TEST_F(ApplyTest, AnsweredNoEveryMarkStaysAndNothingIsSaid) {
  MarkTwoPages();
  host_->answerNextConfirm(false);
  ApplyRedactions();
  ASSERT_EQ(host_->confirmations().size(), 1u);
  EXPECT_EQ(host_->confirmations()[0].text, kQuestion);
  EXPECT_TRUE(host_->alerts().empty());
  // Answered no, both marks are still pending.
  EXPECT_EQ(Pending(), 2);
}

TEST_F(ApplyTest, MarksOnSeveralPagesGoInOneCallThenTheNoteThenSaveAs) {
  MarkTwoPages();
  OpenRedactPalette();
  host_->answerNextConfirm(true);
  host_->answerNextSaveAs(dir_ / "redacted.pdf");
  ApplyRedactions();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kApplied});
  EXPECT_EQ(Pending(), 0);
  const auto& dialogs = host_->dialogs();
  // In order: the confirmation, the applied note, the Save As, then the verification note counting
  // the two regions.
  ASSERT_GE(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[1].text, kApplied);
  EXPECT_EQ(dialogs[2].kind, viewer::Host::Dialog::Kind::SaveAs);
  EXPECT_EQ(dialogs[3].kind, viewer::Host::Dialog::Kind::Note);
  EXPECT_EQ(dialogs[3].text, "Redaction verified: 2 regions clean");
  // After the apply, the palette's status line is refreshed with a pending count of 0. The tool is
  // still armed from SetUp.
  char status[224];
  GetDlgItemText(FindWindowTitled("Quillmark Redact"), 1347, status, sizeof status);
  EXPECT_EQ(std::string(status),
            "Armed (solid black). Drag on the page to mark. Pending: 0. Right-click cancels.");
}

TEST_F(ApplyTest, SaveAsCancelledTellsBothNotesInOrder) {
  MarkTwoPages();
  host_->answerNextConfirm(true);
  host_->answerNextSaveAs(std::nullopt);
  ApplyRedactions();
  // A cancelled Save As adds its own note after the applied note.
  EXPECT_EQ(host_->alerts(), (std::vector<std::string>{kApplied, kNotSaved}));
}

TEST_F(ApplyTest, AMarkTheHostLeavesMakesTheApplyFail) {
  MarkTwoPages();
  // An own FreeText of kind Redact counts as pending, but the host's apply leaves it. The apply
  // then reports failure and one mark stays pending.
  AddAnnotation(Doc(), "FreeText", true, "Redact", true);
  host_->answerNextConfirm(true);
  ApplyRedactions();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(Pending(), 1);
}

// The marks of two pages reach the host in one call, in page order.
struct ApplyCalls {
  // Wraps the host's apply. It counts calls and records each mark's page by its top edge: above
  // 600 points means the first page, otherwise the second. It then hands the call on unchanged.
  static inline int calls = 0;
  static inline std::vector<int> pages;
  static ASBool Apply(PDDoc doc, const PDApplyRedactionParamsRec* params) {
    ++calls;
    for (std::int32_t i = 0; i < params->markCount; ++i) {
      ASFixedRect rect{};
      PDModel().PDAnnotGetRect(params->marks[i], &rect);
      pages.push_back(rect.top > Int16ToFixed(600) ? 0 : 1);
    }
    return viewer::Host::pdModelTable().PDDocApplyRedactions(doc, params);
  }
};

// Marks are made on the second page first; the test relies on the first page's mark ending up
// above 600 points and the second page's below. toolState is cleared at the end because this
// fixture does not reset that global.
TEST_F(PlugInTest, MarksOfSeveralPagesGoToTheHostInOneCallInPageOrder) {
  ApplyCalls::calls = 0;
  ApplyCalls::pages.clear();
  ChangedTable<PDModelTable>()
      .Set(&PDModelTable::PDDocApplyRedactions, &ApplyCalls::Apply)
      .OfferTo(*host_);
  OpenAndLoad(MarkupSamplePath());
  toolState = ToolState::Redact;
  // Page 2 first (low on the page), then page 1 (high on it): collected in page order.
  host_->showPage(View(), 1);
  host_->answerNextDrag({300, 500});
  ASSERT_TRUE(host_->click(View(), 60, 400));
  host_->showPage(View(), 0);
  host_->answerNextDrag({300, 100});
  ASSERT_TRUE(host_->click(View(), 60, 80));
  host_->answerNextConfirm(true);
  host_->answerNextSaveAs(dir_ / "redacted.pdf");
  ApplyRedactions();
  EXPECT_EQ(ApplyCalls::calls, 1);
  EXPECT_EQ(ApplyCalls::pages, (std::vector<int>{0, 1}));
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{kApplied});
  toolState = ToolState::None;
}

// The tool is disarmed before opening, so the palette opens in its unarmed status.
class RedactPaletteTest : public RedactionTest {
 protected:
  void SetUp() override {
    RedactionTest::SetUp();
    toolState = ToolState::None;
    OpenRedactPalette();
    palette_ = FindWindowTitled("Quillmark Redact");
    ASSERT_NE(palette_, nullptr);
  }
  // The streamed id names the control when a click fails.
  void Press(int id) { ASSERT_TRUE(winsys::click(GetDlgItem(palette_, id))) << id; }
  std::string Status() const {
    char text[224];
    GetDlgItemText(palette_, 1347, text, sizeof text);
    return text;
  }
  HWND palette_ = nullptr;
};

// 1343 is checked on opening, for solid black. 1340 arms and 1344 switches to the REDACTED text
// overlay, as the status shows. 1342 then 1341 leave no overlay and disarm. The pending count
// follows each refresh.
TEST_F(RedactPaletteTest, OpensOnSolidBlackAndCountsEveryRefresh) {
  EXPECT_EQ(IsDlgButtonChecked(palette_, 1343), BST_CHECKED);
  EXPECT_EQ(Status(), "Overlay: solid black. Pending marks: 0. Arm, then drag on the PDF.");
  Press(1340);
  Drag(100, 100, 200, 160);
  Drag(100, 200, 200, 260);
  EXPECT_EQ(Status(),
            "Armed (solid black). Drag on the page to mark. Pending: 2. Right-click cancels.");
  Press(1344);
  EXPECT_EQ(Status(),
            "Armed (REDACTED text). Drag on the page to mark. Pending: 2. Right-click cancels.");
  Press(1342);
  Press(1341);
  EXPECT_EQ(Status(), "Overlay: no overlay (white). Pending marks: 2. Arm, then drag on the PDF.");
}

// 1341 leaves an armed highlight tool alone. After 1340 arms redaction, 1346 disarms it and closes
// the palette.
TEST_F(RedactPaletteTest, CancelLeavesAnotherToolArmedAndCloseDisarmsOnlyRedaction) {
  toolState = ToolState::Highlight;
  Press(1341);
  EXPECT_EQ(toolState, ToolState::Highlight);
  Press(1340);
  Press(1346);
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(FindWindowTitled("Quillmark Redact"), nullptr);
}

TEST_F(RedactPaletteTest, OpeningItAgainRecountsWithoutASecondWindow) {
  // An own Redact without a kind counts as pending, so reopening recounts to 1 and still leaves
  // one palette window.
  AddAnnotation(Doc(), "Redact", true, nullptr, true);
  OpenRedactPalette();
  EXPECT_EQ(Status(), "Overlay: solid black. Pending marks: 1. Arm, then drag on the PDF.");
  int open = 0;
  for (HWND window : winsys::topLevelWindows()) {
    char text[64];
    GetWindowText(window, text, sizeof text);
    open += std::string(text) == "Quillmark Redact" ? 1 : 0;
  }
  EXPECT_EQ(open, 1);
}

// While the About box is open, its owner, the redact palette, is disabled. Control 1330 closes the
// box and enables the owner again; 1331 holds the title.
TEST_F(RedactionTest, TheAboutBoxDisablesItsOwnerUntilOk) {
  OpenRedactPalette();
  const HWND owner = FindWindowTitled("Quillmark Redact");
  OpenAboutBox();
  OpenAboutBox();
  const HWND box = FindWindowTitled("About Quillmark");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsWindowEnabled(owner));
  char title[32];
  GetDlgItemText(box, 1331, title, sizeof title);
  EXPECT_EQ(std::string(title), "Quillmark\x99");
  ASSERT_TRUE(winsys::click(GetDlgItem(box, 1330)));
  EXPECT_EQ(FindWindowTitled("About Quillmark"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// --- fault sweeps ----------------------------------------------------------------------------

void ArmWithText(FaultSweepTest&) {
  // Armed with the text overlay, so every mark also writes the overlay text keys.
  toolState = ToolState::Redact;
  redactOverlay = RedactOverlay::RedactedText;
}

void DragARegion(FaultSweepTest& test) {
  test.host().answerNextDrag({200, 160});
  // The same region as the drag tests: device (100, 100) to (200, 160).
  test.host().click(test.View(), 100, 100);
}

// "Cash at bank", the first row of the sample workpaper.
void ClickAWord(FaultSweepTest& test) { test.host().click(test.View(), 80, 112); }

// A page point that cannot be had leaves no shape to mark; every other failure is ridden out
// (a drag that fails is a click, a word search that fails finds nothing, a tag that fails stays
// half written).
const char* MarkNoteFor(const Fault& fault) {
  // Only a failed device-to-page conversion expects the not-made alert; nullptr means no note is
  // expected.
  return fault.raised.entry == "AVPageViewDevicePointToPage" ? kNotMade : nullptr;
}

std::filesystem::path SweepCopy() {
  // The process ID in the name keeps test programs running at once from sharing the copy.
  return std::filesystem::temp_directory_path() /
         ("qm_redaction_sweep_" + std::to_string(::getpid()) + ".pdf");
}

// Two marks, then the tool is disarmed. A yes to the question and a Save As path are queued, so
// the apply runs all the way through when nothing fails.
void TwoMarksAnswered(FaultSweepTest& test) {
  toolState = ToolState::Redact;
  test.host().answerNextDrag({300, 100});
  test.host().click(test.View(), 60, 80);
  test.host().answerNextDrag({300, 160});
  test.host().click(test.View(), 60, 140);
  toolState = ToolState::None;
  test.host().answerNextConfirm(true);
  test.host().answerNextSaveAs(SweepCopy());
}

void Apply(FaultSweepTest&) { ApplyRedactions(); }

// The expected notes depend on where the fault was raised. Before the confirmation it is no
// document (when AVDocGetPDDoc was not yet reached) or the failed note. At the confirmation
// nothing is said. After it, before or at AVDocGetPageView, the failed note. At the Save As both
// notes are expected, and any later fault leaves only the applied note.
std::vector<std::string> ApplyNotesFor(const Fault& fault) {
  const std::string& entry = fault.raised.entry;
  if (!fault.After("AVAlertConfirm") && entry != "AVAlertConfirm") {
    if (!fault.After("AVDocGetPDDoc")) return {"No document is open."};
    return {kFailed};
  }
  if (entry == "AVAlertConfirm") return {};
  if (!fault.After("AVDocGetPageView") && entry != "AVDocGetPageView") return {kFailed};
  if (entry == "AVDocDoSaveAs") return {kApplied, kNotSaved};
  return {kApplied};
}

// One mark, so the opened palette has a pending count to show.
void OneMark(FaultSweepTest& test) {
  toolState = ToolState::Redact;
  test.host().answerNextDrag({300, 100});
  test.host().click(test.View(), 60, 80);
}

void OpenPalette(FaultSweepTest&) { OpenRedactPalette(); }

// Each row gives the setup, the action swept and, where one is needed, what the user is told for
// each fault; the palette row expects no notes.
INSTANTIATE_TEST_SUITE_P(Redaction, FaultSweepTest,
                         ::testing::Values(SweepCase{"MarkRedactionAt drag", &ArmWithText,
                                                     &DragARegion, nullptr, nullptr, &MarkNoteFor},
                                           SweepCase{"MarkRedactionAt word", &ArmWithText,
                                                     &ClickAWord, nullptr, nullptr, &MarkNoteFor},
                                           SweepCase{"ApplyRedactions", &TwoMarksAnswered, &Apply,
                                                     nullptr, nullptr, nullptr, &ApplyNotesFor},
                                           SweepCase{"OpenRedactPalette", &OneMark, &OpenPalette,
                                                     nullptr, nullptr}));

}  // namespace
