// The inside of a Document: its MuPDF context and document, the objects handed out, the word
// cache and the file it was read from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "context.h"
#include "engine/document.h"
#include "engine/page_tiles.h"
#include "files.h"
#include "sdk/host_error.h"

namespace engine {

namespace detail {

// The page number the user sees (pages count from 1 for people).
inline std::string pageNumberText(int pageNum) {
  return std::to_string(static_cast<long long>(pageNum) + 1);
}

// Every object handed out as a handle, kept alive until the document is closed or read again.
// A handle is the object's slot in one flat table and the table's generation, so that turning
// it back into the object is an index, and a handle of an earlier generation (or another
// document) is recognised as such. Slot 0 is MuPDF's null object, a null pointer.
class ObjectTable {
 public:
  explicit ObjectTable(fz_context* ctx);
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  ~ObjectTable() { clear(); }

  // Takes over the reference of an object just made, which is loose: in no other object yet.
  // Inline, with share: every object made or read for a plug-in comes through here.
  ObjHandle adopt(pdf_obj* obj) {
    auto owned = own<ObjectPtr>(ctx_, obj);
    if (obj == PDF_NULL) return handleAt(0);
    append(obj, false);
    owned.release();
    return handleAt(count_ - 1);
  }
  // Keeps another reference to an object owned elsewhere (read from another object or the
  // document), which is therefore not loose.
  ObjHandle share(pdf_obj* obj) {
    if (obj == PDF_NULL) return handleAt(0);
    append(obj, true);
    pdf_keep_obj(ctx_, obj);
    return handleAt(count_ - 1);
  }
  // Whether the object behind a handle of this table was made here and never put into another
  // object (nor made a stream's dictionary or a page's annotation) through its handle, the only
  // handle it can have then: nothing holds it, so nothing put into it can lead back to it.
  bool loose(ObjHandle handle) const {
    const std::size_t slot = slotOf(handle);
    return (chunks_[slot >> kChunkBits]->placed[(slot & (kChunkSize - 1)) / 64] >> (slot % 64) &
            1) == 0;
  }
  // Called before the object behind `handle` (of this table) is put into another object.
  void place(ObjHandle handle) {
    const std::size_t slot = slotOf(handle);
    chunks_[slot >> kChunkBits]->placed[(slot & (kChunkSize - 1)) / 64] |= std::uint64_t{1}
                                                                           << (slot % 64);
  }
  // The object behind a handle of this generation; HostError for any other handle. Both are
  // here, to be inlined: every object a plug-in passes to the host is looked up by them.
  pdf_obj* get(ObjHandle handle) const {
    if (!holds(handle)) refuse();
    return at(slotOf(handle));
  }
  bool holds(ObjHandle handle) const {
    return reinterpret_cast<std::uintptr_t>(handle) >> kSlotBits == generation_ &&
           slotOf(handle) < count_;
  }
  // Drops every object at once and starts a new generation: every handle given out dies.
  void clear();
  std::size_t size() const { return count_ - 1; }

 private:
  static constexpr std::uint64_t kSlotBits = 32;
  static std::size_t slotOf(ObjHandle handle) {
    return reinterpret_cast<std::uintptr_t>(handle) & ((std::uint64_t{1} << kSlotBits) - 1);
  }
  [[noreturn]] static void refuse();
  ObjHandle handleAt(std::size_t slot) const {
    return reinterpret_cast<ObjHandle>(generation_ << kSlotBits | slot);
  }

