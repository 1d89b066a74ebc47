#include "plugin_fixture.h"

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <memory>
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

nlohmann::json DumpAnnots(const std::filesystem::path& pdf) {
  const std::string command =
      std::string(QM_PYTHON) + " " + DUMP_ANNOTS_SCRIPT + " '" + pdf.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 4096> chunk;
  while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
    output.append(chunk.data(), read);
  }
  if (pclose(pipe.release()) != 0) throw std::runtime_error(command + " failed");
  return nlohmann::json::parse(output);
}
