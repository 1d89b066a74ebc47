// The host's inner state and the records behind the opaque handles of sdk/types.h. Shared by the
// files that implement the tables; nothing here is visible outside the viewer library.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/document.h"
#include "handles.h"
#include "pool.h"
#include "sdk/host_error.h"
#include "viewer/dialogs.h"
#include "viewer/host.h"

namespace viewer {
struct DocumentEntry;
}

// --- records behind the handles (their names are declared by sdk/types.h) ---------------------

struct ASCallbackRec {
  ASExtension extension;
  ASProc proc;  // null once the plug-in that made it has been dropped or unloaded
};

// What an object or annotation handle stands for: the document and the engine's handle. Made on
// the spot from the handle's bits; nothing is kept per handle besides the engine's slot. A
// document-less object (CosNewNull) has neither a document nor an engine object.
struct CosObjRec {
  viewer::DocumentEntry* document;
  engine::ObjHandle object;
};

struct PDAnnotRec {
  viewer::DocumentEntry* document;
  engine::ObjHandle object;
};

struct AVPageViewRec {
  viewer::DocumentEntry* document;
  int page = 0;
  int zoom = 100;
  int redraws = 0;
  std::optional<engine::PageGeometry> geometry;  // of `page`, loaded on first need
  engine::ObjHandle selected = nullptr;          // the select tool's annotation on `page`
};

// One per acquire, freed by the release; a second release finds its slot freed (or used again
// under another generation) and is refused.
struct PDPageRec {
  viewer::DocumentEntry* document = nullptr;
  int pageNum = 0;
};

struct PDWordFinderRec {
  viewer::DocumentEntry* document = nullptr;
};

// Lives on the stack of the enumeration that hands it out.
struct PDWordRec {
  const engine::Word* word;
};

struct ASStmRec {
  std::string bytes;
};

struct ASTextRec {
  std::string bytes;  // in the host encoding
};

// A procedure the plug-in set on a menu item or button, with its client data.
struct PlugInProcedure {
  ASCallback callback = nullptr;
  void* data = nullptr;
};

struct AVMenuItemRec {
  std::string title;
  std::string name;
  ASExtension extension;
  PlugInProcedure execute;
  PlugInProcedure computeEnabled;
};

struct AVMenuRec {
  std::string title;
  std::string name;
  ASExtension extension;
  std::vector<AVMenuItemRec*> items;
};

struct AVMenubarRec {
  std::vector<AVMenuRec*> menus;
};

struct AVToolButtonRec {
  ASAtom name;
  PlugInProcedure execute;
  std::string helpText;
};

struct AVToolBarRec {
  std::string name;
  std::string title;
  std::vector<AVToolButtonRec*> buttons;
};

namespace viewer {

// The handle of an engine object of the document in one slot: the engine's handle with the kind
// and the slot put above it, so that nothing is allocated or looked up to make one.
template <typename Handle, HandleKind kKind>
class ObjectHandles {
 public:
  explicit ObjectHandles(std::uint32_t slot) : slot_(slot) {}
  Handle make(DocumentEntry* /*document*/, engine::ObjHandle object) const {
    return HandleBits{kKind, slot_, reinterpret_cast<std::uintptr_t>(object)}.template as<Handle>();
  }

 private:
  std::uint32_t slot_;
};

// An open document with its handles. Its slot (in the host's table of open documents) and a
// generation of its own are in every handle it gives out, so that a handle of a document closed
// since is refused even when another document took its slot.
struct DocumentEntry {
  DocumentEntry(engine::Document opened, std::uint32_t slot);
  DocumentEntry(const DocumentEntry&) = delete;
  DocumentEntry& operator=(const DocumentEntry&) = delete;

  // After the engine document was read again (Save As): every object handle handed out so far
  // dies.
  void forgetHandles();

  engine::Document document;
  std::uint32_t slot;
  std::uint32_t generation;
  PDDoc pd;
  AVDoc av;
  CosDoc cos;
  AVPageView viewHandle;
  AVPageViewRec view;

  ObjectHandles<CosObj, HandleKind::Object> objects;
  ObjectHandles<PDAnnot, HandleKind::Annotation> annotations;
  HandleTable<PDPageRec, PDPage, HandleKind::Page> pages;
  HandleTable<PDWordFinderRec, PDWordFinder, HandleKind::WordFinder> finders;
};

struct PageViewHandler {
  ASCallback callback;
  void* data;
};

struct LoadedPlugIn {
  std::string name;
  std::string extensionName;
  ASExtension extension;
  void* module;  // dlopen handle; null for a plug-in linked into the process
  ASCallback unload;
};

}  // namespace viewer

struct viewer::Host::State {
  State* previous = nullptr;  // the host that was current before this one

