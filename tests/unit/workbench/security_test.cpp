// The checks between the workbench and whatever else reaches its port.
#include "security.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>

namespace workbench {
namespace {

TEST(Token, IsFreshHexOfAtLeast128Bits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string token = newToken();
    EXPECT_EQ(token.size(), 32U);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50U);
}

TEST(Token, SameSecretNeedsEveryByteAndTheLength) {
  EXPECT_TRUE(sameSecret("abc", "abc"));
  EXPECT_TRUE(sameSecret("", ""));
  for (const char* other : {"abd", "bbc", "ab", "abcd", "", "ABC"}) {
    EXPECT_FALSE(sameSecret("abc", other)) << other;
  }
}

TEST(Origins, OnlyTheLoopbackNamesOfThisPort) {
  struct Case {
    const char* value;
    bool host;
    bool origin;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true, false},
      {"localhost:8080", true, false},
      {"http://127.0.0.1:8080", false, true},
      {"http://localhost:8080", false, true},
      {"127.0.0.1:80", false, false},
      {"127.0.0.1", false, false},
      {"evil.example:8080", false, false},
      {"localhost.evil.example:8080", false, false},
      {"http://evil.example", false, false},
      {"https://127.0.0.1:8080", false, false},
      {"http://127.0.0.1:8080.evil.example", false, false},
      {"null", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowedHost(c.value, 8080), c.host) << c.value;
    EXPECT_EQ(allowedOrigin(c.value, 8080), c.origin) << c.value;
  }
}

TEST(Cookies, FindsTheNamedValueOnly) {
  EXPECT_EQ(cookieValue("quillmark_token=abc", "quillmark_token"), "abc");
  EXPECT_EQ(cookieValue("a=1; quillmark_token=abc; b=2", "quillmark_token"), "abc");
  EXPECT_EQ(cookieValue("xquillmark_token=abc", "quillmark_token"), std::nullopt);
  EXPECT_EQ(cookieValue("quillmark_token", "quillmark_token"), std::nullopt);
  EXPECT_EQ(cookieValue("", "quillmark_token"), std::nullopt);
  EXPECT_EQ(cookieValue("quillmark_token=", "quillmark_token"), "");
}

class SaveAsNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / "workbench_names";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "sub");
    std::ofstream(folder_ / "existing.pdf") << "x";
    std::filesystem::create_symlink(folder_ / "existing.pdf", folder_ / "link.pdf");
    std::filesystem::create_symlink(folder_ / "nowhere.pdf", folder_ / "dangling.pdf");
  }
  std::filesystem::path folder_;
};

TEST_F(SaveAsNameTest, TakesOnlyBareVisibleNamesOfNewOrPlainFiles) {
  for (const std::string name :
       {"marked.pdf", "existing.pdf", "with space.pdf", "caf\xc3\xa9.pdf", "no-extension"}) {
    EXPECT_EQ(refuseSaveAsName(folder_, name), std::nullopt) << name;
  }
  for (const std::string& name : std::initializer_list<std::string>{
           "", ".", "..", ".hidden.pdf", "../marked.pdf", "sub/marked.pdf", "/tmp/marked.pdf",
           "a\\b.pdf", "link.pdf", "dangling.pdf", "sub", std::string("a\0b", 3), "tab\t.pdf",
           std::string(256, 'x')}) {
    EXPECT_NE(refuseSaveAsName(folder_, name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace workbench
