// Cross-references, sign-offs, review notes and stamps placed through the host's click handler,
// at the edges the session scripts do not reach, read back from the saved file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "marks/cross_references.h"
#include "marks/review_notes.h"
#include "marks/sign_offs.h"
#include "marks/stamps.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "shell/entry.h"
#include "tools/tool_state.h"

namespace {

using nlohmann::json;

// The host's PDModel table with some answers changed: no destination page, or one annotation
// reported as not valid.
struct ChangedPDModel {
  // Page number for which Acquire answers null; the default of -1 is expected never to match a
  // page the plug-in asks for, so every page is then handed out.
  static inline int noPage = -1;
  // Since asked is raised before the comparison, it is at least 1 there, so the default 0 never
  // matches and every answer comes from the host.
  static inline int invalidOn = 0;  // the nth validity question answers false
  // Validity questions counted since the last Offer; the fields are static and outlive a test, so
  // Offer resets them.
  static inline int asked = 0;

  // Passes every request to the host's own table except the one page set in noPage.
  static PDPage Acquire(PDDoc doc, std::int32_t pageNum) {
    if (pageNum == noPage) return nullptr;
    return viewer::Host::pdModelTable().PDDocAcquirePage(doc, pageNum);
  }
  // With invalidOn 3, the first two questions go to the host, the third answers false, and the
  // fourth and later go to the host again because asked has moved past 3.
  static ASBool IsValid(PDAnnot annot) {
    if (++asked == invalidOn) return false;
    return viewer::Host::pdModelTable().PDAnnotIsValid(annot);
  }
  // Sets the answers and installs the changed table; it must run before the plug-in loads, which
  // Load makes sure of.
  static void Offer(viewer::Host& host, int withoutPage, int invalidNth) {
    noPage = withoutPage;
    invalidOn = invalidNth;
    asked = 0;
    ChangedTable<PDModelTable>()
        .Set(&PDModelTable::PDDocAcquirePage, &Acquire)
        .Set(&PDModelTable::PDAnnotIsValid, &IsValid)
        .OfferTo(host);
  }
};

class MarksTest : public PlugInTest {
 protected:
  // The defaults change nothing: every page can be had and every annotation is judged by the host.
  void Load(int withoutPage = -1, int invalidNth = 0) {
    ChangedPDModel::Offer(*host_, withoutPage, invalidNth);
    OpenSampleAndLoad();
  }
  // No page is still acquired and every frame pushed was popped, even after a failed step.
  void ExpectClean() {
    EXPECT_EQ(host_->pagesHeld(), 0);
    EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  }
  // Subtypes in the order the page lists its annotations.
  static std::vector<std::string> Subtypes(const json& annots) {
    std::vector<std::string> subtypes;
    for (const auto& annot : annots) subtypes.push_back(annot.at("Subtype"));
    return subtypes;
  }
};

TEST_F(MarksTest, ADestinationPageTheHostCannotGiveLeavesTheLabelWithItsPageAndNoLinks) {
  // Page index 1 is destination page 2, so neither the return reference nor either link can be
  // placed; the label alone stays and still names page 2.
  Load(/*withoutPage=*/1);
  toolState = ToolState::CrossReference;
  xrefSettings.destPage = 2;
  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_TRUE(host_->alerts().empty());
  ExpectClean();
  const json dump = SaveAndDump();
  ASSERT_EQ(Annots(dump, kSample.ledger).size(), 1u);
  EXPECT_EQ(Annots(dump, kSample.ledger)[0].at("WPDestPage"), 2);
  EXPECT_EQ(Annots(dump, 1).size(), 1u);  // the page's own square only
}

TEST_F(MarksTest, AReturnReferenceReportedNotValidStillGetsItsLinkBack) {
  Load(-1, /*invalidNth=*/3);  // the label, the forward link, then the return reference
  toolState = ToolState::CrossReference;
  xrefSettings.destPage = 2;
  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_TRUE(host_->alerts().empty());
  ExpectClean();
  const json dump = SaveAndDump();
  EXPECT_EQ(Subtypes(Annots(dump, kSample.ledger)),
            (std::vector<std::string>{"/FreeText", "/Link"}));
  EXPECT_EQ(Subtypes(Annots(dump, 1)), (std::vector<std::string>{"/Square", "/Link"}));
  // The link back points at a page and fits it to the window.
  EXPECT_EQ(Annots(dump, 1)[1].at("A").at("D"), json::array({"<page>", "/Fit"}));
}

TEST_F(MarksTest, AnEmptyThisIndexGivesAnEmptyReturnReference) {
  Load();
  toolState = ToolState::CrossReference;
  // With this index empty, the label's WPThis is empty and the return reference carries empty
  // text, no WPCode and an empty string operand.
  xrefSettings.thisIndex[0] = '\0';
  xrefSettings.destPage = 2;
  EXPECT_TRUE(host_->click(View(), 60, 40));
  const json dump = SaveAndDump();
  const json& label = Annots(dump, kSample.ledger)[0];
  EXPECT_EQ(label.at("WPThis"), "");
  const json& back = Annots(dump, 1)[1];
  EXPECT_EQ(back.at("Contents"), "");
  EXPECT_FALSE(back.contains("WPCode"));
  EXPECT_EQ(back.at("AP").at("N").at("data"),
            "q BT /Helv 8 Tf 0.120 0.300 0.480 rg 1.2 3.4 Td () Tj ET Q");
}

TEST_F(MarksTest, TheSignOffLogKeepsOnePlacePerRoleComparedExactly) {
  Load();
  toolState = ToolState::SignOff;
  const auto sign = [&](const char* role, const char* initials) {
    std::snprintf(signOffSettings.role, sizeof signOffSettings.role, "%s", role);
    std::snprintf(signOffSettings.initials, sizeof signOffSettings.initials, "%s", initials);
    EXPECT_TRUE(host_->click(View(), 60, 40));
  };
  // "PT" is signed twice, so its place keeps CC; "p" differs from "P" only in case, yet it is a
  // role of its own, which gives 3 entries.
  sign("PT", "AA");
  sign("P", "BB");
  sign("PT", "CC");
  sign("p", "DD");
  ASSERT_EQ(SignOffLogOf(PdDoc()).count, 3);
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[0].role, "PT");
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[0].initials, "CC");
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[1].role, "P");
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[1].initials, "BB");
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[2].role, "p");

  // Sixteen roles fill the log: a seventeenth is placed and not recorded.
  for (int i = 3; i < kSignOffLogCapacity; ++i) sign(("X" + std::to_string(i)).c_str(), "EE");
  ASSERT_EQ(SignOffLogOf(PdDoc()).count, kSignOffLogCapacity);
  sign("Y", "FF");
  EXPECT_EQ(SignOffLogOf(PdDoc()).count, kSignOffLogCapacity);
  // Seventeen calls so far plus the "Y" call gives 18 annotations, which is 16 + 2: every click
  // placed its mark, logged or not.
  EXPECT_EQ(AnnotCount(kSample.ledger), kSignOffLogCapacity + 2);
  sign("P", "GG");  // a known role still updates
  EXPECT_STREQ(SignOffLogOf(PdDoc()).entries[1].initials, "GG");
  EXPECT_TRUE(host_->alerts().empty());
}

