// Written PDFs read back by qpdf, independently of the engine: the one reader of the C++ tests.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qmtest {

struct CommandResult {
  int exitCode = -1;
  std::string output;
};
// Runs a shell command, collecting its standard output (and error, with 2>&1 in `command`).
CommandResult run(const std::string& command);
std::string shellQuoted(const std::filesystem::path& path);

// `qpdf --check`: exit code 0 when qpdf finds nothing wrong.
CommandResult qpdfCheck(const std::filesystem::path& path);

// The objects of a PDF as qpdf reads them (qpdf's JSON, version 2).
class QpdfReader {
 public:
  // `OnDemand` starts qpdf once more for each stream read; `AllDecoded` reads the decoded data of
  // every stream up front, with a single second run, for callers that read many streams.
  enum class StreamData { OnDemand, AllDecoded };
  explicit QpdfReader(const std::filesystem::path& path,
                      StreamData streamData = StreamData::OnDemand);
  // The value of an indirect object by its reference ("12 0 R"); a stream's dictionary for a
  // stream.
  const nlohmann::json& object(const std::string& ref) const;
  // `value` itself, or the object it refers to when it is a reference.
  const nlohmann::json& resolve(const nlohmann::json& value) const;
  const nlohmann::json& trailer() const;
  // Whether `ref` ("12 0 R") names a stream.
  bool isStream(const std::string& ref) const;
  // The references of all pages in order, walking the whole page tree.
  std::vector<std::string> pageRefs() const;
  // The page dictionary of page `pageNum` (0-based), and its reference. The files read keep all
  // pages as direct kids of the root of the page tree.
  std::string pageRef(int pageNum) const;
  const nlohmann::json& page(int pageNum) const { return object(pageRef(pageNum)); }
  // The page's annotation dictionaries, in order.
  nlohmann::json annotations(int pageNum) const;
  // The decoded data of the stream that `streamRef` ("12 0 R") names.
  std::string streamData(const nlohmann::json& streamRef) const;
  // The stream's bytes exactly as stored in the file.
  std::string rawStream(const std::string& ref) const;
  // The bytes of the string values of dictionary `ref`, by key (without the slash), exactly as
  // stored: qpdf's JSON gives the text of a text string but not whether it was stored as
  // PDFDocEncoding or UTF-16. The first call starts qpdf once for all later ones.
  std::map<std::string, std::string> rawStrings(const std::string& ref) const;

 private:
  std::string show(const std::string& ref, const char* options) const;

  std::filesystem::path path_;
  nlohmann::json objects_;
  std::map<std::string, std::string> decodedStreams_;  // by reference, with `AllDecoded`
  mutable std::optional<std::string> qdf_;             // the file as qpdf's QDF, once asked for
};

// qpdf writes text strings as "u:text" and other strings as "b:hex"; this gives their bytes.
std::string stringValue(const nlohmann::json& value);
// The text of a string as a reader shows it, in UTF-8: UTF-16 with its byte order mark, or else
// PDFDocEncoding.
std::string stringText(const nlohmann::json& value);

}  // namespace qmtest
