// A real host with the sample workpaper open, and a script run against it. The plug-in side is
// played by the test through the host's own tables, as a plug-in would call them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "samples/samples.h"
#include "script/runner.h"
#include "script/script.h"
#include "sdk/tables.h"
#include "viewer/host.h"
#include "winsys/system.h"

namespace script::testing {

inline const AcroViewTable& av() { return viewer::Host::acroViewTable(); }

inline constexpr ASExtension kTestExtension = 91;

template <typename Proc>
ASCallback callbackFor(Proc proc) {
  return viewer::Host::coreTable().ASCallbackCreate(kTestExtension, reinterpret_cast<ASProc>(proc));
}

// A fresh folder for the running test's files.
inline std::filesystem::path scratchDir() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  auto dir = std::filesystem::path(::testing::TempDir()) / "script_tests" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratchDir();
    samplePath_ = dir_ / "sample.pdf";
    samples::writeSampleWorkpaper(samplePath_);
    doc_ = host_.openDocument(samplePath_);
  }

  void TearDown() override { winsys::reset(); }

  // Runs the script; its transcript and errors are in out() and err().
  bool run(std::string_view text) {
    out_.str("");
    err_.str("");
    return script::run(parse(text), "session.qms", host_, out_, err_);
  }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  AVPageView view() { return host_.pageView(doc_); }

  viewer::Host host_;
  std::filesystem::path dir_;
  std::filesystem::path samplePath_;
  AVDoc doc_ = nullptr;

 private:
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace script::testing
