// Tickmarks placed through the host's click handler, read back from the saved file.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "marks/tickmarks.h"
#include "marks/used_marks.h"
#include "plugin_fixture.h"
#include "shell/entry.h"
#include "tools/tool_state.h"

namespace {

using nlohmann::json;

// The colour text for red, the starting colour. Any colour value other than blue or black also
// produces it.
const std::string kRed = "0.710 0.140 0.090";

// The appearance stream expected for a text tick: Helvetica at 8 points, the fill colour, a fixed
// offset of 1.4 3.4, and the code as a literal string. The caller passes the code already escaped,
// so "A(B\" is given as "A\\(B\\\\".
std::string TextStream(const std::string& colour, const std::string& code) {
  return "q BT /Helv 8 Tf " + colour + " rg 1.4 3.4 Td (" + code + ") Tj ET Q";
}

// width is the width of Rect in points, measured from the click: 18 for one character or none, 22
// for two, and 28 for three or more, as the eleven-character case shows. The form's BBox stays 28
// by 14 whatever the width.
struct ExpectedTick {
  std::string contents;
  std::string code;  // empty: no WPCode
  std::string meaning;
  int width;
  std::string colour;  // the colour text in DA
  std::string stream;
};

// The tool is armed directly, without the palette. Each click's page point is kept in clicked_,
// and the nth dumped annotation is compared with the nth click, so the tests rely on annotations
// being dumped in placement order.
class TickmarkTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    toolState = ToolState::Tickmark;
  }

  // Clicks at (x, y) on the page shown and remembers where that is in page space.
  void ClickAt(AVDevCoord x, AVDevCoord y) {
    ASSERT_TRUE(host_->click(View(), x, y));
    // The page point is taken from the host's own device-to-page mapping for the page shown, as a
    // 16.16 fixed-point value.
    clicked_.push_back(host_->deviceToPage(View(), x, y));
  }

  // Every entry of the annotation, with its exact value. On a page turned a quarter clockwise
  // the box is laid out as the user sees it and the form turns with the page.
  void ExpectTick(const json& annot, const ExpectedTick& tick, ASFixedPoint at,
                  bool turnedQuarter = false) {
    SCOPED_TRACE("tick " + tick.contents);
    // Keys beginning with an underscore, such as _indirect and _raw, are added by the dump and are
    // not annotation entries.
    std::set<std::string> keys;
    for (const auto& [key, value] : annot.items()) {
      if (key[0] != '_') keys.insert(key);
    }
    std::set<std::string> expectedKeys = {
        "AP", "BS",   "C",    "Contents", "DA", "F",    "IC",     "IT",        "NM",
        "P",  "Rect", "Subj", "Subtype",  "T",  "Type", "WPKind", "WPMeaning", "Zentrel"};
    if (!tick.code.empty()) expectedKeys.insert("WPCode");
    EXPECT_EQ(keys, expectedKeys);
    // P is the only entry stored as an indirect reference.
    EXPECT_EQ(annot.at("_indirect"), json::array({"P"}));

    EXPECT_EQ(annot.at("Type"), "/Annot");
    EXPECT_EQ(annot.at("Subtype"), "/FreeText");
    // Dividing a 16.16 fixed value by 65536 gives points; for example, 0x003C8000 is 60.5.
    const double h = at.h / 65536.0;
    const double v = at.v / 65536.0;
    const std::vector<double> rect = annot.at("Rect");
    ASSERT_EQ(rect.size(), 4u);
    // Shown right is the page's up, shown up its left.
    const std::vector<double> box = turnedQuarter
                                        ? std::vector<double>{h - 12, v, h + 2, v + tick.width}
                                        : std::vector<double>{h, v - 2, h + tick.width, v + 12};
    // The 1e-3 tolerance absorbs rounding from fixed-point to decimal.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], box[i], 1e-3) << i;

    EXPECT_EQ(annot.at("Contents"), tick.contents);
    EXPECT_EQ(annot.at("DA"), tick.colour + " rg /Helv 8 Tf");
    EXPECT_EQ(annot.at("IT"), "/FreeTextTypewriter");
    EXPECT_EQ(annot.at("BS"), (json{{"W", 0}, {"S", "/S"}}));
    EXPECT_EQ(annot.at("C"), json::array({1.0, 1.0, 1.0}));
    EXPECT_EQ(annot.at("IC"), json::array({1.0, 1.0, 1.0}));
    EXPECT_EQ(annot.at("F"), 4);
    EXPECT_EQ(annot.at("Subj"), tick.meaning);
    EXPECT_EQ(annot.at("WPMeaning"), tick.meaning);
    // The name is a prefix, two numbers and an optional third. Uniqueness is checked in the
    // thousand-tick test.
    EXPECT_TRUE(std::regex_match(annot.at("NM").get<std::string>(),
                                 std::regex("WP_Tickmark_[0-9]+_[0-9]+(_[0-9]+)?")))
        << annot.at("NM");
    EXPECT_EQ(annot.at("Zentrel"), true);
    EXPECT_EQ(annot.at("WPKind"), "/Tickmark");
    if (!tick.code.empty()) {
      EXPECT_EQ(annot.at("WPCode"), tick.code);
    }
    EXPECT_EQ(annot.at("T"), "Quillmark");

    const json& ap = annot.at("AP");
    ASSERT_EQ(ap.size(), 1u);
    const json& form = ap.at("N");
    EXPECT_EQ(form.at("stream"), true);
    EXPECT_EQ(form.at("indirect"), true);
    EXPECT_EQ(form.at("data"), tick.stream);
    json dict = form.at("dict");
    // Length follows from the stream bytes already compared above, so it is removed before
    // comparing the rest of the dictionary.
    dict.erase("Length");
    const json font = {{"Type", "/Font"},
                       {"Subtype", "/Type1"},
                       {"BaseFont", "/Helvetica"},
                       {"Encoding", "/WinAnsiEncoding"}};
    json expectedDict = {{"Type", "/XObject"},
                         {"Subtype", "/Form"},
                         {"BBox", {0, 0, 28, 14}},
                         {"Resources", {{"Font", {{"Helv", font}}}}}};
    // The matrix maps (x, y) to (14 - y, x), turning the 28 by 14 form into a 14 by 28 box that
    // stays in positive space.
    if (turnedQuarter) expectedDict["Matrix"] = {0, 1, -1, 0, 14, 0};
    EXPECT_EQ(dict, expectedDict);
    // BBox corners must be written as integers, not as 28.0.
    for (const auto& corner : form.at("dict").at("BBox")) EXPECT_TRUE(corner.is_number_integer());
  }

  std::vector<ASFixedPoint> clicked_;
};

