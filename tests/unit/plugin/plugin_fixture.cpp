#include "plugin_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "host/entry.h"
#include "samples/samples.h"

const SamplePages kSample{0, samples::kWorkpaperRotatedPage, samples::kWorkpaperCroppedPage};

// Every load appends to the start-up log: in the build tree, never in the user's state folder.
[[maybe_unused]] const int kLogInBuildTree = setenv("QUILLMARK_LOG", QM_TEST_LOG, 1);

namespace {

std::filesystem::path MakeTempFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
  return pattern;
}

// Written once per test program and removed at its end.
struct SampleFolder {
  std::filesystem::path folder = MakeTempFolder("plugin-sample");
  std::filesystem::path workpaper = folder / "workpaper.pdf";
  std::filesystem::path markup = folder / "markup.pdf";
  SampleFolder() {
    samples::writeSampleWorkpaper(workpaper);
    samples::writeMarkupSample(markup);
  }
  ~SampleFolder() { std::filesystem::remove_all(folder); }
};

const SampleFolder& Samples() {
  static const SampleFolder samples;
  return samples;
}

}  // namespace

const std::filesystem::path& SampleWorkpaperPath() { return Samples().workpaper; }

const std::filesystem::path& MarkupSamplePath() { return Samples().markup; }

void PlugInTest::SetUp() {
  dir_ = MakeTempFolder("plugin-test");
  host_.emplace();
}

void PlugInTest::TearDown() {
  host_.reset();
  std::filesystem::remove_all(dir_);
}

void PlugInTest::Restart() {
  doc_ = nullptr;
  host_.reset();
  host_.emplace();
}

void PlugInTest::OpenSampleAndLoad() { OpenAndLoad(SampleWorkpaperPath()); }

void PlugInTest::OpenAndLoad(const std::filesystem::path& pdf) {
  doc_ = host_->openDocument(pdf);
  const auto failure = host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor");
  ASSERT_EQ(failure, std::nullopt) << *failure;
}

int PlugInTest::AnnotCount(int pageNum) const {
  const PDModelTable& pdModel = viewer::Host::pdModelTable();
  const PDPage page =
      pdModel.PDDocAcquirePage(viewer::Host::acroViewTable().AVDocGetPDDoc(doc_), pageNum);
  const int count = pdModel.PDPageGetNumAnnots(page);
  pdModel.PDPageRelease(page);
  return count;
}

nlohmann::json PlugInTest::SaveAndDump() {
  // A new name each time: after a Save As the document belongs to the file it was saved as.
  const std::filesystem::path saved = dir_ / ("saved" + std::to_string(++saves_) + ".pdf");
  host_->saveAs(doc_, saved);
  return DumpAnnots(saved);
}

namespace {

// The independent reader, started once per test program and asked for one file at a time: a
// Python start per read-back cost more than the reading.
class AnnotReader {
 public:
  AnnotReader() {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("cannot make pipes for the reader");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    char python[] = QM_PYTHON;
    char script[] = DUMP_ANNOTS_SCRIPT;
    char serve[] = "--serve";
    char* argv[] = {python, script, serve, nullptr};
    const int failed = posix_spawn(&pid_, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    to_ = ::fdopen(toChild[1], "w");
    from_ = ::fdopen(fromChild[0], "r");
    if (failed != 0 || to_ == nullptr || from_ == nullptr) {
      throw std::runtime_error(std::string("cannot start ") + QM_PYTHON);
    }
  }
  ~AnnotReader() {
    std::fclose(to_);  // the reader ends at the end of its input
    std::fclose(from_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  AnnotReader(const AnnotReader&) = delete;
  AnnotReader& operator=(const AnnotReader&) = delete;

  nlohmann::json read(const std::filesystem::path& pdf) {
    const std::string path = std::filesystem::absolute(pdf).string();
    if (path.find('\n') != std::string::npos) throw std::runtime_error("a path with a line break");
    if (std::fputs((path + "\n").c_str(), to_) == EOF || std::fflush(to_) != 0) {
      throw std::runtime_error("the reader is gone");
    }
    std::string line;
    for (int c = std::fgetc(from_); c != '\n'; c = std::fgetc(from_)) {
      if (c == EOF) throw std::runtime_error("the reader ended before answering for " + path);
      line += static_cast<char>(c);
    }
    nlohmann::json answer = nlohmann::json::parse(line);
    if (answer.contains("error")) {
      throw std::runtime_error("cannot read " + path + ": " + answer["error"].get<std::string>());
    }
    return answer;
  }

 private:
  pid_t pid_ = 0;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace

nlohmann::json DumpAnnots(const std::filesystem::path& pdf) {
  static AnnotReader reader;
  return reader.read(pdf);
}
