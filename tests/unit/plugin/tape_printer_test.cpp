// The calculator tape printed onto the page the active document shows, from the calculator's
// "Print Tape to Page" button, read back from the saved file; and its failure paths.
#include "calculator/tape_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "calculator/calculator_engine.h"
#include "calculator/calculator_window.h"
#include "fault_injection.h"
#include "fault_sweep.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "winsys/input.h"

namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Alert texts are compared whole, so a change in wording fails these tests.
constexpr const char* kPrinted = "Scientific tape printed to current page.";
constexpr const char* kEmpty = "Tape is empty. Calculate first, then print.";
// Control id of the "Print Tape to Page" button, looked up in the calculator window through
// GetDlgItem.
constexpr int kPrintTapeButton = 1050;
// The cropped page's box: the tape hangs from its top-left corner.
constexpr double kLeft = samples::kWorkpaperCropBox.x0;
constexpr double kTop = samples::kWorkpaperCropBox.y1;

// Empties the calculator's tape by zeroing count, then copies each line into the next fixed-size
// slot, keeping at most kTapeLineSize - 1 characters of each.
void SetTape(const Lines& lines) {
  calculatorState.tape.count = 0;
  for (const std::string& line : lines) {
    std::strncpy(calculatorState.tape.lines[calculatorState.tape.count++], line.c_str(),
                 kTapeLineSize - 1);
  }
}

// Copies only the first count slots, so tests can compare the live tape as a vector of strings.
Lines TapeNow() {
  const CalculatorTape& tape = calculatorState.tape;
  return Lines(tape.lines, tape.lines + tape.count);
}

// The JSON array is converted to doubles and its length is asserted first, so the loop never reads
// past the shorter list. Each failure names its index.
void ExpectNear(const json& values, const std::vector<double>& expected, double tolerance) {
  const std::vector<double> actual = values;
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
  }
}

class TapePrinterTest : public PlugInTest {
 protected:
  // Showing the cropped page makes it the current page that PrintFromWindow prints onto.
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    host_->showPage(View(), kSample.cropped);
  }

  // As the user prints it: the calculator's button.
  void PrintFromWindow() {
    OpenCalculator();
    // Clicks the real button, so the print goes through the window's own handler. If the click
    // fails, the ASSERT leaves only this helper.
    ASSERT_TRUE(winsys::click(GetDlgItem(CalculatorWindow(), kPrintTapeButton)));
  }

  // Saves the document, dumps it, and returns the annotations of the cropped page.
  json Printed() { return Annots(SaveAndDump(), kSample.cropped); }
};

