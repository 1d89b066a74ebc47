// The lists of codes used so far on each document, from which its legend is printed.
#include "marks/used_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A plain-string copy of one entry, so whole listings compare with == and print readably when an
// expectation fails.
struct Listed {
  std::string code;
  std::string meaning;
  bool operator==(const Listed&) const = default;
};

// Documents as the host names them; the lists never look behind the handle.
PDDoc Document(std::uintptr_t number) { return reinterpret_cast<PDDoc>(number); }
// The handle most tests use. The two-argument RecordUsedMark below records on it.
const PDDoc kDoc = Document(1);

// Reads only the first count entries of the list; slots past count are not part of the listing.
std::vector<Listed> Listing(PDDoc doc = kDoc) {
  const UsedMarkList& list = UsedMarksOf(doc);
  std::vector<Listed> listed;
  for (int i = 0; i < list.count; ++i) {
    listed.push_back({list.entries[i].code, list.entries[i].meaning});
  }
  return listed;
}

void RecordUsedMark(const char* code, const char* meaning) { RecordUsedMark(kDoc, code, meaning); }

class UsedMarkListTest : public ::testing::Test {
 protected:
  // The lists live outside the fixture and would carry over between tests, so they are cleared
  // before and after each one.
  void SetUp() override { ClearAllUsedMarks(); }
  void TearDown() override { ClearAllUsedMarks(); }
};

// A repeated code keeps its first place and its first meaning. Codes are case-sensitive, so F and
// f are two entries.
TEST_F(UsedMarkListTest, KeepsFirstUseOrderAndTheFirstMeaning) {
  RecordUsedMark("F", "Footed");
  RecordUsedMark("F", "Footed");
  RecordUsedMark("T", "Traced");
  RecordUsedMark("F", "Something else");
  RecordUsedMark("f", "Lower case is another code");
  EXPECT_EQ(Listing(), (std::vector<Listed>{
                           {"F", "Footed"}, {"T", "Traced"}, {"f", "Lower case is another code"}}));
}

// A null or empty code records nothing, while a null meaning is stored as an empty string.
TEST_F(UsedMarkListTest, IgnoresAnAbsentOrEmptyCode) {
  RecordUsedMark(nullptr, "Nothing");
  RecordUsedMark("", "Nothing");
  EXPECT_EQ(UsedMarksOf(kDoc).count, 0);
  RecordUsedMark("X", nullptr);
  EXPECT_EQ(Listing(), (std::vector<Listed>{{"X", ""}}));
}

// Codes C0 to C52 are offered. Only C0 to C47 fit and C48 onward are dropped. Recording a code
// that is already listed does not grow a full list.
TEST_F(UsedMarkListTest, StopsAtFortyEightCodes) {
  for (int i = 0; i < kUsedMarkCapacity + 5; ++i) {
    // Appended: GCC 12 warns falsely (-Wrestrict) on "C" + std::string at -O3.
    std::string code = "C";
    code += std::to_string(i);
    RecordUsedMark(code.c_str(), "Custom");
  }
  ASSERT_EQ(UsedMarksOf(kDoc).count, kUsedMarkCapacity);
  EXPECT_STREQ(UsedMarksOf(kDoc).entries[47].code, "C47");
  RecordUsedMark("C0", "Already listed");
  EXPECT_EQ(UsedMarksOf(kDoc).count, kUsedMarkCapacity);
}

// The code is cut to 11 characters and the meaning to 63. The second record matches the cut code,
// so the code is listed once with its first meaning.
TEST_F(UsedMarkListTest, CutsLongTextsAndListsALongCodeOnce) {
  const std::string longCode = "ABCDEFGHIJKLMNOP";
  const std::string longMeaning(100, 'm');
  RecordUsedMark(longCode.c_str(), longMeaning.c_str());
  RecordUsedMark(longCode.c_str(), "again");
  EXPECT_EQ(Listing(), (std::vector<Listed>{{"ABCDEFGHIJK", std::string(63, 'm')}}));
}

TEST_F(UsedMarkListTest, ClearingEmptiesTheList) {
  RecordUsedMark("F", "Footed");
  ClearUsedMarks(kDoc);
  EXPECT_EQ(UsedMarksOf(kDoc).count, 0);
  RecordUsedMark("T", "Traced");
  EXPECT_EQ(Listing(), (std::vector<Listed>{{"T", "Traced"}}));
}

// Lists are kept per handle. Document 3 was never recorded on and reads as empty.
TEST_F(UsedMarkListTest, EachDocumentHasItsOwnListAndClearingOneKeepsTheOthers) {
  RecordUsedMark(Document(1), "F", "Footed");
  RecordUsedMark(Document(2), "T", "Traced");
  RecordUsedMark(Document(2), "F", "Footed on two");
  EXPECT_EQ(Listing(Document(1)), (std::vector<Listed>{{"F", "Footed"}}));
  EXPECT_EQ(Listing(Document(2)), (std::vector<Listed>{{"T", "Traced"}, {"F", "Footed on two"}}));
  EXPECT_TRUE(Listing(Document(3)).empty());
  ClearUsedMarks(Document(2));
  EXPECT_TRUE(Listing(Document(2)).empty());
  EXPECT_EQ(Listing(Document(1)), (std::vector<Listed>{{"F", "Footed"}}));
}

// Past the documents it keeps, the list used longest ago makes room; the others stay whole.
TEST_F(UsedMarkListTest, ManyDocumentsLetGoOfTheListUsedLongestAgo) {
  // Each round records on a new document and then refreshes document 1. When room runs out,
  // document 2 is the least recently used and its list is dropped, while document 40, the newest,
  // keeps its list.
  constexpr int kMany = 40;
  for (int i = 1; i <= kMany; ++i) {
    RecordUsedMark(Document(static_cast<std::uintptr_t>(i)), "F", "Footed");
    // The first document is used again each time, so it is never the oldest.
    RecordUsedMark(Document(1), "F", "Footed");
  }
  EXPECT_EQ(Listing(Document(1)).size(), 1u);
  EXPECT_EQ(Listing(Document(kMany)).size(), 1u);
  EXPECT_TRUE(Listing(Document(2)).empty());
}

}  // namespace
