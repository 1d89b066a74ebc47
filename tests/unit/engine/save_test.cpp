// Saving: appended updates keep the old bytes; Save As keeps them too, writes a complete new file
// only where they are no sound base, and never writes the document's own file; a failed save
// leaves every file as it was.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "save_fixture.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;

// Each incremental save must leave the previous bytes as an exact prefix, and qpdf must still
// accept the result. The marks must read back in the order they were saved.
TEST_F(SaveTest, IncrementalSaveAppendsAfterTheOldBytesEachTime) {
  const std::string original = readBytes(path_);
  mark(0, "First");
  doc().saveIncremental();
  const std::string once = readBytes(path_);
  ASSERT_GT(once.size(), original.size());
  EXPECT_EQ(once.substr(0, original.size()), original);
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  EXPECT_EQ(marksInFile(path_, 0), std::vector<std::string>{"u:First"});

  mark(0, "Second");
  doc().saveIncremental();
  const std::string twice = readBytes(path_);
  ASSERT_GT(twice.size(), once.size());
  EXPECT_EQ(twice.substr(0, once.size()), once);
  // One %%EOF in the original plus one per appended update: 1 + 2 = 3.
  EXPECT_EQ(countOf(twice, "%%EOF"), 3);
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  EXPECT_EQ(marksInFile(path_, 0), (std::vector<std::string>{"u:First", "u:Second"}));
  // Only the document is in the scratch folder, so the saves left no temporary or backup file
  // beside it.
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});
  // A fresh open reads the file rather than the held document, so both revisions must be reachable
  // from the last trailer.
  EXPECT_EQ(Document::open(path_).annotationCount(0), 2);
}

// A file that has been updated before is read with its cross-reference made solid (MuPDF would
// otherwise search every section for every object); the next save still appends the change only.
TEST_F(SaveTest, AFileOfSeveralSectionsGetsOnlyTheChangeAppended) {
  mark(0, "First");
  doc().saveIncremental();
  mark(2, "Second");
  doc().saveIncremental();
  const std::string before = readBytes(path_);
  ASSERT_EQ(countOf(before, "%%EOF"), 3);

  doc_.reset();  // lets go of the file's lock
  doc_.emplace(Document::open(path_));
  mark(3, "Third");
  doc().saveIncremental();
  const std::string after = readBytes(path_);
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, before.size()), before);
  // The new annotation and the page that lists it, nothing else.
  EXPECT_EQ(countOf(after.substr(before.size()), " 0 obj"), 2);
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0) << qpdfCheck(path_).output;
  // The marks from the two earlier sections still read back after the reopen and the third save.
  EXPECT_EQ(marksInFile(path_, 0), std::vector<std::string>{"u:First"});
  EXPECT_EQ(marksInFile(path_, 2), std::vector<std::string>{"u:Second"});
  EXPECT_EQ(marksInFile(path_, 3), std::vector<std::string>{"u:Third"});
}

// After a save the document is reloaded from its file. Handles taken before the save no longer
// name live objects: the annotation handle stops being an annotation, and the page handle is
// rejected with BadArgument. Fresh lookups still find the saved mark.
TEST_F(SaveTest, SavingReloadsTheDocumentAndReleasesOldHandles) {
  const ObjHandle before = mark(0, "First");
  const ObjHandle page = doc().pageObject(0);
  doc().saveIncremental();
  EXPECT_FALSE(doc().isAnnotation(before));
  EXPECT_EQ(thrownCode([&] { doc().type(page); }), HostErrorCode::BadArgument);
  EXPECT_EQ(doc().annotationCount(0), 1);
  EXPECT_TRUE(doc().isAnnotation(doc().annotationAt(0, 0)));
  EXPECT_EQ(doc().pageCount(), samples::kWorkpaperPages);
}

