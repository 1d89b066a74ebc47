// The host's inner state and the records behind the opaque handles of sdk/types.h. Shared by the
// files that implement the tables; nothing here is visible outside the viewer library.
#pragma once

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

// A document-less object (CosNewNull) has neither a document nor an engine object.
struct CosObjRec {
  viewer::DocumentEntry* document;
  engine::ObjHandle object;
};

struct PDDocRec {
  viewer::DocumentEntry* document;
};
struct AVDocRec {
  viewer::DocumentEntry* document;
};
struct CosDocRec {
  viewer::DocumentEntry* document;
};

struct AVPageViewRec {
  viewer::DocumentEntry* document;
  int page = 0;
  int zoom = 100;
  int redraws = 0;
  std::optional<engine::PageGeometry> geometry;  // of `page`, loaded on first need
  engine::ObjHandle selected = nullptr;          // the select tool's annotation on `page`
};

// One per acquire; kept after release so that a second release is recognised as such.
struct PDPageRec {
  viewer::DocumentEntry* document;
  int pageNum;
  bool released;
};

struct PDAnnotRec {
  viewer::DocumentEntry* document;
  engine::ObjHandle object;
};

struct PDWordFinderRec {
  viewer::DocumentEntry* document;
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

// An open document with its handles. The handles are members, so their addresses live exactly
// as long as the document is open.
struct DocumentEntry {
  explicit DocumentEntry(engine::Document opened)
      : document(std::move(opened)),
        pd{this},
        av{this},
        cos{this},
        view{this, 0, 100, 0, std::nullopt} {}
  DocumentEntry(const DocumentEntry&) = delete;
  DocumentEntry& operator=(const DocumentEntry&) = delete;

  // After the engine document was read again (Save As): every object handle handed out so far
  // dies.
  void forgetHandles();

  engine::Document document;
  PDDocRec pd;
  AVDocRec av;
  CosDocRec cos;
  AVPageViewRec view;

  Pool<CosObjRec> objects;
  Pool<PDAnnotRec> annotations;
  Pool<PDPageRec> pages;
  Pool<PDWordFinderRec> finders;
  int pagesHeld = 0;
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

  // Atoms, callbacks, frames.
  std::deque<std::string> atomTexts;  // a deque: the texts handed out never move
  std::unordered_map<std::string, ASAtom> atoms;
  Pool<ASCallbackRec> callbacks;
  int framesPushed = 0;
  int framesPopped = 0;

  // Documents.
  std::vector<std::unique_ptr<DocumentEntry>> documents;
  DocumentEntry* active = nullptr;
  CosObjRec documentLessNull{nullptr, nullptr};
  std::unordered_set<const PDWordRec*> liveWords;
  Pool<ASStmRec> streams;
  Pool<ASTextRec> texts;
  std::vector<std::string> warnings;

  // Page-view handlers.
  std::vector<PageViewHandler> clickHandlers;
  std::vector<PageViewHandler> rightClickHandlers;
  std::vector<PageViewHandler> cursorHandlers;

  // Alerts and the front-end's queued answers.
  std::vector<std::string> alerts;
  std::vector<Confirmation> confirmations;
  std::vector<Dialog> dialogs;
  std::deque<bool> confirmAnswers;
  std::deque<std::optional<std::filesystem::path>> saveAsAnswers;
  std::deque<AVDevPoint> dragEnds;
  DialogFrontEnd* dialogFrontEnd = nullptr;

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

  // --- handle lookups: each raises HostError for a null or unknown handle ---
  DocumentEntry& document(PDDoc doc);
  DocumentEntry& document(AVDoc doc);
  DocumentEntry& document(CosDoc doc);
  AVPageViewRec& view(AVPageView view);
  CosObjRec& object(CosObj obj);
  PDPageRec& page(PDPage page);  // also refuses a released page
  PDAnnotRec& annotation(PDAnnot annot);
  PDAnnotRec* findAnnotation(PDAnnot annot);
  ASCallbackRec& callback(ASCallback callback);
  AVMenuRec& menu(AVMenu menu);
  AVMenuItemRec& menuItem(AVMenuItem item);
  AVToolBarRec& toolbar(AVToolBar bar);
  AVToolButtonRec& button(AVToolButton button);

  // Atoms.
  ASAtom atom(std::string_view text);
  const std::string& atomText(ASAtom atom) const;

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

  // Plug-ins: an exception that escaped plug-in code, reported as that plug-in's failure.
  void reportFailure(ASExtension extension, std::string_view what);
  // Removes every registration, menu, item and button of a plug-in and disarms its callbacks,
  // so that nothing can call into its code once it is gone.
  void forgetExtension(ASExtension extension);
};

namespace viewer {

// The current host; HostError when there is none.
Host::State& currentHost();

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