// The expected output for each catalogue index, all in red. Index 15 is stored with Contents "v"
// and drawn as stroked lines, index 16 as a closed stroked path, and index 17 in an 11-point font.
const std::vector<ExpectedTick>& Catalogue() {
  static const std::vector<ExpectedTick> rows = {
      {"F", "F", "Footed", 18, kRed, TextStream(kRed, "F")},
      {"CF", "CF", "Cross-footed", 22, kRed, TextStream(kRed, "CF")},
      {"T", "T", "Traced", 18, kRed, TextStream(kRed, "T")},
      {"TB", "TB", "Traced to trial balance", 22, kRed, TextStream(kRed, "TB")},
      {"GL", "GL", "Agrees to general ledger", 22, kRed, TextStream(kRed, "GL")},
      {"PY", "PY", "Agrees to prior year", 22, kRed, TextStream(kRed, "PY")},
      {"C", "C", "Confirmed", 18, kRed, TextStream(kRed, "C")},
      {"V", "V", "Vouched", 18, kRed, TextStream(kRed, "V")},
      {"R", "R", "Recalculated", 18, kRed, TextStream(kRed, "R")},
      {"E", "E", "Examined", 18, kRed, TextStream(kRed, "E")},
      {"A", "A", "Agreed", 18, kRed, TextStream(kRed, "A")},
      {"NA", "NA", "Not applicable", 22, kRed, TextStream(kRed, "NA")},
      {"OK", "OK", "Okay / accepted", 22, kRed, TextStream(kRed, "OK")},
      {"?", "?", "Question / follow up", 18, kRed, TextStream(kRed, "?")},
      {"TBD", "TBD", "To be determined", 28, kRed, TextStream(kRed, "TBD")},
      {"v", "CK", "Check / footing tick", 18, kRed,
       "q 0.710 0.140 0.090 RG 1.35 w 2.0 6.2 m 5.4 3.0 l 14.2 11.6 l S Q"},
      {"EX", "EX", "Exception / difference", 18, kRed,
       "q 0.710 0.140 0.090 RG 0.95 w 8 2.2 m 14 12.4 l 2 12.4 l s Q"},
      {"*", "*", "See note", 18, kRed,
       "q BT /Helv 11 Tf 0.710 0.140 0.090 rg 4.5 3.2 Td (*) Tj ET Q"},
      {"#", "#", "Recomputed", 18, kRed, TextStream(kRed, "#")},
  };
  return rows;
}

