// The checks between the workbench and whatever else reaches its port.
#include "security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>

namespace workbench {
namespace {

// Each of the 50 draws must be 32 lowercase hex digits (32 × 4 = 128 bits). All 50 must differ,
// since the set would hold fewer than 50 if any token came twice.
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

// The match must be exact. A shared prefix ("ab"), one extra byte ("abcd"), a change in case
// ("ABC") and empty against non-empty all fail. Two empty strings match.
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
  // The same string must pass at most one of the two checks, because the scheme decides which form
  // it is.
  for (const Case& c : cases) {
    EXPECT_EQ(allowedHost(c.value, 8080), c.host) << c.value;
    EXPECT_EQ(allowedOrigin(c.value, 8080), c.origin) << c.value;
  }
}

// A change is taken only with an Origin that allowedOrigin accepts for the port. If Sec-Fetch-Site
// is sent, it must also be "same-origin". An empty fetch site is forgiven, but an empty origin is
// not.
TEST(Origins, AChangeComesFromThePageItself) {
  struct Case {
    const char* origin;
    const char* fetchSite;
    bool taken;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "same-origin", true},
      {"http://localhost:8080", "same-origin", true},
      {"http://127.0.0.1:8080", "", true},  // a browser that does not send Sec-Fetch-Site
      {"", "same-origin", false},           // no Origin: not a browser's request of the page
      {"", "", false},
      {"http://127.0.0.1:8080", "same-site", false},  // another port of 127.0.0.1
      {"http://127.0.0.1:8080", "cross-site", false},
      {"http://127.0.0.1:8080", "none", false},  // typed into the address bar
      {"http://127.0.0.1:9090", "same-origin", false},
      {"null", "same-origin", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changeFromOwnPage(c.origin, c.fetchSite, 8080), c.taken)
        << c.origin << " / " << c.fetchSite;
  }
}

// The token is never a tab's secret itself. It only buys one through exchange, and an empty,
// longer or otherwise wrong token buys nothing.
TEST(Credentials, OnlyTheTokenBuysASecretAndEachTabHasItsOwn) {
  Credentials credentials;
  const std::string token = credentials.token();
  EXPECT_EQ(credentials.exchange(""), std::nullopt);
  EXPECT_EQ(credentials.exchange(token + "0"), std::nullopt);
  EXPECT_FALSE(credentials.admits(token)) << "the token itself is not a tab's secret";
  EXPECT_FALSE(credentials.admits(""));
  // Two exchanges of one token give two different secrets, and both are admitted at once.
  const auto first = credentials.exchange(token);
  const auto second = credentials.exchange(token);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_NE(*first, token);
  EXPECT_TRUE(credentials.admits(*first));
  EXPECT_TRUE(credentials.admits(*second));
  // Only a whole secret this Credentials object issued is admitted. A secret with its first
  // character cut off fails, and so does the same secret in a fresh Credentials object.
  EXPECT_FALSE(credentials.admits(first->substr(1)));
  EXPECT_FALSE(Credentials().admits(*first)) << "another workbench's secret";
}

// The header carries two names. The quoted filename swaps each quote, backslash, CR, LF, percent
// sign and non-ASCII byte for "_", while filename* percent-encodes the UTF-8 bytes. For example,
// "Q1 \"final\".pdf" becomes filename="Q1 _final_.pdf" and filename*=UTF-8''Q1%20%22final%22.pdf.
// Note that ";" and ":" stay as they are inside the quotes but are encoded in filename*.
TEST(Download, NamesTheFileAsRfc6266Asks) {
  const std::pair<std::string, std::string> cases[] = {
      {"ledger.pdf", R"(attachment; filename="ledger.pdf"; filename*=UTF-8''ledger.pdf)"},
      {"Q1 \"final\".pdf",
       R"(attachment; filename="Q1 _final_.pdf"; filename*=UTF-8''Q1%20%22final%22.pdf)"},
      {"a\r\nSet-Cookie: x=1.pdf",
       R"(attachment; filename="a__Set-Cookie: x=1.pdf"; filename*=UTF-8''a%0D%0ASet-Cookie%3A%20x%3D1.pdf)"},
      {"caf\xc3\xa9 100%.pdf",
       R"(attachment; filename="caf__ 100_.pdf"; filename*=UTF-8''caf%C3%A9%20100%25.pdf)"},
      {"back\\slash;.pdf",
       R"(attachment; filename="back_slash;.pdf"; filename*=UTF-8''back%5Cslash%3B.pdf)"},
  };
  for (const auto& [name, header] : cases) {
    EXPECT_EQ(attachment(name), header) << name;
    // A CR or LF in the value would split it into a second header line, so no input may let one
    // through.
    EXPECT_EQ(attachment(name).find_first_of("\r\n"), std::string::npos) << name;
  }
}

