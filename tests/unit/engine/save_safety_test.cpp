// Saves that lose no one's work and change nothing about the file but its contents: the lock of
// an open document, the check right before the rename, owner, mode and attributes, targets that
// are not files, names at the file system's limit, clear reasons, killed saves.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "save_fixture.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;

// Returns the HostError's message, or the fixed text "(no error)" if the action returns normally,
// so a message check also fails when nothing was thrown. Other exception types pass through.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const HostError& error) {
    return error.what();
  }
  return "(no error)";
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SaveSafetyTest : public SaveTest {};

// The session opened in SetUp came first. A second writable open reports the file as open
// elsewhere, while the first does not.
TEST_F(SaveSafetyTest, ASecondSessionMayReadAndSaveAsButNotSave) {
  Document second = Document::open(path_);
  EXPECT_FALSE(doc().openElsewhere());
  EXPECT_TRUE(second.openElsewhere());
  // A session opened only for reading does not report the file as open elsewhere, even while two
  // writable sessions hold it.
  EXPECT_FALSE(Document::open(path_, engine::OpenFor::Reading).openElsewhere());

  const ObjHandle annot = second.createAnnotation(0, "FreeText", {72, 72, 100, 86});
  second.addAnnotation(0, -2, annot);
  const std::string original = readBytes(path_);
  // The refused save must name the path, and the bytes on disk are compared to show nothing was
  // written.
  const std::string refused = messageOf([&] { second.saveIncremental(); });
  EXPECT_TRUE(contains(refused, "another session has it open")) << refused;
  EXPECT_TRUE(contains(refused, path_.string())) << refused;
  EXPECT_EQ(readBytes(path_), original);

  // The second session may still write a copy elsewhere. Reading the copy back finds the one
  // annotation it added.
  second.saveAs(file("mine.pdf"));
  EXPECT_EQ(Document::open(file("mine.pdf"), engine::OpenFor::Reading).annotationCount(0), 1);

  // The first session keeps saving; once it closes, the file is free for the next one.
  mark(0, "First");
  doc().saveIncremental();
  doc().saveIncremental();
  // second is still in scope here. Only the first session's hold is released, yet the new open
  // must find the file free.
  doc_.reset();
  EXPECT_FALSE(Document::open(path_).openElsewhere());
}

TEST_F(SaveSafetyTest, SaveAsOntoAFileAnotherSessionHasOpenIsRefused) {
  const auto other = file("other.pdf");
  samples::writeLedger(other, 1);
  const std::string theirs = readBytes(other);
  // holder keeps other.pdf open for the whole test. saveAs onto it must fail and leave its bytes
  // untouched.
  const Document holder = Document::open(other);
  const std::string refused = messageOf([&] { doc().saveAs(other); });
  EXPECT_TRUE(contains(refused, "another session has that file open")) << refused;
  EXPECT_EQ(readBytes(other), theirs);
}