// Places one tick per catalogue row, 36 px apart down the page, then checks the ith annotation
// against the ith row.
TEST_F(TickmarkTest, EveryCatalogueRowIsWrittenExactly) {
  ASSERT_EQ(Catalogue().size(), static_cast<std::size_t>(kTickmarkCount));
  for (int i = 0; i < kTickmarkCount; ++i) {
    selectedTick = i;
    ClickAt(60, static_cast<AVDevCoord>(40 + 36 * i));
  }
  EXPECT_EQ(toolState, ToolState::Tickmark);
  EXPECT_TRUE(host_->alerts().empty());

  const json dump = SaveAndDump();
  const json& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), Catalogue().size());
  for (std::size_t i = 0; i < annots.size(); ++i)
    ExpectTick(annots[i], Catalogue()[i], clicked_[i]);
}

// Colour values 0, 1 and 2 give red, blue and black, while 3 and -1 both fall back to red. The
// stroked check mark carries the colour in RG. The final TB tick confirms that blue reaches both
// DA and the text fill.
TEST_F(TickmarkTest, TheChosenColourDrawsTheTickAndAnyOtherValueDrawsRed) {
  struct Case {
    int colour;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, kRed}, {1, "0.120 0.300 0.480"}, {2, "0.100 0.100 0.100"}, {3, kRed}, {-1, kRed}};
  selectedTick = 15;  // the check mark strokes; the others fill
  for (std::size_t i = 0; i < cases.size(); ++i) {
    tickColour = static_cast<TickColour>(cases[i].colour);
    ClickAt(60, static_cast<AVDevCoord>(40 + 30 * i));
  }
  selectedTick = 3;
  tickColour = TickColour::Blue;
  ClickAt(200, 40);

  const json dump = SaveAndDump();
  const json& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ExpectTick(annots[i],
               {"v", "CK", "Check / footing tick", 18, cases[i].text,
                "q " + cases[i].text + " RG 1.35 w 2.0 6.2 m 5.4 3.0 l 14.2 11.6 l S Q"},
               clicked_[i]);
  }
  const std::string blue = "0.120 0.300 0.480";
  ExpectTick(annots.back(),
             {"TB", "TB", "Traced to trial balance", 22, blue, TextStream(blue, "TB")},
             clicked_.back());
}

// Each selection outside 0..kTickmarkCount-1, on either side, places the first row, F.
TEST_F(TickmarkTest, ASelectionOutsideTheCatalogueTicksTheFirstRow) {
  for (const int selected : {kTickmarkCount, -1, 1000}) {
    selectedTick = selected;
    ClickAt(60, static_cast<AVDevCoord>(40 + 30 * clicked_.size()));
  }
  const json dump = SaveAndDump();
  const json& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectTick(annots[i], Catalogue()[0], clicked_[i]);
}

// rawContents is Contents as stored in the file, before the dump decodes it into
// expected.contents.
struct CustomCase {
  const char* name;
  const char* code;
  const char* meaning;
  ExpectedTick expected;
  std::string rawContents;  // Contents as stored, byte for byte
};

void PrintTo(const CustomCase& c, std::ostream* os) { *os << c.name; }