TEST_F(SaveTest, SaveWithoutChangesKeepsTheBytes) {
  const std::string original = readBytes(path_);
  // Reading pages, their annotations and words changes nothing in the document.
  doc().words(0);
  doc().words(samples::kWorkpaperAnnotatedPage);
  doc().annotationRect(doc().annotationAt(samples::kWorkpaperAnnotatedPage, 0));
  doc().pageGeometry(2);
  doc().saveIncremental();
  // With nothing changed the file stays byte for byte the same; not even an empty update section
  // is appended.
  EXPECT_EQ(readBytes(path_), original);
}

// The same workpaper as other programs write it: qpdf's options and a name.
struct Writer {
  std::string name;
  std::string qpdfOptions;
};

// Lets gtest print a parameter by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const Writer& w) { return out << w.name; }

class OtherWritersTest : public SaveTest, public ::testing::WithParamInterface<Writer> {};

// qpdf first rewrites the sample in another writer's layout. The engine must open that file
// without repair, then append two saves that keep the rewritten bytes as a prefix.
TEST_P(OtherWritersTest, IncrementalSavesStayReadable) {
  const auto rewritten = file("rewritten.pdf");
  ASSERT_EQ(run("qpdf " + GetParam().qpdfOptions + " " + shellQuoted(path_) + " " +
                shellQuoted(rewritten))
                .exitCode,
            0);
  reopen(rewritten);
  // A repaired file would not be appended to (see SaveAsRewriteTest), so without this check the
  // test could pass without ever testing the incremental path.
  ASSERT_FALSE(doc().wasRepaired());
  const std::string original = readBytes(rewritten);
  mark(0, "First");
  doc().saveIncremental();
  mark(0, "Second");
  doc().saveIncremental();
  EXPECT_EQ(readBytes(rewritten).substr(0, original.size()), original);
  EXPECT_EQ(qpdfCheck(rewritten).exitCode, 0) << qpdfCheck(rewritten).output;
  EXPECT_EQ(marksInFile(rewritten, 0), (std::vector<std::string>{"u:First", "u:Second"}));
}

// The third argument names each instance after its parameter, for example
// Writers/OtherWritersTest.IncrementalSavesStayReadable/linearized.
INSTANTIATE_TEST_SUITE_P(Writers, OtherWritersTest,
                         ::testing::Values(Writer{"objectStreams", "--object-streams=generate"},
                                           Writer{"linearized", "--linearize"},
                                           Writer{"compressed",
                                                  "--compress-streams=y --object-streams=disable"}),
                         [](const auto& instance) { return instance.param.name; });

// The mode 0640 set before the save must be the file's mode after it, whatever the save writes.
TEST_F(SaveTest, SaveKeepsTheFilePermissions) {
  std::filesystem::permissions(path_, std::filesystem::perms(0640));
  reopen(path_);
  mark(0, "First");
  doc().saveIncremental();
  EXPECT_EQ(std::filesystem::status(path_).permissions(), std::filesystem::perms(0640));
}

TEST_F(SaveTest, SaveThroughASymbolicLinkUpdatesTheFileAndKeepsTheLink) {
  const auto link = file("link.pdf");
  std::filesystem::create_symlink(path_, link);
  reopen(link);
  mark(0, "First");
  doc().saveIncremental();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(marksInFile(path_, 0), std::vector<std::string>{"u:First"});
  EXPECT_EQ(doc().path(), link);
}

// writeLedger replaces the file under the open document, so an update would be appended to bytes
// the engine never read. The save throws with a message that points to Save As, and the other
// program's bytes stay as they are.
TEST_F(SaveTest, FileChangedByAnotherProgramIsNotAppendedTo) {
  mark(0, "First");
  samples::writeLedger(path_, 1);
  const std::string theirs = readBytes(path_);
  try {
    doc().saveIncremental();
    FAIL();
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("Save As"), std::string::npos) << error.what();
  }
  EXPECT_EQ(readBytes(path_), theirs);
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});
}

TEST_F(SaveTest, FailedIncrementalSaveLeavesTheFileAndNoTemporaryFile) {
  const std::string original = readBytes(path_);
  mark(0, "First");
  {
    // Room for the copy of the old bytes, not for the update.
    const FileSizeLimit full(original.size() + 16);
    EXPECT_THROW(doc().saveIncremental(), HostError);
  }
  // After the failure the file is unchanged and no temporary file is left in the folder.
  EXPECT_EQ(readBytes(path_), original);
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});

  // Once the limit is out of scope the same pending mark saves, so a failed save keeps the change
  // in memory.
  doc().saveIncremental();
  EXPECT_EQ(marksInFile(path_, 0), std::vector<std::string>{"u:First"});
}