// Two sessions saving one document while another program replaces the file now and then: a
// save either reports an error or its marks are in the file, and the other program's file is
// never replaced by a save that started before it was written.
TEST_F(SaveSafetyTest, RacingSavesAndWritersLoseNothingWithoutAnError) {
  const auto theirs = file("theirs.pdf");
  samples::writeLedger(path_, 400);
  // The fixed seed gives the same writer delays on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    reopen(path_);
    Document second = Document::open(path_);
    const std::string name = "R" + std::to_string(round);
    // Fifty marks named after the round are added. The count below finds them stored with a "u:"
    // prefix.
    for (int i = 0; i < 50; ++i) mark(0, name);
    second.addAnnotation(0, -2, second.createAnnotation(0, "FreeText", {1, 1, 2, 2}));
    samples::writeLedger(theirs, 1 + round);

    // Only odd rounds replace the file, so even rounds check the marks with no competing writer.
    const bool replaceFile = round % 2 == 1;
    std::atomic<bool> replaced = false;
    // A delay of up to 20 ms is drawn each round, so the replacement lands at different points of
    // the save.
    const auto delay = std::chrono::microseconds(random() % 20000);
    std::thread writer([&] {
      if (!replaceFile) return;
      std::this_thread::sleep_for(delay);
      // The copy is written under a temporary name and renamed over the document, so the path
      // always holds a whole file.
      std::filesystem::copy_file(theirs, file("theirs.tmp"),
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::rename(file("theirs.tmp"), path_);
      replaced = true;
    });
    bool firstSaved = true;
    std::string secondError;
    // The second session saves at the same time. Whatever the timing, it must be refused because
    // the first session holds the file.
    std::thread other([&] { secondError = messageOf([&] { second.saveIncremental(); }); });
    try {
      doc().saveIncremental();
    } catch (const HostError& error) {
      firstSaved = false;
      EXPECT_TRUE(contains(error.what(), "another program")) << error.what();
    }
    writer.join();
    other.join();
    EXPECT_TRUE(contains(secondError, "another session has it open")) << secondError;

    const std::string now = readBytes(path_);
    // replaced is read after both joins, so it shows whether the rename happened.
    if (replaced) {
      // The other program wrote last: its file stands, whether or not the save came first.
      EXPECT_EQ(now, readBytes(theirs));
    } else {
      // Without a replacement the first save must have succeeded, with all 50 of this round's
      // marks present.
      ASSERT_TRUE(firstSaved);
      const auto names = marksInFile(path_, 0);
      EXPECT_EQ(std::count(names.begin(), names.end(), "u:" + name), 50);
    }
    // No temporary file may remain. Only the two PDFs are left, theirs.tmp having been renamed
    // away.
    EXPECT_EQ(listing(), (std::vector<std::string>{"theirs.pdf", "workpaper.pdf"}));
  }
}