  fz_context* ctx_;
  std::uint64_t generation_;
  // In chunks of a fixed size: a long session hands out millions of handles, and a vector would
  // copy them all (and hold them twice) each time it grew; a slot is found by a shift and a mask.
  static constexpr std::size_t kChunkBits = 12;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  struct Chunk {
    pdf_obj* objects[kChunkSize];
    std::uint64_t placed[kChunkSize / 64];  // a bit for each slot: not loose
  };
  pdf_obj*& at(std::size_t slot) const {
    return chunks_[slot >> kChunkBits]->objects[slot & (kChunkSize - 1)];
  }
  void append(pdf_obj* obj, bool placed) {
    if ((count_ & (kChunkSize - 1)) == 0) addChunk();
    at(count_) = obj;
    std::uint64_t& bits = chunks_[count_ >> kChunkBits]->placed[(count_ & (kChunkSize - 1)) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (count_ % 64);
    bits = placed ? bits | bit : bits & ~bit;
    ++count_;
  }
  void addChunk();
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t count_ = 0;  // slots in use, slot 0 (null) included
};

// The pages in order, found by walking down the page tree only as far as the pages asked for:
// the first page is found without reading the rest of the tree, and no page needs a walk of its
// own (on a flat tree each walk goes along every page before it). A page is taken from the walk
// only where MuPDF's own lookup, which trusts the counts the tree claims, finds the same page;
// once the walk meets what it cannot follow (a count that lies, a cycle, a node that cannot be
// read) the pages it has not reached are looked up by MuPDF page by page.
class PageMap {
 public:
  explicit PageMap(fz_context* ctx) : ctx_(ctx) {}
  PageMap(const PageMap&) = delete;
  PageMap& operator=(const PageMap&) = delete;
  ~PageMap() { clear(); }

  // Starts again on the tree of `doc`, which claims `count` pages; nothing is read yet.
  void reset(pdf_document* doc, int count);
  // The page's object as the tree refers to it; null when there is no such page or it is no
  // dictionary.
  pdf_obj* find(int pageNum);
  // Forgets the tree and drops every object kept.
  void clear();

 private:
  // A node of the tree on the way down to the page found last.
  struct Level {
    pdf_obj* node;            // kept while on the way
    pdf_obj* resolved;        // what it refers to
    int count;                // the pages it claims
    int kids;                 // the length of its Kids
    int next;                 // the kid to visit next
    std::size_t pagesBefore;  // pages found before it
  };
  // Walks on until `pageNum` pages are found, or the tree ends or cannot be followed.
  void walkTo(std::size_t pageNum);
  void stopWalking();
  pdf_obj* lookUp(int pageNum);

  fz_context* ctx_;
  pdf_document* doc_ = nullptr;
  int count_ = 0;
  bool walking_ = false;
  std::vector<Level> path_;
  std::size_t visits_ = 0;
  std::vector<pdf_obj*> found_;                 // the pages walked to, in order, each kept
  std::unordered_map<int, pdf_obj*> lookedUp_;  // the pages MuPDF looked up, each kept
};

// Where a page's content draws an image.
struct ImageArea {
  Rect area;   // in user space
  double dpi;  // the image's pixels per inch as it is drawn there
};

// The quarter turn a display transform applies, clockwise; -1 for any other transform.
int turnOf(const fz_matrix& toDisplay);
// The transform that shows `box` turned by `turn` at the user unit of MuPDF's own transform.
fz_matrix displayTransform(const fz_rect& box, const fz_matrix& mupdfTransform, int turn);

using PixmapPtr = Owned<fz_pixmap, fz_drop_pixmap>;

// What of a page is drawn: its content alone (what a scanner saw), or the content with the
// appearances of the annotations a viewer shows.
enum class PageLayers { Content, ContentAndAnnotations };

// A page drawn as it is shown (`shown`: its geometry, turn and all), `scale` pixels a point, with
// a white border `margin` pixels wide all round. `pixels` is where the pixmap lies in device
// space: the shown page's top-left corner is at the origin, so the border lies at negative
// coordinates.
struct DrawnPage {
  PixmapPtr pixmap;
  fz_irect pixels;
};
// How a loaded page is drawn as it is shown: the transform from MuPDF's page space to pixels,
// and the pixels the page covers with a border `margin` pixels wide.
struct ShownTransform {
  fz_matrix transform;
  fz_irect pixels;
};
ShownTransform shownTransform(fz_context* ctx, pdf_page* loaded, const PageGeometry& shown,
                              double scale, int margin, const std::string& what);
// Throws HostError starting with `what` when MuPDF fails or the pixmap would hold more than
// `mostPixels` pixels.
DrawnPage drawShownPage(fz_context* ctx, pdf_document* doc, int pageNum, const PageGeometry& shown,
                        double scale, int margin, fz_colorspace* colorspace, PageLayers layers,
                        const std::string& what, double mostPixels);

using DisplayListPtr = Owned<fz_display_list, fz_drop_display_list>;

// The page last cut into tiles, kept to draw again only where its annotations changed
// (page_tiles.cpp).
struct TiledDrawing {
  PageTiles tiles;
  // The page's own entries (its content, resources, boxes) as a digest: when they change, or
  // the engine itself changed the content (`stale`), the whole page is drawn again.
  std::uint64_t pageDigest = 0;
  bool stale = false;
  std::vector<AnnotationFootprint> annotations;
  fz_matrix transform{};
  fz_irect pixels{};
  DisplayListPtr content;  // the page's content, run again for each region
  PixmapPtr pixmap;        // the whole page, RGB
};

}  // namespace detail

struct Document::Impl {
  Impl(std::filesystem::path from, detail::ContextPtr fresh, OpenFor purpose, History history);

