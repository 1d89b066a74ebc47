// The host's redaction services at the table: records that are not what they must be are
// refused with HostError and change nothing; a mark of another document is refused; the save
// after an apply rewrites the file whole, and an apply not saved leaves the file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

// Every test reaches the PDModel services through the host's own table.
const PDModelTable& pd() { return Host::pdModelTable(); }

// Binary mode keeps every byte as written, so before and after comparisons are exact.
std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RedactionServiceTest : public ::testing::Test {
 protected:
  // Each test writes its own two-page PDF in its own scratch folder, then works on the PDDoc
  // behind the opened AVDoc.
  void SetUp() override {
    dir_ = testing::scratchDir();
    path_ = dir_ / "workpaper.pdf";
    testing::writePdf(path_, {{}, {}});
    avDoc_ = host_.openDocument(path_);
    doc_ = Host::acroViewTable().AVDocGetPDDoc(avDoc_);
  }

  // A record every test starts from: size is the whole struct, page 0, one quad and black. Each
  // refusal case spoils exactly one field of it.
  PDRedactParamsRec record() const {
    PDRedactParamsRec params{};
    params.size = sizeof params;
    params.pageNum = 0;
    params.quads = &quad_;
    params.quadCount = 1;
    params.colour = &black_;
    return params;
  }

  // Each page acquire is paired with a release; the count is read in between.
  int annotCount(int pageNum) {
    const PDPage page = pd().PDDocAcquirePage(doc_, pageNum);
    const int count = pd().PDPageGetNumAnnots(page);
    pd().PDPageRelease(page);
    return count;
  }

  Host host_;
  std::filesystem::path dir_;
  std::filesystem::path path_;
  AVDoc avDoc_ = nullptr;
  PDDoc doc_ = nullptr;
  // Corners at x 100 and 200 and y 700 and 680: a box 100 points wide and 20 tall on page 0.
  ASFixedQuad quad_{{Int16ToFixed(100), Int16ToFixed(700)},
                    {Int16ToFixed(200), Int16ToFixed(700)},
                    {Int16ToFixed(100), Int16ToFixed(680)},
                    {Int16ToFixed(200), Int16ToFixed(680)}};
  PDColorValueRec black_{kPDColorSpaceRGB, {0, 0, 0, 0}};
};

TEST_F(RedactionServiceTest, RecordsThatCannotBeRightAreRefusedAndAddNothing) {
  struct Case {
    const char* name;
    void (*spoil)(PDRedactParamsRec&);
  };
  // Size 12 is short of the struct, page 2 lies past the two pages, and the overlay text points at
  // the record itself rather than at a text.
  const Case cases[] = {{"too small", [](PDRedactParamsRec& p) { p.size = 12; }},
                        {"no page", [](PDRedactParamsRec& p) { p.pageNum = 2; }},
                        {"negative page", [](PDRedactParamsRec& p) { p.pageNum = -1; }},
                        {"no quads", [](PDRedactParamsRec& p) { p.quadCount = 0; }},
                        {"quads missing", [](PDRedactParamsRec& p) { p.quads = nullptr; }},
                        {"a text that is no text", [](PDRedactParamsRec& p) {
                           p.overlayText = reinterpret_cast<ASText>(&p);
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDRedactParamsRec params = record();
    c.spoil(params);
    EXPECT_THROW(pd().PDDocCreateRedaction(doc_, &params), HostError);
  }
  // A null record is refused as well; the count of zero afterwards shows that no refused call left
  // an annotation behind.
  EXPECT_THROW(pd().PDDocCreateRedaction(doc_, nullptr), HostError);
  EXPECT_EQ(annotCount(0), 0);
}

TEST_F(RedactionServiceTest, AnApplyRecordThatCannotBeRightIsRefused) {
  PDApplyRedactionParamsRec params{};
  params.size = sizeof params;
  // First markCount claims one mark while marks is null; then marks points at something that is
  // not an annotation; last, a size of 8 is too small.
  params.markCount = 1;  // and no marks
  EXPECT_THROW(pd().PDDocApplyRedactions(doc_, &params), HostError);
  const PDAnnot notAMark = reinterpret_cast<PDAnnot>(&params);
  params.marks = &notAMark;
  EXPECT_THROW(pd().PDDocApplyRedactions(doc_, &params), HostError);
  params.size = 8;
  EXPECT_THROW(pd().PDDocApplyRedactions(doc_, &params), HostError);
}

TEST_F(RedactionServiceTest, AMarkOfAnotherDocumentIsRefused) {
  const auto otherPath = dir_ / "other.pdf";
  testing::writePdf(otherPath, {{}});
  const AVDoc other = host_.openDocument(otherPath);
  const PDRedactParamsRec params = record();
  // The mark is made on the other document, so it is valid there but foreign to doc_.
  const PDAnnot foreign =
      pd().PDDocCreateRedaction(Host::acroViewTable().AVDocGetPDDoc(other), &params);
  PDApplyRedactionParamsRec apply{};
  apply.size = sizeof apply;
  apply.marks = &foreign;
  apply.markCount = 1;
  EXPECT_THROW(pd().PDDocApplyRedactions(doc_, &apply), HostError);
}

TEST_F(RedactionServiceTest, AppliedAndUnsavedTheFileIsAsItWasThenSaveRewritesItWhole) {
  const std::string before = bytesOf(path_);
  const PDRedactParamsRec params = record();
  const PDAnnot mark = pd().PDDocCreateRedaction(doc_, &params);
  ASSERT_TRUE(pd().PDAnnotIsValid(mark));
  EXPECT_EQ(annotCount(0), 1);
  PDApplyRedactionParamsRec apply{};
  apply.size = sizeof apply;
  apply.marks = &mark;
  apply.markCount = 1;
  EXPECT_TRUE(pd().PDDocApplyRedactions(doc_, &apply));
  EXPECT_EQ(annotCount(0), 0);
  // The apply changes only the open document; until the save, the file keeps its old bytes.
  EXPECT_EQ(bytesOf(path_), before);

  host_.save(avDoc_);
  const std::string after = bytesOf(path_);
  // Rewritten, not appended to: one end-of-file marker and not the old bytes in front.
  EXPECT_NE(after.rfind(before, 0), 0u);
  std::size_t markers = 0;
  // Each search restarts one byte past the last hit, so every marker is counted once.
  for (auto at = after.find("%%EOF"); at != std::string::npos; at = after.find("%%EOF", at + 1)) {
    ++markers;
  }
  EXPECT_EQ(markers, 1u);
  ASSERT_FALSE(host_.dialogs().empty());
  EXPECT_EQ(host_.dialogs().back().kind, Host::Dialog::Kind::Note);
  // The save reports its check as a Note dialog with the region count and raises no alert.
  EXPECT_EQ(host_.dialogs().back().text, "Redaction verified: 1 regions clean");
  EXPECT_TRUE(host_.alerts().empty());
}

}  // namespace
}  // namespace viewer