class CustomTickTest : public TickmarkTest, public ::testing::WithParamInterface<CustomCase> {};

TEST_P(CustomTickTest, IsDrawnAsTextWithItsOwnMeaning) {
  const CustomCase& c = GetParam();
  useCustomTick = true;
  // The custom settings are written directly, with snprintf bounded by each buffer's size.
  std::snprintf(customCode, sizeof customCode, "%s", c.code);
  std::snprintf(customMeaning, sizeof customMeaning, "%s", c.meaning);
  ClickAt(80, 80);

  const json dump = SaveAndDump();
  const json& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), 1u);
  ExpectTick(annots[0], c.expected, clicked_[0]);
  // _raw shows the stored bytes, so this checks the encoding choice and not only the decoded text.
  EXPECT_EQ(annots[0].at("_raw").at("Contents"), c.rawContents);
}

// Widths follow code length: two characters give 22, and three or eleven give 28. "A(B\" is
// escaped in the stream but stored as written in Contents.
INSTANTIATE_TEST_SUITE_P(
    Codes, CustomTickTest,
    ::testing::Values(
        CustomCase{"TwoLetters",
                   "FX",
                   "Fixed asset register",
                   {"FX", "FX", "Fixed asset register", 22, kRed, TextStream(kRed, "FX")},
                   "FX"},
        CustomCase{"ThreeLetters",
                   "ABC",
                   "Custom tickmark",
                   {"ABC", "ABC", "Custom tickmark", 28, kRed, TextStream(kRed, "ABC")},
                   "ABC"},
        CustomCase{"Escaped",
                   "A(B\\",
                   "Brackets",
                   {"A(B\\", "A(B\\", "Brackets", 28, kRed, TextStream(kRed, "A\\(B\\\\")},
                   "A(B\\"},
        CustomCase{
            "ElevenCharacters",
            "ABCDEFGHIJK",
            "Long",
            {"ABCDEFGHIJK", "ABCDEFGHIJK", "Long", 28, kRed, TextStream(kRed, "ABCDEFGHIJK")},
            "ABCDEFGHIJK"},
        // Windows-1252 bytes: drawn as they are through WinAnsiEncoding, stored as text strings
        // that read the same in any viewer.
        CustomCase{
            "Windows1252",
            "\xC9\x80",
            "Client\x92s caf\xE9",
            {"\xC3\x89\xE2\x82\xAC", "\xC3\x89\xE2\x82\xAC", "Client\xE2\x80\x99s caf\xC3\xA9", 22,
             kRed, TextStream(kRed, "\xC3\x89\xC2\x80")},
            std::string("\xC3\xBE\xC3\xBF\x00\xC3\x89\x20\xC2\xAC", 10)}),
    [](const auto& row) { return std::string(row.param.name); });

// An empty custom code writes no WPCode, takes the narrowest width of 18, draws an empty string,
// and adds nothing to the used list.
TEST_F(TickmarkTest, AnEmptyCustomCodeWritesNoCodeAndIsNotListed) {
  useCustomTick = true;
  customCode[0] = '\0';
  ClickAt(80, 80);
  const json dump = SaveAndDump();
  const json& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), 1u);
  ExpectTick(annots[0], {"", "", "Custom tickmark", 18, kRed, TextStream(kRed, "")}, clicked_[0]);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
}

// The view switches pages before each click, so the ledger gets nothing. The rotated page gets the
// quarter-turned box and Matrix; the cropped page uses the upright layout.
TEST_F(TickmarkTest, LandsAtTheClickOnRotatedAndCroppedPages) {
  for (const int page : {kSample.rotated, kSample.cropped}) {
    host_->showPage(View(), page);
    ClickAt(120, 150);
  }
  const json dump = SaveAndDump();
  ASSERT_EQ(Annots(dump, kSample.rotated).size(), 1u);
  ASSERT_EQ(Annots(dump, kSample.cropped).size(), 1u);
  EXPECT_TRUE(Annots(dump, kSample.ledger).empty());
  ExpectTick(Annots(dump, kSample.rotated)[0], Catalogue()[0], clicked_[0], true);
  ExpectTick(Annots(dump, kSample.cropped)[0], Catalogue()[0], clicked_[1]);
}

