// Texts leaving the program: valid UTF-8 whatever a file holds, one line with no control
// characters in plain output.
#include "viewer/text.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/annotations.h"

namespace {

// One row: the raw input, what validUtf8 must make of it, and what printable must make of it.
struct TextCase {
  std::string input;
  std::string valid;
  std::string printable;
};

class OutgoingText : public ::testing::TestWithParam<TextCase> {};

TEST_P(OutgoingText, IsValidUtf8AndPrintsOnOneLine) {
  EXPECT_EQ(viewer::validUtf8(GetParam().input), GetParam().valid);
  EXPECT_EQ(viewer::printable(GetParam().input), GetParam().printable);
  // Valid exactly when nothing had to be replaced.
  EXPECT_EQ(viewer::isValidUtf8(GetParam().input), GetParam().valid == GetParam().input);
}

// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, OutgoingText,
    ::testing::Values(
        TextCase{"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC",
                 "Caf\xC3\xA9 \xE2\x82\xAC"},
        TextCase{"Caf\xE9", "Caf" + kReplacement, "Caf" + kReplacement},
        TextCase{"\xC3", kReplacement, kReplacement},
        TextCase{"\x80x", kReplacement + "x", kReplacement + "x"},
        TextCase{"\xC0\xAF", kReplacement + kReplacement, kReplacement + kReplacement},
        TextCase{"\xED\xA0\x80", kReplacement + kReplacement + kReplacement,
                 kReplacement + kReplacement + kReplacement},
        TextCase{"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement,
                 kReplacement + kReplacement + kReplacement + kReplacement},
        TextCase{"a\nb\rc\td", "a\nb\rc\td", "a\\nb\\rc\\td"},
        TextCase{std::string("\x1B[2J\0\x7F", 6), std::string("\x1B[2J\0\x7F", 6),
                 "\\x1B[2J\\x00\\x7F"},
        TextCase{"\xC2\x9B"
                 "1m",
                 "\xC2\x9B"
                 "1m",
                 "\\u009B1m"}),
    [](const auto& row) { return "Case" + std::to_string(row.index); });

// The FE FF prefix marks UTF-16BE. A proper high and low pair becomes one four-byte sequence; a
// high surrogate at the end, a lone low one, or a high one followed by a non-surrogate each give
// one replacement, and the unit after it is still decoded.
TEST(PdfStrings, LoneSurrogatesBecomeReplacementCharacters) {
  using viewer::pdfStringToUtf8;
  EXPECT_EQ(pdfStringToUtf8(std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(pdfStringToUtf8(std::string("\xFE\xFF\xD8\x00", 4)), kReplacement);
  EXPECT_EQ(pdfStringToUtf8(std::string("\xFE\xFF\xDC\x00\x00\x41", 6)), kReplacement + "A");
  EXPECT_EQ(pdfStringToUtf8(std::string("\xFE\xFF\xD8\x00\x00\x41", 6)), kReplacement + "A");
}

}  // namespace
