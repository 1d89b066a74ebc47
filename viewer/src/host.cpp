// The Host object: which host is current, and the lookups that turn handles back into records.
#include "viewer/host.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "state.h"

namespace viewer {
namespace {

// The open document a handle of `kind` names: its slot holds a document of the handle's
// generation.
template <typename Handle>
DocumentEntry* documentNamed(const Host::State& state, Handle handle, HandleKind kind) {
  // Document-level handles carry the entry's generation with index 0 as their low bits. A handle
  // names an entry only while the slot holds the document of that generation.
  const auto bits = HandleBits::of(handle);
  if (bits.kind != kind || bits.table >= state.documentSlots.size()) return nullptr;
  DocumentEntry* const entry = state.documentSlots[bits.table];
  // For example, suppose the document in slot 3 had generation 7 and was closed, and a new
  // document in slot 3 got generation 9. The old handle carries lowOf(7, 0), which is not lowOf(9,
  // 0), so it is refused.
  return entry != nullptr && bits.low == HandleBits::lowOf(entry->generation, 0) ? entry : nullptr;
}

// The record an object or annotation handle stands for, when its document is open and the
// engine's handle is one of the document as it is read now.
template <typename Record, typename Handle>
std::optional<Record> objectNamed(const Host::State& state, Handle handle, HandleKind kind) {
  const auto bits = HandleBits::of(handle);
  if (bits.kind != kind || bits.table >= state.documentSlots.size()) return std::nullopt;
  DocumentEntry* const entry = state.documentSlots[bits.table];
  if (entry == nullptr) return std::nullopt;
  // For objects and annotations, the low bits are the engine's own handle. Only the engine can say
  // whether that handle belongs to the document as it is read now.
  const auto object = reinterpret_cast<engine::ObjHandle>(static_cast<std::uintptr_t>(bits.low));
  if (!entry->document.owns(object)) return std::nullopt;
  return Record{entry, object};
}

}  // namespace

namespace detail {

// This is the host that currentHost works on. Each Host sets it when constructed and keeps the one
// before it in previous.
Host::State* currentState = nullptr;

void noHost() { throw HostError(HostErrorCode::Failed, "No host is running."); }

}  // namespace detail

std::string describeCurrentException() {
  // The catch blocks can only run inside a handler, because a bare throw with no exception in
  // flight calls std::terminate.
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

std::uint32_t nextGeneration() {
  static std::atomic<std::uint32_t> counter{0};
  constexpr std::uint32_t kLimit = 1u << HandleBits::kGenerationBits;
  // The values run from 1 to 2^20 - 1 and are never 0, repeating after 2^20 - 1 calls. For
  // example, counter 0 gives 1, counter 1048574 gives 1048575, and counter 1048575 gives 1 again.
  return counter.fetch_add(1, std::memory_order_relaxed) % (kLimit - 1) + 1;
}

// The four document-level handles share the slot and generation and differ only in kind. The
// per-document tables get the slot as their table number, so their handles name this document.
DocumentEntry::DocumentEntry(engine::Document opened, std::uint32_t slotIndex)
    : document(std::move(opened)),
      slot(slotIndex),
      generation(nextGeneration()),
      pd(HandleBits{HandleKind::PDDoc, slot, HandleBits::lowOf(generation, 0)}.as<PDDoc>()),
      av(HandleBits{HandleKind::AVDoc, slot, HandleBits::lowOf(generation, 0)}.as<AVDoc>()),
      cos(HandleBits{HandleKind::CosDoc, slot, HandleBits::lowOf(generation, 0)}.as<CosDoc>()),
      viewHandle(HandleBits{HandleKind::PageView, slot, HandleBits::lowOf(generation, 0)}
                     .as<AVPageView>()),
      view{this, 0, 100, 0, std::nullopt},
      objects(slot),
      annotations(slot),
      pages(slot),
      finders(slot) {}

void DocumentEntry::forgetHandles() {
  finders.clear();
  // Only word finders, the view geometry and the selection are dropped. Object, annotation and
  // page tables are left as they are.
  view.geometry.reset();
  view.selected = nullptr;
}

DocumentEntry& Host::State::addDocument(engine::Document opened) {
  // Slot 0 is the host's own tables.
  const auto free = std::find(documentSlots.begin() + 1, documentSlots.end(), nullptr);
  if (free == documentSlots.end()) {
    throw HostError(
        HostErrorCode::Failed,
        "Too many documents are open; close one before opening " + opened.path().string() + ".");
  }
  const auto slot = static_cast<std::uint32_t>(free - documentSlots.begin());
  // documents owns the entry, so the slot pointer set next stays valid until the entry is erased.
  auto& entry = *documents.emplace_back(std::make_unique<DocumentEntry>(std::move(opened), slot));
  *free = &entry;
  return entry;
}

Host::Host() : state_(std::make_unique<State>()) {
  state_->previous = detail::currentState;
  // The new host becomes current before the tables are offered and the toolbars are made, so both
  // steps work on it.
  detail::currentState = state_.get();
  offerHostTables(*this);
  createStandardToolBars(*state_);
}

Host::~Host() {
  // Plug-ins are unloaded while this host can still be current.
  unloadPlugIns();
  // If a host made later is still current, this leaves it current instead of restoring the earlier
  // one.
  if (detail::currentState == state_.get()) detail::currentState = state_->previous;
}

int Host::framesPushed() const { return state_->framesPushed; }
int Host::framesPopped() const { return state_->framesPopped; }

int Host::pagesHeld() const {
  int held = 0;
  for (const auto& entry : state_->documents) held += static_cast<int>(entry->pages.size());
  return held;
}

Host::Held Host::held() const {
  // The fields go in order pages, streams, word finders and texts. Word finders start at 0 and are
  // summed below across all documents.
  Held held{pagesHeld(), static_cast<int>(state_->streams.size()), 0,
            static_cast<int>(state_->texts.size())};
  for (const auto& entry : state_->documents)
    held.wordFinders += static_cast<int>(entry->finders.size());
  return held;
}

std::size_t Host::handlesHeld(AVDoc doc) const {
  const DocumentEntry& entry = state_->document(doc);
  // The engine's count of held objects is added to this document's page and word-finder handles.
  // Streams and texts are host-wide and are added in the overload below.
  return entry.document.objectsHeld() + entry.pages.size() + entry.finders.size();
}

std::size_t Host::handlesHeld() const {
  std::size_t held = state_->streams.size() + state_->texts.size();
  // Each document is counted through its AVDoc, so its slot and generation are checked again on
  // the way.
  for (const auto& entry : state_->documents) held += handlesHeld(entry->av);
  return held;
}

const std::vector<std::string>& Host::warnings() const { return state_->warnings; }

// --- handle lookups -----------------------------------------------------------------------------

DocumentEntry& Host::State::document(PDDoc doc) {
  if (auto* entry = documentNamed(*this, doc, HandleKind::PDDoc)) return *entry;
  throw HostError(HostErrorCode::BadArgument, "Not an open PDF document.");
}

DocumentEntry& Host::State::document(AVDoc doc) {
  if (auto* entry = documentNamed(*this, doc, HandleKind::AVDoc)) return *entry;
  throw HostError(HostErrorCode::BadArgument, "Not an open document window.");
}

void Host::State::notACosDoc() {
  throw HostError(HostErrorCode::BadArgument, "Not the object store of an open document.");
}

AVPageViewRec& Host::State::view(AVPageView handle) {
  if (auto* entry = documentNamed(*this, handle, HandleKind::PageView)) return entry->view;
  throw HostError(HostErrorCode::BadArgument, "Not a page view of an open document.");
}

// This handle has kind Object, table 0 and low bits 0. No document is put in slot 0, so no
// document object has table 0.
CosObj Host::State::documentLessNull() { return HandleBits{HandleKind::Object, 0, 0}.as<CosObj>(); }

const CosObjRec Host::State::object(CosObj obj) {
  // This check comes first because objectNamed would refuse the document-less null, since slot 0
  // holds no document.
  if (obj == documentLessNull()) return {nullptr, nullptr};
  if (auto record = objectNamed<CosObjRec>(*this, obj, HandleKind::Object)) return *record;
  throw HostError(
      HostErrorCode::BadArgument,
      "Not a PDF object of an open document, or one released when its document was saved or "
      "read again.");
}

void Host::State::notAnObject() {
  throw HostError(
      HostErrorCode::BadArgument,
      "Not a PDF object of an open document, or one released when its document was saved or "
      "read again.");
}

PDPageRec& Host::State::page(PDPage handle) {
  const auto bits = HandleBits::of(handle);
  // The page handle's table bits pick the document. That document's page table then checks the
  // kind, table and generation.
  if (bits.table < documentSlots.size() && documentSlots[bits.table] != nullptr) {
    if (auto* record = documentSlots[bits.table]->pages.find(handle)) return *record;
  }
  throw HostError(HostErrorCode::BadArgument,
                  "Not a page acquired from an open document, or one released already.");
}

std::optional<PDAnnotRec> Host::State::findAnnotation(PDAnnot annot) {
  return objectNamed<PDAnnotRec>(*this, annot, HandleKind::Annotation);
}

const PDAnnotRec Host::State::annotation(PDAnnot annot) {
  if (auto record = findAnnotation(annot)) return *record;
  throw HostError(
      HostErrorCode::BadArgument,
      "Not an annotation of an open document, or one released when its document was saved or "
      "read again.");
}

PDWordFinderRec& Host::State::finder(PDWordFinder handle) {
  const auto bits = HandleBits::of(handle);
  if (bits.table < documentSlots.size() && documentSlots[bits.table] != nullptr) {
    // The handle's table bits pick the document, and that document's finder table checks the rest.
    // Handles of a document closed since then fail at the slot test.
    if (auto* record = documentSlots[bits.table]->finders.find(handle)) return *record;
  }
  throw HostError(HostErrorCode::BadArgument, "Not a word finder of an open document.");
}

ASCallbackRec& Host::State::callback(ASCallback handle) {
  if (auto* record = callbacks.find(handle)) return *record;
  throw HostError(HostErrorCode::BadArgument, "Not a callback created by this host.");
}

AVMenuRec& Host::State::menu(AVMenu handle) {
  if (auto* record = menus.find(handle)) return *record;
  throw HostError(HostErrorCode::BadArgument, "Not a menu of this host.");
}

AVMenuItemRec& Host::State::menuItem(AVMenuItem handle) {
  if (auto* record = menuItems.find(handle)) return *record;
  throw HostError(HostErrorCode::BadArgument, "Not a menu item of this host.");
}

AVToolBarRec& Host::State::toolbar(AVToolBar handle) {
  // Toolbars are matched by address in a linear walk, not by decoding handle bits.
  for (auto& bar : toolbars) {
    if (bar.get() == handle) return *bar;
  }
  throw HostError(HostErrorCode::BadArgument, "Not a toolbar of this host.");
}

AVToolButtonRec& Host::State::button(AVToolButton handle) {
  if (auto* record = buttons.find(handle)) return *record;
  throw HostError(HostErrorCode::BadArgument, "Not a toolbar button of this host.");
}

}  // namespace viewer