  std::filesystem::path path;
  OpenFor purpose;
  History history;  // for marking: whether each read of the file starts a history for undo
  // The file held open with the lock that tells other sessions it is being edited; closed when
  // another session holds that lock (`openElsewhere`) or the document is only read.
  detail::UniqueFd lock;
  bool openElsewhere = false;
  detail::ContextPtr context;
  detail::DocumentPtr pdf;
  detail::ObjectTable objects;
  int pageCount = 0;
  bool pageCountInvalid = false;  // the page tree claims a negative number of pages
  detail::FileIdentity file;
  std::unordered_map<int, std::vector<Word>> words;
  // Where each page's content draws images, found with its words and forgotten with them.
  std::unordered_map<int, std::vector<detail::ImageArea>> imageAreas;
  // What recognition read on a page, kept while its content stays (reloads after saves too).
  std::unordered_map<int, std::vector<Word>> recognised;
  std::unordered_map<int, PageImage> images;
  std::optional<detail::TiledDrawing> tiled;
  detail::PageMap pages;
  // Each page's geometry as worked out last, with the revision of the boxes it was worked out
  // at. Any change that could move a page's boxes starts a new revision (boxesMayChange): a box,
  // turn, user unit or parent put into any dictionary, an array inside the document changed, a
  // redaction or text layer, a step undone or redone, the file read again.
  std::unordered_map<int, std::pair<std::uint64_t, PageGeometry>> geometries;
  std::uint64_t boxesRevision = 0;
  // The file was saved incrementally and is read again at the next use.
  bool reloadPending = false;
  // Redactions applied since the file was last written; kept across the reload after a save
  // until that save has been a complete rewrite. Only those of steps not taken back.
  std::vector<RedactionRegion> applied;
  // The same by the step that applied them: its place in the history (1 for the first step), 0
  // for those applied before the history began. Those of the open step wait in `appliedNow`.
  std::vector<std::pair<int, std::vector<RedactionRegion>>> appliedBySteps;
  std::vector<RedactionRegion> appliedNow;
  // A MuPDF operation is open: the changes since the last step was closed (history.cpp).
  bool stepOpen = false;
  // Where the history stood when the open step began: {position, steps}.
  std::pair<int, int> placeAtOpen{0, 0};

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
  // Called before every change: opens a step when none is open and a history is kept. Inline:
  // every change asks, and nearly always a step is open already or no history is kept.
  void changing() {
    if (!stepOpen && doc()->journal != nullptr) beginStep();
  }
  void beginStep();
  void boxesMayChange() { ++boxesRevision; }
  // Regions the open step applied.
  void noteApplied(const std::vector<RedactionRegion>& regions);
  // After a complete rewrite nothing counts as applied any more.
  void forgetApplied();
  // The engine itself changed what the page's content draws: its tiles are drawn anew.
  void contentRedrawn(int pageNum) {
    if (tiled && tiled->tiles.pageNum == pageNum) tiled.reset();
  }
  // After an undo or redo: handles released, what was read of the pages forgotten.
  void afterHistoryMove();
  // The page's dictionary; HostError naming the page when it cannot be loaded.
  pdf_obj* page(int pageNum);
  // The page's dictionary, or null when it cannot be loaded.
  pdf_obj* findPage(int pageNum);
};

inline Document::Impl& Document::self() const {
  if (!impl_) throw HostError(HostErrorCode::BadArgument, "The document has been closed.");
  if (impl_->reloadPending) impl_->load(impl_->path);
  return *impl_;
}

}  // namespace engine
