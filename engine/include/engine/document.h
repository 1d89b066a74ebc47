// A PDF document on MuPDF. Every MuPDF error surfaces as HostError; nothing of MuPDF is visible
// here. Coordinates are PDF user space unless a name says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/page_tiles.h"

namespace engine {

// A PDF object owned by its document. A handle is a number, not an address: a slot in the
// document's table of the objects it handed out, and the generation of that table. The document
// keeps every object it hands out alive until it is closed or read again; then the table is
// emptied in one go and every handle given out before is stale: using one raises HostError.
// A handle uses the low kObjHandleBits bits only.
using ObjHandle = struct EngineObj*;
inline constexpr int kObjHandleBits = 52;

// A name made once and kept for the process, for keys passed again and again.
using Key = const struct EngineKey*;
// The key for `name`; HostError for a name with a zero byte. The same text gives the same key.
Key key(std::string_view name);

enum class ObjType { Null, Integer, Real, Boolean, Name, String, Array, Dict, Stream };

struct Word {
  std::string text;  // Windows-1252
  std::vector<Quad> quads;
  // Set for a word read by text recognition: Tesseract's confidence in it, 0 to 100.
  std::optional<double> confidence;
};

struct GreyImage;

// A page drawn as a PNG image.
struct PageImage {
  int scalePercent = 0;
  int width = 0;  // pixels
  int height = 0;
  std::string png;
};

// How an applied redaction region looks: its fill and the text centred on it (empty: none).
struct RedactionLook {
  double red = 0, green = 0, blue = 0;
  std::string overlayText;  // Windows-1252
  // A region checked after the fact, whose fill is not known: whatever single colour covers it
  // counts as its fill.
  bool anyFill = false;
};

// One region of an applied (or pending) redaction, in user space.
struct RedactionRegion {
  int pageNum = 0;
  Rect rect;
  RedactionLook look;
};

// Something found inside a region: what it is ("text", "path", "image pixels", "annotation",
// "form field", "revisions") and a short description naming it.
struct RedactionFinding {
  int pageNum = 0;
  Rect region;
  std::string kind;
  std::string detail;
};

// A file locked by an owner password only opens without asking; marking it also needs its
// permission to add annotations. A document opened for marking locks its file for as long as it
// is open, so that another session that opens it can only read it and save it under another name.
// Reading needs no permission and takes or heeds no lock.
enum class OpenFor { Marking, Reading };

// Whether a document opened for marking keeps the history of its changes for undo. Keeping it
// costs a copy of every object a step changes (a page with all its annotations, for each mark):
// a caller that can never ask for an undo, such as a script without one, opens without it.
enum class History { Kept, NotKept };

// Why a Save As copy cannot be the document's original bytes followed by an update of what
// changed, and is written out whole instead: every earlier revision, and with it every
// signature, is then gone from the copy.
enum class RewriteReason {
  // MuPDF rebuilt the file's structure to open it: its bytes are no sound base for an update.
  Repaired,
  // The file's structure takes no appended update (both kinds of cross-reference in one file).
  CannotAppend,
  // Another program changed the file in place after it was read: the bytes read are gone.
  FileChanged,
  // Redactions were applied: nothing they removed may survive in an earlier revision or an
  // object nothing refers to, so the file is written whole and garbage-collected.
  RedactionsApplied,
};

// Why, in words for the user: "<reason>" completes "the copy is a complete rewrite because ...".
std::string_view describe(RewriteReason reason);

// What Save As wrote.
struct SavedCopy {
  // Set when the copy was written out whole rather than as the original bytes and an update.
  std::optional<RewriteReason> rewritten;
  // The signatures the document carried (signed signature fields).
  int signatures = 0;
};

// A signed signature field as the file stores it.
struct Signature {
  std::string field;  // the field's full name, UTF-8
  // Where the signed bytes end, when the signature's /ByteRange is [0 a b c] with both ranges in
  // order and inside the file.
  std::optional<std::int64_t> signedEnd;
  // The signed revision is there as it was signed: the byte range runs from the file's start to
  // the end of a revision (its "%%EOF"), leaving out only the signature's own /Contents string.
  bool revisionIntact = false;
};

class Document {
 public:
  static constexpr int kMaxScalePercent = 6400 * 4;
  // A page drawn at the largest zoom a user can pick is about 50,000 pixels on a side; anything
  // bigger would take gigabytes.
  static constexpr double kMaxImagePixels = 120e6;

