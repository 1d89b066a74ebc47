// Windows-1252 to UTF-8 and back.
#include "winsys/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTest, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string utf8 = winsys::windows1252ToUtf8(all);
  EXPECT_EQ(winsys::utf8ToWindows1252(utf8), all);
}

TEST(TextTest, TheHighBytesAreTheirTypographicCharacters) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  for (const Case& c : {Case{"\x80", "\u20ac"}, Case{"\x99", "\u2122"}, Case{"\x97", "\u2014"},
                        Case{"\x9F", "\u0178"}, Case{"\xE9", "\u00e9"}, Case{"\x81", "\u0081"},
                        Case{"Tick", "Tick"}}) {
    EXPECT_EQ(winsys::windows1252ToUtf8(c.bytes), c.utf8) << c.bytes;
  }
}

TEST(TextTest, TextThatCannotBecomeWindows1252IsRefused) {
  for (const char* text : {"\u65e5\u672c", "\xC3", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80",
                           "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_EQ(winsys::utf8ToWindows1252(text), std::nullopt) << text;
  }
  EXPECT_EQ(winsys::utf8ToWindows1252(""), "");
  EXPECT_EQ(winsys::utf8ToWindows1252("Caf\u00e9 \u2014 \u20ac"), "Caf\xE9 \x97 \x80");
}

}  // namespace
