// The one way a mark is put where the user clicked: the click turned into a page point, the shown
// page held by the command's scope, one FreeText annotation written, framed, given its appearance
// and added to the page, then the page said changed and the view redrawn. Each kind of mark adds
// only its words, its box, its drawing and the entries of its own.
#pragma once

#include "annotations/mark_writer.h"
#include "annotations/page_turn.h"
#include "annotations/text_format.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "sdk/types.h"

// What one visible mark writes: the entries of WriteMarkFields and its appearance.
struct FreeTextMark {
  const char* contents;
  const char* subject;
  const char* kind;
  const char* code;  // null or empty: none
  MarkColour colour;
  int fontSize;
  const char* appearance;  // the content stream of its appearance form
  int formWidth;           // the form's width; its height is the box's
};

// Writes the mark into `box` (the page's space) of `page` and adds it at the end of the page's
// list. `addEntries(dict, doc)` puts the kind's own entries after the common ones. An annotation
// the host reports as not valid is left out: false. Runs inside the caller's guarded block.
template <typename AddEntries>
bool AddFreeTextMark(CommandScope& scope, PDPage page, PageTurn turn, const ASFixedRect& box,
                     int height, const FreeTextMark& mark, AddEntries&& addEntries) {
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, NameAtom("FreeText"), &box);
  if (!gPDModel->PDAnnotIsValid(annot)) return false;
  WriteMarkFields(annot, mark.contents, mark.subject, mark.kind, mark.code, mark.colour,
                  mark.fontSize);
  const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
  const CosDoc doc = gCos->CosObjGetDoc(dict);
  addEntries(dict, doc);
  ApplyPlainFrame(dict);
  SetNormalAppearance(
      dict, MakeAppearanceForm(scope, doc, mark.appearance, mark.formWidth, height, turn));
  gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
  return true;
}

// How a mark sits at the click: the click lies `drop` units above the bottom-left corner of a box
// width x height, as the user sees the page.
struct ClickedBox {
  int drop;
  int width;
  int height;
};

// Puts the mark at the device point (x, y) of `view`: false when the host has no page to show
// (nothing is written). `placed(document)` runs after the mark was added, before the redraw, with
// the document it went into (asked before anything is written, so that a mark on the page is
// always recorded).
template <typename AddEntries, typename Placed>
bool PlaceMarkAtClick(CommandScope& scope, AVPageView view, AVDevCoord x, AVDevCoord y,
                      ClickedBox at, const FreeTextMark& mark, AddEntries&& addEntries,
                      Placed&& placed) {
  const PDDoc document = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
  ASFixedPoint point{};
  gAcroView->AVPageViewDevicePointToPage(view, x, y, &point);
  const PDPage page = scope.AcquireShownPage(view);
  if (page == nullptr) return false;
  const PageTurn turn = TurnOfPage(page);
  const ASFixedRect box = BoxAtClick(turn, point, at.drop, at.width, at.height);
  if (AddFreeTextMark(scope, page, turn, box, at.height, mark, addEntries)) placed(document);
  gPDModel->PDPageNotifyContentsDidChange(page);
  gAcroView->AVPageViewDrawNow(view);
  return true;
}
