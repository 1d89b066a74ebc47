// A host with the sample workpaper open and the plug-in, linked into the test, loaded through its
// handshake; written files are read back with an independent reader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "viewer/host.h"

// Pages of the sample workpaper, as its generator lays it out.
struct SamplePages {
  int ledger;
  int rotated;
  int cropped;
};
extern const SamplePages kSample;

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the sample workpaper; tables may be offered before this. Fails the test when the
  // plug-in does not load.
  void OpenSampleAndLoad();
  // The same with another document.
  void OpenAndLoad(const std::filesystem::path& pdf);

  AVPageView View() const { return host_->pageView(doc_); }
  PDDoc PdDoc() const { return viewer::Host::acroViewTable().AVDocGetPDDoc(doc_); }
  int AnnotCount(int pageNum) const;
  // Saves a copy and answers every annotation of it, page by page.
  nlohmann::json SaveAndDump();
  // The annotations of `pageNum` in a dump.
  static const nlohmann::json& Annots(const nlohmann::json& dump, int pageNum) {
    return dump.at("pages").at(pageNum).at("annots");
  }

  // A new host, nothing open, nothing loaded.
  void Restart();

  std::optional<viewer::Host> host_;
  AVDoc doc_ = nullptr;
  std::filesystem::path dir_;
  int saves_ = 0;
};

// The sample workpaper, written once per test program.
const std::filesystem::path& SampleWorkpaperPath();
// The markup sample, written once per test program.
const std::filesystem::path& MarkupSamplePath();

// Runs the independent reader on a PDF.
nlohmann::json DumpAnnots(const std::filesystem::path& pdf);