// The heading plus three lines make four text lines. Height is 12 × 4 + 14 = 62 and width is 300 -
// 40 = 260.
TEST_F(TapePrinterTest, ThreeLinesPrintOneFramedLightBlueBox) {
  SetTape({"2 +", "sqrt(9) = 3", "TOTAL = 5"});
  PrintFromWindow();
  EXPECT_EQ(host_->alerts(), Lines{kPrinted});
  // Printing must release the page it acquired and pop every frame it pushed.
  EXPECT_EQ(host_->pagesHeld(), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(TapeNow(), (Lines{"2 +", "sqrt(9) = 3", "TOTAL = 5"}));  // printing keeps the tape

  const json annots = Printed();
  ASSERT_EQ(annots.size(), 1u);
  const json& annot = annots[0];
  EXPECT_EQ(annot.at("Subtype"), "/FreeText");
  // The box hangs 48 below the crop box's top and spans x from 40 to 300 past its left edge, so
  // bottom = top - 48 - 62.
  ExpectNear(annot.at("Rect"), {kLeft + 40, kTop - 48 - 62, kLeft + 300, kTop - 48}, 1e-3);
  EXPECT_EQ(annot.at("Contents"), "CALCULATOR TAPE\n2 +\nsqrt(9) = 3\nTOTAL = 5");
  EXPECT_EQ(annot.at("DA"), "0.710 0.140 0.090 rg /Helv 8 Tf");
  EXPECT_EQ(annot.at("Subj"), "Calculator tape");
  EXPECT_EQ(annot.at("WPKind"), "/Tape");
  EXPECT_EQ(annot.at("Zentrel"), true);
  EXPECT_FALSE(annot.contains("WPCode"));
  EXPECT_TRUE(std::regex_match(annot.at("NM").get<std::string>(),
                               std::regex("WP_Tape_[0-9]+_[0-9]+(_[0-9]+)?")));
  EXPECT_EQ(annot.at("BS"), (json{{"W", 0}, {"S", "/S"}}));
  ExpectNear(annot.at("C"), {0.69, 0.886, 0.961}, 1e-4);
  ExpectNear(annot.at("IC"), {0.69, 0.886, 0.961}, 1e-4);

  const json& form = annot.at("AP").at("N");
  EXPECT_EQ(form.at("dict").at("BBox"), json::array({0, 0, 260, 62}));
  // The stream fills the box, strokes a 0.7-wide border inset by 0.5, then sets text with leading
  // 12 from 6, 48, where 48 = 62 - 14. The parentheses in sqrt(9) come out escaped.
  EXPECT_EQ(form.at("data"),
            "q 0.690 0.886 0.961 rg 0 0 260 62 re f 0.710 0.140 0.090 RG 0.7 w 0.5 0.5 259 61 re "
            "S BT /Helv 8 Tf 0.710 0.140 0.090 rg 12 TL 6 48 Td (CALCULATOR TAPE) Tj T* (2 +) Tj "
            "T* (sqrt\\(9\\) = 3) Tj T* (TOTAL = 5) Tj ET Q");
}

struct SizeCase {
  int equalsPressed;  // each "=" on a fresh calculator adds one total line
  int lines;
  int height;
};

class TapeSizeTest : public TapePrinterTest, public ::testing::WithParamInterface<SizeCase> {};

// Each "=" on a fresh calculator appends "TOTAL = 0". Counting those text lines and the '\n'
// separators in Contents checks that every line is shown once, with no trailing newline.
TEST_P(TapeSizeTest, TheBoxGrowsTwelveALineUpToThreeHundred) {
  const SizeCase& size = GetParam();
  for (int i = 0; i < size.equalsPressed; ++i) PressCalcKey(kCalcKeyEquals);
  ASSERT_EQ(calculatorState.tape.count, size.lines);
  PrintFromWindow();
  EXPECT_EQ(host_->alerts(), Lines{kPrinted});

  const json annots = Printed();
  ASSERT_EQ(annots.size(), 1u);
  // A tall box reaches past the bottom of the page; nothing keeps it on it.
  ExpectNear(annots[0].at("Rect"), {kLeft + 40, kTop - 48 - size.height, kLeft + 300, kTop - 48},
             1e-3);
  const json& form = annots[0].at("AP").at("N");
  EXPECT_EQ(form.at("dict").at("BBox"), json::array({0, 0, 260, size.height}));
  const std::string data = form.at("data");
  std::size_t shown = 0;
  for (std::size_t at = data.find(" T* (TOTAL = 0) Tj"); at != std::string::npos;
       at = data.find(" T* (TOTAL = 0) Tj", at + 1)) {
    ++shown;
  }
  EXPECT_EQ(shown, static_cast<std::size_t>(size.lines));
  const std::string contents = annots[0].at("Contents");
  EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), size.lines);
  EXPECT_NE(contents.back(), '\n');
}

// Height follows 12 × (lines + 1) + 14, for example 12 × 61 + 14 = 746 for 60 lines. The 301-press
// case still yields 300 lines and 3626.
INSTANTIATE_TEST_SUITE_P(Sizes, TapeSizeTest,
                         ::testing::Values(SizeCase{1, 1, 38}, SizeCase{60, 60, 746},
                                           SizeCase{300, 300, 3626}, SizeCase{301, 300, 3626}));

