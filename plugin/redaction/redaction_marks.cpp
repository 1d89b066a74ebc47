/*
 * Makes pending redaction marks from a press of the redaction tool and finds them again later. A
 * press becomes a shape: one quad for a large enough drag, or the quads of the word under a
 * shorter press. The host's redaction service is asked first for a Redact annotation, with a
 * direct write as the fallback. The plug-in's keys are then added, and the page is redrawn. The
 * overlay setting is read when each mark is made and decides its fill colour.
 */
#include "redaction/redaction_marks.h"

#include <algorithm>
#include <cstring>

#include "annotations/mark_reader.h"
#include "annotations/mark_writer.h"
#include "host/host_tables.h"
#include "marks/word_hit.h"
#include "sdk/redaction.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

// Read whenever a mark is made; ResetRedactOverlay restores this starting value.
RedactOverlay redactOverlay = RedactOverlay::SolidBlack;

void ResetRedactOverlay() { redactOverlay = RedactOverlay::SolidBlack; }

// Every value but RedactedText and None, SolidBlack included, gets the default wording.
const char* RedactOverlayWord(RedactOverlay overlay) {
  switch (overlay) {
    case RedactOverlay::RedactedText:
      return "REDACTED text";
    case RedactOverlay::None:
      return "no overlay (white)";
    default:
      return "solid black";
  }
}

namespace {

// A dragged rectangle narrower or lower than this many pixels is a click.
constexpr int kDragThreshold = 6;
// Sent to the host service as overlay text, and also written into the OverlayText key of a tagged
// mark.
constexpr const char* kOverlayText = "REDACTED";
constexpr const char* kNotMade =
    "Could not create a redaction mark. Acrobat Pro is required for redaction.";

// A drag fills one quad; a word fills up to kWordQuadCap. quadCount says how many are in use, and
// rect bounds them.
struct MarkShape {
  ASFixedQuad quads[kWordQuadCap];
  std::int32_t quadCount;
  ASFixedRect rect;
};

void Put(CosObj dict, const char* key, CosObj value) { gCos->CosDictPut(dict, Atom(key), value); }

// The length comes from strlen, so text must end in a NUL, and that NUL is not stored.
CosObj String(CosDoc doc, const char* text) {
  return gCos->CosNewString(doc, false, text, std::strlen(text));
}

CosObj RealArray(CosDoc doc, const double* values, std::int32_t count) {
  const CosObj array = gCos->CosNewArray(doc, false, count);
  for (std::int32_t i = 0; i < count; ++i) {
    gCos->CosArrayPut(array, i, gCos->CosNewFixed(doc, false, RealToFixed(values[i])));
  }
  return array;
}

// Grey level used for all three RGB components: 1.0 (white) only for None, 0.0 (black) for the
// other two overlays.
double FillOf(RedactOverlay overlay) { return overlay == RedactOverlay::None ? 1.0 : 0.0; }

// The rectangle the drag left, its corners in page space; false when the host refused them.
bool ShapeOfDrag(AVPageView view, const AVDevRect& drag, MarkShape& shape) {
  // min and max order the two converted corners, so the shape is the same whichever way the drag
  // ran. The corners go in the tl, tr, bl, br order that CreateRedactAnnotation writes. False
  // comes only from a raise.
  return RunGuarded(false, [&](CommandScope&) {
    ASFixedPoint a{};
    ASFixedPoint b{};
    gAcroView->AVPageViewDevicePointToPage(view, drag.left, drag.top, &a);
    gAcroView->AVPageViewDevicePointToPage(view, drag.right, drag.bottom, &b);
    const ASFixed left = std::min(a.h, b.h);
    const ASFixed right = std::max(a.h, b.h);
    const ASFixed bottom = std::min(a.v, b.v);
    const ASFixed top = std::max(a.v, b.v);
    shape.quadCount = 1;
    shape.quads[0] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    shape.rect = {left, top, right, bottom};
    return true;
  });
}

enum class WordOutcome { Found, Missed, Failed };

WordOutcome ShapeOfWord(AVPageView view, PDDoc doc, std::int32_t pageNum, AVDevCoord x,
                        AVDevCoord y, MarkShape& shape) {
  ASFixedPoint point{};
  const bool converted = RunGuarded(false, [&](CommandScope&) {
    gAcroView->AVPageViewDevicePointToPage(view, x, y, &point);
    return true;
  });
  if (!converted) return WordOutcome::Failed;
  const WordQuadHit hit = FindWordQuadsAt(doc, pageNum, point);
  // Missed means there is no word at the point. The caller takes that as nothing to mark, not as
  // an error.
  if (!hit.found || hit.quadCount < 1) return WordOutcome::Missed;
  // Clamped so the copy stays inside shape.quads: extra quads of a long hit are dropped, and rect
  // bounds only the ones kept.
  shape.quadCount = std::min(hit.quadCount, kWordQuadCap);
  std::copy(hit.quads, hit.quads + shape.quadCount, shape.quads);
  shape.rect = BoundsOfQuads(shape.quads, shape.quadCount);
  return WordOutcome::Found;
}

// The host's own redaction service; null when it raised or gave no valid annotation. A text the
// host will not take back is its own to keep; the mark is made either way.
PDAnnot CreateThroughHost(PDDoc doc, std::int32_t pageNum, const MarkShape& shape,
                          RedactOverlay overlay) {
  PDAnnot made = nullptr;
  RunGuarded(false, [&](CommandScope& scope) {
    const ASFixed fill = RealToFixed(FillOf(overlay));
    const PDColorValueRec colour{kPDColorSpaceRGB, {fill, fill, fill, 0}};
    ASText text = nullptr;
    if (overlay == RedactOverlay::RedactedText) {
      text = scope.NewText();
      // Without a text object, the mark is requested with no overlay text.
      if (text != nullptr) {
        gASExtra->ASTextSetEncoded(text, kOverlayText, gASExtra->PDGetHostEncoding());
      }
    }
    PDRedactParamsRec params{};
    params.size = sizeof params;
    params.pageNum = pageNum;
    params.quads = shape.quads;
    params.quadCount = shape.quadCount;
    params.colour = &colour;
    params.overlayText = text;
    params.overlayAlignment = 1;
    const PDAnnot annot = gPDModel->PDDocCreateRedaction(doc, &params);
    // An annotation the host returns but reports as not valid counts as none, so the caller falls
    // back to the direct write.
    if (annot != nullptr && gPDModel->PDAnnotIsValid(annot)) made = annot;
    return true;
  });
  return made;
}

PDAnnot CreateDirectly(PDDoc doc, std::int32_t pageNum, const MarkShape& shape) {
  return RunGuarded(static_cast<PDAnnot>(nullptr), [&](CommandScope& scope) {
    const PDAnnot annot =
        CreateRedactAnnotation(scope, doc, pageNum, shape.rect, shape.quads, shape.quadCount);
    return annot != nullptr && gPDModel->PDAnnotIsValid(annot) ? annot : nullptr;
  });
}

}  // namespace