// With a sound base, Save As appends the update to a copy of the original bytes, so the copy has 1
// + 1 = 2 %%EOF markers. It reports no rewrite and no signatures, and the document's path moves to
// the copy.
TEST_F(SaveTest, SaveAsKeepsTheOriginalBytesAndTheDocumentMovesThere) {
  const std::string original = readBytes(path_);
  mark(0, "First");
  const auto copy = file("copy.pdf");
  EXPECT_EQ(doc().rewriteReason(), std::nullopt);
  const engine::SavedCopy saved = doc().saveAs(copy);
  EXPECT_EQ(saved.rewritten, std::nullopt);
  EXPECT_EQ(saved.signatures, 0);

  EXPECT_EQ(doc().path(), copy);
  EXPECT_EQ(readBytes(path_), original);
  const std::string copied = readBytes(copy);
  ASSERT_GT(copied.size(), original.size());
  EXPECT_EQ(copied.substr(0, original.size()), original);
  EXPECT_EQ(countOf(copied, "%%EOF"), 2);
  EXPECT_EQ(qpdfCheck(copy).exitCode, 0) << qpdfCheck(copy).output;
  EXPECT_EQ(marksInFile(copy, 0), std::vector<std::string>{"u:First"});
  // The annotation already on the sample page comes across with the old bytes; its mark reads as
  // empty.
  EXPECT_EQ(marksInFile(copy, samples::kWorkpaperAnnotatedPage), std::vector<std::string>{""});

  // Later saves go to the new file.
  mark(0, "Second");
  doc().saveIncremental();
  EXPECT_EQ(marksInFile(copy, 0), (std::vector<std::string>{"u:First", "u:Second"}));
  EXPECT_EQ(readBytes(copy).substr(0, copied.size()), copied);
  EXPECT_EQ(readBytes(path_), original);
  // Exactly two files are in the folder, so the save after Save As wrote to copy.pdf only.
  EXPECT_EQ(listing(), (std::vector<std::string>{"copy.pdf", "workpaper.pdf"}));
}

// Where an object lies in the file tells a revision's objects from those appended after it.
TEST_F(SaveTest, ObjectsAreFoundWhereTheFileStoresThem) {
  const auto originalSize = static_cast<std::int64_t>(readBytes(path_).size());
  const auto before = doc().storedAt(doc().annotationAt(samples::kWorkpaperAnnotatedPage, 0));
  ASSERT_TRUE(before.has_value());
  EXPECT_LT(*before, originalSize);
  EXPECT_LT(*doc().storedAt(doc().pageObject(0)), originalSize);

  // Made or changed since the file was read: not in the file yet.
  mark(0, "First");
  EXPECT_EQ(doc().storedAt(doc().annotationAt(0, 0)), std::nullopt);
  EXPECT_EQ(doc().storedAt(doc().pageObject(0)), std::nullopt);
  EXPECT_EQ(doc().storedAt(doc().newInteger(1)), std::nullopt);

  doc().saveIncremental();
  // value_or(0) turns a missing offset into 0, which fails the comparison with originalSize.
  EXPECT_GE(doc().storedAt(doc().annotationAt(0, 0)).value_or(0), originalSize);
  EXPECT_GE(doc().storedAt(doc().pageObject(0)).value_or(0), originalSize);
  EXPECT_EQ(doc().storedAt(doc().annotationAt(samples::kWorkpaperAnnotatedPage, 0)), before);
}

// The read-only call leaves nothing to write, so Save As produces a plain byte copy.
TEST_F(SaveTest, SaveAsWithoutChangesCopiesTheBytes) {
  const std::string original = readBytes(path_);
  doc().words(0);
  doc().saveAs(file("copy.pdf"));
  EXPECT_EQ(readBytes(file("copy.pdf")), original);
}