  // Throws HostError with a one-line message naming the file when it is missing, unreadable,
  // not a PDF, damaged beyond repair, needs a password to open or, to be marked, does not
  // permit adding annotations. Nothing is written. Saving keeps a file's encryption.
  static Document open(const std::filesystem::path& path, OpenFor purpose = OpenFor::Marking,
                       History history = History::Kept);
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  const std::filesystem::path& path() const;
  // MuPDF had to rebuild the cross-reference table to open the file.
  bool wasRepaired() const;
  // Another session has the file open for editing: this one may read it and Save As, not Save.
  bool openElsewhere() const;

  // What the page tree claims; never size anything from it. 0 when the claim is negative.
  int pageCount() const;
  // The page tree claims a negative number of pages: the file is damaged.
  bool pageCountInvalid() const;
  // The page's own dictionary, or null when the page cannot be loaded.
  ObjHandle pageObject(int pageNum);
  PageGeometry pageGeometry(int pageNum);
  // `pageGeometry(pageNum).turn` alone, without reading the page's boxes.
  int pageTurn(int pageNum);

  // Objects. New objects are direct unless said otherwise.
  ObjHandle newNull();
  ObjHandle newInteger(std::int32_t value);
  ObjHandle newReal(double value);
  ObjHandle newBoolean(bool value);
  ObjHandle newName(std::string_view name);
  ObjHandle newName(Key name);
  ObjHandle newString(std::span<const char> bytes);
  ObjHandle newArray(int capacity);
  ObjHandle newDict(int capacity);
  // A new indirect stream with `dict` (a new direct dictionary, or a null object for an empty
  // one) as its dictionary and `data` stored as given: no filter, now or when saved. A filter the
  // dictionary names is dropped, or the stream refused (for a caller that asked for its data to
  // be encoded, which the engine never does).
  enum class NamedFilter { Drop, Refuse };
  ObjHandle newStream(ObjHandle dict, std::span<const char> data,
                      NamedFilter filter = NamedFilter::Drop);

  // A handle of this document as it is read now (not stale, not another document's).
  bool owns(ObjHandle obj);
  // The objects handed out and kept alive since the document was last read.
  std::size_t objectsHeld() const;
  // The two handles name the same object.
  bool sameObject(ObjHandle a, ObjHandle b);

  ObjType type(ObjHandle obj);
  void dictPut(ObjHandle dict, Key key, ObjHandle value);
  void dictPut(ObjHandle dict, std::string_view key, ObjHandle value);
  // Puts a new string of these bytes, made and put in one step.
  void dictPutString(ObjHandle dict, Key key, std::span<const char> bytes);
  // A null object when absent.
  ObjHandle dictGet(ObjHandle dict, Key key);
  ObjHandle dictGet(ObjHandle dict, std::string_view key);
  bool dictKnown(ObjHandle dict, Key key);
  bool dictKnown(ObjHandle dict, std::string_view key);
  // Replaces the element at `index`, or appends when `index` is the length.
  void arrayPut(ObjHandle array, int index, ObjHandle value);
  int arrayLength(ObjHandle array);
  // A null object outside the array.
  ObjHandle arrayGet(ObjHandle array, int index);
  std::string nameValue(ObjHandle name);
  std::string stringValue(ObjHandle str);   // raw bytes
  std::int32_t intValue(ObjHandle number);  // a real number is rounded
  double realValue(ObjHandle number);
  bool boolValue(ObjHandle boolean);
  // The decoded data of a stream.
  std::string streamData(ObjHandle stream);