TEST_F(MarksTest, ASignOffReportedNotValidIsNotLogged) {
  // The first validity question is about the sign-off itself, so it is neither added nor logged,
  // and no alert is shown.
  Load(-1, /*invalidNth=*/1);
  toolState = ToolState::SignOff;
  std::strcpy(signOffSettings.initials, "JD");
  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_EQ(SignOffLogOf(PdDoc()).count, 0);
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_TRUE(host_->alerts().empty());
  ExpectClean();
}

// Each document has its own log: a summary printed on another document shows none of the first's
// sign-offs, and printing it there leaves the first document's log as it was.
TEST_F(MarksTest, TheSummaryInAnotherDocumentShowsOnlyItsOwnSignOffs) {
  Load();
  toolState = ToolState::SignOff;
  std::strcpy(signOffSettings.initials, "JD");
  EXPECT_TRUE(host_->click(View(), 60, 40));
  // The same sample opened again becomes the active document, so the summary goes there.
  const AVDoc second = host_->openDocument(SampleWorkpaperPath());
  ASSERT_EQ(host_->activeDocument(), second);

  PrintSignOffSummary();
  EXPECT_EQ(host_->alerts(),
            std::vector<std::string>{"Sign-off summary printed to the current page."});
  const std::filesystem::path saved = dir_ / "second.pdf";
  host_->saveAs(second, saved);
  const json dump = DumpAnnots(saved);
  const json& lines = Annots(dump, kSample.ledger);
  ASSERT_EQ(lines.size(), 4u);
  // The second document's log is empty, so the PREPARED line shows blanks where the initials go.
  EXPECT_EQ(lines[1].at("Contents"), "PREPARED   ______  ");
  EXPECT_EQ(AnnotCount(kSample.ledger), 1);  // the first document has its sign-off only
  host_->activateDocument(doc_);
  PrintSignOffSummary();
  const json first = SaveAndDump();
  // The summary lines follow the sign-off already on the page, so the PREPARED line, the second of
  // four, is at index 2 here.
  EXPECT_EQ(Annots(first, kSample.ledger)[2].at("Contents").get<std::string>().substr(0, 15),
            "PREPARED   JD  ");
}

