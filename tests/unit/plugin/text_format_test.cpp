// Escaped literal strings and colour operands: what every content stream and DA string is made of.
#include "annotations/text_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// name labels the case, text may be null, and limit caps how much output the escaping may start.
struct EscapeCase {
  const char* name;
  const char* text;
  std::size_t limit;
  std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapePdfTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapePdfTextTest, EscapesAndCutsAtTheLimit) {
  const EscapeCase& c = GetParam();
  // Filling out with 'Z' beforehand makes a missing terminator show up as trailing Zs in the
  // compared string.
  char out[300];
  std::memset(out, 'Z', sizeof out);
  EscapePdfText(c.text, c.limit, out);
  EXPECT_EQ(std::string(out), c.expected);
  // The output may run one character past the limit, because an escaped pair begun below the limit
  // is written whole.
  EXPECT_LE(std::strlen(out), c.limit + 1);
}

const std::string k253(253, 'a');
const std::string k254(254, 'a');
const std::string k300(300, 'a');
const std::string kPairs(200, '(');
const std::string k253Open = k253 + "(((";

// In CutAtLimit, 300 'a' stop at 254. In PairCrossingTheLimit, 253 'a' are followed by "\\(" begun
// at 253, giving 255. In OnlyPairs, 127 pairs fill 254 exactly, and the 128th would start at 254,
// so it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapePdfTextTest,
    ::testing::Values(EscapeCase{"Plain", "TB", 30, "TB"},
                      EscapeCase{"EachSpecialEscaped", "a(b)c\\d", 30, "a\\(b\\)c\\\\d"},
                      EscapeCase{"Absent", nullptr, 30, ""}, EscapeCase{"Empty", "", 30, ""},
                      EscapeCase{"CutAtLimit", k300.c_str(), 254, k254},
                      // A pair that starts below the limit is written whole, one past the limit.
                      EscapeCase{"PairCrossingTheLimit", k253Open.c_str(), 254, k253 + "\\("},
                      EscapeCase{"OnlyPairs", kPairs.c_str(), 254,
                                 [] {
                                   std::string s;
                                   for (int i = 0; i < 127; ++i) s += "\\(";
                                   return s;
                                 }()},
                      EscapeCase{"ZeroLimit", "abc", 0, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(EscapePdfText, NeverOverrunsASmallBuffer) {
  // The array's own size bounds the output too. Four bytes leave three for text, and a second pair
  // would need characters 3 and 4 with no byte for the NUL, so only one pair is written.
  char out[4];
  EscapePdfText("((((((", 254, out);
  EXPECT_STREQ(out, "\\(");  // a third character would split the next pair
  char one[1];
  // A one-byte array has room only for the terminator.
  EscapePdfText("abc", 254, one);
  EXPECT_STREQ(one, "");
}

struct ColourCase {
  MarkColour colour;
  const char* expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.expected; }

class FormatColourTextTest : public ::testing::TestWithParam<ColourCase> {};

// Output always has three decimals per component, separated by single spaces.
TEST_P(FormatColourTextTest, ThreeDecimals) {
  char text[kColourTextSize];
  FormatColourText(GetParam().colour, text);
  EXPECT_STREQ(text, GetParam().expected);
}

// Components outside 0 to 1 are clamped: -3 gives 0.000, while 7 and 1e300 give 1.000.
INSTANTIATE_TEST_SUITE_P(Colours, FormatColourTextTest,
                         ::testing::Values(ColourCase{{0.71, 0.14, 0.09}, "0.710 0.140 0.090"},
                                           ColourCase{{0.12, 0.30, 0.48}, "0.120 0.300 0.480"},
                                           ColourCase{{0.10, 0.10, 0.10}, "0.100 0.100 0.100"},
                                           ColourCase{{0.11, 0.14, 0.19}, "0.110 0.140 0.190"},
                                           ColourCase{{1, 1, 1}, "1.000 1.000 1.000"},
                                           ColourCase{{0, 0, 0}, "0.000 0.000 0.000"},
                                           ColourCase{{-3, 7, 1e300}, "0.000 1.000 1.000"}));

// Formatting remembers the last colour: each colour in a sequence that comes back to one is still
// its own text.
TEST(FormatColourText, EveryColourOfASequenceIsItsOwn) {
  // The sequence repeats a colour, moves by 0.01 in one component, changes completely, and then
  // returns to the first. Every step must still produce its own exact text.
  const std::pair<MarkColour, const char*> sequence[] = {{{0.71, 0.14, 0.09}, "0.710 0.140 0.090"},
                                                         {{0.71, 0.14, 0.09}, "0.710 0.140 0.090"},
                                                         {{0.71, 0.14, 0.10}, "0.710 0.140 0.100"},
                                                         {{0.12, 0.30, 0.48}, "0.120 0.300 0.480"},
                                                         {{0.71, 0.14, 0.09}, "0.710 0.140 0.090"}};
  for (const auto& [colour, expected] : sequence) {
    char text[kColourTextSize];
    FormatColourText(colour, text);
    EXPECT_STREQ(text, expected);
  }
}

TEST(FormatColourText, UsesAPointInEveryLocale) {
  // The locale name is copied into a string before switching, since a later setlocale call may
  // overwrite the text that pointer points to.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  char text[kColourTextSize];
  FormatColourText({0.71, 0.14, 0.09}, text);
  // The saved locale is restored before the check, so a failure does not leave a decimal-comma
  // locale for later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_STREQ(text, "0.710 0.140 0.090");
}

}  // namespace

// Pieces joined into a buffer stop at its last byte, kept for the NUL, as snprintf cuts: the same
// text whether it fits or not.
TEST(AppendText, JoinsPiecesAndCutsAtTheBuffersEndAsSnprintfDoes) {
  // end is the last byte, reserved for the NUL, and every append returns where the next piece
  // starts. With size 10 that leaves nine characters, "Armed: F ", and size 1 leaves only the
  // terminator.
  const struct {
    std::size_t size;
    const char* expected;
  } cases[] = {{64, "Armed: F -12 4294967295"}, {10, "Armed: F "}, {1, ""}, {8, "Armed: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Filling with '#' exposes any byte left unwritten before the terminator.
    std::vector<char> buffer(c.size, '#');
    char* const end = buffer.data() + c.size - 1;
    char* at = AppendText(AppendText(buffer.data(), end, "Armed: "), end, "F ");
    at = AppendText(AppendNumber(at, end, -12), end, " ");
    // 4294967295 exceeds a 32-bit int, so it is passed as long long, matching %lld in the snprintf
    // reference.
    at = AppendNumber(at, end, 4294967295LL);
    *at = '\0';
    EXPECT_STREQ(buffer.data(), c.expected);
    char reference[64];
    std::snprintf(reference, c.size, "Armed: F %d %lld", -12, 4294967295LL);
    EXPECT_STREQ(buffer.data(), reference);
  }
}
