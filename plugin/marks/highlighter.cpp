/*
 * Turns a click into a Highlight annotation on the shown page. The click becomes a page point, and
 * the word quads found there become the highlight's shape; when no word is hit, a fixed box around
 * the click is used instead. The annotation gets the current colour, its quad points and the
 * marker entries, and is appended to the page. Any failure inside the guarded command becomes
 * Outcome::Failed with its alert, while a missing page ends silently.
 */
#include "marks/highlighter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "annotations/mark_writer.h"
#include "annotations/page_turn.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/word_hit.h"

HighlightColor highlightColor = HighlightColor::Yellow;

void ResetHighlightColor() { highlightColor = HighlightColor::Yellow; }

// Any enumerator value other than Green and Pink takes the default branch, so it yields the yellow
// triple.
MarkColour ColourOfHighlight(HighlightColor color) {
  switch (color) {
    case HighlightColor::Green:
      return {0.72, 0.9, 0.62};
    case HighlightColor::Pink:
      return {0.98, 0.72, 0.78};
    default:
      return {1.0, 0.92, 0.45};
  }
}

const char* HighlightColorWord(HighlightColor color) {
  switch (color) {
    case HighlightColor::Green:
      return "green";
    case HighlightColor::Pink:
      return "pink";
    default:
      return "yellow";
  }
}

namespace {

// The box highlighted around a click that hits no word: 36 x 11 as the user sees the page.
constexpr std::int64_t kMissHalfWidth = 18 << 16;
constexpr std::int64_t kMissHalfHeight = 0x58000;  // 5.5

// Holds at most kWordQuadCap quads; quadCount says how many are filled, and rect is their bounding
// box, used as the annotation's rectangle.
struct HighlightShape {
  ASFixedQuad quads[kWordQuadCap];
  std::int32_t quadCount;
  ASFixedRect rect;
};

// Kept inside the fixed-point range at the far edges of a page.
ASFixed Offset(ASFixed value, std::int64_t by) {
  // The sum is taken in 64 bits so it cannot wrap; a click near the top of the range plus 18 units
  // is clamped to the largest ASFixed instead.
  return static_cast<ASFixed>(std::clamp<std::int64_t>(
      value + by, std::numeric_limits<ASFixed>::min(), std::numeric_limits<ASFixed>::max()));
}

// A hit reporting more quads than the cap is cut to the cap. A miss builds the box around the
// click as the user sees the page, then StoredQuad turns it into page space, so on a turned page
// the box still runs 36 wide across the shown page.
HighlightShape ShapeFor(const WordQuadHit& hit, ASFixedPoint point, PageTurn turn) {
  HighlightShape shape{};
  if (hit.found && hit.quadCount > 0) {
    shape.quadCount = std::min(hit.quadCount, kWordQuadCap);
    std::copy(hit.quads, hit.quads + shape.quadCount, shape.quads);
  } else {
    const ASFixedPoint click = ShownPoint(turn, point);
    shape.quadCount = 1;
    shape.quads[0] =
        StoredQuad(turn, {Offset(click.h, -kMissHalfWidth), Offset(click.v, kMissHalfHeight),
                          Offset(click.h, kMissHalfWidth), Offset(click.v, -kMissHalfHeight)});
  }
  shape.rect = BoundsOfQuads(shape.quads, shape.quadCount);
  return shape;
}

void Put(CosObj dict, const char* key, CosObj value) { gCos->CosDictPut(dict, Atom(key), value); }

CosObj FixedArray(CosDoc doc, const ASFixed* values, std::int32_t count) {
  const CosObj array = gCos->CosNewArray(doc, false, count);
  for (std::int32_t i = 0; i < count; ++i) {
    gCos->CosArrayPut(array, i, gCos->CosNewFixed(doc, false, values[i]));
  }
  return array;
}

// Each quad's corners in the order viewers draw a highlight from: top-left, top-right,
// bottom-left, bottom-right. Taken round the quad as a closed path instead, poppler and MuPDF
// both draw a crossed bow-tie beside the word.
CosObj QuadPointsOf(CosDoc doc, const HighlightShape& shape) {
  // Eight values per quad (four corners, two coordinates each), so the array is sized for the cap
  // and FixedArray gets eight times quadCount of them.
  ASFixed values[8 * kWordQuadCap];
  std::int32_t at = 0;
  for (std::int32_t i = 0; i < shape.quadCount; ++i) {
    const ASFixedQuad& quad = shape.quads[i];
    for (const ASFixedPoint& corner : {quad.tl, quad.tr, quad.bl, quad.br}) {
      values[at++] = corner.h;
      values[at++] = corner.v;
    }
  }
  return FixedArray(doc, values, at);
}

CosObj String(CosDoc doc, const char* text) {
  return gCos->CosNewString(doc, false, text, std::strlen(text));
}

enum class Outcome { Placed, NoPage, Failed };

// Only a failure gets an alert; a placed highlight and a missing page both end without a note.
const char* NoteFor(Outcome outcome) {
  return outcome == Outcome::Failed ? "Failed to place highlight." : nullptr;
}

// Runs inside the caller's guarded block.
void AddHighlight(AVPageView view, PDPage page, const HighlightShape& shape, MarkColour colour) {
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("Highlight"), &shape.rect);
  // An annotation the host reports as not valid gets no entries and is not added, yet the page is
  // still marked changed and redrawn.
  if (gPDModel->PDAnnotIsValid(annot)) {
    const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
    const CosDoc doc = gCos->CosObjGetDoc(dict);
    const ASFixed rgb[3] = {gAcroSupport->ASFloatToFixed(colour.red),
                            gAcroSupport->ASFloatToFixed(colour.green),
                            gAcroSupport->ASFloatToFixed(colour.blue)};
    Put(dict, "C", FixedArray(doc, rgb, 3));
    Put(dict, "QuadPoints", QuadPointsOf(doc, shape));
    Put(dict, "F", gCos->CosNewInteger(doc, false, 4));
    Put(dict, "Contents", String(doc, "Highlight"));
    Put(dict, "Subj", String(doc, "Highlight"));
    Put(dict, "Zentrel", gCos->CosNewBoolean(doc, false, true));
    Put(dict, "WPKind", gCos->CosNewName(doc, false, Atom("Highlight")));
    char name[kMarkNameSize];
    MakeMarkName("Highlight", name);
    Put(dict, "NM", String(doc, name));
    gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
  }
  gPDModel->PDPageNotifyContentsDidChange(page);
  gAcroView->AVPageViewDrawNow(view);
}

}  // namespace

void PlaceHighlight(AVPageView view, AVDevCoord x, AVDevCoord y) {
  // The colour is read before the guarded block runs, so the whole placement uses one value even
  // if the palette changes meanwhile.
  const MarkColour colour = ColourOfHighlight(highlightColor);
  RunGuardedCommand(
      Outcome::Failed,
      [&](CommandScope& scope) {
        ASFixedPoint point{};
        // The point is converted first because ShapeFor needs it both for the word search and for
        // the box drawn on a miss.
        gAcroView->AVPageViewDevicePointToPage(view, x, y, &point);
        const PDPage page = scope.AcquireShownPage(view);
        if (page == nullptr) return Outcome::NoPage;
        const PDDoc doc = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
        const WordQuadHit hit = FindWordQuadsAt(doc, gAcroView->AVPageViewGetPageNum(view), point);
        AddHighlight(view, page, ShapeFor(hit, point, TurnOfPage(page)), colour);
        return Outcome::Placed;
      },
      &NoteFor);
}