// Three F ticks, one T, then a custom tick coded "F" with another meaning. That makes five
// annotations but only two listed codes, and F keeps its first meaning, "Footed".
TEST_F(TickmarkTest, PlacedCodesAreListedOnceInOrderOfFirstUse) {
  selectedTick = 0;
  for (int i = 0; i < 3; ++i) ClickAt(60, static_cast<AVDevCoord>(40 + 30 * i));
  selectedTick = 2;
  ClickAt(60, 200);
  useCustomTick = true;
  std::snprintf(customCode, sizeof customCode, "%s", "F");
  std::snprintf(customMeaning, sizeof customMeaning, "%s", "Another meaning");
  ClickAt(60, 240);

  EXPECT_EQ(AnnotCount(kSample.ledger), 5);
  ASSERT_EQ(UsedMarksOf(PdDoc()).count, 2);
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[0].code, "F");
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[0].meaning, "Footed");
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[1].code, "T");
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[1].meaning, "Traced");
}

// Places kUsedMarkCapacity + 1 custom codes X0 upward, 40 clicks to a row, 10 px apart. X47 sits
// at the last index only if the list holds 48 codes in order. The extra tick is placed without an
// alert.
TEST_F(TickmarkTest, ATickBeyondAFullListIsPlacedButNotListed) {
  useCustomTick = true;
  for (int i = 0; i <= kUsedMarkCapacity; ++i) {
    std::snprintf(customCode, sizeof customCode, "X%d", i);
    ClickAt(static_cast<AVDevCoord>(40 + 10 * (i % 40)),
            static_cast<AVDevCoord>(40 + 20 * (i / 40)));
  }
  EXPECT_EQ(AnnotCount(kSample.ledger), kUsedMarkCapacity + 1);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, kUsedMarkCapacity);
  EXPECT_STREQ(UsedMarksOf(PdDoc()).entries[kUsedMarkCapacity - 1].code, "X47");
  EXPECT_TRUE(host_->alerts().empty());
}

// Readers that exchange comments by name merge marks that share one.
TEST_F(TickmarkTest, AThousandFastTicksHaveNamesOfTheirOwnOnEveryPage) {
  // Places 334 ticks (1000 / 3 + 1) on each of three pages, 40 to a row. The names must be
  // distinct within each page.
  for (int pageNum : {kSample.ledger, kSample.rotated, kSample.cropped}) {
    host_->showPage(View(), pageNum);
    for (int i = 0; i < 1000 / 3 + 1; ++i) {
      ClickAt(static_cast<AVDevCoord>(20 + 10 * (i % 40)),
              static_cast<AVDevCoord>(20 + 20 * (i / 40)));
    }
  }
  const json dump = SaveAndDump();
  for (int pageNum : {kSample.ledger, kSample.rotated, kSample.cropped}) {
    const json& annots = Annots(dump, pageNum);
    ASSERT_EQ(annots.size(), 1000u / 3 + 1);
    std::set<std::string> names;
    for (const json& annot : annots) names.insert(annot.at("NM").get<std::string>());
    EXPECT_EQ(names.size(), annots.size()) << "page " << pageNum;
  }
}

// Changes every setting and places a tick, then unloads and loads again through the entry point.
// Every setting returns to its starting value, and the document's used list reads empty.
TEST_F(TickmarkTest, LoadingAgainStartsFromTheInitialSettings) {
  selectedTick = 5;
  useCustomTick = true;
  tickColour = TickColour::Black;
  ClickAt(60, 60);
  host_->unloadPlugIns();
  ASSERT_EQ(host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor"), std::nullopt);
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(selectedTick, 0);
  EXPECT_FALSE(useCustomTick);
  EXPECT_STREQ(customCode, "OK");
  EXPECT_STREQ(customMeaning, "Custom tickmark");
  EXPECT_EQ(tickColour, TickColour::Red);
  EXPECT_EQ(UsedMarksOf(PdDoc()).count, 0);
}

}  // namespace
