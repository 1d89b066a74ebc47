/*
 * Loads Tesseract's shared library at run time and binds each entry of its C interface into a
 * TesseractLibrary, once for the whole process. load opens the library with every symbol resolved
 * at once and kept in a scope of its own, then looks up each entry by name and reports the first
 * one that is missing. tesseractLibrary runs load under std::call_once and keeps its verdict, so a
 * failed load is never retried: every later call throws the same HostError again.
 */
#include "tesseract_library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

#include "sdk/host_error.h"

namespace engine::detail {

namespace {

constexpr const char* kLibraryName = "libtesseract.so.5";

// Answers why the library cannot be used, or nothing when `into` is filled.
std::optional<std::string> load(TesseractLibrary& into) {
  // Kept for the process: engines lent out hold code of the library.
  void* const library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    // dlerror can answer null, and then the library's name stands in as the reason.
    return std::string(why != nullptr ? why : kLibraryName);
  }
  std::optional<std::string> missing;
  const auto bind = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(library, name));
    // Binding goes on after a miss, but only the first missing name is reported; the missing
    // entries stay null.
    if (entry == nullptr && !missing) missing = std::string(kLibraryName) + " has no " + name;
  };
  bind(into.create, "TessBaseAPICreate");
  bind(into.destroy, "TessBaseAPIDelete");
  bind(into.init, "TessBaseAPIInit4");
  bind(into.end, "TessBaseAPIEnd");
  bind(into.clear, "TessBaseAPIClear");
  bind(into.setPageSegMode, "TessBaseAPISetPageSegMode");
  bind(into.setImage, "TessBaseAPISetImage");
  bind(into.setSourceResolution, "TessBaseAPISetSourceResolution");
  bind(into.recognize, "TessBaseAPIRecognize");
  bind(into.getIterator, "TessBaseAPIGetIterator");
  bind(into.deleteIterator, "TessResultIteratorDelete");
  bind(into.next, "TessResultIteratorNext");
  bind(into.utf8Text, "TessResultIteratorGetUTF8Text");
  bind(into.confidence, "TessResultIteratorConfidence");
  bind(into.pageIterator, "TessResultIteratorGetPageIteratorConst");
  bind(into.boundingBox, "TessPageIteratorBoundingBox");
  bind(into.deleteText, "TessDeleteText");
  return missing;
}

}  // namespace

const TesseractLibrary& tesseractLibrary() {
  static TesseractLibrary library{};
  static std::optional<std::string> failure;
  static std::once_flag loaded;
  // Concurrent first callers wait here until the single load has finished.
  std::call_once(loaded, [] { failure = load(library); });
  // The failure is kept for the process, so each call after a failed load throws again without
  // calling dlopen.
  if (failure) {
    throw HostError(HostErrorCode::Unavailable,
                    "Text recognition needs Tesseract, which cannot be loaded (" + *failure +
                        "): install libtesseract5.");
  }
  return library;
}

}  // namespace engine::detail
