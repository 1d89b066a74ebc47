// Numbers picked up from the page into the calculator: the accounting forms read from a word,
// and clicks on the sample's figures with the calculator open and "Click numbers" on.
#include "calculator/number_pickup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calculator/calculator_engine.h"
#include "calculator/calculator_window.h"
#include "fault_injection.h"
#include "fault_sweep.h"
#include "plugin_fixture.h"
#include "samples/samples.h"
#include "tools/tool_state.h"
#include "winsys/input.h"

namespace {

using Lines = std::vector<std::string>;

struct WordCase {
  std::string word;
  std::optional<std::string> entry;  // none: no number, the click goes on to the host
};

const std::vector<WordCase> kWords = {
    {"1,234", "1234"},
    {"(1,234.56)", "-1234.56"},
    {"$(1,200.00)", "-1200"},
    {"45CR", "-45"},
    {"45 cr", "-45"},
    {"100DR", "100"},
    {"12-", "-12"},
    {"5)", "-5"},
    {"2.5", "2.50"},
    {"$ 99.999", "100.00"},
    {"0.004", "0.00"},
    {"12.0000000001", "12"},
    {"1234567890123", "1234567890123.00"},
    {"*1,000*", "1000"},
    {"USD1,500", "1500"},
    {"3.14.15", "3.14"},
    {"1e5", "1"},
    {"12/31/2024", "12"},
    {"A-1", "-1"},
    {"1-2", "-12"},
    {"\t (7)", "-7"},
    {"-(8)", std::nullopt},  // the minus is collected, then "(" ends the scan
    {"Total", std::nullopt},
    {"(", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"", std::nullopt},
    {"\xa3\xe9", std::nullopt},
    {"\x96"
     "45",
     "-45"},  // an en dash set as a minus
    {"12\x96", "-12"},
};

// The host's word finder, answering every word with the text under test.
struct WordText {
  static inline std::string text;
  static std::int32_t Get(PDWord, char* buffer, std::int32_t size) {
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
  }
};

class NumberPickUpTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    Prepare();
  }

  // The calculator open with "Click numbers" on, the cropped page (or `pageNum`) shown.
  void Prepare(int pageNum = kSample.cropped) {
    OpenCalculator();
    window_ = CalculatorWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(winsys::click(GetDlgItem(window_, 1054)));
    ASSERT_TRUE(calculatorState.clickNumbers);
    host_->showPage(View(), pageNum);
  }

  // A click on the page point (h, v).
  bool ClickAt(double h, double v) {
    const AVDevPoint device = host_->pageToDevice(
        View(), {static_cast<ASFixed>(h * 65536), static_cast<ASFixed>(v * 65536)});
    return host_->click(View(), device.x, device.y);
  }
  // The figures of the cropped page, "1,480.06" and "(245.50)", both ending at x 500.
  bool ClickBalance() { return ClickAt(490, 653); }
  bool ClickCheques() { return ClickAt(490, 635); }
  bool ClickBlank() { return ClickAt(300, 400); }
  bool ClickWords() { return ClickAt(80, 653); }  // "Balance per bank statement"

  std::string Display() const {
    char text[128];
    GetDlgItemText(window_, 1001, text, sizeof text);
    return text;
  }
  void Press(int id) { ASSERT_TRUE(winsys::click(GetDlgItem(window_, id))) << id; }

  HWND window_ = nullptr;
};

TEST(ParsePickedNumber, ReadsAccountingForms) {
  for (const WordCase& c : kWords) {
    const std::optional<double> value = ParsePickedNumber(c.word);
    EXPECT_EQ(value.has_value(), c.entry.has_value()) << c.word;
  }
  EXPECT_EQ(ParsePickedNumber("(1,234.56)"), -1234.56);
  EXPECT_EQ(ParsePickedNumber("1e5"), 1.0);
  // Collecting stops at 62 characters; the rest of a long word is not read.
  EXPECT_EQ(ParsePickedNumber(std::string(70, '9')), std::stod(std::string(62, '9')));
}

