// The inside of a Document: its MuPDF context and document, the objects handed out, the word
// cache and the file it was read from.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "context.h"
#include "engine/document.h"
#include "files.h"

namespace engine {

namespace detail {

// The page number the user sees (pages count from 1 for people).
inline std::string pageNumberText(int pageNum) {
  return std::to_string(static_cast<long long>(pageNum) + 1);
}

// Every object handed out as a handle, kept alive until the document is closed or reloaded.
// A handle is the object's own pdf_obj pointer, except for the null object, which MuPDF
// represents by a null pointer and which gets a marker address instead.
class ObjectArena {
 public:
  explicit ObjectArena(fz_context* ctx) : ctx_(ctx) {}
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;
  ~ObjectArena() { clear(); }

  // Takes over the reference of an object just made.
  ObjHandle adopt(pdf_obj* obj);
  // Keeps another reference to an object owned elsewhere.
  ObjHandle share(pdf_obj* obj);
  // The object behind a handle this arena gave out; HostError for any other handle.
  pdf_obj* get(ObjHandle handle) const;
  bool holds(ObjHandle handle) const;
  void clear();

 private:
  fz_context* ctx_;
  std::unordered_set<pdf_obj*> objects_;
};

}  // namespace detail

struct Document::Impl {
  Impl(std::filesystem::path from, detail::ContextPtr fresh, OpenFor purpose);

  std::filesystem::path path;
  OpenFor purpose;
  // The file held open with the lock that tells other sessions it is being edited; closed when
  // another session holds that lock (`openElsewhere`) or the document is only read.
  detail::UniqueFd lock;
  bool openElsewhere = false;
  detail::ContextPtr context;
  detail::DocumentPtr pdf;
  detail::ObjectArena objects;
  int pageCount = 0;
  bool pageCountInvalid = false;  // the page tree claims a negative number of pages
  detail::FileIdentity file;
  std::unordered_map<int, std::vector<Word>> words;
  std::unordered_map<int, PageImage> images;
  // Pages looked up so far: a walk down the page tree per lookup costs more than the marking
  // itself. Filled page by page, never sized from the page count the tree claims.
  std::unordered_map<int, pdf_obj*> pages;
  // The file was saved incrementally and is read again at the next use.
  bool reloadPending = false;
  // Redactions applied since the file was last written; kept across the reload after a save
  // until that save has been a complete rewrite.
  std::vector<RedactionRegion> applied;

  fz_context* ctx() const { return context.get(); }
  pdf_document* doc() const { return pdf.get(); }
  std::string name() const { return path.string(); }

  // Reads the document from `from`, which becomes its path, replacing what was read before;
  // handles given out before are released. `held` is the file already open and locked, when the
  // caller has it (a save just put it in place). Throws HostError naming the file when it cannot
  // be used, and then keeps what it had.
  void load(const std::filesystem::path& from, detail::UniqueFd held = {});
  // The lock of the file that a save just put in place of the document's own.
  void adoptLock(detail::UniqueFd held) { lock = std::move(held); }
  // The page's dictionary; HostError naming the page when it cannot be loaded.
  pdf_obj* page(int pageNum);
  // The page's dictionary, or null when it cannot be loaded.
  pdf_obj* findPage(int pageNum);
};

}  // namespace engine
