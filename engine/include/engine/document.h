// A PDF document on MuPDF. Every MuPDF error surfaces as HostError; nothing of MuPDF is visible
// here. Coordinates are PDF user space unless a name says otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace engine {

// A PDF object owned by its document. Handles stay valid until the document is closed or
// reloaded; the document keeps every object it hands out alive until then.
using ObjHandle = struct EngineObj*;

enum class ObjType { Null, Integer, Real, Boolean, Name, String, Array, Dict, Stream };

struct Word {
  std::string text;  // Windows-1252
  std::vector<Quad> quads;
};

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

class Document {
 public:
  static constexpr int kMaxScalePercent = 6400 * 4;

  // Throws HostError with a one-line message naming the file when it is missing, unreadable,
  // not a PDF, damaged beyond repair, needs a password to open or, to be marked, does not
  // permit adding annotations. Nothing is written. Saving keeps a file's encryption.
  static Document open(const std::filesystem::path& path, OpenFor purpose = OpenFor::Marking);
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

  // Objects. New objects are direct unless said otherwise.
  ObjHandle newNull();
  ObjHandle newInteger(std::int32_t value);
  ObjHandle newReal(double value);
  ObjHandle newBoolean(bool value);
  ObjHandle newName(std::string_view name);
  ObjHandle newString(std::span<const char> bytes);
  ObjHandle newArray(int capacity);
  ObjHandle newDict(int capacity);
  // A new indirect stream with `dict` (a new direct dictionary, or a null object for an empty
  // one) as its dictionary and `data` stored as given: no filter, now or when saved.
  ObjHandle newStream(ObjHandle dict, std::span<const char> data);

  ObjType type(ObjHandle obj);
  void dictPut(ObjHandle dict, std::string_view key, ObjHandle value);
  // A null object when absent.
  ObjHandle dictGet(ObjHandle dict, std::string_view key);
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
  // not yet in any page's list.
  ObjHandle createAnnotation(int pageNum, std::string_view subtype, const Rect& rect);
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

  // Redaction. A Redact annotation with the quads, `IC` (the look's fill), `OverlayText` and `F` 4,
  // appended after the page's last annotation.
  ObjHandle createRedaction(int pageNum, std::span<const Quad> quads, const RedactionLook& look);
  // Removes everything under the given Redact annotations, in the page content and inside the
  // form XObjects it draws: glyphs whose box meets a region, image pixels under it (an image
  // wholly inside goes), paths that meet it, every annotation whose rectangle meets it and every
  // form field with a widget there. Then paints each region's fill and overlay text and removes
  // the Redact annotations. Marks that are not Redact annotations are left where they are.
  // Answers the regions applied (none when no mark was a Redact annotation).
  std::vector<RedactionRegion> applyRedactions(std::span<const ObjHandle> marks);
  // Redactions were applied since the document was last written: the next save must be a
  // complete, garbage-collected rewrite, and the regions wait for it to be checked.
  const std::vector<RedactionRegion>& appliedRedactions() const;
  // What lies inside each region: text, paths, image pixels other than the region's fill,
  // annotations and form fields; and, with `applied`, more than one revision in the file. With
  // `applied` false the regions are still marked: the Redact annotations themselves are not
  // findings.
  std::vector<RedactionFinding> inspectRegions(std::span<const RedactionRegion> regions,
                                               bool applied);
  // The regions of the document's pending Redact annotations, with their look.
  std::vector<RedactionRegion> markedRegions();

  // The page as a viewer shows it (its rotation applied) with the appearances of its visible
  // annotations, drawn at `scalePercent` (100: one pixel per point). One image per page is kept
  // until pageContentsChanged(pageNum) or a draw at another scale.
  const PageImage& pageImage(int pageNum, int scalePercent);

  // Words of the page content in reading order, computed once and kept until
  // pageContentsChanged(pageNum), which also forgets the page's image.
  const std::vector<Word>& words(int pageNum);
  void pageContentsChanged(int pageNum);

  // Appends an incremental update to the document's own file. The old bytes stay as they were;
  // an interrupted save leaves the file as it was, and the file keeps its owner, group, mode and
  // extended attributes. Refused for a document that was repaired or is open elsewhere, and when
  // another program changed the file since it was read or while it was being saved. After a
  // save the document is read again from its file: handles given out before are released.
  // After applied redactions nothing is appended: the file is rewritten complete and
  // garbage-collected in the same safe way, so no earlier revision or unreferenced object keeps
  // what was removed.
  void saveIncremental();
  // Writes a complete file to `target` through a flushed temporary file renamed into place.
  // Refuses the document's own file, however it is spelled, anything but a regular file, a
  // read-only file and a file another session has open. A file replaced keeps its owner, group,
  // mode and extended attributes; a new one gets the mode the umask gives, never wider than the
  // document's own file. The document then belongs to `target` and is read again from it.
  // After applied redactions the file is garbage-collected.
  void saveAs(const std::filesystem::path& target);

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  // The open document; HostError after it was moved from.
  Impl& self() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