TEST_F(NumberPickUpTest, AddsUpAColumnByClickingItsFigures) {
  EXPECT_TRUE(ClickBalance());
  EXPECT_EQ(Display(), "1480.06");
  EXPECT_EQ(GetForegroundWindow(), window_);
  Press(1021);  // +
  EXPECT_TRUE(ClickCheques());
  EXPECT_EQ(Display(), "-245.50");
  Press(1025);  // =
  EXPECT_EQ(Display(), "1234.56");
  const CalculatorTape& tape = calculatorState.tape;
  EXPECT_EQ(Lines(tape.lines, tape.lines + tape.count),
            (Lines{"1480.06 +", "-245.5", "TOTAL = 1234.56"}));
}

TEST_F(NumberPickUpTest, DigitsTypedAfterAPickUpExtendIt) {
  ASSERT_TRUE(ClickBalance());
  ASSERT_TRUE(winsys::pressKey(window_, '7'));
  EXPECT_EQ(Display(), "1480.067");
}

TEST_F(NumberPickUpTest, ClicksOffAFigureGoOnToTheHost) {
  EXPECT_FALSE(ClickBlank());
  EXPECT_FALSE(ClickWords());
  EXPECT_EQ(Display(), "0");
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
}

TEST_F(NumberPickUpTest, OnlyWhileTheCalculatorIsOpenWithItsBoxChecked) {
  EXPECT_EQ(host_->cursorAt(View(), 10, 10), viewer::PageCursor::Cross);
  Press(1054);  // off
  EXPECT_FALSE(ClickBalance());
  EXPECT_EQ(host_->cursorAt(View(), 10, 10), viewer::PageCursor::Host);
  Press(1054);  // on again, then the window closed
  Press(1051);
  EXPECT_TRUE(calculatorState.clickNumbers);
  EXPECT_FALSE(ClickBalance());
  EXPECT_EQ(host_->cursorAt(View(), 10, 10), viewer::PageCursor::Host);
  EXPECT_STREQ(calculatorState.entry, "");
}

TEST_F(NumberPickUpTest, AnArmedToolTakesTheClickInstead) {
  toolState = ToolState::Eraser;
  EXPECT_TRUE(ClickBalance());
  EXPECT_STREQ(calculatorState.entry, "");
  toolState = ToolState::None;
}

class PickedWordTest : public NumberPickUpTest, public ::testing::WithParamInterface<WordCase> {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    ChangedTable<PDModelTable>()
        .Set(&PDModelTable::PDWordGetString, &WordText::Get)
        .OfferTo(*host_);
    OpenSampleAndLoad();
    Prepare();
  }
};

