// Opening: every kind of bad file gives one clear line naming the file and leaves it alone;
// a file MuPDF had to repair opens but can only be saved as a new file.
#include <sys/stat.h>

#include <functional>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;

// One kind of bad file: its case name, a function that makes it at the path (null when nothing is
// made), text the message must contain, and the error code expected.
struct BadFile {
  std::string name;
  std::function<void(const std::filesystem::path&)> make;
  std::string reason;
  HostErrorCode code;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const BadFile& bad) { return out << bad.name; }

class OpenBadFileTest : public ScratchTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(OpenBadFileTest, GivesOneLineNamingTheFileAndWritesNothing) {
  const auto path = file("bad " + GetParam().name + ".pdf");
  // The missing case gives no maker, so nothing exists at the path.
  if (GetParam().make) GetParam().make(path);
  const bool exists = std::filesystem::exists(path);
  // Only a regular file is read beforehand, so the folder and fifo are never opened here; opening
  // a fifo for reading with no writer would block.
  const std::string before =
      exists && std::filesystem::is_regular_file(path) ? readBytes(path) : "";
  // The scratch listing is taken before the open so that any file it leaves behind shows up in the
  // check after it.
  const auto filesBefore = listing();

  try {
    Document::open(path);
    FAIL() << "opened " << path;
  } catch (const HostError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    // The message must fit on one line: no newline anywhere.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(error.code(), GetParam().code) << message;
  }
  EXPECT_EQ(listing(), filesBefore);
  if (exists && std::filesystem::is_regular_file(path)) {
    EXPECT_EQ(readBytes(path), before);
  }
}

// The png case is 16 bytes containing zero bytes, so its length is given explicitly. The encrypted
// sample with an empty password opens, but it withholds adding annotations and still gives the
// Password code.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, OpenBadFileTest,
    ::testing::Values(
        BadFile{"missing", nullptr, "does not exist", HostErrorCode::FileSystem},
        BadFile{"folder", [](const auto& p) { std::filesystem::create_directory(p); }, "folder",
                HostErrorCode::FileSystem},
        BadFile{"fifo", [](const auto& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file",
                HostErrorCode::FileSystem},
        BadFile{"empty", [](const auto& p) { writeBytes(p, ""); }, "not a PDF",
                HostErrorCode::DamagedPdf},
        BadFile{"letter", [](const auto& p) { writeBytes(p, "Dear auditor,\nplease find..."); },
                "not a PDF", HostErrorCode::DamagedPdf},
        BadFile{
            "png",
            [](const auto& p) { writeBytes(p, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); },
            "not a PDF", HostErrorCode::DamagedPdf},
        BadFile{"garbage", samples::writeUnrepairable, "damaged", HostErrorCode::DamagedPdf},
        BadFile{"password", [](const auto& p) { samples::writeEncrypted(p, "secret"); },
                "encrypted", HostErrorCode::Password},
        // Opens without a password, but its owner permits nothing: not even adding annotations.
        BadFile{"no-password", [](const auto& p) { samples::writeEncrypted(p, ""); },
                "withholds the permission to add annotations", HostErrorCode::Password}),
    [](const auto& instance) {
      std::string name = instance.param.name;
      // gtest parameter names take only letters, digits and underscores, so "no-password" becomes
      // "no_password".
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

class OpenTest : public ScratchTest {};

TEST_F(OpenTest, SoundFileIsNotRepaired) {
  const auto path = file("workpaper.pdf");
  samples::writeSampleWorkpaper(path);
  Document doc = Document::open(path);
  EXPECT_FALSE(doc.wasRepaired());
  EXPECT_EQ(doc.pageCount(), samples::kWorkpaperPages);
  EXPECT_EQ(doc.path(), path);
}

// A file without a cross-reference table opens repaired and its text can be read. Appending to it
// is refused with a message that names the file and points to Save As, and the file and the folder
// stay untouched.
TEST_F(OpenTest, RepairedFileOpensButOnlySavesAsANewFile) {
  const auto path = file("cut.pdf");
  samples::writeWithoutXref(path);
  const std::string before = readBytes(path);

  Document doc = Document::open(path);
  EXPECT_TRUE(doc.wasRepaired());
  ASSERT_EQ(doc.pageCount(), 1);
  ASSERT_FALSE(doc.words(0).empty());
  EXPECT_EQ(doc.words(0).front().text, "A");

  try {
    doc.saveIncremental();
    FAIL() << "appended to a repaired file";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("Save As"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
  }
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(listing(), std::vector<std::string>{"cut.pdf"});

  const auto copy = file("whole.pdf");
  // Saving as a new file writes it whole. The document then refers to the copy and no longer
  // counts as repaired, while the cut original keeps its bytes.
  doc.saveAs(copy);
  EXPECT_EQ(qpdfCheck(copy).exitCode, 0) << qpdfCheck(copy).output;
  EXPECT_FALSE(doc.wasRepaired());
  EXPECT_EQ(doc.path(), copy);
  EXPECT_EQ(readBytes(path), before);
}

TEST_F(OpenTest, MovedFromDocumentAnswersWithAnErrorNotACrash) {
  const auto path = file("workpaper.pdf");
  samples::writeSampleWorkpaper(path);
  Document doc = Document::open(path);
  Document other = std::move(doc);
  // A document that has been moved from throws HostError on use, and the moved-to document holds
  // the pages.
  EXPECT_THROW(doc.pageCount(), HostError);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(other.pageCount(), samples::kWorkpaperPages);
}

}  // namespace
}  // namespace enginetest