// In simple mode two prints of the same tape give two boxes with the same Rect and the same
// appearance stream, stacked on each other.
TEST_F(TapePrinterTest, PrintedTwiceInSimpleModeTwoBoxesLieOneOverTheOther) {
  SetTape({"7 +", "TOTAL = 7"});
  calculatorState.simpleMode = true;
  PrintFromWindow();
  PrintFromWindow();
  EXPECT_EQ(host_->alerts(), (Lines{kPrinted, kPrinted}));
  const json annots = Printed();
  ASSERT_EQ(annots.size(), 2u);
  EXPECT_EQ(annots[0].at("Rect"), annots[1].at("Rect"));
  EXPECT_EQ(annots[0].at("AP").at("N").at("data"), annots[1].at("AP").at("N").at("data"));
}

// An empty tape is refused both before anything is entered and after Clear empties it. Each
// refusal shows kEmpty, adds no box and leaves the frames balanced.
TEST_F(TapePrinterTest, AnEmptyTapeIsRefusedAlsoAfterClear) {
  PrintFromWindow();
  SetTape({"1 +"});
  PressCalcKey(kCalcKeyClear);
  PrintFromWindow();
  EXPECT_EQ(host_->alerts(), (Lines{kEmpty, kEmpty}));
  EXPECT_EQ(AnnotCount(kSample.cropped), 0);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

TEST_F(TapePrinterTest, WithNoDocumentOpenItSaysSo) {
  SetTape({"1 +"});
  host_->closeDocument(doc_);
  doc_ = nullptr;
  // With no document, the print raises only the "No document is open." alert and still pops every
  // frame it pushed.
  PrintFromWindow();
  EXPECT_EQ(host_->alerts(), Lines{"No document is open."});
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

TEST_F(TapePrinterTest, AnAnnotationTheHostRefusesAddsNothing) {
  // Restarting lets the altered PDAnnotIsValid be offered before the plugin loads. PrintTapeToPage
  // is called directly, and it still reports success while the ledger page gains nothing and no
  // page stays held.
  Restart();
  ChangedTable<PDModelTable>().Set(&PDModelTable::PDAnnotIsValid, &ReportedInvalid).OfferTo(*host_);
  OpenSampleAndLoad();
  SetTape({"1 +"});
  PrintTapeToPage();
  EXPECT_EQ(host_->alerts(), Lines{kPrinted});
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  EXPECT_EQ(host_->pagesHeld(), 0);
}

TEST_F(TapePrinterTest, APageThatCannotBeHadEndsItSilently) {
  Restart();
  // When no page can be acquired, the print ends without any alert and with frames balanced.
  ChangedTable<PDModelTable>().Set(&PDModelTable::PDDocAcquirePage, &NoPageToBeHad).OfferTo(*host_);
  OpenSampleAndLoad();
  SetTape({"1 +"});
  PrintTapeToPage();
  EXPECT_TRUE(host_->alerts().empty());
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

const Lines kThreeLines{"2 +", "sqrt(9) = 3", "TOTAL = 5"};

void PrintThreeLines(FaultSweepTest&) {
  // The action each fault-sweep run performs: fill the tape with three lines and print.
  SetTape(kThreeLines);
  PrintTapeToPage();
}

// The box is on the page once appended, and only then; printing keeps the tape.
void AtMostTheBoxAndTheTapeKept(FaultSweepTest& test, const Fault& fault) {
  // The ledger page may hold the box only as often as fault.Count reports for PDPageAddAnnot.
  // Whatever the fault, the tape must be unchanged.
  EXPECT_EQ(test.AnnotCount(kSample.ledger), fault.Count("PDPageAddAnnot"));
  if (fault.index == 0) {
    EXPECT_EQ(test.AnnotCount(kSample.ledger), 1);
  }
  EXPECT_EQ(TapeNow(), kThreeLines);
}

// Runs PrintThreeLines under the fault sweep, with "Failed to print tape." as the expected failure
// alert and AtMostTheBoxAndTheTapeKept as the check.
INSTANTIATE_TEST_SUITE_P(Tape, FaultSweepTest,
                         ::testing::Values(SweepCase{"PrintTapeToPage", nullptr, &PrintThreeLines,
                                                     "Failed to print tape.",
                                                     &AtMostTheBoxAndTheTapeKept}));

}  // namespace