TEST_P(PickedWordTest, PutsTheNumberIntoTheEntryOrLetsTheClickGo) {
  const WordCase& c = GetParam();
  WordText::text = c.word;
  EXPECT_EQ(ClickBalance(), c.entry.has_value());
  EXPECT_EQ(Display(), c.entry.value_or("0"));
  EXPECT_EQ(calculatorState.entry, c.entry.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(Words, PickedWordTest, ::testing::ValuesIn(kWords),
                         [](const auto& row) { return "Word" + std::to_string(row.index); });

// A number too long for the entry is refused whole rather than cut to a different number.
TEST_F(PickedWordTest, ANumberTooLongForTheEntryIsNotPickedUp) {
  WordText::text = std::string(59, '9');
  EXPECT_TRUE(ClickBalance());
  const std::string fits = Display();  // 59 digits, the point and cents: 62 characters
  EXPECT_EQ(fits.size(), 62u);
  EXPECT_EQ(fits.substr(0, 16) + fits.substr(59), "9999999999999999.00");
  WordText::text = std::string(61, '9');
  EXPECT_FALSE(ClickBalance());
  EXPECT_EQ(Display(), fits);
  EXPECT_EQ(calculatorState.entry, fits);
}

TEST(FindPickedWords, JoinsOnlyTheNeighboursThatMakeOneFigure) {
  using W = std::vector<std::string_view>;
  struct Case {
    W words;
    int hit;
    PickedWords picked;
  };
  const Case cases[] = {
      {{"Rebates", "45", "cr"}, 1, {1, 2}},
      {{"Rebates", "45", "cr"}, 2, {1, 2}},  // the CR word itself was clicked
      {{"VAT", "1,904.37", "DR"}, 1, {1, 2}},
      {{"(", "1,234.56", ")"}, 0, {0, 2}},
      {{"(", "1,234.56", ")"}, 2, {0, 2}},
      {{"Cash", "-", "45"}, 1, {1, 2}},
      {{"\x96", "45"}, 1, {0, 1}},
      {{"(", "$", "1,200"}, 2, {0, 2}},
      {{"1", "234.56"}, 0, {0, 1}},
      {{"1", "234.56"}, 1, {0, 1}},
      {{"12", "345", "678.90)"}, 1, {0, 2}},
      {{"(12", "345", "678)", "CR"}, 2, {0, 3}},
      {{"2019", "345.00"}, 1, {1, 1}},  // a four-digit year is no digit group
      {{"1.5", "234"}, 1, {1, 1}},      // a decimal part ends a figure
      {{"12", "34"}, 0, {0, 0}},        // a group has three digits
      {{"1", "234", "5678"}, 0, {0, 1}},
      {{"Total", "45"}, 0, {0, 0}},  // a word that is no sign stays apart
      {{"Total", "cr"}, 1, {1, 1}},
      {{"-", "Total"}, 0, {0, 0}},
      {{"45", "cr"}, 5, {5, 5}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto word : c.words) shown += std::string(word) + "|";
    EXPECT_EQ(FindPickedWords(c.words, c.hit), c.picked) << shown << " hit " << c.hit;
  }
}

// A page of real lines: figures set with a credit word, a sign or a parenthesis standing apart,
// a blank or a no-break space between the groups, a typeset minus or an en dash.
class PickUpOnALineTest : public NumberPickUpTest {
 protected:
  struct Line {
    std::string label;
    std::string figure;  // F1 text after the label; a leading "D" is drawn as the F2 minus
    double y;
  };
  static inline const std::vector<Line> kLines = {
      {"Supplier rebates", "45 cr", 700},
      {"VAT control", "1,904.37 CR", 680},
      {"Deferred income",
       "12,345.67\xA0"
       "CR",
       660},
      {"Stock", "1 234.56", 640},
      {"Provision", "( 1,234.56 )", 620},
      {"Typeset", "D2,500.00", 600},
      {"Dashed", "\x96 250.00", 580},
      {"Year 2019", "345.00", 560},
      {"Plain", "45", 540},
  };
  static constexpr double kFigureLeft = 300;

  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
    std::string content;
    for (const Line& line : kLines) {
      content += samples::textAt(72, line.y, 10, line.label);
      std::string figure = line.figure;
      double x = kFigureLeft;
      if (figure.starts_with("D")) {
        content += samples::textAt(x, line.y, 10, "D", "F2");
        x += 5.84;  // Helvetica's minus at 10 points
        figure.erase(0, 1);
      }
      content += samples::textAt(x, line.y, 10, figure);
    }
    const auto path = dir_ / "lines.pdf";
    const samples::PageLayout page{.content = content};
    samples::writePdf(path, std::span(&page, 1));
    doc_ = host_->openDocument(path);
    Prepare(0);
  }

  // A click in the middle of the `index`-th blank-separated part of a line's figure.
  bool ClickPart(const Line& line, std::size_t index) {
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // start, length
    const std::string& text = line.figure;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find(' ', at), text.find('\xA0', at));
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      if (stop > at) parts.push_back({at, stop - at});
      at = stop + 1;
    }
    // Measured as ASCII: the no-break space is as wide as a blank; the en dash, taken as a
    // hyphen, comes out a little narrow, which a click in its middle does not notice.
    std::string ascii = text;
    std::replace(ascii.begin(), ascii.end(), '\xA0', ' ');
    std::replace(ascii.begin(), ascii.end(), '\x96', '-');
    const auto [start, length] = parts.at(index);
    const double left = kFigureLeft + samples::textWidth(ascii.substr(0, start), 10);
    const double width = samples::textWidth(ascii.substr(start, length), 10);
    return ClickAt(left + width / 2, line.y + 3);
  }
};

