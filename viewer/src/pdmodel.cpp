// The PDModel table: pages, annotations and the word finder over the engine.
#include <algorithm>
#include <cstring>

#include "engine/recognition.h"
#include "fixed.h"
#include "recognition.h"
#include "state.h"

namespace viewer {
namespace {

// A page handle resolved to its document entry and zero-based page number, which most page calls
// below unpack.
struct HeldPage {
  DocumentEntry& entry;
  int pageNum;
};

HeldPage held(PDPage page) {
  auto& record = currentHost().page(page);
  return {*record.document, record.pageNum};
}

// Wraps an engine object as an annotation handle kept in its document entry's store.
PDAnnot wrapAnnotation(DocumentEntry& entry, engine::ObjHandle object) {
  return entry.annotations.make(&entry, object);
}

std::int32_t docGetNumPages(PDDoc doc) { return currentHost().document(doc).document.pageCount(); }

// Page numbers out of range and pages the engine cannot load both give null rather than an error.
// Only a HostError is caught.
PDPage docAcquirePage(PDDoc doc, std::int32_t pageNum) {
  auto& entry = currentHost().document(doc);
  if (pageNum < 0 || pageNum >= entry.document.pageCount()) return nullptr;
  try {
    if (entry.document.pageObject(pageNum) == nullptr) return nullptr;
  } catch (const HostError&) {
    return nullptr;  // a page the engine cannot load is no page
  }
  return entry.pages.make(&entry, pageNum);
}

void pageRelease(PDPage page) {
  auto& record = currentHost().page(page);
  // The handle is erased from the page store of its own document.
  record.document->pages.erase(page);
}

CosObj pageGetCosObj(PDPage page) {
  auto [entry, pageNum] = held(page);
  // The page is checked again here, because it may have become unreadable after it was acquired.
  engine::ObjHandle object = entry.document.pageObject(pageNum);
  if (object == nullptr)
    throw HostError(HostErrorCode::DamagedPdf, "The page can no longer be read.");
  return entry.objects.make(&entry, object);
}

void pageGetCropBox(PDPage page, ASFixedRect* box) {
  auto [entry, pageNum] = held(page);
  // The page handle is resolved before the box pointer is checked.
  if (box == nullptr) throw HostError(HostErrorCode::BadArgument, "No place for the page's box.");
  *box = exactFixed(entry.document.pageGeometry(pageNum).box);
}

std::int32_t pageGetRotate(PDPage page) {
  auto [entry, pageNum] = held(page);
  return entry.document.pageTurn(pageNum);
}

void pageNotifyContentsDidChange(PDPage page) {
  auto [entry, pageNum] = held(page);
  entry.document.pageContentsChanged(pageNum);
}

PDAnnot pageCreateAnnot(PDPage page, ASAtom subtype, const ASFixedRect* rect) {
  auto& state = currentHost();
  auto [entry, pageNum] = held(page);
  // The rectangle is required. The subtype atom becomes an engine key, and the fixed rectangle is
  // converted to reals.
  if (rect == nullptr)
    throw HostError(HostErrorCode::BadArgument, "An annotation needs a rectangle.");
  return wrapAnnotation(
      entry, entry.document.createAnnotation(pageNum, state.atomKey(subtype), toReal(*rect)));
}

// Asks, never raises: an annotation that is gone, or a handle that never was one, is not valid.
ASBool annotIsValid(PDAnnot annot) {
  // An unknown handle gives an empty record. A known handle still needs the engine to confirm that
  // its object is an annotation.
  const auto record = currentHost().findAnnotation(annot);
  return record && record->document->document.isAnnotation(record->object);
}

CosObj annotGetCosObj(PDAnnot annot) {
  auto& record = currentHost().annotation(annot);
  return record.document->objects.make(record.document, record.object);
}

void annotSetTitle(PDAnnot annot, const char* text, std::size_t length) {
  auto& record = currentHost().annotation(annot);
  // A null text with length zero is allowed and writes an empty title.
  if (text == nullptr && length > 0)
    throw HostError(HostErrorCode::BadArgument, "A title needs its text.");
  auto& document = record.document->document;
  static const engine::Key title = engine::key("T");
  document.dictPutString(record.object, title, {text, length});
}

ASAtom annotGetSubtype(PDAnnot annot) {
  auto& state = currentHost();
  auto& record = state.annotation(annot);
  auto& document = record.document->document;
  static const engine::Key subtypeKey = engine::key("Subtype");
  engine::ObjHandle subtype = document.dictGet(record.object, subtypeKey);
  // A missing Subtype, or one that is not a name, gives ASAtomNull.
  if (document.type(subtype) != engine::ObjType::Name) return ASAtomNull;
  return state.atom(document.nameValue(subtype));
}

void annotGetRect(PDAnnot annot, ASFixedRect* rect) {
  auto& record = currentHost().annotation(annot);
  if (rect == nullptr)
    throw HostError(HostErrorCode::BadArgument, "No place for the annotation's rectangle.");
  *rect = toFixed(record.document->document.annotationRect(record.object));
}

void pageAddAnnot(PDPage page, std::int32_t addAfter, PDAnnot annot) {
  auto& state = currentHost();
  auto [entry, pageNum] = held(page);
  auto& record = state.annotation(annot);
  // The annotation must come from the same document entry as the page. addAfter is passed to the
  // engine unchanged.
  if (record.document != &entry)
    throw HostError(HostErrorCode::BadArgument, "The annotation belongs to another document.");
  entry.document.addAnnotation(pageNum, addAfter, record.object);
}

std::int32_t pageGetNumAnnots(PDPage page) {
  auto [entry, pageNum] = held(page);
  return entry.document.annotationCount(pageNum);
}

PDAnnot pageGetAnnot(PDPage page, std::int32_t index) {
  auto [entry, pageNum] = held(page);
  return wrapAnnotation(entry, entry.document.annotationAt(pageNum, index));
}

void pageRemoveAnnot(PDPage page, std::int32_t index) {
  auto [entry, pageNum] = held(page);
  entry.document.removeAnnotation(pageNum, index);
}

PDWordFinder docCreateWordFinder(PDDoc doc, const std::uint16_t*, const char**, const char**,
                                 std::int16_t, std::uint16_t, void*) {
  auto& entry = currentHost().document(doc);
  return entry.finders.make(&entry);
}

// Hands a word to the plug-in for the length of one call.
class LentWord {
 public:
  // For the lifetime of this object the record's address sits in liveWords, and word() accepts
  // only addresses found there. A PDWord kept past its callback is refused after that. Copying is
  // deleted so that the address erased is the one that was inserted.
  LentWord(Host::State& state, const engine::Word& word) : state_(state), record_{&word} {
    state_.liveWords.insert(&record_);
  }
  ~LentWord() { state_.liveWords.erase(&record_); }
  LentWord(const LentWord&) = delete;
  LentWord& operator=(const LentWord&) = delete;
  PDWord handle() { return &record_; }

