// The mark writer on annotations of a real document, read back from the saved file.
#include "annotations/mark_writer.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "plugin_fixture.h"

namespace {

using nlohmann::json;

const MarkColour kDarkInk{0.11, 0.14, 0.19};

class MarkWriterTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
  }

  // A FreeText annotation 100 x 20 on the first page, filled by `write`, then appended.
  template <typename Write>
  void AddAnnotation(Write write) {
    const PDPage page = gPDModel->PDDocAcquirePage(gAcroView->AVDocGetPDDoc(doc_), 0);
    const ASFixedRect box{Int16ToFixed(100), Int16ToFixed(120), Int16ToFixed(200),
                          Int16ToFixed(100)};
    const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("FreeText"), &box);
    write(annot);
    gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
    gPDModel->PDPageRelease(page);
  }

  static std::set<std::string> Keys(const json& annot) {
    std::set<std::string> keys;
    for (const auto& [key, value] : annot.items()) {
      if (key[0] != '_') keys.insert(key);
    }
    return keys;
  }
};

TEST_F(MarkWriterTest, AnAbsentOrEmptyCodeWritesNoCodeKey) {
  for (const char* code : {static_cast<const char*>(nullptr), ""}) {
    AddAnnotation([&](PDAnnot annot) {
      WriteMarkFields(annot, "Agreed to the bank letter", "Review note", "Note", code, kDarkInk, 7);
    });
  }
  const json dump = SaveAndDump();
  const json& annots = Annots(dump, 0);
  ASSERT_EQ(annots.size(), 2u);
  for (const json& annot : annots) {
    EXPECT_EQ(Keys(annot),
              (std::set<std::string>{"BS", "C", "Contents", "DA", "F", "IC", "IT", "NM", "P",
                                     "Rect", "Subj", "Subtype", "T", "Type", "WPKind", "Zentrel"}));
    EXPECT_EQ(annot.at("Contents"), "Agreed to the bank letter");
    EXPECT_EQ(annot.at("DA"), "0.110 0.140 0.190 rg /Helv 7 Tf");
    EXPECT_EQ(annot.at("Subj"), "Review note");
    EXPECT_EQ(annot.at("WPKind"), "/Note");
    EXPECT_TRUE(std::regex_match(annot.at("NM").get<std::string>(),
                                 std::regex("WP_Note_[0-9]+_[0-9]+(_[0-9]+)?")));
    EXPECT_EQ(annot.at("Zentrel"), true);
    EXPECT_EQ(annot.at("T"), "Quillmark");
    EXPECT_EQ(annot.at("_raw").at("Contents"), "Agreed to the bank letter");
  }
}

// The writer asks the host for the atoms of its names once; a text that changed at the same
// address is asked for again, and a text too long to remember is asked for every time.
TEST_F(MarkWriterTest, ARememberedAtomIsTheAtomOfTheTextAsItIsNow) {
  char text[32] = "QMAlpha";
  const ASAtom alpha = NameAtom(text);
  EXPECT_EQ(NameAtom(text), alpha);
  std::strcpy(text, "QMBeta");
  const ASAtom beta = NameAtom(text);
  EXPECT_NE(beta, alpha);
  EXPECT_STREQ(gCore->ASAtomGetString(beta), "QMBeta");
  const std::string longName(40, 'Q');
  EXPECT_STREQ(gCore->ASAtomGetString(NameAtom(longName.c_str())), longName.c_str());
}

// Atoms belong to the host that made them. Loaded into a new host whose atoms are numbered
// otherwise, the plug-in writes the same entries, not the names its earlier host had under the
// numbers it remembered.
TEST_F(MarkWriterTest, AfterALoadIntoAnotherHostTheNamesAreThatHostsAtoms) {
  const auto write = [](PDAnnot annot) {
    WriteMarkFields(annot, "Agreed", "Review note", "Note", "AG", kDarkInk, 7);
    ApplyPlainFrame(gPDModel->PDAnnotGetCosObj(annot));
  };
  AddAnnotation(write);
  json first = Annots(SaveAndDump(), 0).at(0);

  Restart();
  // Atoms made before the plug-in loads shift every number the new host gives.
  for (int i = 0; i < 50; ++i) {
    viewer::Host::coreTable().ASAtomFromString(("QMShift" + std::to_string(i)).c_str());
  }
  OpenSampleAndLoad();
  AddAnnotation(write);
  json second = Annots(SaveAndDump(), 0).at(0);

  for (json* annot : {&first, &second}) {
    annot->erase("NM");
    annot->erase("_raw");
  }
  EXPECT_EQ(Keys(second), Keys(first));
  EXPECT_EQ(second, first);
}