  // Annotations. A created annotation is an indirect dictionary {Type Annot, Subtype, Rect, P}
  // not yet in any page's list, with room for the entries a mark holds.
  ObjHandle createAnnotation(int pageNum, std::string_view subtype, const Rect& rect);
  ObjHandle createAnnotation(int pageNum, Key subtype, const Rect& rect);
  // An annotation dictionary that still lives in this document.
  bool isAnnotation(ObjHandle annot);
  int annotationCount(int pageNum);
  ObjHandle annotationAt(int pageNum, int index);
  // `after` -2 appends; -1 inserts first; otherwise inserts after that index.
  void addAnnotation(int pageNum, int after, ObjHandle annot);
  void removeAnnotation(int pageNum, int index);
  Rect annotationRect(ObjHandle annot);
  // Moves the annotation by (dx, dy): its rectangle and whatever points it has besides
  // (QuadPoints, CL, L, Vertices). Its appearance follows the rectangle.
  void moveAnnotation(ObjHandle annot, double dx, double dy);
  // The page (0-based) a link annotation leads to in this document, by its /Dest or its GoTo
  // action, named destinations resolved; none for another kind of annotation, a link that
  // leaves the document and a destination that names no page of it.
  std::optional<int> linkTarget(ObjHandle annot);

  // Redaction. A Redact annotation with the quads, `IC` (the look's fill), `OverlayText` and `F` 4,
  // appended after the page's last annotation. A quad that is one of the page's word quads (a
  // word mark) is taken as wordMarkQuads gives it.
  ObjHandle createRedaction(int pageNum, std::span<const Quad> quads, const RedactionLook& look);
  // The quads with each one that is a word quad of the page brought in, across its line, to the
  // ink of the glyphs standing in it, so that the mark takes nothing of the lines above and
  // below; a word without ink (the invisible text of an OCR layer, a recognised word) is grown
  // to the ink the page draws around it, short of the other words.
  std::vector<Quad> wordMarkQuads(int pageNum, std::span<const Quad> quads);
  // Removes everything under the given Redact annotations, in the page content and inside the
  // form XObjects it draws, by the rules the check follows too: glyphs whose ink lies partly
  // under a region, image pixels under it (an image wholly inside goes; one partly under keeps
  // the rest, its colour space, depth and soft mask), the parts of paths inside it (paths are
  // cut at its edges), every annotation whose rectangle meets it (kept only as its kind, place
  // and name, and out of the structure tree) and every form field with a widget there, the
  // words structure elements and marked content keep about what went, and the page's thumbnail.
  // Then paints each region's fill and overlay text and removes the Redact annotations. Marks
  // that are not Redact annotations are left where they are. Answers the regions applied (none
  // when no mark was a Redact annotation).
  std::vector<RedactionRegion> applyRedactions(std::span<const ObjHandle> marks);
  // Redactions were applied since the document was last written: the next save must be a
  // complete, garbage-collected rewrite, and the regions wait for it to be checked.
  const std::vector<RedactionRegion>& appliedRedactions() const;
  // What lies inside each region, by the rules the apply follows: text (of hidden layers and of
  // size 0 too), paths, tiling patterns, image and mask pixels other than the region's fill,
  // stencil pixels, annotations (also those only the structure tree holds), form fields and the
  // page's thumbnail; and, with `applied`, more than one revision in the file. With `applied`
  // false the regions are still marked: the Redact annotations themselves are not findings.
  std::vector<RedactionFinding> inspectRegions(std::span<const RedactionRegion> regions,
                                               bool applied);
  // The regions of the document's pending Redact annotations, with their look.
  std::vector<RedactionRegion> markedRegions();

  // The page as a viewer shows it (its rotation applied) with the appearances of its visible
  // annotations, drawn at `scalePercent` (100: one pixel per point). One image per page is kept
  // until pageContentsChanged(pageNum) or a draw at another scale.
  const PageImage& pageImage(int pageNum, int scalePercent);
  // The same drawing cut into tiles (engine/page_tiles.h), kept for one page: drawn again only
  // where the page's annotations changed since the last call, unless the engine changed the
  // page's content, the page's own entries changed or another page or scale is asked for.
  const PageTiles& pageTiles(int pageNum, int scalePercent);
  // The largest scale at which the page's image has at most `mostPixels` pixels (and at most
  // kMaxImagePixels, the most pageImage draws).
  int largestImageScale(int pageNum, double mostPixels);