// After a Save the document is read again from its file; a Save As then starts from the bytes
// of that file, the update just appended among them.
TEST_F(SaveTest, SaveAsAfterASaveKeepsEveryRevision) {
  mark(0, "First");
  doc().saveIncremental();
  const std::string saved = readBytes(path_);
  mark(0, "Second");
  doc().saveAs(file("copy.pdf"));
  const std::string copied = readBytes(file("copy.pdf"));
  EXPECT_EQ(copied.substr(0, saved.size()), saved);
  // The saved file already holds two %%EOF markers, and Save As appends one more for the second
  // mark: 3.
  EXPECT_EQ(countOf(copied, "%%EOF"), 3);
  EXPECT_EQ(qpdfCheck(file("copy.pdf")).exitCode, 0);
  EXPECT_EQ(marksInFile(file("copy.pdf"), 0), (std::vector<std::string>{"u:First", "u:Second"}));
}

// Where the original bytes are no sound base for an update, the copy is a complete new file and
// Save As says why.
struct Rewrite {
  std::string name;
  std::function<void(const std::filesystem::path&)> damage;  // done to the open document's file
  std::function<void(const std::filesystem::path&)> before;  // done before it is opened
  // What rewriteReason is expected to return before the save, and what saveAs reports in
  // `rewritten`.
  engine::RewriteReason reason;
};

std::ostream& operator<<(std::ostream& out, const Rewrite& r) { return out << r.name; }

class SaveAsRewriteTest : public SaveTest, public ::testing::WithParamInterface<Rewrite> {};