bool IsPendingRedaction(PDAnnot annot) {
  // The own-annotation test comes first, so a Redact annotation made by anyone else is never
  // counted.
  if (!IsOwnAnnotation(annot)) return false;
  if (gPDModel->PDAnnotGetSubtype(annot) == Atom("Redact")) return true;
  const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
  const ASAtom kind = Atom("WPKind");
  // Known is checked before Get. A WPKind value that is not a name does not count.
  if (!gCos->CosDictKnown(dict, kind)) return false;
  const CosObj value = gCos->CosDictGet(dict, kind);
  return gCos->CosObjGetType(value) == CosName && gCos->CosNameValue(value) == Atom("Redact");
}

std::int32_t CountPendingRedactions(CommandScope& scope, PDDoc doc) {
  std::int32_t count = 0;
  const std::int32_t pages = gPDModel->PDDocGetNumPages(doc);
  // Unlike CollectMarks, this has no cap: every annotation of every page the scope can get is
  // counted.
  for (std::int32_t pageNum = 0; pageNum < pages; ++pageNum) {
    const PDPage page = scope.AcquireOtherPage(doc, pageNum);
    if (page == nullptr) continue;
    const std::int32_t annots = gPDModel->PDPageGetNumAnnots(page);
    for (std::int32_t i = 0; i < annots; ++i) {
      if (IsPendingRedaction(gPDModel->PDPageGetAnnot(page, i))) ++count;
    }
  }
  return count;
}

PDAnnot CreateRedactAnnotation(CommandScope& scope, PDDoc doc, std::int32_t pageNum,
                               const ASFixedRect& rect, const ASFixedQuad* quads,
                               std::int32_t quadCount) {
  const PDPage page = scope.AcquireOtherPage(doc, pageNum);
  if (page == nullptr) return nullptr;
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("Redact"), &rect);
  // The annotation is added to the page only when valid, but an invalid one is still returned.
  if (gPDModel->PDAnnotIsValid(annot)) {
    const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
    const CosDoc cosDoc = gCos->CosObjGetDoc(dict);
    // Corners in the order readers take a quad in: top-left, top-right, bottom-left,
    // bottom-right (taken round the quad instead, the fill would be a crossed bow-tie).
    const CosObj points = gCos->CosNewArray(cosDoc, false, 8 * quadCount);
    // Each quad adds four corners of two numbers each, so two quads fill entries 0 to 15 of a
    // 16-entry array.
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < quadCount; ++i) {
      for (const ASFixedPoint& corner : {quads[i].tl, quads[i].tr, quads[i].bl, quads[i].br}) {
        gCos->CosArrayPut(points, at++, gCos->CosNewFixed(cosDoc, false, corner.h));
        gCos->CosArrayPut(points, at++, gCos->CosNewFixed(cosDoc, false, corner.v));
      }
    }
    Put(dict, "QuadPoints", points);
    // F 4 is the annotation Print flag.
    Put(dict, "F", gCos->CosNewInteger(cosDoc, false, 4));
    gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
  }
  return annot;
}