TEST_F(MarksTest, TheSummaryWithoutADocumentSaysSo) {
  // A fresh host with the plug-in loaded and no document opened.
  Restart();
  ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  PrintSignOffSummary();
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"No document is open."});
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

struct NoteCase {
  const char* name;
  std::string typed;
  std::string contents;
  std::string operand;  // the string operand of the appearance, as written
};

// Contents is cut to 198 characters; a CR LF pair or a lone LF becomes one space and a lone CR is
// dropped, so "one\r\ntwo\nthree\rfour" becomes "one two threefour". 198 parentheses stay whole in
// Contents, but the operand holds only 109 of them, each escaped into 2 characters.
TEST_F(MarksTest, ANoteIsShownOnOneLineCutToItsLimits) {
  const std::string letters(255, 'n');
  const std::string parens(198, '(');
  std::string escapedParens;
  for (int i = 0; i < 109; ++i) escapedParens += "\\(";
  const std::vector<NoteCase> cases = {
      {"breaks", "one\r\ntwo\nthree\rfour", "one two threefour", "one two threefour"},
      {"only breaks", "\r\n\r\n", "  ", "  "},
      {"too long", letters, letters.substr(0, 198), letters.substr(0, 198)},
      {"all parentheses", parens, parens, escapedParens},
      {"backslash", "a\\b", "a\\b", "a\\\\b"},
  };
  Load();
  toolState = ToolState::Note;
  for (const NoteCase& c : cases) {
    std::snprintf(noteSettings.text, sizeof noteSettings.text, "%s", c.typed.c_str());
    EXPECT_TRUE(host_->click(View(), 60, 60)) << c.name;
  }
  EXPECT_TRUE(host_->alerts().empty());
  const json dump = SaveAndDump();
  const json& notes = Annots(dump, kSample.ledger);
  ASSERT_EQ(notes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(notes[i].at("Contents"), cases[i].contents);
    EXPECT_FALSE(notes[i].contains("WPCode"));
    const std::string data = notes[i].at("AP").at("N").at("data");
    // The text always starts at 4 22, so the comparison begins there and skips the font and colour
    // part in front.
    EXPECT_EQ(data.substr(data.find("4 22 Td (")), "4 22 Td (" + cases[i].operand + ") Tj ET Q");
  }
}

TEST_F(MarksTest, AStampOutsideTheTableIsNotPlaced) {
  Load();
  toolState = ToolState::Stamp;
  // -1 and kStampCount sit just outside the table's indexes, from 0 to kStampCount - 1; neither
  // places a mark, and the tool stays armed.
  for (const int index : {-1, kStampCount}) {
    stampSettings.stampIndex = index;
    EXPECT_TRUE(host_->click(View(), 60, 40));
  }
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(toolState, ToolState::Stamp);
  ExpectClean();
}

TEST_F(MarksTest, AStampIsPlacedButNotListedWhenTheListIsFull) {
  Load();
  // Codes C0 to C47 fill the list; the check at the end shows that the last place still holds C47
  // after the stamp.
  for (int i = 0; i < kUsedMarkCapacity; ++i) {
    RecordUsedMark(PdDoc(), ("C" + std::to_string(i)).c_str(), "meaning");
  }
  toolState = ToolState::Stamp;
  stampSettings.stampIndex = 8;
  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_EQ(AnnotCount(kSample.ledger), 1);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, kUsedMarkCapacity);
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[kUsedMarkCapacity - 1].code, "C47");
}

TEST_F(MarksTest, AStampReportedNotValidIsNotListed) {
  // The stamp's annotation is the first validity question asked, so it is not added and not
  // listed.
  Load(-1, /*invalidNth=*/1);
  toolState = ToolState::Stamp;
  EXPECT_TRUE(host_->click(View(), 60, 40));
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
  ExpectClean();
}

}  // namespace