// A fifo, a symlink to a missing file and a symlink to /dev/null are each refused, with the target
// named. Afterwards the fifo is unchanged, the missing target was not created, /dev/null is still
// a device, and the document keeps its path.
TEST_F(SaveSafetyTest, ATargetThatIsNotARegularFileIsNeverReplaced) {
  ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(file("nowhere.pdf"), file("dangling.pdf"));
  std::filesystem::create_symlink("/dev/null", file("device.pdf"));
  for (const auto& target : {file("pipe"), file("dangling.pdf"), file("device.pdf")}) {
    SCOPED_TRACE(target);
    const std::string refused = messageOf([&] { doc().saveAs(target); });
    EXPECT_TRUE(contains(refused, "not a regular file")) << refused;
    EXPECT_TRUE(contains(refused, target.string())) << refused;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(file("pipe")));
  EXPECT_FALSE(std::filesystem::exists(file("nowhere.pdf")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(doc().path(), path_);
}

// mode holds only the permission bits, with 07777 masking off the file type. tag is empty when the
// attribute is absent.
struct FileAttributes {
  mode_t mode;
  uid_t owner;
  gid_t group;
  std::string tag;  // the user.quillmark-test extended attribute
};

// A failing stat is reported as a test failure. If getxattr fails or finds nothing, tag stays
// empty; the buffer is far larger than the 4-byte value restrict sets.
FileAttributes attributesOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  char tag[64] = {};
  const ssize_t got = ::getxattr(path.c_str(), "user.quillmark-test", tag, sizeof tag);
  return {info.st_mode & 07777, info.st_uid, info.st_gid,
          got > 0 ? std::string(tag, static_cast<std::size_t>(got)) : std::string()};
}

// Gives a file mode 0600, an extended attribute and, when this test runs as root, another owner.
FileAttributes restrict(const std::filesystem::path& path) {
  ::chmod(path.c_str(), 0600);
  ::setxattr(path.c_str(), "user.quillmark-test", "kept", 4, 0);
  // Changing the owner needs root, so other users set only the mode and the attribute.
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  return attributesOf(path);
}

// Both an incremental save and a saveAs over an existing file must keep the replaced file's mode
// 0600, owner, group and extended attribute.
TEST_F(SaveSafetyTest, SaveAndSaveAsKeepTheModeOwnerAndAttributesOfTheFileReplaced) {
  const FileAttributes before = restrict(path_);
  reopen(path_);
  mark(0, "First");
  doc().saveIncremental();
  const FileAttributes saved = attributesOf(path_);
  EXPECT_EQ(saved.mode, 0600u);
  EXPECT_EQ(saved.owner, before.owner);
  EXPECT_EQ(saved.group, before.group);
  EXPECT_EQ(saved.tag, before.tag);

  const auto other = file("other.pdf");
  samples::writeLedger(other, 1);
  const FileAttributes otherBefore = restrict(other);
  doc().saveAs(other);
  const FileAttributes replaced = attributesOf(other);
  EXPECT_EQ(replaced.mode, 0600u);
  EXPECT_EQ(replaced.owner, otherBefore.owner);
  EXPECT_EQ(replaced.group, otherBefore.group);
  EXPECT_EQ(replaced.tag, otherBefore.tag);
}

// The expected mode is 0666 masked by the umask and then limited to the document's bits. 0666 &
// ~077 = 0600, and & 0644 leaves 0600. For a 0666 document with umask 002 the result is 0664. For
// 0640 with umask 027 it is 0640.
TEST_F(SaveSafetyTest, ANewFileGetsTheUmaskModeNeverWiderThanTheDocument) {
  struct Case {
    mode_t document;
    mode_t umask;
    mode_t expected;
  };
  int n = 0;
  for (const Case c : {Case{0644, 022, 0644}, Case{0600, 022, 0600}, Case{0644, 077, 0600},
                       Case{0666, 002, 0664}, Case{0640, 027, 0640}}) {
    SCOPED_TRACE(n);
    ::chmod(path_.c_str(), c.document);
    // umask is process-wide, so it is restored right after the save for later cases and tests.
    const mode_t previous = ::umask(c.umask);
    const auto copy = file("copy" + std::to_string(n++) + ".pdf");
    reopen(path_);
    doc().saveAs(copy);
    ::umask(previous);
    EXPECT_EQ(attributesOf(copy).mode, c.expected);
  }
}

// 251 characters plus ".pdf" make a 255-byte name, the file-name limit of common Linux file
// systems. saveAs and a later incremental save must both work at that length and leave no other
// file.
TEST_F(SaveSafetyTest, NamesAsLongAsTheFileSystemAllowsCanBeSaved) {
  const auto longest = file(std::string(251, 'n') + ".pdf");
  doc().saveAs(longest);
  EXPECT_EQ(doc().path(), longest);
  mark(0, "Long");
  doc().saveIncremental();
  EXPECT_EQ(marksInFile(longest, 0), std::vector<std::string>{"u:Long"});
  EXPECT_EQ(listing(), (std::vector<std::string>{longest.filename().string(), "workpaper.pdf"}));
}

TEST_F(SaveSafetyTest, FailuresAreToldInOurOwnWordsNamingTheFile) {
  mark(0, "First");
  {
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
    // process. 16 bytes beyond the current size is too little for this save.
    const FileSizeLimit full(readBytes(path_).size() + 16);
    const std::string message = messageOf([&] { doc().saveIncremental(); });
    EXPECT_EQ(message, "Cannot save " + path_.string() +
                           ": the file would be larger than this system allows.");
  }
  {
    // 512 bytes cannot hold a whole copy, so saveAs fails with the same wording, naming its
    // target.
    const FileSizeLimit full(512);
    const std::string message = messageOf([&] { doc().saveAs(file("copy.pdf")); });
    EXPECT_EQ(message, "Cannot save as " + file("copy.pdf").string() +
                           ": the file would be larger than this system allows.");
  }
  // Neither failed save leaves a partial copy or temporary file.
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});
}