  // Table registry.
  struct Offer {
    ASVersion version;
    HFT table;
  };
  std::map<std::string, Offer, std::less<>> offers;
  std::vector<TableRequest> requests;

  // Atoms, callbacks, frames. Each atom has its text and its engine key, made once, so that a
  // key passed as an atom goes to the engine as a name and not as text.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::deque<std::string> atomTexts;  // a deque: the texts handed out never move
  std::vector<engine::Key> atomKeys;
  std::unordered_map<std::string, ASAtom, TextHash, std::equal_to<>> atoms;
  HandleTable<ASCallbackRec, ASCallback, HandleKind::Callback> callbacks;
  int framesPushed = 0;
  int framesPopped = 0;

  // Documents, in the order they were opened, and by slot (slot 0 is the host's own tables).
  std::vector<std::unique_ptr<DocumentEntry>> documents;
  std::vector<DocumentEntry*> documentSlots = std::vector<DocumentEntry*>(HandleBits::kTables);
  DocumentEntry* active = nullptr;
  std::unordered_set<const PDWordRec*> liveWords;
  HandleTable<ASStmRec, ASStm, HandleKind::Stream> streams;
  HandleTable<ASTextRec, ASText, HandleKind::Text> texts;
  std::vector<std::string> warnings;

  // Page-view handlers.
  std::vector<PageViewHandler> clickHandlers;
  std::vector<PageViewHandler> rightClickHandlers;
  std::vector<PageViewHandler> cursorHandlers;
  // Told after an undo or redo changed a document.
  std::vector<PageViewHandler> undoRedoHandlers;
  // How deep the user's gestures are nested (undo.cpp).
  int gestureDepth = 0;

  // Alerts and the front-end's queued answers.
  std::vector<std::string> alerts;
  std::vector<Confirmation> confirmations;
  std::vector<Dialog> dialogs;
  // The notes of saves after applied redactions whose written file failed its check or could not
  // be checked.
  std::vector<std::string> failedRedactionChecks;
  std::deque<bool> confirmAnswers;
  std::deque<std::optional<std::filesystem::path>> saveAsAnswers;
  std::deque<AVDevPoint> dragEnds;
  DialogFrontEnd* dialogFrontEnd = nullptr;

  // Where the user works: the page point of the click being handled, so that the words service
  // reads a scanned page where the click is.
  struct WorkingAt {
    DocumentEntry* document;
    int page;
    engine::Point at;
  };
  std::optional<WorkingAt> workingAt;
  // Why recognition failed, each told once; a language whose data is missing is not tried again.
  std::unordered_set<std::string> recognitionFailures;
  bool recognitionUnavailable = false;

  // Menus and toolbars.
  AVMenubarRec menubar;
  Pool<AVMenuRec> menus;
  Pool<AVMenuItemRec> menuItems;
  std::vector<std::unique_ptr<AVToolBarRec>> toolbars;
  Pool<AVToolButtonRec> buttons;

  // Plug-ins.
  std::vector<LoadedPlugIn> plugIns;
  ASExtension nextExtension = 1;
  std::unordered_map<ASExtension, std::string> extensionNames;

  // --- handle lookups: each raises HostError for a null, unknown or stale handle ---
  DocumentEntry& document(PDDoc doc);
  DocumentEntry& document(AVDoc doc);
  DocumentEntry& document(CosDoc doc) {
    const auto bits = viewer::HandleBits::of(doc);
    if (bits.kind == viewer::HandleKind::CosDoc && bits.table < documentSlots.size()) {
      viewer::DocumentEntry* const entry = documentSlots[bits.table];
      if (entry != nullptr && bits.low == viewer::HandleBits::lowOf(entry->generation, 0)) {
        return *entry;
      }
    }
    notACosDoc();
  }
  [[noreturn]] static void notACosDoc();
  AVPageViewRec& view(AVPageView view);
  // Object and annotation records are made from the handle; `auto& record = object(obj)` holds
  // the copy for as long as the reference lives.
  const CosObjRec object(CosObj obj);
  // The same for a handle that is handed straight to the engine, which checks that it is one of
  // the document as it is read now (so that it is not checked twice). Inline: every object a
  // plug-in passes in comes through here.
  CosObjRec objectForEngine(CosObj obj) const {
    const auto bits = viewer::HandleBits::of(obj);
    if (bits.kind == viewer::HandleKind::Object && bits.table < documentSlots.size()) {
      if (viewer::DocumentEntry* const entry = documentSlots[bits.table]) {
        return {entry, reinterpret_cast<engine::ObjHandle>(static_cast<std::uintptr_t>(bits.low))};
      }
      if (bits.table == 0 && bits.low == 0) return {nullptr, nullptr};  // documentLessNull()
    }
    notAnObject();
  }
  PDPageRec& page(PDPage page);  // also refuses a released page
  const PDAnnotRec annotation(PDAnnot annot);
  std::optional<PDAnnotRec> findAnnotation(PDAnnot annot);
  PDWordFinderRec& finder(PDWordFinder finder);
  ASCallbackRec& callback(ASCallback callback);
  // The handle CosNewNull gives: an object of no document.
  static CosObj documentLessNull();