// The fixture builds one entry of each file type the name check must tell apart: a regular file, a
// folder, a symbolic link to the file, a link to nothing, and a named pipe.
class SaveAsNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / "workbench_names";
    // Leftovers from a run before are cleared first, because create_symlink throws and mkfifo
    // fails when the entry already exists.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "sub");
    std::ofstream(folder_ / "existing.pdf") << "x";
    std::filesystem::create_symlink(folder_ / "existing.pdf", folder_ / "link.pdf");
    // The link's target is never created. The name must still be refused as a link, so the check
    // has to look at the link itself and not follow it.
    std::filesystem::create_symlink(folder_ / "nowhere.pdf", folder_ / "dangling.pdf");
    mkfifo((folder_ / "pipe.pdf").c_str(), 0600);
  }
  std::filesystem::path folder_;
};

// These names are accepted: names with no folder part, an existing regular file (it may be
// overwritten), spaces, multibyte UTF-8, a name with no extension, and a name of exactly 255
// bytes. text() gives back the name unchanged.
TEST_F(SaveAsNameTest, TakesOnlyBareVisibleNamesOfNewOrPlainFiles) {
  for (const std::string& name : std::initializer_list<std::string>{
           "marked.pdf", "existing.pdf", "with space.pdf", "caf\xc3\xa9.pdf", "no-extension",
           "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.pdf", std::string(255, 'x')}) {
    const auto checked = checkSaveAsName(folder_, name);
    ASSERT_TRUE(std::holds_alternative<SaveAsName>(checked)) << name;
    EXPECT_EQ(std::get<SaveAsName>(checked).text(), name);
  }
  const std::string control = "The file name has a control character.";
  const std::string direction = "The file name has a mark that turns the direction of the text.";
  const std::string folderPart =
      "Type a file name without a folder: the copy is saved beside the document.";
  const std::string dot = "The file name cannot start with a dot.";
  // Each name maps to the one reason it must get. ".." gets the dot message, not the folder one,
  // and a backslash counts as a folder separator.
  const std::pair<std::string, std::string> refused[] = {
      {"", "Type a file name."},
      {"/tmp/marked.pdf", folderPart},
      {"/etc", folderPart},
      {"../marked.pdf", folderPart},
      {"sub/marked.pdf", folderPart},
      {"a\\b.pdf", folderPart},
      {"..", dot},
      {".", dot},
      {".bashrc", dot},
      {std::string("a\0b.pdf", 7), control},
      {"a\nb.pdf", control},
      {"tab\t.pdf", control},
      {"del\x7f.pdf", control},
      {"c1\xc2\x85.pdf", control},        // U+0085, next line
      {"c1\xc2\x9b[2J.pdf", control},     // U+009B, a terminal's command introducer
      {"line\xe2\x80\xa8.pdf", control},  // U+2028
      {"a\xe2\x80\xae"
       "fdp.exe",
       direction},                       // U+202E: shown as "aexe.pdf"
      {"\xe2\x81\xa6x.pdf", direction},  // U+2066
      {"\xe2\x80\x8fx.pdf", direction},  // U+200F
      {"\xd8\x9cx.pdf", direction},      // U+061C
      {"bad\xc3.pdf", "The file name is not valid text."},
      {"\xc0\xaf.pdf", "The file name is not valid text."},  // an overlong "/"
      {std::string(256, 'x'), "The file name is too long."},
      {std::string(300, 'x'), "The file name is too long."},
      {"link.pdf", "link.pdf is a symbolic link; choose another name."},
      {"dangling.pdf", "dangling.pdf is a symbolic link; choose another name."},
      {"sub", "sub exists and is not a file; choose another name."},
      {"pipe.pdf", "pipe.pdf exists and is not a file; choose another name."},
  };
  // The ASSERT stops the loop at the first name that was not refused, because std::get<Refused>
  // would throw on the wrong alternative.
  for (const auto& [name, why] : refused) {
    const auto checked = checkSaveAsName(folder_, name);
    ASSERT_TRUE(std::holds_alternative<Refused>(checked)) << name;
    EXPECT_EQ(std::get<Refused>(checked).why, why) << name;
  }
}

}  // namespace
}  // namespace workbench