 private:
  Host::State& state_;
  PDWordRec record_;
};

// A scanned page is read before its words go out, where the user works: at the click being
// handled on that page, else anywhere on it. When it cannot be read the person is told why (once
// for each reason) and the page's text alone goes out.
void readScanWhereNeeded(Host::State& state, DocumentEntry& entry, int pageNum) {
  // Once the language check has failed, no page is tried again while this state lasts.
  if (state.recognitionUnavailable) return;
  std::optional<engine::Point> at;
  // A point is passed only when the click being handled is on this document and this page.
  if (state.workingAt && state.workingAt->document == &entry && state.workingAt->page == pageNum) {
    at = state.workingAt->at;
  }
  const auto progress = [&state](int page) {
    // Page 0 clears the status line; any other page reports progress for that page.
    if (state.dialogFrontEnd == nullptr) return;
    state.dialogFrontEnd->status(
        page == 0 ? std::string() : "Recognising text on page " + std::to_string(page) + "\x85");
  };
  if (!entry.document.needsRecognition(pageNum, at)) return;
  try {
    engine::checkLanguage(engine::kDefaultLanguage);
  } catch (const HostError& error) {
    state.recognitionUnavailable = true;
    state.note("Text on scanned pages cannot be read. " + std::string(error.what()));
    return;
  }
  try {
    detail::recogniseWhereNeeded(entry.document, pageNum, at, engine::kDefaultLanguage, progress);
  } catch (const HostError& error) {
    // Not tried again on this page until its content changes.
    entry.document.keepRecognisedWords(pageNum, {});
    // Each distinct error message is noted once, even when it occurs on other pages.
    if (state.recognitionFailures.insert(error.what()).second) {
      state.note("Text on page " + std::to_string(pageNum + 1) +
                 " could not be read: " + error.what());
    }
  }
}

void wordFinderEnumWords(PDWordFinder handle, std::int32_t pageNum, PDWordProc proc, void* data) {
  auto& state = currentHost();
  auto& entry = *state.finder(handle).document;
  auto& document = entry.document;
  // The arguments are checked before any recognition starts.
  if (proc == nullptr)
    throw HostError(HostErrorCode::BadArgument, "The word enumeration needs a procedure.");
  if (pageNum < 0 || pageNum >= document.pageCount())
    throw HostError(HostErrorCode::BadArgument, "No such page.");
  readScanWhereNeeded(state, entry, pageNum);
  // A copy: the procedure may change the page, which drops the engine's words.
  const std::vector<engine::Word> words = document.words(pageNum);
  for (const auto& word : words) {
    LentWord lent(state, word);
    // Each word is valid only during its own call, and a false return stops the enumeration.
    if (!proc(handle, lent.handle(), pageNum, data)) break;
  }
}

const engine::Word& word(PDWord handle) {
  // A handle is accepted only while it is lent out by wordFinderEnumWords.
  if (!currentHost().liveWords.contains(handle)) {
    throw HostError(HostErrorCode::BadArgument, "Not a word of a running enumeration.");
  }
  return *handle->word;
}

std::int32_t wordGetNumQuads(PDWord handle) {
  return static_cast<std::int32_t>(word(handle).quads.size());
}

ASBool wordGetNthQuad(PDWord handle, std::int32_t index, ASFixedQuad* quad) {
  const auto& quads = word(handle).quads;
  // A null quad throws even when the index is out of range, and a bad index only returns false.
  if (quad == nullptr) throw HostError(HostErrorCode::BadArgument, "No place for the quad.");
  if (index < 0 || static_cast<std::size_t>(index) >= quads.size()) return false;
  *quad = toFixed(quads[static_cast<std::size_t>(index)]);
  return true;
}

std::int32_t wordGetString(PDWord handle, char* buffer, std::int32_t size) {
  const std::string& text = word(handle).text;
  // A size of zero or less returns 0 without touching the buffer, even when the buffer is null.
  if (size <= 0) return 0;
  if (buffer == nullptr) throw HostError(HostErrorCode::BadArgument, "No buffer for the word.");
  // At most size-1 bytes are copied, followed by a terminator. For example, "hello" with size 4
  // gives "hel" and returns 3.
  const auto length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<std::int32_t>(length);
}

void wordFinderDestroy(PDWordFinder handle) {
  auto& record = currentHost().finder(handle);
  record.document->finders.erase(handle);
}

// A page holds at most this many quads in one mark; more is a record gone wrong.
constexpr std::int32_t kMaxRedactionQuads = 4096;

PDAnnot docCreateRedaction(PDDoc doc, const PDRedactParamsRec* params) {
  auto& state = currentHost();
  auto& entry = state.document(doc);
  // The size field lets a record that is too small be refused before any field past its end is
  // read.
  if (params == nullptr || params->size < sizeof(PDRedactParamsRec)) {
    throw HostError(HostErrorCode::BadArgument, "The redaction record is missing or too small.");
  }
  if (params->pageNum < 0 || params->pageNum >= entry.document.pageCount()) {
    throw HostError(HostErrorCode::BadArgument, "The redaction names no page of the document.");
  }
  if (params->quads == nullptr || params->quadCount < 1 || params->quadCount > kMaxRedactionQuads) {
    throw HostError(HostErrorCode::BadArgument, "A redaction needs between 1 and " +
                                                    std::to_string(kMaxRedactionQuads) + " quads.");
  }
  std::vector<engine::Quad> quads;
  for (std::int32_t i = 0; i < params->quadCount; ++i) quads.push_back(toReal(params->quads[i]));
  engine::RedactionLook look;
  // Colour is used only for RGB, and each component is clamped, so 1.5 becomes 1.0. For any other
  // space, or none, the default look is kept.
  if (params->colour != nullptr && params->colour->space == kPDColorSpaceRGB) {
    look.red = std::clamp(toReal(params->colour->value[0]), 0.0, 1.0);
    look.green = std::clamp(toReal(params->colour->value[1]), 0.0, 1.0);
    look.blue = std::clamp(toReal(params->colour->value[2]), 0.0, 1.0);
  }
  if (params->overlayText != nullptr) {
    // The overlay must be a text known to the host; its bytes are copied into the look.
    const auto* text = state.texts.find(params->overlayText);
    if (text == nullptr)
      throw HostError(HostErrorCode::BadArgument, "The overlay text is not a text of this host.");
    look.overlayText = text->bytes;
  }
  return wrapAnnotation(entry, entry.document.createRedaction(params->pageNum, quads, look));
}

ASBool docApplyRedactions(PDDoc doc, const PDApplyRedactionParamsRec* params) {
  auto& state = currentHost();
  auto& entry = state.document(doc);
  if (params == nullptr || params->size < sizeof(PDApplyRedactionParamsRec)) {
    throw HostError(HostErrorCode::BadArgument, "The apply record is missing or too small.");
  }
  // A count of zero with null marks is allowed and names nothing.
  if (params->markCount < 0 || (params->markCount > 0 && params->marks == nullptr)) {
    throw HostError(HostErrorCode::BadArgument, "The apply record names no marks.");
  }
  std::vector<engine::ObjHandle> marks;
  for (std::int32_t i = 0; i < params->markCount; ++i) {
    // Every mark must belong to this document before any redaction is applied.
    auto& record = state.annotation(params->marks[i]);
    if (record.document != &entry)
      throw HostError(HostErrorCode::BadArgument, "A mark belongs to another document.");
    marks.push_back(record.object);
  }
  const auto applied = entry.document.applyRedactions(marks);
  // What the select tool held may be gone with what lay under the marks.
  entry.view.selected = nullptr;
  // The result is true when the engine applied at least one mark.
  return !applied.empty();
}

}  // namespace

const PDModelTable& Host::pdModelTable() {
  // Built once, on the first call. Each entry is bound by name to the function of the same role
  // above.
  static const PDModelTable table{
      .PDDocGetNumPages = docGetNumPages,
      .PDDocAcquirePage = docAcquirePage,
      .PDPageRelease = pageRelease,
      .PDPageGetCosObj = pageGetCosObj,
      .PDPageGetCropBox = pageGetCropBox,
      .PDPageNotifyContentsDidChange = pageNotifyContentsDidChange,
      .PDPageCreateAnnot = pageCreateAnnot,
      .PDAnnotIsValid = annotIsValid,
      .PDAnnotGetCosObj = annotGetCosObj,
      .PDAnnotSetTitle = annotSetTitle,
      .PDAnnotGetSubtype = annotGetSubtype,
      .PDAnnotGetRect = annotGetRect,
      .PDPageAddAnnot = pageAddAnnot,
      .PDPageGetNumAnnots = pageGetNumAnnots,
      .PDPageGetAnnot = pageGetAnnot,
      .PDPageRemoveAnnot = pageRemoveAnnot,
      .PDDocCreateWordFinder = docCreateWordFinder,
      .PDWordFinderEnumWords = wordFinderEnumWords,
      .PDWordGetNumQuads = wordGetNumQuads,
      .PDWordGetNthQuad = wordGetNthQuad,
      .PDWordGetString = wordGetString,
      .PDWordFinderDestroy = wordFinderDestroy,
      .PDPageGetRotate = pageGetRotate,
      .PDDocCreateRedaction = docCreateRedaction,
      .PDDocApplyRedactions = docApplyRedactions,
  };
  return table;
}

}  // namespace viewer
