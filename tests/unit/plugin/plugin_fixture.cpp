/*
 * Gives the plug-in tests their files and host. The sample PDFs are written once per test program
 * into a shared temp folder, and each test gets its own temp folder and a fresh host held in an
 * optional, so Restart and TearDown can drop the host and build another. OpenAndLoad opens a
 * document first and only then loads the linked plug-in. SaveAndDump saves a copy under a new name
 * and reads it back through qpdf. AnnotDumper turns each page's annotations into JSON with every
 * reference followed, cycles and pages cut short, and string bytes kept as Latin-1 text.
 */
#include "plugin_fixture.h"

#include <stdlib.h>

#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "qpdf_reader.h"
#include "samples/samples.h"
#include "shell/entry.h"

// The ledger is page 0; the other two pages come from the generator's constants.
const SamplePages kSample{0, samples::kWorkpaperRotatedPage, samples::kWorkpaperCroppedPage};

// Every load appends to the start-up log: in the build tree, never in the user's state folder.
[[maybe_unused]] const int kLogInBuildTree = setenv("QUILLMARK_LOG", QM_TEST_LOG, 1);

namespace {

// mkdtemp replaces the trailing XXXXXX in the buffer itself, giving something like
// "<temp>/plugin-test-" plus six characters. It throws when no folder can be made.
std::filesystem::path MakeTempFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
  return pattern;
}

// Written once per test program and removed at its end.
struct SampleFolder {
  // Declared first, because the two file paths below are built from it in member order.
  std::filesystem::path folder = MakeTempFolder("plugin-sample");
  std::filesystem::path workpaper = folder / "workpaper.pdf";
  std::filesystem::path markup = folder / "markup.pdf";
  // Both sample files are written into the folder when the object is built, and the whole folder
  // is removed when it is destroyed.
  SampleFolder() {
    samples::writeSampleWorkpaper(workpaper);
    samples::writeMarkupSample(markup);
  }
  ~SampleFolder() { std::filesystem::remove_all(folder); }
};

// A function-local static: it is built on the first call, shared by every later test, and
// destroyed when the program exits.
const SampleFolder& Samples() {
  static const SampleFolder samples;
  return samples;
}

}  // namespace

const std::filesystem::path& SampleWorkpaperPath() { return Samples().workpaper; }

const std::filesystem::path& MarkupSamplePath() { return Samples().markup; }

// Each test gets its own folder and a new host. doc_ stays null until a document is opened.
void PlugInTest::SetUp() {
  dir_ = MakeTempFolder("plugin-test");
  host_.emplace();
}

void PlugInTest::TearDown() {
  host_.reset();
  std::filesystem::remove_all(dir_);
}

// doc_ belongs to the old host, so it is cleared before that host is destroyed. emplace then
// builds the new host in place.
void PlugInTest::Restart() {
  doc_ = nullptr;
  host_.reset();
  host_.emplace();
}

void PlugInTest::OpenSampleAndLoad() { OpenAndLoad(SampleWorkpaperPath()); }

// The document is opened before the plug-in is loaded. The streamed *failure is evaluated only
// when the assertion fails, that is, only when failure holds a message.
void PlugInTest::OpenAndLoad(const std::filesystem::path& pdf) {
  doc_ = host_->openDocument(pdf);
  const auto failure = host_->loadLinkedPlugIn(&PlugInMain, "Brenmoor");
  ASSERT_EQ(failure, std::nullopt) << *failure;
}

// Every page acquired is released again before the count is returned.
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

// The annotation dump, read back through qpdf: every value spelled out, references followed.
class AnnotDumper {
 public:
  // All stream data is read decoded, so a stream's bytes can go into the dump as they are.
  explicit AnnotDumper(const std::filesystem::path& pdf)
      : reader_(pdf, qmtest::QpdfReader::StreamData::AllDecoded) {}

  // Every page gets an entry, with an empty list when it has no /Annots, so page indexes in the
  // dump match the document's. The /Annots value may itself be a reference, so it is resolved
  // before iterating.
  nlohmann::json dump() const {
    nlohmann::json pages = nlohmann::json::array();
    for (const std::string& pageRef : reader_.pageRefs()) {
      nlohmann::json annots = nlohmann::json::array();
      const auto& page = reader_.object(pageRef);
      if (page.contains("/Annots")) {
        for (const auto& annot : reader_.resolve(page.at("/Annots"))) {
          annots.push_back(dumpAnnot(annot));
        }
      }
      pages.push_back({{"annots", std::move(annots)}});
    }
    return {{"pages", std::move(pages)}};
  }

 private:
  using Path = std::set<std::string>;  // the indirect dictionaries being spelled out