  // Words of the page content in reading order, computed once and kept until
  // pageContentsChanged(pageNum), which also forgets the page's image. Once the page was
  // recognised (keepRecognisedWords), the recognised words that no word of the text covers
  // follow the text's words: a word the page has as text never comes twice.
  const std::vector<Word>& words(int pageNum);
  void pageContentsChanged(int pageNum);

  // Scanned pages. Recognition may find words the page's text lacks when the page was not
  // recognised yet and its content draws an image: at `at`, an image there with no word of the
  // text within reach of the point; without a point, an image covering a quarter of the page or
  // more with no word of the text on it.
  bool needsRecognition(int pageNum, std::optional<Point> at = std::nullopt);
  // The page's content (never its annotations) drawn grey as it is shown, turned and cropped,
  // at `dpi`, or less for a page too large to draw at that. With `dpi` 0, at what suits
  // recognition: a scan at its own resolution (at most 600 dpi; marked `scanned`, so that
  // recognition clears its specks of dust before it enlarges a coarse one), any other page at
  // 300 dpi.
  GreyImage drawForRecognition(int pageNum, int dpi = 0);
  // Keeps what recognition read on the page (see recognition.h) for as long as the page's
  // content stays as it is: marks added or removed keep it, redactions applied there forget it.
  void keepRecognisedWords(int pageNum, std::vector<Word> recognised);
  bool recognised(int pageNum);
  // Appends the words to the page's content as invisible text (render mode 3) in Helvetica, each
  // stretched over its quad, so that readers find, select and copy them; the content before is
  // kept as it was, in a saved graphics state.
  void addTextLayer(int pageNum, std::span<const Word> words);

  // Appends an incremental update to the document's own file. The old bytes stay as they were;
  // an interrupted save leaves the file as it was, and the file keeps its owner, group, mode and
  // extended attributes. After applied redactions the file is rewritten complete and
  // garbage-collected in the same safe way, so no earlier revision or unreferenced object keeps
  // what was removed. Refused for any other reason rewriteReason() names, for a document open
  // elsewhere, and when another program changed the file since it was read or while it was being
  // saved. MuPDF writes the old bytes, as it read them, and the update into an empty temporary
  // file; nothing reads the file back to compare. After a save the document is read again from
  // its file: handles given out before are released.
  void saveIncremental();
  // Writes a copy to `target` through a flushed temporary file renamed into place: the
  // document's original bytes followed by an update of what changed, so that every earlier
  // revision and signature stays valid in the copy, or, for a reason rewriteReason() names, a
  // complete new file (garbage-collected after applied redactions). Refuses the document's own
  // file, however it is spelled, anything but a regular file, a read-only file and a file another
  // session has open. A file replaced keeps its owner, group, mode and extended attributes; a new
  // one gets the mode the umask gives, never wider than the document's own file. The document then
  // belongs to `target` and is read again from it.
  SavedCopy saveAs(const std::filesystem::path& target);
  // Why a copy of the document would be written out whole; nothing when it keeps the original
  // bytes. Save, which can only append, refuses for any reason named here.
  std::optional<RewriteReason> rewriteReason() const;
  // Whether anything changed since the document was read from its file.
  bool hasUnsavedChanges() const;

  // Undo. The changes made since the last step was closed form one step, which undo takes back
  // whole and redo makes again; the host closes a step after each of the user's gestures. A new
  // change after an undo drops what could have been redone. Saving closes the open step and, as
  // the document is then read again from its file, starts the history afresh. Redactions applied
  // by a step taken back count as not applied. Undo and redo release every handle given out and
  // forget what was read of the pages (words, images, recognised words).
  void closeStep();
  bool canUndo() const;
  bool canRedo() const;
  // HostError when there is nothing to take back or to make again.
  void undo();
  void redo();

  // The signed signature fields, in the order of the form's field tree.
  std::vector<Signature> signatures();
  // Where in the file the object's current definition begins (for an object kept in an object
  // stream, where that stream begins); nothing for an object not saved in the file.
  std::optional<std::int64_t> storedAt(ObjHandle obj);

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  // The open document; HostError after it was moved from.
  Impl& self() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