// The frame is written by WriteMarkFields and again by ApplyPlainFrame, which puts back what the
// first write made: whatever was put under BS, C or IC in between is replaced all the same, and a
// dictionary the first write never framed gets a frame of its own.
TEST_F(MarkWriterTest, APlainFrameReplacesWhatStandsThere) {
  AddAnnotation([](PDAnnot annot) {
    WriteMarkFields(annot, "Agreed", "Review note", "Note", "AG", kDarkInk, 7);
    const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
    const CosDoc doc = gCos->CosObjGetDoc(dict);
    gCos->CosDictPut(dict, Atom("BS"), gCos->CosNewInteger(doc, false, 3));
    gCos->CosDictPut(dict, Atom("C"), gCos->CosNewName(doc, false, Atom("Red")));
    const CosObj black = gCos->CosNewArray(doc, false, 3);
    for (std::int32_t i = 0; i < 3; ++i) {
      gCos->CosArrayPut(black, i, gCos->CosNewInteger(doc, false, 0));
    }
    gCos->CosDictPut(dict, Atom("IC"), black);
    ApplyPlainFrame(dict);
  });
  AddAnnotation([this](PDAnnot annot) {
    WriteMarkFields(annot, "Agreed", "Review note", "Note", "AG", kDarkInk, 7);
    // Another annotation, never framed, between the two writes of the first.
    const PDPage page = gPDModel->PDDocAcquirePage(PdDoc(), 0);
    const ASFixedRect box{Int16ToFixed(10), Int16ToFixed(30), Int16ToFixed(60), Int16ToFixed(10)};
    const PDAnnot other = gPDModel->PDPageCreateAnnot(page, Atom("FreeText"), &box);
    ApplyPlainFrame(gPDModel->PDAnnotGetCosObj(other));
    gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, other);
    gPDModel->PDPageRelease(page);
    ApplyPlainFrame(gPDModel->PDAnnotGetCosObj(annot));
  });
  const json dump = SaveAndDump();
  const json& annots = Annots(dump, 0);
  ASSERT_EQ(annots.size(), 3u);
  for (const json& annot : annots) {
    EXPECT_EQ(annot.at("BS"), (json{{"W", 0}, {"S", "/S"}}));
    EXPECT_EQ(annot.at("C"), json::array({1.0, 1.0, 1.0}));
    EXPECT_EQ(annot.at("IC"), json::array({1.0, 1.0, 1.0}));
  }
}

struct LineCase {
  const char* name;
  const char* text;
  std::string operand;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class TextLineTest : public MarkWriterTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TextLineTest, DrawsOneEscapedLineInTheCallersBox) {
  AddAnnotation([&](PDAnnot annot) {
    WriteMarkFields(annot, "Legend", "Legend", "Legend", nullptr, kDarkInk, 7);
    RunGuarded(false, [&](CommandScope& scope) {
      SetTextLineAppearance(scope, gPDModel->PDAnnotGetCosObj(annot), GetParam().text, 150, 12, 7,
                            kDarkInk, 0);
      return true;
    });
  });
  const json dump = SaveAndDump();
  const json& annot = Annots(dump, 0).at(0);
  const json& form = annot.at("AP").at("N");
  EXPECT_EQ(form.at("data"),
            "q BT /Helv 7 Tf 0.110 0.140 0.190 rg 2 3 Td (" + GetParam().operand + ") Tj ET Q");
  // The form keeps the caller's size although the annotation's box is 100 x 20.
  EXPECT_EQ(form.at("dict").at("BBox"), json::array({0, 0, 150, 12}));
  EXPECT_EQ(annot.at("BS"), (json{{"W", 0}, {"S", "/S"}}));
  EXPECT_EQ(annot.at("C"), json::array({1.0, 1.0, 1.0}));
  EXPECT_EQ(annot.at("IC"), json::array({1.0, 1.0, 1.0}));
}