void TagRedactionMark(PDAnnot annot) {
  if (!gPDModel->PDAnnotIsValid(annot)) return;
  const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
  const CosDoc doc = gCos->CosObjGetDoc(dict);
  Put(dict, "Zentrel", gCos->CosNewBoolean(doc, false, true));
  Put(dict, "WPKind", gCos->CosNewName(doc, false, Atom("Redact")));
  gPDModel->PDAnnotSetTitle(annot, "Quillmark", 9);
  char name[kMarkNameSize];
  MakeMarkName("Redact", name);
  Put(dict, "NM", String(doc, name));
  Put(dict, "Subj", String(doc, "Redaction"));
  const double border[3] = {0.8, 0.1, 0.1};
  Put(dict, "C", RealArray(doc, border, 3));
  // Read from redactOverlay again; within MarkRedactionAt it matches the overlay already sent to
  // the host.
  const double fill = FillOf(redactOverlay);
  const double interior[3] = {fill, fill, fill};
  Put(dict, "IC", RealArray(doc, interior, 3));
  if (redactOverlay == RedactOverlay::RedactedText) {
    Put(dict, "OverlayText", String(doc, kOverlayText));
    Put(dict, "DA", String(doc, "/Helv 10 Tf 0 g"));
    Put(dict, "Q", gCos->CosNewInteger(doc, false, 1));
  }
}

void MarkRedactionAt(AVPageView view, AVDevCoord x, AVDevCoord y) {
  struct Where {
    bool found;
    PDDoc doc;
    std::int32_t pageNum;
  };
  // A view with no document, or a raise, ends the press with nothing done.
  const Where where = RunGuarded(Where{false, nullptr, 0}, [&](CommandScope&) {
    const AVDoc avDoc = gAcroView->AVPageViewGetAVDoc(view);
    if (avDoc == nullptr) return Where{false, nullptr, 0};
    return Where{true, gAcroView->AVDocGetPDDoc(avDoc), gAcroView->AVPageViewGetPageNum(view)};
  });
  if (!where.found) return;

  AVDevRect drag{0, 0, 0, 0};
  const bool dragged = RunGuarded(false, [&](CommandScope&) {
    gAcroView->AVPageViewDragRect(view, x, y, &drag);
    return true;
  });
  // A raise during the drag leaves a zero rectangle, which the test below takes for a click.
  if (!dragged) drag = {0, 0, 0, 0};
  // The swaps make width and height non-negative before the threshold test.
  if (drag.right < drag.left) std::swap(drag.left, drag.right);
  if (drag.bottom < drag.top) std::swap(drag.top, drag.bottom);

  MarkShape shape{};
  bool shaped = false;
  // Either side under 6 pixels makes the press a click. A drag 40 wide and 4 high marks the word
  // at the press point x, y, not the rectangle.
  if (drag.right - drag.left < kDragThreshold || drag.bottom - drag.top < kDragThreshold) {
    const WordOutcome word = ShapeOfWord(view, where.doc, where.pageNum, x, y, shape);
    if (word == WordOutcome::Missed) {
      RefreshToolStatus(ToolState::Redact);
      return;
    }
    // Failed leaves shaped false, so no creation is tried and the not-made note follows.
    shaped = word == WordOutcome::Found;
  } else {
    shaped = ShapeOfDrag(view, drag, shape);
  }

  const RedactOverlay overlay = redactOverlay;
  PDAnnot mark = shaped ? CreateThroughHost(where.doc, where.pageNum, shape, overlay) : nullptr;
  // The direct write is tried only for a valid shape that the host would not turn into a mark.
  if (mark == nullptr && shaped) mark = CreateDirectly(where.doc, where.pageNum, shape);
  if (mark == nullptr) {
    gAcroView->AVAlertNote(kNotMade);
    return;
  }
  // What was tagged before a raise stays; the raise itself is not the user's concern.
  RunGuarded(false, [&](CommandScope& scope) {
    TagRedactionMark(mark);
    // The page is told its contents changed, and the scope's pages are released before the view is
    // redrawn.
    if (const PDPage page = scope.AcquireOtherPage(where.doc, where.pageNum)) {
      gPDModel->PDPageNotifyContentsDidChange(page);
    }
    scope.ReleaseAll();
    gAcroView->AVPageViewDrawNow(view);
    return true;
  });
  // The status line is refreshed whether tagging finished or raised.
  RefreshToolStatus(ToolState::Redact);
}
