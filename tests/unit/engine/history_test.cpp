// Undo and redo: each kind of change taken back and made again, steps as the host closes them,
// handles released, redactions that count as applied only while their step stands, and saves
// after an undo that write what is shown, read back by qpdf.
#include <functional>
#include <initializer_list>
#include <utility>

#include "save_fixture.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;

class HistoryTest : public SaveTest {
 protected:
  // The names of the page's annotations with each one's left edge: what a change is seen by.
  std::vector<std::string> shown(int page) {
    std::vector<std::string> names;
    for (int i = 0; i < doc().annotationCount(page); ++i) {
      const ObjHandle annot = doc().annotationAt(page, i);
      const ObjHandle name = doc().dictGet(annot, "NM");
      names.push_back((doc().type(name) == engine::ObjType::String ? doc().stringValue(name) : "") +
                      "@" + std::to_string(static_cast<int>(doc().annotationRect(annot).x0)));
    }
    return names;
  }
  // Marks put in one step, the step closed as the host closes it after a gesture.
  void step(std::initializer_list<std::pair<int, const char*>> marks) {
    for (const auto& [page, name] : marks) mark(page, name);
    doc().closeStep();
  }
  ObjHandle named(int page, const std::string& name) {
    for (int i = 0; i < doc().annotationCount(page); ++i) {
      const ObjHandle annot = doc().annotationAt(page, i);
      if (doc().stringValue(doc().dictGet(annot, "NM")) == name) return annot;
    }
    return nullptr;
  }
};

TEST_F(HistoryTest, EachKindOfChangeIsTakenBackAndMadeAgain) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"a mark placed", [this] { mark(0, "B"); }, {"A@72", "B@72"}},
      {"a mark moved", [this] { doc().moveAnnotation(named(0, "A"), 30, 0); }, {"A@102"}},
      {"a mark deleted", [this] { doc().removeAnnotation(0, 0); }, {}},
      {"a mark's entry changed",
       [this] {
         doc().dictPut(named(0, "A"), "NM", doc().newString({"C", 1}));
       },
       {"C@72"}},
  };
  mark(0, "A");
  doc().saveIncremental();  // A is in the file; the history starts afresh
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(doc().canUndo());
    c.change();
    doc().closeStep();
    EXPECT_EQ(shown(0), c.after);
    EXPECT_TRUE(doc().canUndo());
    EXPECT_FALSE(doc().canRedo());

    doc().undo();
    EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
    EXPECT_FALSE(doc().canUndo());
    EXPECT_TRUE(doc().canRedo());
    EXPECT_FALSE(doc().hasUnsavedChanges());

    doc().redo();
    EXPECT_EQ(shown(0), c.after);
    EXPECT_TRUE(doc().hasUnsavedChanges());
    doc().undo();  // back to A alone for the next case, which drops this one's redo
  }
}

TEST_F(HistoryTest, EverythingChangedBetweenTwoClosesIsOneStep) {
  const auto onPage2 = shown(1);  // the sample's own square
  step({{0, "A"}, {1, "B"}});
  step({{0, "C"}});
  doc().closeStep();  // nothing changed since: no empty step
  doc().undo();
  EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
  doc().undo();
  EXPECT_TRUE(shown(0).empty());
  EXPECT_EQ(shown(1), onPage2);
  EXPECT_FALSE(doc().canUndo());
}

TEST_F(HistoryTest, NothingToUndoOrRedoIsSaidAndChangesNothing) {
  EXPECT_FALSE(doc().canUndo());
  EXPECT_FALSE(doc().canRedo());
  EXPECT_THROW(
      {
        try {
          doc().undo();
        } catch (const HostError& error) {
          EXPECT_STREQ(error.what(), "Nothing to undo.");
          throw;
        }
      },
      HostError);
  mark(0, "A");
  EXPECT_THROW(doc().redo(), HostError);
  EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
}

// A document opened by one who can never ask for an undo keeps no history: it writes the same
// marks, and asking for an undo says there is nothing, also after a save read the file again.
TEST_F(HistoryTest, ADocumentOpenedWithoutHistoryMarksAndSavesButHasNothingToUndo) {
  doc_.reset();
  doc_.emplace(Document::open(path_, engine::OpenFor::Marking, engine::History::NotKept));
  step({{0, "A"}});
  EXPECT_FALSE(doc().canUndo());
  EXPECT_THROW(doc().undo(), HostError);
  EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
  doc().saveIncremental();
  step({{0, "B"}});
  EXPECT_FALSE(doc().canUndo());
  doc().saveIncremental();
  EXPECT_EQ(marksInFile(path_, 0), (std::vector<std::string>{"u:A", "u:B"}));
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0);
}

TEST_F(HistoryTest, ANewChangeAfterAnUndoDropsWhatCouldBeRedone) {
  step({{0, "A"}});
  step({{0, "B"}});
  doc().undo();
  step({{0, "C"}});
  EXPECT_FALSE(doc().canRedo());
  EXPECT_EQ(shown(0), (std::vector<std::string>{"A@72", "C@72"}));
  doc().undo();
  doc().undo();
  EXPECT_TRUE(shown(0).empty());
}

