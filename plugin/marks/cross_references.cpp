/*
 * Places cross-reference labels. PlaceCrossReference copies xrefSettings and runs Place guarded,
 * which needs a destination index and the shown page and adds a FreeText label at the click. When
 * destPage names a page of the document, Place links the label there and, with twoWay, adds a
 * return label and link at that page's top right. SetGoToLink fills in both links.
 */
#include "marks/cross_references.h"

#include <cstdio>
#include <cstring>

#include "annotations/mark_writer.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/placed_mark.h"

XRefSettings xrefSettings{"TB-1", "A-1", 0, true};

void ResetCrossReferenceSettings() { xrefSettings = XRefSettings{"TB-1", "A-1", 0, true}; }

namespace {

constexpr MarkColour kBlue{0.12, 0.30, 0.48};
constexpr int kWidth = 36;
constexpr int kHeight = 14;
// The return reference stands this far in from the right edge and down from the top edge.
constexpr int kReturnInset = 36;
constexpr int kReturnDrop = 42;

enum class Outcome { Placed, NoIndex, NoPage, Failed };

const char* NoteFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoIndex:
      return "Enter a destination workpaper index first (e.g. A-3).";
    case Outcome::Failed:
      return "Failed to place cross-reference.";
    case Outcome::Placed:
    case Outcome::NoPage:
      break;
  }
  return nullptr;
}

void Put(CosObj dict, const char* key, CosObj value) { gCos->CosDictPut(dict, Atom(key), value); }

// The label, with the extra keys of a forward reference when `forward` is given. An annotation
// the host reports as not valid is left out.
void AddLabel(CommandScope& scope, PDPage page, PageTurn turn, const ASFixedRect& box,
              const char* text, const XRefSettings* forward, bool linked) {
  char colourText[kColourTextSize];
  FormatColourText(kBlue, colourText);
  char escaped[64];
  EscapePdfText(text, 62, escaped);
  char content[128];
  std::snprintf(content, sizeof content, "q BT /Helv 8 Tf %s rg 1.2 3.4 Td (%s) Tj ET Q",
                colourText, escaped);
  const FreeTextMark mark{text, "Cross-reference", "XRef", text, kBlue, 8, content, kWidth};
  // The callback adds WPDest and WPThis only for a forward label, and WPDestPage, the user's
  // 1-based number, only when linked; a return label gets none.
  AddFreeTextMark(scope, page, turn, box, kHeight, mark, [&](CosObj dict, CosDoc doc) {
    if (forward == nullptr) return;
    Put(dict, "WPDest", NewTextString(doc, forward->destIndex));
    Put(dict, "WPThis", NewTextString(doc, forward->thisIndex));
    if (linked) Put(dict, "WPDestPage", gCos->CosNewInteger(doc, false, forward->destPage));
  });
}

// The link shares the label's box, so a click on the label follows it; the two custom keys mark it
// as a cross-reference link.
void AddLink(PDPage page, const ASFixedRect& box, PDPage target) {
  const PDAnnot link = gPDModel->PDPageCreateAnnot(page, Atom("Link"), &box);
  if (!gPDModel->PDAnnotIsValid(link)) return;
  const CosObj dict = gPDModel->PDAnnotGetCosObj(link);
  const CosDoc doc = gCos->CosObjGetDoc(dict);
  Put(dict, "Zentrel", gCos->CosNewBoolean(doc, false, true));
  Put(dict, "WPKind", gCos->CosNewName(doc, false, Atom("XRefLink")));
  SetGoToLink(link, target);
  gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, link);
}

// The return reference and its link back, at the top right of the destination page as the user
// sees it.
void AddReturn(CommandScope& scope, PDPage destination, PDPage source,
               const XRefSettings& settings) {
  const PageTurn turn = TurnOfPage(destination);
  const ASFixedRect edges = ShownPageBox(destination, turn);
  // The corner given lies 72 left of the shown right edge and 56 below the top, so the 36 by 14
  // box ends 36 from the right and 42 below the top.
  const ASFixedRect box =
      StoredRect(turn, MarkBox(edges.right - Int16ToFixed(2 * kReturnInset),
                               edges.top - Int16ToFixed(kReturnDrop + kHeight), kWidth, kHeight));
  AddLabel(scope, destination, turn, box, settings.thisIndex, nullptr, false);
  AddLink(destination, box, source);
  gPDModel->PDPageNotifyContentsDidChange(destination);
}

Outcome Place(CommandScope& scope, AVPageView view, AVDevCoord x, AVDevCoord y,
              const XRefSettings& settings) {
  // Checked before anything is acquired, so an empty index touches no page.
  if (settings.destIndex[0] == '\0') return Outcome::NoIndex;
  ASFixedPoint point{};
  gAcroView->AVPageViewDevicePointToPage(view, x, y, &point);
  const PDPage source = scope.AcquireShownPage(view);
  if (source == nullptr) return Outcome::NoPage;
  const PDDoc doc = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
  // destPage counts from 1: with 5 pages, 3 links to index 2, while 0 or 6 leaves the label
  // unlinked.
  const bool linked =
      settings.destPage >= 1 && settings.destPage - 1 < gPDModel->PDDocGetNumPages(doc);

  // The click lies 2 units above the box's bottom-left corner, as the user sees the page.
  const PageTurn turn = TurnOfPage(source);
  const ASFixedRect box = BoxAtClick(turn, point, 2, kWidth, kHeight);
  // The label goes on first, so a destination the host then cannot give still leaves the label,
  // WPDestPage included.
  AddLabel(scope, source, turn, box, settings.destIndex, &settings, linked);
  if (linked) {
    // A destination page the host cannot give leaves the label without its links.
    if (const PDPage destination = scope.AcquireOtherPage(doc, settings.destPage - 1)) {
      AddLink(source, box, destination);
      if (settings.twoWay) AddReturn(scope, destination, source, settings);
    }
  }
  gPDModel->PDPageNotifyContentsDidChange(source);
  gAcroView->AVPageViewDrawNow(view);
  return Outcome::Placed;
}

}  // namespace

// The destination is the page with Fit, reached by a GoTo action; a Border of three zeros hides
// the border.
void SetGoToLink(PDAnnot link, PDPage target) {
  const CosObj dict = gPDModel->PDAnnotGetCosObj(link);
  const CosDoc doc = gCos->CosObjGetDoc(dict);

  const CosObj destination = gCos->CosNewArray(doc, false, 2);
  gCos->CosArrayPut(destination, 0, gPDModel->PDPageGetCosObj(target));
  gCos->CosArrayPut(destination, 1, gCos->CosNewName(doc, false, Atom("Fit")));
  const CosObj action = gCos->CosNewDict(doc, false, 3);
  Put(action, "Type", gCos->CosNewName(doc, false, Atom("Action")));
  Put(action, "S", gCos->CosNewName(doc, false, Atom("GoTo")));
  Put(action, "D", destination);
  Put(dict, "A", action);

  const CosObj border = gCos->CosNewArray(doc, false, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    gCos->CosArrayPut(border, i, gCos->CosNewInteger(doc, false, 0));
  Put(dict, "Border", border);
}

void PlaceCrossReference(AVPageView view, AVDevCoord x, AVDevCoord y) {
  // The settings are copied before the run, so the command uses them as they stood at the click.
  const XRefSettings settings = xrefSettings;
  RunGuardedCommand(
      Outcome::Failed, [&](CommandScope& scope) { return Place(scope, view, x, y, settings); },
      &NoteFor);
}
