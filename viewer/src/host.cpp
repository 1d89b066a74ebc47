// The Host object: which host is current, and the lookups that turn handles back into records.
#include "viewer/host.h"

#include <exception>

#include "state.h"

namespace viewer {
namespace {

Host::State* current = nullptr;

template <typename Record, typename Handle, typename Select>
Record* findInDocuments(Host::State& state, Handle handle, Select select) {
  if (handle == nullptr) return nullptr;
  for (auto& entry : state.documents) {
    if (Record* record = select(*entry).find(handle)) return record;
  }
  return nullptr;
}

template <typename Handle, typename Member>
DocumentEntry* findDocument(Host::State& state, Handle handle, Member member) {
  if (handle == nullptr) return nullptr;
  for (auto& entry : state.documents) {
    if (&((*entry).*member) == handle) return entry.get();
  }
  return nullptr;
}

}  // namespace

Host::State& currentHost() {
  if (current == nullptr) throw HostError("No host is running.");
  return *current;
}

std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

void DocumentEntry::forgetHandles() {
  objects.clear();
  annotations.clear();
  finders.clear();
  view.geometry.reset();
  view.selected = nullptr;
}

Host::Host() : state_(std::make_unique<State>()) {
  state_->previous = current;
  current = state_.get();
  offerHostTables(*this);
  createStandardToolBars(*state_);
}

Host::~Host() {
  unloadPlugIns();
  if (current == state_.get()) current = state_->previous;
}

int Host::framesPushed() const { return state_->framesPushed; }
int Host::framesPopped() const { return state_->framesPopped; }

int Host::pagesHeld() const {
  int held = 0;
  for (const auto& entry : state_->documents) held += entry->pagesHeld;
  return held;
}

Host::Held Host::held() const {
  Held held{pagesHeld(), static_cast<int>(state_->streams.size()), 0,
            static_cast<int>(state_->texts.size())};
  for (const auto& entry : state_->documents)
    held.wordFinders += static_cast<int>(entry->finders.size());
  return held;
}

const std::vector<std::string>& Host::warnings() const { return state_->warnings; }

// --- handle lookups -----------------------------------------------------------------------------

DocumentEntry& Host::State::document(PDDoc doc) {
  if (auto* entry = findDocument(*this, doc, &DocumentEntry::pd)) return *entry;
  throw HostError("Not an open PDF document.");
}

DocumentEntry& Host::State::document(AVDoc doc) {
  if (auto* entry = findDocument(*this, doc, &DocumentEntry::av)) return *entry;
  throw HostError("Not an open document window.");
}

DocumentEntry& Host::State::document(CosDoc doc) {
  if (auto* entry = findDocument(*this, doc, &DocumentEntry::cos)) return *entry;
  throw HostError("Not the object store of an open document.");
}

AVPageViewRec& Host::State::view(AVPageView handle) {
  if (auto* entry = findDocument(*this, handle, &DocumentEntry::view)) return entry->view;
  throw HostError("Not a page view of an open document.");
}

CosObjRec& Host::State::object(CosObj obj) {
  if (obj == &documentLessNull) return documentLessNull;
  auto* record = findInDocuments<CosObjRec>(
      *this, obj, [](DocumentEntry & entry) -> auto& { return entry.objects; });
  if (record == nullptr) throw HostError("Not a PDF object of an open document.");
  return *record;
}

PDPageRec& Host::State::page(PDPage handle) {
  auto* record = findInDocuments<PDPageRec>(
      *this, handle, [](DocumentEntry & entry) -> auto& { return entry.pages; });
  if (record == nullptr) throw HostError("Not a page acquired from an open document.");
  if (record->released) throw HostError("The page has already been released.");
  return *record;
}

PDAnnotRec* Host::State::findAnnotation(PDAnnot annot) {
  return findInDocuments<PDAnnotRec>(
      *this, annot, [](DocumentEntry & entry) -> auto& { return entry.annotations; });
}

PDAnnotRec& Host::State::annotation(PDAnnot annot) {
  if (auto* record = findAnnotation(annot)) return *record;
  throw HostError("Not an annotation of an open document.");
}

ASCallbackRec& Host::State::callback(ASCallback handle) {
  if (auto* record = callbacks.find(handle)) return *record;
  throw HostError("Not a callback created by this host.");
}

AVMenuRec& Host::State::menu(AVMenu handle) {
  if (auto* record = menus.find(handle)) return *record;
  throw HostError("Not a menu of this host.");
}

AVMenuItemRec& Host::State::menuItem(AVMenuItem handle) {
  if (auto* record = menuItems.find(handle)) return *record;
  throw HostError("Not a menu item of this host.");
}

AVToolBarRec& Host::State::toolbar(AVToolBar handle) {
  for (auto& bar : toolbars) {
    if (bar.get() == handle) return *bar;
  }
  throw HostError("Not a toolbar of this host.");
}

AVToolButtonRec& Host::State::button(AVToolButton handle) {
  if (auto* record = buttons.find(handle)) return *record;
  throw HostError("Not a toolbar button of this host.");
}

}  // namespace viewer
