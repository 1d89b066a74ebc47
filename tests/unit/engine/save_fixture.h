// What the save tests share: a sample workpaper opened in a scratch folder, marks put on its
// pages and read back with qpdf, and a full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {

// Files written by this process cannot grow beyond `bytes` while it lives: a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
};

inline int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class SaveTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    path_ = file("workpaper.pdf");
    samples::writeSampleWorkpaper(path_);
    doc_.emplace(engine::Document::open(path_));
  }
  engine::Document& doc() { return *doc_; }
  // Opens `path` in place of the document open now (which would otherwise hold its lock).
  void reopen(const std::filesystem::path& path) {
    doc_.reset();
    doc_.emplace(engine::Document::open(path));
  }

  engine::ObjHandle mark(int page, const std::string& name) {
    const engine::ObjHandle annot = doc().createAnnotation(page, "FreeText", {72, 72, 100, 86});
    doc().dictPut(annot, "NM", doc().newString({name.data(), name.size()}));
    doc().addAnnotation(page, -2, annot);
    doc().pageContentsChanged(page);
    return annot;
  }
  std::vector<std::string> marksInFile(const std::filesystem::path& path, int page) {
    const QpdfObjects saved(path);
    std::vector<std::string> names;
    const auto& p = saved.page(page);
    if (!p.contains("/Annots")) return names;
    for (const auto& annot : saved.resolve(p.at("/Annots"))) {
      const auto& dict = saved.resolve(annot);
      names.push_back(dict.contains("/NM") ? dict.at("/NM").get<std::string>() : "");
    }
    return names;
  }

  std::filesystem::path path_;
  std::optional<engine::Document> doc_;
};

}  // namespace enginetest
