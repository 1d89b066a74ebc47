// The list of codes used so far, from which the legend is printed.
#include "marks/used_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listed {
  std::string code;
  std::string meaning;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> Listing() {
  std::vector<Listed> listed;
  for (int i = 0; i < usedMarkList.count; ++i) {
    listed.push_back({usedMarkList.entries[i].code, usedMarkList.entries[i].meaning});
  }
  return listed;
}

class UsedMarkListTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearUsedMarks(); }
  void TearDown() override { ClearUsedMarks(); }
};

TEST_F(UsedMarkListTest, KeepsFirstUseOrderAndTheFirstMeaning) {
  RecordUsedMark("F", "Footed");
  RecordUsedMark("F", "Footed");
  RecordUsedMark("T", "Traced");
  RecordUsedMark("F", "Something else");
  RecordUsedMark("f", "Lower case is another code");
  EXPECT_EQ(Listing(), (std::vector<Listed>{
                           {"F", "Footed"}, {"T", "Traced"}, {"f", "Lower case is another code"}}));
}

TEST_F(UsedMarkListTest, IgnoresAnAbsentOrEmptyCode) {
  RecordUsedMark(nullptr, "Nothing");
  RecordUsedMark("", "Nothing");
  EXPECT_EQ(usedMarkList.count, 0);
  RecordUsedMark("X", nullptr);
  EXPECT_EQ(Listing(), (std::vector<Listed>{{"X", ""}}));
}

TEST_F(UsedMarkListTest, StopsAtFortyEightCodes) {
  for (int i = 0; i < kUsedMarkCapacity + 5; ++i) {
    // Appended: GCC 12 warns falsely (-Wrestrict) on "C" + std::string at -O3.
    std::string code = "C";
    code += std::to_string(i);
    RecordUsedMark(code.c_str(), "Custom");
  }
  ASSERT_EQ(usedMarkList.count, kUsedMarkCapacity);
  EXPECT_STREQ(usedMarkList.entries[47].code, "C47");
  RecordUsedMark("C0", "Already listed");
  EXPECT_EQ(usedMarkList.count, kUsedMarkCapacity);
}

TEST_F(UsedMarkListTest, CutsLongTextsAndListsALongCodeOnce) {
  const std::string longCode = "ABCDEFGHIJKLMNOP";
  const std::string longMeaning(100, 'm');
  RecordUsedMark(longCode.c_str(), longMeaning.c_str());
  RecordUsedMark(longCode.c_str(), "again");
  EXPECT_EQ(Listing(), (std::vector<Listed>{{"ABCDEFGHIJK", std::string(63, 'm')}}));
}

TEST_F(UsedMarkListTest, ClearingEmptiesTheList) {
  RecordUsedMark("F", "Footed");
  ClearUsedMarks();
  EXPECT_EQ(usedMarkList.count, 0);
  RecordUsedMark("T", "Traced");
  EXPECT_EQ(Listing(), (std::vector<Listed>{{"T", "Traced"}}));
}

}  // namespace