const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Texts, TextLineTest,
    ::testing::Values(LineCase{"Plain", "F  Footed", "F  Footed"},
                      LineCase{"Escaped", "See (note) \\ 2", "See \\(note\\) \\\\ 2"},
                      LineCase{"Absent", nullptr, ""},
                      LineCase{"CutAt254", kLong.c_str(), std::string(254, 'x')}),
    [](const auto& row) { return std::string(row.param.name); });

std::uint32_t NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

TEST(MakeMarkName, NamesTheKindTheMillisecondAndTheThread) {
  const std::uint32_t before = NowMilliseconds();
  char name[kMarkNameSize];
  MakeMarkName("Tickmark", name);
  const std::uint32_t after = NowMilliseconds();

  std::cmatch parts;
  ASSERT_TRUE(std::regex_match(name, parts, std::regex("WP_Tickmark_([0-9]+)_([0-9]+)(_[0-9]+)?")))
      << name;
  const auto milliseconds = static_cast<std::uint32_t>(std::stoul(parts[1].str()));
  EXPECT_LE(milliseconds - before, after - before);
  EXPECT_EQ(std::stoul(parts[2].str()), static_cast<unsigned long>(gettid()));

  char other[kMarkNameSize];
  std::thread([&] { MakeMarkName("Tickmark", other); }).join();
  EXPECT_STRNE(name, other);
}

TEST(MakeMarkName, NamesInOneMillisecondAfterTheFirstCarryACounter) {
  // A fresh millisecond, so that no name made before this test counts; then the names are made
  // as fast as the machine goes and only read afterwards.
  for (const std::uint32_t start = NowMilliseconds(); NowMilliseconds() == start;) {
  }
  std::vector<std::string> made;
  for (int i = 0; i < 1000; ++i) {
    char name[kMarkNameSize];
    MakeMarkName("Stamp", name);
    made.emplace_back(name);
  }

  std::set<std::string> names;
  std::map<std::string, int> perMillisecond;
  int counted = 0;
  for (const std::string& made_name : made) {
    const char* name = made_name.c_str();
    std::cmatch parts;
    ASSERT_TRUE(std::regex_match(name, parts, std::regex("(WP_Stamp_[0-9]+_[0-9]+)(_([0-9]+))?")))
        << name;
    const int seen = perMillisecond[parts[1].str()]++;
    // A millisecond's first name keeps the plain form; the n-th after it ends in _n.
    EXPECT_EQ(parts[3].str(), seen == 0 ? "" : std::to_string(seen)) << name;
    if (seen > 0) ++counted;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), made.size());
  EXPECT_GT(counted, 0) << "a thousand names, each in a millisecond of its own";
}

TEST(MakeMarkName, IsCutToSeventyNineCharacters) {
  const std::string kind(100, 'K');
  // Names made by earlier tests in this millisecond count too: the plain form comes with the
  // first name of the next one.
  const std::string plain = "WP_" + std::string(76, 'K');
  char name[kMarkNameSize] = "";
  for (int i = 0; i < 1'000'000 && name != plain; ++i) MakeMarkName(kind.c_str(), name);
  EXPECT_EQ(std::strlen(name), 79u);
  EXPECT_EQ(std::string(name), plain);
  // The same kind again within the millisecond: the counter stands whole at the end.
  char next[kMarkNameSize];
  for (int i = 0; i < 1000; ++i) {
    MakeMarkName(kind.c_str(), next);
    if (std::strcmp(next, name) == 0) continue;
    break;
  }
  EXPECT_EQ(std::strlen(next), 79u);
  EXPECT_TRUE(std::regex_match(next, std::regex("WP_K+(_[0-9]+)?"))) << next;
  EXPECT_STRNE(next, name);
}

}  // namespace