// Runs `action` in a child process as the unprivileged user nobody; answers the message of the
// HostError it raised.
std::string messageAsNobody(const std::function<void()>& action) {
  // The child sends its message through the pipe and leaves with _exit, which skips the
  // destructors of the state it copied. The parent reads until end of file, which comes once the
  // child's end closes, then reaps the child. If the child cannot become nobody, its message says
  // so and the caller's comparison fails.
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string message = "cannot become nobody";
    // The group is changed first, because once the user is no longer root setgid would be refused.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) message = messageOf(action);
    const ssize_t written = ::write(pipeFds[1], message.data(), message.size());
    ::_exit(written < 0 ? 1 : 0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return message;
}

TEST_F(SaveSafetyTest, AReadOnlyFileOrFolderIsNamedNotTheTemporaryFile) {
  // Switching to another user needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // The fixture's document is closed. Otherwise the child's save would be refused because another
  // session has the file open.
  doc_.reset();
  ::chmod(dir_.c_str(), 0777);
  ::chown(path_.c_str(), 65534, 65534);
  ::chmod(path_.c_str(), 0444);
  // The folder is open to all, but the file belongs to nobody with mode 0444. The message must
  // name the file as read-only.
  const std::string readOnly = messageAsNobody([&] {
    Document opened = Document::open(path_);
    opened.addAnnotation(0, -2, opened.createAnnotation(0, "FreeText", {1, 1, 2, 2}));
    opened.saveIncremental();
  });
  EXPECT_EQ(readOnly, "Cannot save " + path_.string() + ": the file is read-only.");

  ::chmod(path_.c_str(), 0644);
  ::chmod(dir_.c_str(), 0755);
  // The file is now writable by its owner, nobody, but the 0755 folder is not. The message names
  // the folder where the temporary file could not be created.
  const std::string folder = messageAsNobody([&] {
    Document opened = Document::open(path_);
    opened.addAnnotation(0, -2, opened.createAnnotation(0, "FreeText", {1, 1, 2, 2}));
    opened.saveIncremental();
  });
  EXPECT_EQ(folder, "Cannot save " + path_.string() + ": creating a temporary file in " +
                        dir_.string() + ": permission denied.");
  // Neither refusal leaves a file behind.
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});
}

// Saves killed at random moments leave no copy behind, at the latest once the next save of the
// document has run. The child says when each save begins; it is killed as its k-th save begins or
// runs (k drawn at random), never after a guessed time.
TEST_F(SaveSafetyTest, KilledSavesLeaveNothingBehind) {
  samples::writeLedger(path_, 200);
  std::mt19937 random(11);
  for (int round = 0; round < 8; ++round) {
    // The document is closed each round so the child is the only session on the file.
    doc_.reset();
    int begun[2];
    ASSERT_EQ(::pipe(begun), 0);
    const pid_t child = ::fork();
    // The child writes one byte before each of its three saves, telling the parent a save has
    // begun.
    if (child == 0) {
      ::close(begun[0]);
      Document opened = Document::open(path_);
      for (int i = 0; i < 3; ++i) {
        opened.addAnnotation(0, -2, opened.createAnnotation(0, "FreeText", {1, 1, 2, 2}));
        const char saving = 's';
        if (::write(begun[1], &saving, 1) != 1) ::_exit(1);
        opened.saveIncremental();
      }
      ::_exit(0);
    }
    ::close(begun[1]);
    // saves is 1, 2 or 3, and the parent reads that many bytes before the kill. If the child exits
    // early, read returns 0 and the loop stops.
    const int saves = 1 + static_cast<int>(random() % 3);
    char saving = 0;
    for (int i = 0; i < saves && ::read(begun[0], &saving, 1) == 1; ++i) {
    }
    ::kill(child, SIGKILL);
    ::close(begun[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  // A fresh session's next save must clear whatever the killed saves left. Only the document may
  // remain, and qpdfCheck must exit 0 on it.
  reopen(path_);
  mark(0, "After");
  doc().saveIncremental();
  EXPECT_EQ(listing(), std::vector<std::string>{"workpaper.pdf"});
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0);
}

}  // namespace
}  // namespace enginetest