TEST_F(HistoryTest, HandlesGivenOutBeforeAnUndoAreReleased) {
  const ObjHandle annot = mark(0, "A");
  doc().closeStep();
  ASSERT_TRUE(doc().owns(annot));
  doc().undo();
  EXPECT_FALSE(doc().owns(annot));
  EXPECT_THROW(doc().annotationRect(annot), HostError);
}

TEST_F(HistoryTest, ASaveAfterAnUndoWritesWhatIsShown) {
  step({{0, "A"}});
  step({{0, "B"}, {2, "B2"}});
  doc().undo();
  doc().saveIncremental();
  // The trailer's size counts no number of the objects taken back: qpdf finds nothing to say.
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  reopen(path_);
  EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
  EXPECT_TRUE(shown(2).empty());
  // The save starts the history afresh.
  EXPECT_FALSE(doc().canUndo());
  EXPECT_FALSE(doc().canRedo());
  EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
}

// Objects made after an undo take numbers past those taken back, which no section defines.
TEST_F(HistoryTest, AChangeMadeAfterAnUndoIsSavedWithoutTheNumbersTakenBack) {
  step({{0, "A"}});
  step({{0, "B"}});
  doc().undo();
  step({{2, "C"}});
  doc().saveIncremental();
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  reopen(path_);
  EXPECT_EQ(shown(0), std::vector<std::string>{"A@72"});
  EXPECT_EQ(shown(2), std::vector<std::string>{"C@72"});
}

// A save that fails on a full disk leaves the history whole: what was undone can be redone and
// is written by the next save.
TEST_F(HistoryTest, ASaveThatFailsAfterAnUndoKeepsWhatCanBeRedone) {
  step({{0, "A"}});
  step({{0, "B"}, {2, "B2"}});
  doc().undo();
  const std::string original = readBytes(path_);
  {
    const FileSizeLimit full(original.size() + 16);
    EXPECT_THROW(doc().saveIncremental(), HostError);
  }
  EXPECT_EQ(readBytes(path_), original);
  ASSERT_TRUE(doc().canRedo());
  doc().redo();
  doc().saveIncremental();
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  reopen(path_);
  EXPECT_EQ(shown(0), (std::vector<std::string>{"A@72", "B@72"}));
  EXPECT_EQ(shown(2), std::vector<std::string>{"B2@72"});
}

TEST_F(HistoryTest, EverythingUndoneBeforeASaveLeavesTheFileAsItWas) {
  const std::string original = readBytes(path_);
  step({{0, "A"}});
  doc().undo();
  doc().saveIncremental();
  EXPECT_EQ(readBytes(path_), original);

  step({{0, "B"}});
  doc().undo();
  const auto copy = file("copy.pdf");
  doc().saveAs(copy);
  EXPECT_EQ(qpdfCheck(copy).exitCode, 0) << qpdfCheck(copy).output;
  EXPECT_TRUE(marksInFile(copy, 0).empty());
}

TEST_F(HistoryTest, ARedactionCountsAsAppliedOnlyWhileItsStepStands) {
  const std::vector<engine::Word> words = doc().words(0);
  ASSERT_FALSE(words.empty());
  const std::string secret = words.front().text;
  const auto wordCount = words.size();
  const ObjHandle mark =
      doc().createRedaction(0, words.front().quads, engine::RedactionLook{0, 0, 0, "", false});
  doc().closeStep();
  const std::vector<ObjHandle> marks{mark};
  ASSERT_EQ(doc().applyRedactions(marks).size(), 1u);
  doc().closeStep();
  EXPECT_EQ(doc().appliedRedactions().size(), 1u);
  EXPECT_EQ(doc().rewriteReason(), engine::RewriteReason::RedactionsApplied);
  EXPECT_LT(doc().words(0).size(), wordCount);

  doc().undo();  // the redaction mark is back, the text under it too
  EXPECT_TRUE(doc().appliedRedactions().empty());
  EXPECT_EQ(doc().rewriteReason(), std::nullopt);
  EXPECT_EQ(doc().words(0).size(), wordCount);
  EXPECT_EQ(doc().words(0).front().text, secret);
  EXPECT_EQ(doc().markedRegions().size(), 1u);

  doc().redo();
  EXPECT_EQ(doc().appliedRedactions().size(), 1u);
  EXPECT_LT(doc().words(0).size(), wordCount);
  // Saved now, the file is rewritten whole and holds nothing of the redacted word.
  doc().saveIncremental();
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  EXPECT_EQ(countOf(readBytes(path_), "%%EOF"), 1);
  reopen(path_);
  EXPECT_LT(doc().words(0).size(), wordCount);
}

TEST_F(HistoryTest, ARedactionUndoneAndReplacedByAnotherChangeIsNotAppliedAgain) {
  const std::vector<engine::Word> words = doc().words(0);
  auto onPage2 = shown(1);
  onPage2.push_back("A@72");
  const ObjHandle mark =
      doc().createRedaction(0, words.front().quads, engine::RedactionLook{0, 0, 0, "", false});
  const std::vector<ObjHandle> marks{mark};
  doc().applyRedactions(marks);
  doc().closeStep();
  doc().undo();
  this->mark(1, "A");
  doc().closeStep();
  EXPECT_TRUE(doc().appliedRedactions().empty());
  doc().undo();
  doc().redo();
  EXPECT_TRUE(doc().appliedRedactions().empty());
  EXPECT_EQ(shown(1), onPage2);
}

}  // namespace
}  // namespace enginetest