  // Opens a slot for the document; HostError when every slot is taken.
  DocumentEntry& addDocument(engine::Document opened);
  AVMenuRec& menu(AVMenu menu);
  AVMenuItemRec& menuItem(AVMenuItem item);
  AVToolBarRec& toolbar(AVToolBar bar);
  AVToolButtonRec& button(AVToolButton button);

  // Atoms.
  ASAtom atom(std::string_view text);
  const std::string& atomText(ASAtom atom) const;
  engine::Key atomKey(ASAtom atom) const {
    if (atom >= atomKeys.size()) notAnAtom();
    return atomKeys[atom];
  }
  [[noreturn]] static void notAnAtom();
  [[noreturn]] static void notAnObject();

  // A note alert, recorded for the front-end.
  void alert(std::string text);
  // A line of the host's own: shown by the front-end as an alert is, not one of the plug-in's.
  void note(std::string text);

  // Documents. A save that follows applied redactions is a complete rewrite, read back and
  // checked region by region; the outcome is one note.
  void saveDocument(DocumentEntry& entry);
  void saveDocumentAs(DocumentEntry& entry, const std::filesystem::path& target);
  void verifyRedactions(const std::vector<engine::RedactionRegion>& regions,
                        const std::filesystem::path& written);

  // Undo: closes every document's open step, so that what one gesture changed is one step.
  void closeChangeSteps();
  // Moves the document back or forward in its history and tells the plug-ins.
  bool moveInHistory(DocumentEntry& entry, bool back);

  // Plug-ins: an exception that escaped plug-in code, reported as that plug-in's failure.
  void reportFailure(ASExtension extension, std::string_view what);
  // Removes every registration, menu, item and button of a plug-in and disarms its callbacks,
  // so that nothing can call into its code once it is gone.
  void forgetExtension(ASExtension extension);
};

namespace viewer {

namespace detail {
// The host whose tables a plug-in calls; null when none is running.
extern Host::State* currentState;
[[noreturn]] void noHost();
}  // namespace detail

// The current host; HostError when there is none.
inline Host::State& currentHost() {
  if (detail::currentState == nullptr) detail::noHost();
  return *detail::currentState;
}
// The current host; null when there is none.
inline Host::State* currentHostIfAny() noexcept { return detail::currentState; }

// One gesture of the user (a click, a menu item, a key or a press in a window): when the
// outermost ends, whatever it changed in each document is closed as one step for undo. Without
// a host it does nothing.
class GestureScope {
 public:
  explicit GestureScope(Host::State* state) : state_(state) {
    if (state_ != nullptr) ++state_->gestureDepth;
  }
  ~GestureScope() {
    if (state_ != nullptr && --state_->gestureDepth == 0) state_->closeChangeSteps();
  }
  GestureScope(const GestureScope&) = delete;
  GestureScope& operator=(const GestureScope&) = delete;

 private:
  Host::State* state_;
};

// Set-up of a new host: its own tables in the registry, the toolbars every host has.
void offerHostTables(Host& host);
void createStandardToolBars(Host::State& state);

// Table entries that two tables share.
HFT extensionMgrGetHFT(ASAtom name, ASVersion version);
ASVersion hftGetVersion(HFT table);

// The text of whatever escaped plug-in code.
std::string describeCurrentException();

// Calls the plug-in procedure behind `callback`, cast back to `Proc`. An exception escaping it is
// reported as the plug-in's failure and `fallback` answered; a disarmed callback answers
// `fallback` without a call.
template <typename Proc, typename Result, typename... Args>
Result callPlugIn(Host::State& state, const ASCallbackRec& callback, Result fallback,
                  Args... args) {
  if (callback.proc == nullptr) return fallback;
  try {
    return reinterpret_cast<Proc>(callback.proc)(args...);
  } catch (...) {
    state.reportFailure(callback.extension, describeCurrentException());
  }
  return fallback;
}

template <typename Proc, typename... Args>
void callPlugInProc(Host::State& state, const ASCallbackRec& callback, Args... args) {
  if (callback.proc == nullptr) return;
  try {
    reinterpret_cast<Proc>(callback.proc)(args...);
  } catch (...) {
    state.reportFailure(callback.extension, describeCurrentException());
  }
}

}  // namespace viewer
