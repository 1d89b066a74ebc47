/*
 * Exercises how the host opens, saves and closes PDF files, in a fresh scratch folder for each
 * test. Each test writes a two-page file and opens it through Host. mark() adds a Square
 * annotation through the PDModel table so there is a change to save. Save must append to the file
 * and keep its old bytes, and saveAs must switch the document to the new file. OtherSession checks
 * which files a session holds by trying an exclusive flock without waiting. qpdf --check, run
 * through the shell, decides whether saved output is a valid PDF.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pdf_fixture.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

// Reads the whole file as raw bytes, with no newline translation.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next line runs.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Another session's hold on a file: the advisory lock a session keeps on each file it edits.
class OtherSession {
 public:
  explicit OtherSession(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // LOCK_NB makes flock fail at once instead of waiting when another descriptor holds the lock.
    // A failed open also leaves holds_ false.
    holds_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  OtherSession(const OtherSession&) = delete;
  OtherSession& operator=(const OtherSession&) = delete;
  ~OtherSession() {
    // Closing the descriptor also releases any lock it took.
    if (fd_ >= 0) ::close(fd_);
  }
  // False when a session holds the file already.
  bool holds() const { return holds_; }

 private:
  int fd_;
  bool holds_ = false;
};

bool qpdfAccepts(const std::filesystem::path& path) {
  // The path goes to the shell in single quotes and all output is discarded. Exit status 0 means
  // qpdf found no errors.
  const std::string command = "qpdf --check '" + path.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class DocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::scratchDir();
    original_ = dir_ / "workpaper.pdf";
    testing::writePdf(original_, {{}, {}});
  }

  // Adds one annotation to page 1 through the tables, so that there is something to save.
  void mark(AVDoc doc) {
    const auto& pd = Host::pdModelTable();
    PDPage page = pd.PDDocAcquirePage(Host::acroViewTable().AVDocGetPDDoc(doc), 0);
    // The rectangle's corners are given in fixed point, converted from whole numbers.
    const ASFixedRect rect{Int16ToFixed(10), Int16ToFixed(30), Int16ToFixed(40), Int16ToFixed(10)};
    PDAnnot annot = pd.PDPageCreateAnnot(page, Host::coreTable().ASAtomFromString("Square"), &rect);
    // kPDEndOfAnnotList appends the annotation after any already on the page.
    pd.PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
    // The page acquired above is released once the annotation is added.
    pd.PDPageRelease(page);
  }

  Host host_;
  std::filesystem::path dir_;
  std::filesystem::path original_;
};

TEST_F(DocumentsTest, FilesThatCannotBeOpenedGiveAOneLineErrorNamingTheFile) {
  const auto notPdf = dir_ / "notes.pdf";
  writeBytes(notPdf, "These are not the figures you are looking for.\n");
  const auto empty = dir_ / "empty.pdf";
  writeBytes(empty, "");
  // A missing file, a file of plain text and an empty file each have to fail the same way.
  for (const auto& path : {dir_ / "missing.pdf", notPdf, empty}) {
    try {
      host_.openDocument(path);
      ADD_FAILURE() << path << " opened";
    } catch (const HostError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(path.filename().string()), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
  // Failed opens leave no active document and raise no warnings.
  EXPECT_EQ(host_.activeDocument(), nullptr);
  EXPECT_TRUE(host_.warnings().empty());
}

TEST_F(DocumentsTest, ARepairedFileOpensWithAWarningAndIsSavedOnlyUnderANewName) {
  std::string bytes = readBytes(original_);
  // rfind finds the last "startxref\n", and + 10 skips exactly those ten characters. Everything
  // after them is replaced with a different offset and a new end marker, so the file only opens
  // after the warning about repair.
  bytes.replace(bytes.rfind("startxref\n") + 10, std::string::npos, "99999\n%%EOF\n");
  writeBytes(original_, bytes);

  AVDoc doc = host_.openDocument(original_);
  ASSERT_EQ(host_.warnings().size(), 1u);
  EXPECT_NE(host_.warnings()[0].find(original_.string()), std::string::npos);

  mark(doc);
  try {
    host_.save(doc);
    ADD_FAILURE() << "a repaired file was saved in place";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("Save As"), std::string::npos) << error.what();
  }
  // The refused save wrote nothing to the original file.
  EXPECT_EQ(readBytes(original_), bytes);

  // Once kept under a new name, the document is that file and saves in place again.
  const auto kept = dir_ / "repaired.pdf";
  host_.saveAs(doc, kept);
  mark(doc);
  EXPECT_NO_THROW(host_.save(doc));
  // After saveAs, save goes to kept, and the original's bytes stay as they were.
  EXPECT_EQ(readBytes(original_), bytes);
  EXPECT_TRUE(qpdfAccepts(kept));
}

TEST_F(DocumentsTest, SaveAppendsToTheDocumentsOwnFileAndKeepsItsOldBytes) {
  const std::string before = readBytes(original_);
  AVDoc doc = host_.openDocument(original_);
  mark(doc);
  host_.save(doc);
  const std::string after = readBytes(original_);
  ASSERT_GT(after.size(), before.size());
  // The old bytes are an exact prefix of the new file, so save only appended.
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_TRUE(qpdfAccepts(original_));
}

TEST_F(DocumentsTest, AfterSaveAsTheDocumentIsTheNewFile) {
  const std::string before = readBytes(original_);
  AVDoc doc = host_.openDocument(original_);
  mark(doc);
  const auto copy = dir_ / "copy.pdf";
  host_.saveAs(doc, copy);
  const std::string saved = readBytes(copy);
  mark(doc);
  host_.save(doc);
  EXPECT_EQ(readBytes(original_), before);
  EXPECT_EQ(readBytes(copy).substr(0, saved.size()), saved);
  // The save after saveAs appended to the copy, and its earlier contents are kept.
  EXPECT_GT(readBytes(copy).size(), saved.size());
}

// Save As reads the new file once, and holds it for this session from then on.
TEST_F(DocumentsTest, SaveAsReadsTheNewFileOnceAndHoldsIt) {
  AVDoc doc = host_.openDocument(original_);
  mark(doc);
  const auto copy = dir_ / "copy.pdf";
  host_.saveAs(doc, copy);
  EXPECT_TRUE(host_.warnings().empty());
  mark(doc);
  EXPECT_NO_THROW(host_.save(doc));
  // Another descriptor cannot lock the copy because this session holds it, while the original has
  // been let go.
  EXPECT_FALSE(OtherSession(copy).holds());
  EXPECT_TRUE(OtherSession(original_).holds());
}

TEST_F(DocumentsTest, AFileOpenInAnotherSessionIsMarkedButOnlySavedAs) {
  const OtherSession other(original_);
  // The lock is taken first. openDocument still succeeds, with the warning checked below.
  ASSERT_TRUE(other.holds());
  AVDoc doc = host_.openDocument(original_);
  ASSERT_EQ(host_.warnings().size(), 1u);
  EXPECT_EQ(host_.warnings()[0], original_.string() +
                                     ": another session has this file open; you can mark it and "
                                     "keep your changes with Save As, but not save it.");
  mark(doc);
  const std::string before = readBytes(original_);
  EXPECT_THROW(host_.save(doc), HostError);
  EXPECT_EQ(readBytes(original_), before);
  host_.saveAs(doc, dir_ / "mine.pdf");
  EXPECT_TRUE(qpdfAccepts(dir_ / "mine.pdf"));
}

TEST_F(DocumentsTest, SaveAsFromThePlugInTakesTheFrontEndsAnswerAndNeverHidesAFailure) {
  struct Case {
    const char* what;
    bool queue;
    std::optional<std::filesystem::path> answer;
    bool saved;
    bool alerted;
  };
  // With nothing queued or with a cancel, the save fails silently. A folder that cannot be written
  // or the document's own file fails with one alert. Only a new file saves.
  const Case cases[] = {
      {"nothing queued", false, std::nullopt, false, false},
      {"cancelled", true, std::nullopt, false, false},
      {"a folder that does not exist", true, dir_ / "no" / "such" / "folder.pdf", false, true},
      {"the document's own file", true, original_, false, true},
      {"a new file", true, dir_ / "redacted.pdf", true, false},
  };
  const std::string before = readBytes(original_);
  AVDoc doc = host_.openDocument(original_);
  mark(doc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t alertsBefore = host_.alerts().size();
    // A case that queues nothing shows that the plug-in's save-as gets no answer unless one was
    // given.
    if (c.queue) host_.answerNextSaveAs(c.answer);
    EXPECT_EQ(Host::acroViewTable().AVDocDoSaveAs(doc), c.saved);
    EXPECT_EQ(host_.alerts().size(), alertsBefore + (c.alerted ? 1 : 0));
    if (c.saved) {
      EXPECT_TRUE(qpdfAccepts(*c.answer));
    }
  }
  // No case changed the original's bytes, not even the one that targets it.
  EXPECT_EQ(readBytes(original_), before);
}

TEST_F(DocumentsTest, ClosingTheActiveDocumentMakesTheOneOpenedBeforeItActive) {
  const auto other = dir_ / "other.pdf";
  testing::writePdf(other, {{}});
  AVDoc first = host_.openDocument(original_);
  AVDoc second = host_.openDocument(other);
  EXPECT_EQ(host_.activeDocument(), second);
  EXPECT_EQ(Host::acroViewTable().AVAppGetActiveDoc(), second);
  host_.closeDocument(second);
  EXPECT_EQ(host_.activeDocument(), first);
  // A document already closed cannot be closed again.
  EXPECT_THROW(host_.closeDocument(second), HostError);
  host_.closeDocument(first);
  EXPECT_EQ(host_.activeDocument(), nullptr);
}

}  // namespace
}  // namespace viewer