TEST_F(PickUpOnALineTest, AFigureIsReadWithTheSignsAndGroupsStandingApartFromIt) {
  struct Case {
    std::size_t line;
    std::size_t part;
    std::string entry;
  };
  const Case cases[] = {
      {0, 0, "-45"},       {0, 1, "-45"},       {1, 0, "-1904.37"}, {1, 1, "-1904.37"},
      {2, 0, "-12345.67"}, {2, 1, "-12345.67"}, {3, 0, "1234.56"},  {3, 1, "1234.56"},
      {4, 1, "-1234.56"},  {4, 2, "-1234.56"},  {5, 0, "-2500"},    {6, 1, "-250"},
      {6, 0, "-250"},      {7, 0, "345"},       {8, 0, "45"},
  };
  for (const Case& c : cases) {
    const Line& line = kLines[c.line];
    SCOPED_TRACE(line.label + " part " + std::to_string(c.part));
    EXPECT_TRUE(ClickPart(line, c.part));
    EXPECT_EQ(std::string(calculatorState.entry), c.entry);
  }
}

// Every word of the page lies in one box, from (100, 200) to (120, 210), and reads as the
// number of words read so far.
struct OneBox {
  static inline int wordsRead = 0;
  static std::int32_t NumQuads(PDWord) { return 1; }
  static ASBool NthQuad(PDWord, std::int32_t, ASFixedQuad* quad) {
    const auto at = [](int h, int v) { return ASFixedPoint{h << 16, v << 16}; };
    *quad = {at(100, 210), at(120, 210), at(100, 200), at(120, 200)};
    return true;
  }
  static std::int32_t Get(PDWord, char* buffer, std::int32_t size) {
    return std::snprintf(buffer, static_cast<std::size_t>(size), "%d", ++wordsRead);
  }
};

class WordBoxTest : public NumberPickUpTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OneBox::wordsRead = 0;
    ChangedTable<PDModelTable>()
        .Set(&PDModelTable::PDWordGetNumQuads, &OneBox::NumQuads)
        .Set(&PDModelTable::PDWordGetNthQuad, &OneBox::NthQuad)
        .Set(&PDModelTable::PDWordGetString, &OneBox::Get)
        .OfferTo(*host_);
    OpenSampleAndLoad();
    Prepare();
    host_->setZoom(View(), 5000);  // a fiftieth of a unit per pixel
  }
};

TEST_F(WordBoxTest, AClickTwoUnitsOutsideAWordStillHitsItOnePixelMoreDoesNot) {
  struct Point {
    double h, v;
    bool hits;
  };
  const std::vector<Point> points = {
      {98, 205, true},     {122, 205, true},       {110, 198, true},     {110, 212, true},
      {97.98, 205, false}, {122.02, 205, false},   {110, 197.98, false}, {110, 212.02, false},
      {122, 212, true},    {122.02, 212.02, false}};
  for (const Point& point : points) {
    EXPECT_EQ(ClickAt(point.h, point.v), point.hits) << point.h << ", " << point.v;
  }
}

TEST_F(WordBoxTest, OfOverlappingWordsTheFirstTheHostGivesIsTaken) {
  ASSERT_TRUE(ClickAt(110, 205));
  EXPECT_EQ(Display(), "1");
  EXPECT_EQ(OneBox::wordsRead, 1);  // the search stopped there
}

// The calculator open with "Click numbers" on and the cropped page shown, its entry empty.
void OpenForPickUp(FaultSweepTest& test) {
  OpenCalculator();
  ASSERT_TRUE(winsys::click(GetDlgItem(CalculatorWindow(), 1054)));
  test.host().showPage(test.View(), kSample.cropped);
  calculatorState.entry[0] = '\0';
}

bool lastClickTaken = false;

void ClickTheBalance(FaultSweepTest& test) {
  const AVDevPoint device = test.host().pageToDevice(test.View(), {490 << 16, 653 << 16});
  lastClickTaken = test.host().click(test.View(), device.x, device.y);
}

// The balance is picked up when nothing fails; any failure lets the click go with the entry empty.
void TheClickGoesOnAndTheEntryStaysEmpty(FaultSweepTest&, const Fault& fault) {
  const bool clean = fault.index == 0;
  EXPECT_EQ(lastClickTaken, clean);
  EXPECT_STREQ(calculatorState.entry, clean ? "1480.06" : "");
}

INSTANTIATE_TEST_SUITE_P(PickUp, FaultSweepTest,
                         ::testing::Values(SweepCase{"PickUpNumberAtClick", &OpenForPickUp,
                                                     &ClickTheBalance, nullptr,
                                                     &TheClickGoesOnAndTheEntryStaysEmpty}));

}  // namespace