  // In qpdf's JSON an indirect reference is a string such as "12 0 R": it ends in " R" and begins
  // with a digit.
  static bool isRef(const nlohmann::json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return text.ends_with(" R") && !text.empty() &&
           std::isdigit(static_cast<unsigned char>(text[0]));
  }
  // In qpdf's JSON strings carry a "u:" (text) or "b:" (binary) prefix; names and references carry
  // neither.
  static bool isString(const nlohmann::json& value) {
    return value.is_string() && (value.get_ref<const std::string&>().starts_with("u:") ||
                                 value.get_ref<const std::string&>().starts_with("b:"));
  }

  // Adds two keys to the dictionary dump. "_indirect" lists, without their leading slash, the keys
  // whose values are references. "_raw" maps each string key to its bytes as Latin-1 text. Stored
  // bytes are asked of the reader only when the annotation has a text string and is itself a
  // reference; otherwise the bytes come from the JSON value.
  nlohmann::json dumpAnnot(const nlohmann::json& entry) const {
    nlohmann::json annot = dumpDict(entry, Path{});
    const auto& dict = reader_.resolve(entry);
    nlohmann::json indirect = nlohmann::json::array();
    bool hasText = false;
    for (const auto& [key, value] : dict.items()) {
      if (isRef(value)) indirect.push_back(key.substr(1));
      hasText = hasText || (isString(value) && value.get<std::string>().starts_with("u:"));
    }
    annot["_indirect"] = std::move(indirect);
    // qpdf's JSON keeps the bytes of binary strings only; text strings are read as stored.
    const auto stored = hasText && isRef(entry) ? reader_.rawStrings(entry.get<std::string>())
                                                : std::map<std::string, std::string>{};
    nlohmann::json raw = nlohmann::json::object();
    for (const auto& [key, value] : dict.items()) {
      if (!isString(value)) continue;
      const auto found = stored.find(key.substr(1));
      raw[key.substr(1)] =
          Latin1(found != stored.end() ? found->second : qmtest::stringValue(value));
    }
    annot["_raw"] = std::move(raw);
    return annot;
  }

  // path holds the references being expanded on the way down to this point. A reference met again
  // on the same branch gives "<cycle>". The set is copied for each call, so two siblings that
  // share a target are each spelled out in full.
  nlohmann::json dumpDict(const nlohmann::json& entry, const Path& path) const {
    Path inner = path;
    if (isRef(entry)) {
      const std::string& ref = entry.get_ref<const std::string&>();
      if (path.contains(ref)) return "<cycle>";
      inner.insert(ref);
    }
    nlohmann::json dict = nlohmann::json::object();
    for (const auto& [key, value] : reader_.resolve(entry).items()) {
      dict[key.substr(1)] = dumpValue(value, inner);
    }
    return dict;
  }

  // A reference to a stream becomes an object holding its dictionary and its data as Latin-1 text.
  // A reference to a dictionary goes back through dumpDict with the reference itself, so cycle
  // tracking sees it. A page, direct or referenced, shows only as "<page>", so a link to a page
  // does not pull in the whole page.
  nlohmann::json dumpValue(const nlohmann::json& value, const Path& path) const {
    if (isRef(value)) {
      const std::string& ref = value.get_ref<const std::string&>();
      if (reader_.isStream(ref)) {
        return {{"stream", true},
                {"indirect", true},
                {"dict", dumpDict(reader_.object(ref), path)},
                {"data", Latin1(reader_.streamData(value))}};
      }
      const auto& target = reader_.object(ref);
      if (target.is_object())
        return IsPage(target) ? nlohmann::json("<page>") : dumpDict(value, path);
      return dumpValue(target, path);
    }
    if (isString(value)) return qmtest::stringText(value);
    if (value.is_object()) return IsPage(value) ? nlohmann::json("<page>") : dumpDict(value, path);
    if (value.is_array()) {
      nlohmann::json items = nlohmann::json::array();
      for (const auto& item : value) items.push_back(dumpValue(item, path));
      return items;
    }
    return value;  // names, numbers, booleans and null read the same in qpdf's JSON
  }

  static bool IsPage(const nlohmann::json& dict) { return dict.value("/Type", "") == "/Page"; }

  // Bytes as Latin-1 text, one character a byte, so that any byte shows in JSON.
  static std::string Latin1(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
      const auto code = static_cast<unsigned char>(byte);
      if (code < 0x80) {
        text += byte;
      } else {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    return text;
  }

  qmtest::QpdfReader reader_;
};

}  // namespace

// A new reader for each call, so every dump reads the file as it is on disk now.
nlohmann::json DumpAnnots(const std::filesystem::path& pdf) { return AnnotDumper(pdf).dump(); }
