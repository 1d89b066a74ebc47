// Windows-1252 to UTF-8 and back.
#include "winsys/text.h"

#include <gtest/gtest.h>

#include "sdk/windows1252.h"

namespace {

TEST(TextTest, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Holds each byte value from 1 to 255 once, in ascending order; byte 0 is left out, so the round
  // trip covers 255 bytes.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string utf8 = winsys::windows1252ToUtf8(all);
  EXPECT_EQ(winsys::utf8ToWindows1252(utf8), all);
}

TEST(TextTest, TheHighBytesAreTheirTypographicCharacters) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  // Each case pairs Windows-1252 bytes with the UTF-8 the conversion must give; 0xE9 keeps its own
  // number as U+00E9, the unassigned 0x81 becomes U+0081, and plain ASCII passes unchanged.
  for (const Case& c : {Case{"\x80", "\u20ac"}, Case{"\x99", "\u2122"}, Case{"\x97", "\u2014"},
                        Case{"\x9F", "\u0178"}, Case{"\xE9", "\u00e9"}, Case{"\x81", "\u0081"},
                        Case{"Tick", "Tick"}}) {
    EXPECT_EQ(winsys::windows1252ToUtf8(c.bytes), c.utf8) << c.bytes;
  }
}

// The one rule for the bytes the encoding leaves unassigned, which host and plug-in share.
TEST(TextTest, TheFiveUnassignedBytesAreTheControlCharactersOfTheirNumbers) {
  for (const int number : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    const auto byte = static_cast<unsigned char>(number);
    EXPECT_EQ(windows1252::toUnicode(byte), char32_t{byte}) << number;
    EXPECT_EQ(windows1252::fromUnicode(byte), byte) << number;
    // In UTF-8 a code point from 0x80 to 0xBF is 0xC2 followed by that same byte, so 0x8D must
    // become C2 8D.
    const std::string utf8 = {'\xC2', static_cast<char>(byte)};
    EXPECT_EQ(winsys::windows1252ToUtf8(std::string(1, static_cast<char>(byte))), utf8);
  }
}

TEST(TextTest, EachCharacterHasOneByteAtMost) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = windows1252::toUnicode(static_cast<unsigned char>(byte));
    EXPECT_EQ(windows1252::fromUnicode(code), static_cast<unsigned char>(byte)) << byte;
  }
  // The bytes 0x80 and 0x9F stand for other characters (U+20AC and U+0178 above), so fromUnicode
  // finds no byte for the code points of those numbers.
  for (const char32_t missing : {0x80, 0x9F, 0x100, 0xFFFD, 0x1F600}) {
    EXPECT_EQ(windows1252::fromUnicode(missing), std::nullopt) << static_cast<int>(missing);
  }
}

TEST(TextTest, TextThatCannotBecomeWindows1252IsRefused) {
  // Characters with no byte in the encoding, then malformed UTF-8: a lone lead byte, a lead byte
  // before a non-continuation byte, an overlong form, an encoded surrogate, a value above U+10FFFF
  // and a byte UTF-8 never uses.
  for (const char* text : {"\u65e5\u672c", "\xC3", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80",
                           "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_EQ(winsys::utf8ToWindows1252(text), std::nullopt) << text;
  }
  EXPECT_EQ(winsys::utf8ToWindows1252(""), "");
  EXPECT_EQ(winsys::utf8ToWindows1252("Caf\u00e9 \u2014 \u20ac"), "Caf\xE9 \x97 \x80");
}

}  // namespace