// `before`, when set, alters the file and then reopens it, so the engine reads the altered bytes.
// `damage`, when set, changes the file after it is open. Either way saveIncremental throws, and
// saveAs writes a single-revision file (one %%EOF) and reports the reason. Afterwards the document
// has no rewrite reason, because it now sits on that freshly written file.
TEST_P(SaveAsRewriteTest, WritesACompleteFileAndSaysWhy) {
  if (GetParam().before) {
    GetParam().before(path_);
    reopen(path_);
  }
  mark(0, "First");
  if (GetParam().damage) GetParam().damage(path_);
  EXPECT_EQ(doc().rewriteReason(), GetParam().reason);
  EXPECT_THROW(doc().saveIncremental(), HostError);

  const auto copy = file("copy.pdf");
  const engine::SavedCopy saved = doc().saveAs(copy);
  EXPECT_EQ(saved.rewritten, GetParam().reason);
  EXPECT_EQ(countOf(readBytes(copy), "%%EOF"), 1);
  EXPECT_EQ(qpdfCheck(copy).exitCode, 0) << qpdfCheck(copy).output;
  EXPECT_EQ(marksInFile(copy, 0), std::vector<std::string>{"u:First"});
  EXPECT_EQ(doc().rewriteReason(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, SaveAsRewriteTest,
    ::testing::Values(
        Rewrite{"repaired", nullptr,
                [](const auto& path) {
                  std::string bytes = readBytes(path);
                  // The +10 skips "startxref" and its newline; everything after it becomes another
                  // offset and %%EOF, the damage this case expects to yield Repaired.
                  bytes.replace(bytes.rfind("startxref\n") + 10, std::string::npos,
                                "99999\n%%EOF\n");
                  writeBytes(path, bytes);
                },
                engine::RewriteReason::Repaired},
        // Bytes added to the file in place, after it was read: not the bytes MuPDF read.
        Rewrite{"changedInPlace",
                [](const auto& path) {
                  // One comment line is appended after the open, so the file no longer holds the
                  // bytes that were read; this case expects FileChanged.
                  std::ofstream(path, std::ios::binary | std::ios::app) << "% appended\n";
                },
                nullptr, engine::RewriteReason::FileChanged}),
    [](const auto& instance) { return instance.param.name; });

// ledger.pdf is replaced, not refused: the result has the workpaper's page count, not the
// ledger's.
TEST_F(SaveTest, SaveAsReplacesAnExistingOtherFile) {
  const auto other = file("other.pdf");
  samples::writeLedger(other, 2);
  doc().saveAs(other);
  EXPECT_EQ(Document::open(other).pageCount(), samples::kWorkpaperPages);
}

struct Spelling {
  std::string name;
  std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
};

std::ostream& operator<<(std::ostream& out, const Spelling& s) { return out << s.name; }

class SaveAsOwnFileTest : public SaveTest, public ::testing::WithParamInterface<Spelling> {};

// Each spelling names the document's own file. saveAs must throw with the target in its message,
// and the bytes, the listing and the document's path must stay as before. The listing is taken
// after `make`, so the sub, alias.pdf and twin.pdf it creates are part of the baseline.
TEST_P(SaveAsOwnFileTest, IsRefusedHoweverItIsSpelled) {
  const auto target = GetParam().make(dir_);
  mark(0, "First");
  const std::string original = readBytes(path_);
  const auto filesBefore = listing();
  try {
    doc().saveAs(target);
    FAIL() << "saved over its own file as " << target;
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
  }
  EXPECT_EQ(readBytes(path_), original);
  EXPECT_EQ(listing(), filesBefore);
  EXPECT_EQ(doc().path(), path_);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SaveAsOwnFileTest,
    ::testing::Values(Spelling{"same", [](const auto& dir) { return dir / "workpaper.pdf"; }},
                      Spelling{"dotDot",
                               [](const auto& dir) {
                                 std::filesystem::create_directory(dir / "sub");
                                 return dir / "sub" / ".." / "workpaper.pdf";
                               }},
                      Spelling{"dot", [](const auto& dir) { return dir / "." / "workpaper.pdf"; }},
                      Spelling{"symlink",
                               [](const auto& dir) {
                                 std::filesystem::create_symlink(dir / "workpaper.pdf",
                                                                 dir / "alias.pdf");
                                 return dir / "alias.pdf";
                               }},
                      Spelling{"hardLink",
                               [](const auto& dir) {
                                 // A hard link is the same file under another name, with no link
                                 // to follow when the path is resolved.
                                 std::filesystem::create_hard_link(dir / "workpaper.pdf",
                                                                   dir / "twin.pdf");
                                 return dir / "twin.pdf";
                               }}),
    [](const auto& instance) { return instance.param.name; });

// A missing parent folder and a folder as the target both fail with FileSystem. The folder stays
// empty, so nothing temporary was left in it, and the document stays at its path.
TEST_F(SaveTest, SaveAsIntoAMissingFolderOrOntoAFolderWritesNothing) {
  const std::string original = readBytes(path_);
  EXPECT_EQ(thrownCode([&] { doc().saveAs(file("missing") / "copy.pdf"); }),
            HostErrorCode::FileSystem);
  std::filesystem::create_directory(file("folder"));
  EXPECT_EQ(thrownCode([&] { doc().saveAs(file("folder")); }), HostErrorCode::FileSystem);
  EXPECT_TRUE(std::filesystem::is_empty(file("folder")));
  EXPECT_EQ(readBytes(path_), original);
  EXPECT_EQ(listing(), (std::vector<std::string>{"folder", "workpaper.pdf"}));
  EXPECT_EQ(doc().path(), path_);
}

// A 512-byte limit makes Save As fail. No partial copy.pdf is left, the path is unchanged, and the
// mark stays in memory, so the later Save As without a limit writes it.
TEST_F(SaveTest, FailedSaveAsLeavesNoFileAndTheDocumentWhereItWas) {
  mark(0, "First");
  const auto copy = file("copy.pdf");
  {
    const FileSizeLimit full(512);
    EXPECT_EQ(thrownCode([&] { doc().saveAs(copy); }), HostErrorCode::FileSystem);
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});
  EXPECT_EQ(doc().path(), path_);
  EXPECT_EQ(doc().annotationCount(0), 1);

  doc().saveAs(copy);
  EXPECT_EQ(marksInFile(copy, 0), std::vector<std::string>{"u:First"});
}

}  // namespace
}  // namespace enginetest
